/*
 * Works out the pages of the purchase-sale-stock report and places their text and ruled boxes. The
 * window and the report share the one JxcLayout returned by jxcLayout(). For a print run prepare
 * must come first, since it counts the pages and restores the widths; then, for each page,
 * beginPage sets its number and row count, cellText supplies the strings and buildPage places
 * them. The column functions share one numbering from 0 to 14, so a change to one list has to be
 * made in all of them.
 */
#include "reports/stat/JxcLayout.h"

#include "core/Db.h"
#include "core/Money.h"

#include <QDateTime>
#include <QPageLayout>

namespace {

// Pixels of the design (96 to the inch) in millimetres.
constexpr double kMmPerPx = 25.4 / 96.0;

QRectF px(double left, double top, double width, double height)
{
    return QRectF(left * kMmPerPx, top * kMmPerPx, width * kMmPerPx, height * kMmPerPx);
}

reports::FontSpec songti(double points, bool bold = false)
{
    reports::FontSpec f;
    f.family = QStringLiteral("宋体");
    f.pointSize = points;
    f.bold = bold;
    return f;
}

// The heading boxes start at 45 and are 25 high, so they end at 70; the detail rows are placed
// from this edge.
constexpr int kTitleBandHeight = 70;

} // namespace

void JxcLayout::reset()
{
    ColRemoved.fill(false);
    ColWidth = jxc::designWidths();
    RowCount = 0;
    RowsPerPage = 20;
    PageRows = 20;
    PageCount = 0;
    PageNo = 0;
}

void JxcLayout::prepare(int rowCount, const std::array<int, Columns> &gridWidths, bool previewOnly)
{
    RowCount = rowCount;
    // buildPage sets the widths of removed columns to 0, so each run needs fresh ones. ColRemoved
    // is left as the window set it.
    ColWidth = gridWidths;
    PageRows = RowsPerPage;
    // Rounds up: 45 rows at 20 to a page give 64 / 20 = 3 pages, 40 give 2 and none give 0. A page
    // size of zero yields no pages instead of a division by zero.
    PageCount = RowsPerPage > 0 ? (RowCount + RowsPerPage - 1) / RowsPerPage : 0;
    if (previewOnly && PageCount > 0)
        PageCount = 1;
    PageNo = 0;
}

void JxcLayout::beginPage(int pageNo)
{
    PageNo = pageNo;
    PageRows = RowsPerPage;
    // Only a partly filled last page gets fewer rows: with 45 rows, page 3 holds 45 - 40 = 5,
    // while page 2 keeps its 20. pageNo must lie between 1 and PageCount.
    if (RowCount < PageNo * RowsPerPage)
        PageRows = RowCount - (PageNo - 1) * RowsPerPage;
}

JxcLayout &jxcLayout()
{
    // The member defaults leave every column width at 0, so reset runs before the object is first
    // handed out.
    static JxcLayout layout = [] {
        JxcLayout l;
        l.reset();
        return l;
    }();
    return layout;
}

