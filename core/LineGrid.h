#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The lines of a document as its string grid holds them, without a screen: row 0 is the heading
// row, the lines occupy rows 1.. and the grid always ends with one free row. A row whose key cell
// (the product number) is empty after trimming is free, and the first free row ends every scan.
// The newest line goes on top. Numbered grids show 1, 2, 3 ... in column 0 of the lines.
// The till's sale grid and every stock movement document are kept in one of these.
class LineGrid final
{
public:
    explicit LineGrid(QStringList headings = {}, int keyColumn = 1, bool numbered = true);

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    int keyColumn() const { return m_keyColumn; }
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    const QStringList &row(int row) const { return m_rows.at(row); }
    void setHeadings(const QStringList &headings);

    // Rows 1.. up to (not including) the first free row.
    int lineRows() const;
    bool isLineRow(int row) const { return row >= 1 && row <= lineRows(); }

    // Puts a new line into row 1 and moves the older lines down; cells beyond the given ones stay empty.
    void insertTopLine(const QStringList &cells);
    // The first line the predicate accepts, or -1.
    int findLine(const std::function<bool(const QStringList &line)> &matches) const;
    // Moves the lines below the row up by one; false (nothing changes) when the row is not a line.
    bool deleteLine(int row);
    // Back to the heading row and one free row.
    void clear();
    // Column 0 := 1, 2, 3 ... over the lines; empty on the free row.
    void renumberLines();

    // The column read as exact money over the lines; 0 when any cell of it is not a number.
    Money sumColumn(int column) const;
    // The sum of a quantity column over the lines the predicate accepts (unreadable cells count 0).
    double sumQuantity(int column, const std::function<bool(const QStringList &line)> &matches) const;

private:
    QStringList freeRow() const;

    QList<QStringList> m_rows;
    int m_columns;
    int m_keyColumn;
    bool m_numbered;
};

// Quantities are doubles shown in the shortest general form ("3" for three, "0.3" for 0.1 + 0.2).
QString formatQuantity(double quantity);
// A quantity as typed: trimmed text in the C locale; nullopt when it is not a finite number.
std::optional<double> readQuantity(const QString &text);
// A whole quantity as typed ("3", not "2.5" or "3.0"); nullopt otherwise.
std::optional<int> readWholeQuantity(const QString &text);
// Money in its shortest form: "31", "37.2", "12.5", "0.3333".
QString shortMoneyText(Money amount);
