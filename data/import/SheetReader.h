#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads the rows of a spreadsheet file for an import: .xlsx (one worksheet), .csv in UTF-8 or GBK,
// and tab-separated text. Every cell comes back as text exactly as the file holds it: a code is
// never turned into a number, so leading zeros and long digit strings survive.
namespace importing {

enum class Encoding { Auto, Utf8, Gbk };

struct Cell
{
    QString text;
    // The workbook stored the cell as a number (the text is its shortest exact decimal form).
    bool number = false;
    // A number whose digits the workbook could not hold exactly (more than 15 significant digits):
    // the text is not what was typed, so a code read from it cannot be trusted.
    bool inexact = false;
};

struct SheetRow
{
    int line = 0; // the row number a spreadsheet shows for it (text files: the record's number), from 1
    QList<Cell> cells;
    QString cellText(int column) const { return column >= 0 && column < cells.size() ? cells.at(column).text : QString(); }
};

struct Sheet
{
    QList<SheetRow> rows; // rows with nothing in them are left out
    QString error;        // empty when the file was read
    Encoding encoding = Encoding::Utf8; // text files: the encoding used
    QStringList sheetNames;             // .xlsx: every worksheet, in the workbook's order
    QString sheetName;                  // .xlsx: the one read
    bool ok() const { return error.isEmpty(); }
};

enum class FileKind { Xlsx, Csv, Tab };
// By the name's ending: .xlsx, .csv; anything else (.txt, .tsv, .tab) is tab-separated.
FileKind kindOf(const QString &path);

// The whole file. sheet: the worksheet to read (empty: the first one).
Sheet readFile(const QString &path, Encoding encoding = Encoding::Auto, const QString &sheet = {});

// Delimited text: quotes around a field may hold separators, quotes (doubled) and line breaks.
// A byte-order mark is skipped. Auto: UTF-8 when the bytes are valid UTF-8, else GBK.
Sheet readDelimited(const QByteArray &bytes, char separator, Encoding encoding = Encoding::Auto);
Encoding detectEncoding(const QByteArray &bytes);

// Column number (from 0) of a cell reference such as "AB12"; -1 when it has none.
int columnOfReference(QStringView reference);

} // namespace importing
