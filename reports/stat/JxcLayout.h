#pragma once

#include "data/procs/ReportProcs.h"
#include "reports/engine/Paginator.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class Db;

// The print layout shared by the purchase-sale-stock window and its page report: which columns
// print and how wide (pixels of the grid, 96 to the inch), how many products a page holds, and
// the page being built. One lives as long as the program (jxcLayout()).
struct JxcLayout
{
    static constexpr int Columns = 15;

    std::array<int, Columns> ColWidth{};
    int RowsPerPage = 20;
    std::array<bool, Columns> ColRemoved{};
    int RowCount = 0;
    int PageCount = 0;
    int PageNo = 0;
    int PageRows = 20;

    // The window's creation: nothing removed, nothing counted, 20 rows to a page.
    void reset();
    // Before printing: the rows, the grid's current widths and the pages. A preview builds only
    // the first page, which then reads page 1 of 1.
    void prepare(int rowCount, const std::array<int, Columns> &gridWidths, bool previewOnly);
    // Page pageNo (from 1) is about to be built: PageNo and the rows it holds.
    void beginPage(int pageNo);
};

JxcLayout &jxcLayout();

namespace jxc {

// The result's columns in grid order, their grid titles, design widths and printed headings.
const QStringList &columnNames();
const QStringList &gridTitles();
const QStringList &printTitles();
const std::array<int, JxcLayout::Columns> &designWidths();
bool isMoneyColumn(int column);
bool isTextColumn(int column);

// The printed text of one cell: empty for a removed column; names as text, money "0.00",
// quantities as their plain text.
QString cellText(const JxcLayout &layout, const procs::ResultRows &rows, int row, int column);

// A period bound typed in the three spin edits, as the procedure's text (2004-3-1), and as a date
// (invalid for a day that does not exist, such as 2-31).
QString periodText(int year, int month, int day);
QDate periodDate(int year, int month, int day);

// The years the year boxes accept: at least 2003 to 2010, widened to the years the shop's
// receipts, sales and stock period reach and to this year.
struct YearRange
{
    int low = 2003;
    int high = 2010;
    int clamp(int year) const { return year < low ? low : year > high ? high : year; }
};
YearRange yearRange(Db &db, const QList<QDate> &alsoDates = {});

// Lays one page out: the title band (title, "页数：" n "页", "共计：" n "页", the ruled column
// headings) and the page's rows (cells[r][c]) in ruled cells. Removed columns take no room and
// print nothing. Positions follow the layout in pixels at 96 to the inch.
reports::Document buildPage(JxcLayout &layout, const std::vector<QStringList> &cells);

} // namespace jxc
