/*
 * Draws the sale bill by hand, placing each item in millimetres instead of going through a
 * ReportSpec. It starts from the base layout, computes one set of column edges, and uses them for
 * the heading row, the detail rows and the ruled part of the summary, so the vertical rules meet
 * from band to band. Only the detail rows come from the query; the customer data, totals and
 * remark are labels the caller has to fill. The constructor installs this layout and a statement
 * that waits for its XSNO parameter.
 */
#include "reports/rep/uRepSell.h"

#include "reports/rep/LayoutBuilder.h"

using namespace reports;

namespace {

// Leaves the item's kind at its default, which has to be Label for setLabel to find the items that
// named() builds on top of this.
Item text(const QString &t, QRectF rect, bool box = false, Qt::Alignment align = Qt::AlignLeft)
{
    Item item;
    item.text = t;
    item.rect = rect;
    item.box = box;
    item.align = align;
    return item;
}

Item named(const char *name, QRectF rect, bool box = false, Qt::Alignment align = Qt::AlignLeft)
{
    Item item = text(QString(), rect, box, align);
    item.name = QString::fromUtf8(name);
    return item;
}

Item field(const char *column, QRectF rect, Format format)
{
    Item item;
    item.kind = Item::Kind::Field;
    item.field = QString::fromUtf8(column);
    item.format = format;
    item.rect = rect;
    item.box = true;
    // Anything with a numeric format is set to the right so that figures line up in their column;
    // plain text stays left.
    item.align = format == Format::Auto ? Qt::AlignLeft : Qt::AlignRight;
    return item;
}

} // namespace

