/*
 * Builds the two printed forms of a sale as data and draws the text one. sellsTextLines turns the
 * grid's rows and the payment texts into fixed-width lines, and sellsTextRenderer wraps such lines
 * in a function that draws them on a print target, choosing the font by a line's position in the
 * list. sellBillLabels fills the sale bill's label texts from one input struct. Nothing is kept
 * between calls; amounts arrive as text and are parsed again where a calculation or a uniform
 * format needs it.
 */
#include "sales/SellsReceipt.h"

#include "sales/MemberCard.h"

#include "core/Gbk.h"
#include "core/uComm.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace sales {

QString padRight(const QString &text, int width)
{
    // A Chinese character counts as two GBK bytes, so three of them padded to 15 get nine blanks.
    // Text that is too wide pushes the later columns to the right.
    const int w = gbk::width(text);
    return w >= width ? text : text + QString(width - w, u' ');
}

QString padLeft(const QString &text, int width)
{
    const int w = gbk::width(text);
    return w >= width ? text : QString(width - w, u' ') + text;
}

namespace {

// The line's rate as a whole percent ("100%" for a line without discount).
QString rateText(const QString &rebate)
{
    // The whole-number division drops a fraction of the rate: 87.5 prints as 87%.
    const auto rate = readAsMoney(rebate);
    return rate ? QString::number(rate->raw() / Money::Scale) + u'%' : QStringLiteral("100%");
}

} // namespace

QStringList tenderReceiptTexts(const QList<StoredTender> &rows, const QList<Tender> &tenders)
{
    QStringList out;
    for (const StoredTender &row : rows) {
        if (row.code == kOnAccountTender) {
            // An on-account row carries its amount in taken, since nothing was tendered for it.
            out << QStringLiteral("挂账 ") + row.taken.toString();
            continue;
        }
        // The code serves as the name when the tender is not in the list.
        QString name = row.code;
        for (const Tender &t : tenders) {
            if (t.code == row.code)
                name = t.name;
        }
        QString text = name + u' ' + row.tendered.toString();
        if (!row.reference.isEmpty())
            text += u' ' + maskedCardNo(row.reference);
        out << text;
    }
    return out;
}

QStringList sellsTextLines(const TextReceipt &r, const SellsGrid &grid)
{
    const bool retail = r.kind == TillKind::Retail;
    const QString indent(8, u' ');
    const QString separator = indent + QString(retail ? 50 : 46, u'-');
    const QString nine(9, u' ');
    const QString two(2, u' ');

    QStringList out;
    // The order matters to sellsTextRenderer: it draws the entry at index 1 in the large font, so
    // an entry inserted before the shop name would move that font to another line.
    out << nine
        << QString(16, u' ') + r.shopName
        << nine
        << QStringLiteral("        单位：") + padRight(r.customerName, 15) + QStringLiteral(" 收银员：") + r.operatorName
        << QStringLiteral("        编号：") + r.saleNo + QStringLiteral(" 日  期：") + r.dateText
        << separator
        << (retail ? QStringLiteral("        商品                 │ 单价 │数量│扣率│  金额 ")
                   : QStringLiteral("        商品编码       │ 单价 │数量│扣率│  金额 "))
        << separator;
    // The fields take 15 + 8 + 6 + 6 + 9 = 44 columns after the indent. An amount cell that cannot
    // be read prints as zero.
    for (int row = 1; row <= grid.lineRows(); ++row) {
        const Money amount = readAsMoney(grid.cell(row, SellsGrid::ColAmount)).value_or(Money());
        out << indent + padRight(grid.cell(row, SellsGrid::ColCode).trimmed(), 15)
                + padLeft(grid.cell(row, SellsGrid::ColPrice).trimmed(), 8)
                + padLeft(grid.cell(row, SellsGrid::ColCount).trimmed(), 6)
                + padLeft(rateText(grid.cell(row, SellsGrid::ColRebate)), 6)
                + padLeft(amount.toString(), 9);
    }
    // The typed amount is parsed and formatted again, with unreadable text printing as zero; the
    // due and change texts go out as given.
    out << separator
        << two
        << QStringLiteral("        合计金额：") + r.dueText
        << QStringLiteral("        收款金额：") + Money::parse(r.handedText).value_or(Money()).toString()
        << QStringLiteral("        找    零：") + r.changeText;
    for (const QString &tender : r.tenderTexts)
        out << QStringLiteral("        付款方式：") + tender;
    out << memberReceiptLines(grid, indent)
        << nine
        << QStringLiteral("          联系电话: ") + r.shopTel
        << two;
    return out;
}

