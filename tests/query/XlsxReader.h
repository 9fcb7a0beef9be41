#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Just enough of a zip and worksheet reader to check what the export wrote.
namespace xlsxread {

// The members of a zip file by name; empty when the file is not a readable zip.
QMap<QString, QByteArray> unzip(const QString &path);

struct Cell
{
    QString text;  // string cells, and numbers as written
    int style = 0; // index into the workbook's cell formats
};

// The cells of a worksheet part ("A1" -> cell).
QMap<QString, Cell> cells(const QByteArray &sheetXml);

// The number format code of a cell format of xl/styles.xml ("0.00", "yyyy-mm-dd"); "General"
// for the built-in general format.
QString numberFormat(const QByteArray &stylesXml, int style);

// The widths a worksheet part sets, by 0-based column, as stored: the width set plus a fraction
// for the cell padding. A column without one is missing.
QMap<int, double> columnWidths(const QByteArray &sheetXml);

} // namespace xlsxread
