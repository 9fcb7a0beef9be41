#include "core/DateText.h"

#include "core/Settings.h"

#include <QList>
#include <QRegularExpression>

#include <optional>

namespace settings {

namespace {

int windowedYear(int twoDigits, int referenceYear)
{
    const int low = referenceYear - 80;
    const int year = low - low % 100 + twoDigits;
    return year < low ? year + 100 : year;
}

// A date format made of numeric fields (d, dd, M, MM, yy, yyyy) and literals as a pattern, with
// the order of its fields; empty when it holds anything else (month or day names) or no "yy".
struct NumericFormat
{
    QString pattern;
    QList<QChar> fields; // 'd', 'M', 'y' (two digits) or 'Y' (four digits), in order
};

std::optional<NumericFormat> numericFormat(const QString &format)
{
    NumericFormat out;
    bool twoDigitYear = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const int close = format.indexOf(u'\'', i + 1);
            if (close < 0)
                return std::nullopt;
            out.pattern += QRegularExpression::escape(close == i + 1 ? QStringLiteral("'") : format.mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        int n = 1;
        while (i + n < format.size() && format.at(i + n) == c)
            ++n;
        if (c == u'd' || c == u'M') {
            if (n > 2)
                return std::nullopt;
            out.pattern += n == 1 ? QStringLiteral("(\\d{1,2})") : QStringLiteral("(\\d{2})");
            out.fields << c;
        } else if (c == u'y') {
            if (n != 2 && n != 4)
                return std::nullopt;
            out.pattern += n == 2 ? QStringLiteral("(\\d{2})") : QStringLiteral("(\\d{4})");
            out.fields << (n == 2 ? QChar(u'y') : QChar(u'Y'));
            twoDigitYear = twoDigitYear || n == 2;
        } else if (c.isLetter()) {
            return std::nullopt;
        } else {
            out.pattern += QRegularExpression::escape(format.mid(i, n));
        }
        i += n;
    }
    if (!twoDigitYear)
        return std::nullopt;
    return out;
}

} // namespace

QDate dateFromText(const QString &text, const QString &format, int referenceYear)
{
    const QString trimmed = text.trimmed();
    const std::optional<NumericFormat> numeric = numericFormat(format);
    if (!numeric) {
        // Four-digit years, or a format with names: Qt reads it; a two-digit year it put into the
        // 1900s is moved into the window.
        const QDate d = QDate::fromString(trimmed, format);
        if (!d.isValid() || !format.contains(QStringLiteral("yy")) || format.contains(QStringLiteral("yyyy")))
            return d;
        return d.addYears(windowedYear(d.year() % 100, referenceYear) - d.year());
    }
    const QRegularExpression re(QStringLiteral("^%1$").arg(numeric->pattern));
    const QRegularExpressionMatch m = re.match(trimmed);
    if (!m.hasMatch())
        return QDate();
    int year = 0, month = 0, day = 0;
    for (int k = 0; k < numeric->fields.size(); ++k) {
        const int value = m.captured(k + 1).toInt();
        switch (numeric->fields.at(k).unicode()) {
        case u'd':
            day = value;
            break;
        case u'M':
            month = value;
            break;
        case u'y':
            year = windowedYear(value, referenceYear);
            break;
        default:
            year = value;
            break;
        }
    }
    return QDate(year, month, day);
}

QDate dateFromText(const QString &text, const QString &format)
{
    return dateFromText(text, format, QDate::currentDate().year());
}

QDate readShortDate(const QString &text)
{
    return dateFromText(text, shortDateFormat());
}

} // namespace settings