QFont receiptFont(TillKind kind, int pointSize)
{
    const QString face = kind == TillKind::Retail ? QStringLiteral("黑体") : QStringLiteral("宋体");
    // The columns are padded by GBK bytes, so they line up only in a face where a Chinese
    // character is exactly two Latin ones wide: the monospaced CJK face first, the named face
    // where it is missing.
    QFont f(face);
    f.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("WenQuanYi Zen Hei Mono"), face});
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(pointSize);
    return f;
}

printing::RenderFn sellsTextRenderer(const QStringList &lines, TillKind kind)
{
    // Lines and kind are captured by value, so the function can run after the caller's list is
    // gone.
    return [lines, kind](printing::PrintTarget &target) {
        QPainter &p = target.painter();
        const QFont normal = receiptFont(kind, 10);
        const QFont large = receiptFont(kind, 14);
        // Metrics are taken for the painter's own device, because the same point size covers more
        // dots at a higher resolution.
        const QFontMetrics normalMetrics(normal, p.device());
        const QFontMetrics largeMetrics(large, p.device());
        const int pageHeight = target.pageRect().height();
        // The receipt printer's pitch is 30 dots; on a finer device the lines would overlap,
        // so a line never advances less than its font's own line spacing.
        int y = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const bool isName = i == 1;
            const QFontMetrics &fm = isName ? largeMetrics : normalMetrics;
            const int advance = std::max(30, fm.lineSpacing());
            // With a page height of 100, a font height of 20 and an advance of 30, lines at 0, 30
            // and 60 fit and the fourth opens a new page. The y > 0 test keeps a line taller than
            // the page from asking for new pages without being drawn.
            if (y > 0 && y + fm.height() > pageHeight) {
                if (!target.newPage())
                    return;
                y = 0;
            }
            p.setFont(isName ? large : normal);
            // drawText takes the baseline, so the ascent is added to keep the line's top at y.
            p.drawText(0, y + fm.ascent(), lines.at(i));
            y += advance;
        }
    };
}

QString wholesaleRemark(const QString &dueText, const QString &handedText)
{
    const auto due = Money::parse(dueText);
    const auto handed = Money::parse(handedText);
    if (!due || !handed || handed->isNegative() || *due == *handed)
        return QString();
    // Handing over 120 for 100 due gives -20.00 as the on-account part.
    return QStringLiteral("实收：") + handedText + QStringLiteral("元;挂帐：") + (*due - *handed).toString()
        + QStringLiteral("元");
}

SellBillLabels sellBillLabels(const SellBillInput &in)
{
    SellBillLabels l;
    l.lbTitle = in.shopName + QStringLiteral("销售单");
    l.lbOther = in.shopOther;
    l.lbDw = in.customerName;
    l.lbDH = in.saleNo;
    l.lbDate = in.dateText;
    l.lbTel = in.shopTel;
    // An unreadable due amount is spelled out as zero, while lbMoney still shows the text as
    // given.
    const Money due = Money::parse(in.dueText).value_or(Money());
    l.lbUpCaseMoney = QStringLiteral("<大写：>") + MoneyToCapitals(due);
    l.lbMoney = in.dueText;
    if (in.kind == TillKind::Wholesale)
        l.lbRemark = wholesaleRemark(in.dueText, in.handedText);
    l.lbStore = in.storeName;
    l.lbOff = in.salespeople.join(QStringLiteral("、"));
    l.lbOper = in.operatorName;
    return l;
}

} // namespace sales
