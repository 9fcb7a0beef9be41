#pragma once

#include <QList>
#include <QString>

#include <utility>

// The declared widths of the text columns, read from the schema itself, so that the program
// refuses text wider than its column the same way on both engines: PostgreSQL counts characters
// and SQLite enforces nothing, while the widths are meant as GBK bytes.
namespace schema {

// The width in GBK bytes of a VARCHAR/CHAR column, or 0 when the column is not text or unknown.
int columnWidth(const QString &table, const QString &column);

// The widest declaration of a text column of that name in any table, 0 when there is none: the
// views keep the tables' column names, so a grid over a view can size a column by it.
int widestColumn(const QString &column);

struct TooWide
{
    QString column;  // the column name
    QString value;
    int width = 0;   // what the column holds
    bool found() const { return width > 0; }
};

// The first value wider than its column among (column, value) pairs of one table.
TooWide firstTooWide(const QString &table, const QList<std::pair<QString, QString>> &values);

} // namespace schema
