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

} // namespace xlsxread