namespace jxc {

const QStringList &columnNames()
{
    // The order is fixed by position: the titles, widths, isMoneyColumn and isTextColumn all rely
    // on these indexes.
    static const QStringList names{
        QStringLiteral("BPSERIALNO"), QStringLiteral("BPNAME"),    QStringLiteral("BalaPrice"),
        QStringLiteral("BalaCount"),  QStringLiteral("BalaMoney"), QStringLiteral("inCount"),
        QStringLiteral("inMoney"),    QStringLiteral("SaleCount"), QStringLiteral("SaleMoney"),
        QStringLiteral("RetuCount"),  QStringLiteral("RetuMoney"), QStringLiteral("BsCount"),
        QStringLiteral("BsMoney"),    QStringLiteral("StoreCount"), QStringLiteral("StoreMoney")};
    return names;
}

const QStringList &gridTitles()
{
    static const QStringList titles{
        QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("结转单价"), QStringLiteral("结转数量"),
        QStringLiteral("结转金额"), QStringLiteral("入库数量"), QStringLiteral("入库金额"), QStringLiteral("销售数量"),
        QStringLiteral("销售成本"), QStringLiteral("退货数量"), QStringLiteral("退货金额"), QStringLiteral("报损数量"),
        QStringLiteral("报损金额"), QStringLiteral("结存数量"), QStringLiteral("结存金额")};
    return titles;
}

const QStringList &printTitles()
{
    static const QStringList titles = [] {
        // Works on a copy, so the grid keeps 商品编号 and only the printed heading differs.
        QStringList t = gridTitles();
        t[0] = QStringLiteral("商品编码");
        return t;
    }();
    return titles;
}

const std::array<int, JxcLayout::Columns> &designWidths()
{
    // The widths add up to 1050 pixels, less 14 shared borders: 1036 pixels or about 274 mm, just
    // within the 277 mm between the margins of a landscape A4 page.
    static const std::array<int, JxcLayout::Columns> widths{68, 94, 67, 55, 84, 53, 97, 50, 75, 55, 82, 50, 74, 50, 96};
    return widths;
}

bool isMoneyColumn(int column)
{
    // From column 2 on, money sits at even and quantities at odd indexes; the lower bound keeps
    // the product number, column 0, out.
    return column >= 2 && column % 2 == 0;
}

bool isTextColumn(int column)
{
    return column == 0 || column == 1;
}

QString cellText(const JxcLayout &layout, const procs::ResultRows &rows, int row, int column)
{
    if (layout.ColRemoved.at(size_t(column)))
        return {};
    const QVariant v = rows.value(row, columnNames().at(column));
    // A null prints as a blank, not as 0 or 0.00.
    if (v.isNull())
        return {};
    if (isTextColumn(column))
        return v.toString();
    if (isMoneyColumn(column))
        return Money::fromDb(v).toString();
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3, and 12.0 as 12.
    return QString::number(v.toDouble(), 'g', 15);
}

QString periodText(int year, int month, int day)
{
    // Month and day are not padded, so these texts do not sort by date: 2004-10-1 comes before
    // 2004-3-1.
    return QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day);
}

QDate periodDate(int year, int month, int day)
{
    return QDate(year, month, day); // invalid when the day does not exist
}

YearRange yearRange(Db &db, const QList<QDate> &alsoDates)
{
    YearRange r;
    const auto widen = [&r](int year) {
        if (year <= 0)
            return;
        r.low = std::min(r.low, year);
        r.high = std::max(r.high, year);
    };
    widen(QDate::currentDate().year());
    for (const QDate &d : alsoDates)
        if (d.isValid())
            widen(d.year());
    // Both columns are indexed: each bound is one index look-up. Each bound is a subquery of its own:
    // SQLite reads MIN and MAX from the index only when the query has no other aggregate, and would
    // otherwise scan the whole index. All four in one statement.
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT (SELECT MIN(CZDATE) FROM JHDSJB), (SELECT MAX(CZDATE) FROM JHDSJB),"
                                             " (SELECT MIN(CZDATE) FROM XSCBB), (SELECT MAX(CZDATE) FROM XSCBB)"));
        if (q.next()) {
            for (int i = 0; i < 4; ++i) {
                const QVariant v = q.value(i);
                // MIN and MAX over an empty table are null and leave the range as it is.
                if (v.isNull())
                    continue;
                QDateTime t = v.toDateTime();
                // The driver may deliver the time as text; the fallback keeps 19 characters, which
                // cuts off fractions of a second.
                if (!t.isValid())
                    t = QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (t.isValid())
                    widen(t.date().year());
            }
        }
    }
    return r;
}

