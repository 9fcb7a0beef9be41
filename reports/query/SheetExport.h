#pragma once

#include "reports/query/QueryFilter.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <sys/types.h>

#include <functional>

// The spreadsheet export of a query result as an .xlsx workbook: row 1 the title, row 2 the
// print-time line, row 3 the column titles, the rows from row 4. Columns are as wide as their
// widest text; dates (date types, or text reading yyyy-mm-dd with or without hh:mm:ss) are
// written as dates in that format.
namespace query::sheet {

struct Content
{
    QString sheetName; // made a valid sheet name by sheetName(); empty: Sheet1
    QString title;
    QString secondRow;
    QStringList headers;
    QList<FieldKind> kinds; // one per header: money and numbers are written as numbers
    // Fills the next row's values (one per header); false at the end. Throws DbError on failure.
    std::function<bool(QVariantList &row)> nextRow;
};

// The print-time line: "打印时间:" + the date as yyyy-mm-dd + two blanks + the description.
QString secondRowText(const QDate &today, const QString &description);

// `title` as a worksheet's name: at most 31 characters, none of []:*?/\ .
QString sheetName(const QString &title);

// The process's file-creation mask.
mode_t currentUmask();

// Writes the workbook to a temporary file beside `path` and renames it into place only when it
// is complete, so a failure leaves no half-written file. Returns an empty text on success,
// else what went wrong.
QString write(const QString &path, const Content &content);

} // namespace query::sheet