Layout TfrmRepSell::sellLayout()
{
    Layout layout = rep::baseLayout();
    layout.name = QStringLiteral("TfrmRepSell");
    layout.margins = QMarginsF(10, 10, 3, 10);
    const double width = layout.contentSize().width();

    // The ruled table's boxes keep the designed proportions 61:130:37:42:55:70 across the page.
    const double px[] = {61, 130, 37, 42, 55, 70};
    double total = 0;
    for (double p : px)
        total += p;
    // Six columns need seven edges, each the running sum of the widths before it. The proportions
    // add up to 395, so on a width of 197 mm the first column ends at 197 × 61 / 395, about 30.4
    // mm, and x[6] is the full width.
    double x[7] = {0};
    for (int i = 0; i < 6; ++i)
        x[i + 1] = x[i] + width * px[i] / total;
    // Takes edge indexes, not column numbers: span(1, 5, …) covers the second to the fifth column.
    auto span = [&x](int from, int to, double y, double h) { return QRectF(x[from], y, x[to] - x[from], h); };

    const FontSpec song{QStringLiteral("宋体"), 10};
    Band &title = *layout.band(BandKind::Title);
    title.height = 20;
    // The base layout already has an lbTitle in this band; without clearing, the bill would carry
    // two items of that name.
    title.items.clear();
    Item lbTitle = named("lbTitle", QRectF(0, 0, width, 11), false, Qt::AlignHCenter);
    lbTitle.text = QStringLiteral("标题");
    lbTitle.font = FontSpec{QStringLiteral("楷体_GB2312"), 18, true, false, true};
    title.items.push_back(lbTitle);
    Item lbOther = named("lbOther", QRectF(0, 11, width, 8), false, Qt::AlignHCenter);
    lbOther.font = song.sized(15);
    title.items.push_back(lbOther);

    // Header: two rows of captioned labels, then the ruled heading row; repeated on every page.
    Band &header = *layout.band(BandKind::ColumnHeader);
    header.height = 20;
    const double half = x[6] / 2;
    // The longest of the four captions sets the width for all, so the values start at the same
    // offset in both rows. The extra millimetre separates caption from value.
    const double cap = rep::textWidthMm(QStringLiteral("制单日期："), 10) + 1;
    const struct { const char *caption; const char *label; double left; double top; } heads[] = {
        {"销售单位：", "lbDw", 0, 0}, {"单号：", "lbDH", half, 0},
        {"制单日期：", "lbDate", 0, 6}, {"电话：", "lbTel", half, 6}};
    for (const auto &h : heads) {
        Item c = text(QString::fromUtf8(h.caption), QRectF(h.left, h.top, cap, 6));
        c.font = song;
        header.items.push_back(c);
        Item v = named(h.label, QRectF(h.left + cap, h.top, half - cap - 1, 6));
        v.font = song;
        header.items.push_back(v);
    }
    // These captions must keep the order of the proportions above and of the detail fields below.
    // The row starts at 13 and is 7 high, ending exactly at the band's height of 20.
    const char *captions[] = {"编  号", "品名规格", "单位", "数量", "单价", "货款"};
    for (int i = 0; i < 6; ++i) {
        Item c = text(QString::fromUtf8(captions[i]), span(i, i + 1, 13, 7), true, Qt::AlignHCenter);
        c.font = song;
        header.items.push_back(c);
    }

    Band &detail = *layout.band(BandKind::Detail);
    // Band and boxes are both 7 high, so the boxes of successive rows touch and form a continuous
    // table. Changing one height means changing the other.
    detail.height = 7;
    detail.items = {field("SPNO", span(0, 1, 0, 7), Format::Auto), field("SPNAME", span(1, 2, 0, 7), Format::Auto),
                    field("JLDW", span(2, 3, 0, 7), Format::Auto), field("SPSL", span(3, 4, 0, 7), Format::Quantity),
                    field("SPDJ", span(4, 5, 0, 7), Format::Money), field("ZJE", span(5, 6, 0, 7), Format::Money)};
    for (auto &item : detail.items)
        item.font = song;

    // Footer: total in capitals and figures, remark, the boxed notice, then store, salesperson
    // and operator in 黑体 9 point.
    Band &summary = *layout.band(BandKind::Summary);
    // Three ruled rows of 7 fill the band down to 21, and the signature line runs from 23 to 29,
    // leaving 6 mm free below. The total is not summed here: both forms of it are labels, with the
    // figures placed under the amount column.
    summary.height = 35;
    summary.items = {text(QStringLiteral("合  计"), span(0, 1, 0, 7), true, Qt::AlignHCenter),
                     named("lbUpCaseMoney", span(1, 5, 0, 7), true),
                     named("lbMoney", span(5, 6, 0, 7), true, Qt::AlignRight),
                     text(QStringLiteral("备  注"), span(0, 1, 7, 7), true, Qt::AlignHCenter),
                     named("lbRemark", span(1, 6, 7, 7), true),
                     text(QStringLiteral("货物请当面点清，出库概不负责；"), span(0, 6, 14, 7), true)};
    for (auto &item : summary.items)
        item.font = song;
    const FontSpec hei{QStringLiteral("黑体"), 9};
    const double third = x[6] / 3;
    const struct { const char *caption; const char *label; } foot[] = {
        {"出货仓：", "lbStore"}, {"业务员：", "lbOff"}, {"开单人：", "lbOper"}};
    for (int i = 0; i < 3; ++i) {
        // Each caption is measured on its own here, so a value follows directly after it; the
        // value then gets the rest of its third, less a 1 mm gap before the next.
        const double c = rep::textWidthMm(QString::fromUtf8(foot[i].caption), 9) + 1;
        Item captionItem = text(QString::fromUtf8(foot[i].caption), QRectF(third * i, 23, c, 6));
        captionItem.font = hei;
        summary.items.push_back(captionItem);
        Item value = named(foot[i].label, QRectF(third * i + c, 23, third - c - 1, 6));
        value.font = hei;
        summary.items.push_back(value);
    }

    // The right margin was reduced from the base layout's 10 mm to 3, so the inherited footer
    // items are stretched to the new width; otherwise they would stay aligned to the old one.
    for (auto &item : layout.band(BandKind::PageFooter)->items)
        item.rect.setWidth(width);
    return layout;
}

TfrmRepSell::TfrmRepSell(Db *db, QObject *owner) : TfrmBaseReport(db, owner)
{
    setObjectName(QStringLiteral("frmRepSell"));
    setLayout(sellLayout());
    setDesignedSql(QStringLiteral("Select * from XSMXB where XSNO=:XSNO"));
}