reports::Document buildPage(JxcLayout &layout, const std::vector<QStringList> &cells)
{
    // Must precede the summing of positions below, so that a removed column adds no width. It
    // changes the caller's layout, not a copy.
    for (int c = 0; c < JxcLayout::Columns; ++c)
        if (layout.ColRemoved.at(size_t(c)))
            layout.ColWidth.at(size_t(c)) = 0;

    reports::Document doc;
    doc.name = QStringLiteral("TfrmRepJXCList");
    doc.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                 QPageLayout::Millimeter);
    reports::Page page;
    const auto place = [&page](const QRectF &rect, const QString &text, const reports::FontSpec &font,
                               Qt::Alignment align, bool box) {
        reports::PlacedItem item;
        item.rect = rect;
        item.text = text;
        item.font = font;
        item.align = align | Qt::AlignVCenter;
        item.box = box;
        page.items.push_back(std::move(item));
    };

    // Title band.
    place(px(380, 8, 280, 30), QStringLiteral("进销存报表"), songti(15, true), Qt::AlignHCenter, false);
    reports::FontSpec arial;
    arial.family = QStringLiteral("Arial");
    arial.pointSize = 10;
    arial.bold = true;
    place(px(740, 20, 50, 20), QStringLiteral("页数："), songti(10), Qt::AlignLeft, false);
    place(px(792, 20, 36, 20), QString::number(layout.PageNo), arial, Qt::AlignHCenter, false);
    place(px(830, 20, 24, 20), QStringLiteral("页"), songti(10), Qt::AlignLeft, false);
    place(px(880, 20, 50, 20), QStringLiteral("共计："), songti(10), Qt::AlignLeft, false);
    place(px(932, 20, 36, 20), QString::number(layout.PageCount), arial, Qt::AlignHCenter, false);
    place(px(970, 20, 24, 20), QStringLiteral("页"), songti(10), Qt::AlignLeft, false);

    // Neighbouring cells share their border line: each column starts one pixel further left.
    std::array<int, JxcLayout::Columns> left{};
    int sum = 0;
    for (int c = 0; c < JxcLayout::Columns; ++c) {
        // With widths 68 and 94, column 0 spans 0 to 68, column 1 spans 67 to 161 and column 2
        // starts at 160.
        left.at(size_t(c)) = sum - c;
        sum += layout.ColWidth.at(size_t(c));
    }
    for (int c = 0; c < JxcLayout::Columns; ++c) {
        const int w = layout.ColWidth.at(size_t(c));
        if (w <= 0)
            continue;
        place(px(left.at(size_t(c)), 45, w, 25), QString(), songti(10), Qt::AlignLeft, true);
        place(px(left.at(size_t(c)) + 2, 50, w, 20), printTitles().at(c), songti(10, true), Qt::AlignHCenter, false);
    }

    // Detail band: rows 25 pixels high sharing their border line.
    for (int r = 0; r < int(cells.size()); ++r) {
        // Row 0 starts at 69, on the bottom line of the headings, and row 1 at 93, on that of row
        // 0. The number of rows drawn comes from cells, not from PageRows, so the caller passes
        // just the rows of this page.
        const int top = kTitleBandHeight + 24 * r - 1;
        for (int c = 0; c < JxcLayout::Columns; ++c) {
            const int w = layout.ColWidth.at(size_t(c));
            if (w <= 0)
                continue;
            place(px(left.at(size_t(c)), top, w, 25), QString(), songti(10), Qt::AlignLeft, true);
            // A row with too few strings still gets its boxes, with the missing cells blank.
            const QString text = c < cells.at(size_t(r)).size() ? cells.at(size_t(r)).at(c) : QString();
            // The text is inset by 2 pixels and ends 1 short of the right border; max keeps the
            // width of a column under 3 pixels from going negative.
            place(px(left.at(size_t(c)) + 2, top + 4, std::max(0, w - 3), 20), text, songti(10),
                  isTextColumn(c) ? Qt::AlignLeft : Qt::AlignRight, false);
        }
    }
    doc.pages.push_back(std::move(page));
    return doc;
}

} // namespace jxc
