#pragma once

#include <QDate>
#include <QString>

// Dates read from text: the short date format's texts the period procedures hand out, dates typed
// into query conditions.
namespace settings {

// A date typed or shown in `format`. A two-digit year ("yy") is read in the hundred years that
// run from 80 years before the reference year to 19 years after it (2026: 1946 to 2045), not in
// the 1900s; a leap day of such a year is read too. Invalid when the text does not match.
QDate dateFromText(const QString &text, const QString &format, int referenceYear);
// The same with the current year.
QDate dateFromText(const QString &text, const QString &format);
// A date in the short date format (settings::shortDateFormat, dateFromText).
QDate readShortDate(const QString &text);

} // namespace settings
