/*
 * Turns a sale into the byte stream a roll printer takes. rollReceiptLines copies the grid's rows
 * into plain data, and rollReceiptBytes lays these out between the command bytes from escpos. Line
 * widths are measured in GBK bytes, so a Chinese character takes two columns. Alignment and
 * character size stay in force in the printer until changed, so each switch is followed by a
 * switch back. The drawer pulse is not part of the receipt's bytes and has to be sent separately.
 */
#include "sales/EscPosReceipt.h"

#include "core/Gbk.h"
#include "sales/SellsReceipt.h"

namespace sales {

int rollColumns(RollPaper paper)
{
    // 384 and 576 printable dots over the 12-dot-wide standard font.
    return paper == RollPaper::Mm58 ? 32 : 48;
}

RollPaper rollPaperFromText(const QString &text)
{
    // Only "58" itself matches after trimming; "58mm" gives 80 mm paper.
    return text.trimmed() == u"58" ? RollPaper::Mm58 : RollPaper::Mm80;
}

QList<RollReceiptLine> rollReceiptLines(const SellsGrid &grid)
{
    QList<RollReceiptLine> lines;
    for (int row = 1; grid.isLineRow(row); ++row) {
        RollReceiptLine l;
        l.code = grid.cell(row, SellsGrid::ColCode).trimmed();
        l.name = grid.cell(row, SellsGrid::ColName).trimmed();
        l.quantityText = grid.cell(row, SellsGrid::ColCount).trimmed();
        l.priceText = grid.cell(row, SellsGrid::ColPrice).trimmed();
        // An amount that does not parse becomes zero, and the line is still printed.
        l.amount = Money::parse(grid.cell(row, SellsGrid::ColAmount)).value_or(Money());
        lines << l;
    }
    return lines;
}

QStringList wrapByWidth(const QString &text, int columns)
{
    QStringList out;
    QString rest = text;
    while (!rest.isEmpty()) {
        // Each pass must take at least one character off rest, or the loop would not end; the
        // fallback below ensures this and keeps a surrogate pair together.
        QString part = gbk::leftByWidth(rest, columns);
        if (part.isEmpty()) // a character wider than the line still goes out whole
            part = rest.left(rest.at(0).isHighSurrogate() && rest.size() > 1 ? 2 : 1);
        out << part;
        rest = rest.mid(part.size());
    }
    // Empty text still gives one line, so a caller prints a blank line instead of nothing.
    if (out.isEmpty())
        out << QString();
    return out;
}

namespace escpos {

QByteArray initialise()
{
    return QByteArray("\x1b\x40\x1c\x26", 4);
}

QByteArray align(int mode)
{
    // The mode goes out as a byte of that value, not as a digit character.
    return QByteArray("\x1b\x61", 2) + char(mode);
}

QByteArray charSize(int size)
{
    return QByteArray("\x1d\x21", 2) + char(size);
}

QByteArray feedLines(int n)
{
    return QByteArray("\x1b\x64", 2) + char(n);
}

QByteArray cut()
{
    // The explicit length keeps the trailing zero byte, which is part of the command.
    return QByteArray("\x1d\x56\x42\x00", 4);
}

QByteArray drawerPulse()
{
    // The third byte is zero, so without the length the array would end after two bytes.
    return QByteArray("\x1b\x70\x00\x19\xfa", 5);
}

} // namespace escpos

namespace {

QByteArray textLine(const QString &text)
{
    return gbk::encode(text) + '\n';
}

// Left text and right text on one line; when both do not fit, the right one goes on a line of
// its own, flush right, and is wrapped when even that line cannot hold it.
QByteArray leftRight(const QString &left, const QString &right, int columns)
{
    // On 32 columns "合计金额：" takes 10 and "12.50" takes 5, which leaves 17 spaces. An exact fit
    // leaves 0 and is split too, as the texts would touch.
    const int room = columns - gbk::width(left) - gbk::width(right);
    if (room >= 1)
        return textLine(left + QString(room, u' ') + right);
    QByteArray out;
    for (const QString &part : wrapByWidth(left, columns))
        out += textLine(part);
    for (const QString &part : wrapByWidth(right, columns))
        out += textLine(padLeft(part, columns));
    return out;
}

} // namespace

QByteArray rollReceiptBytes(const RollReceipt &r, RollPaper paper)
{
    const int columns = rollColumns(paper);
    const QString rule(columns, u'-');
    QByteArray out = escpos::initialise();

    out += escpos::align(1);
    out += escpos::charSize(0x11);
    // Double width: half as many characters fit.
    for (const QString &part : wrapByWidth(r.shopName, columns / 2))
        out += textLine(part);
    if (r.reprint)
        out += textLine(QStringLiteral("重印"));
    // Without these two resets the rest of the receipt would print large and centred.
    out += escpos::charSize(0x00);
    out += escpos::align(0);

    out += textLine(QStringLiteral("单号：") + r.saleNo);
    out += textLine(QStringLiteral("日期：") + r.dateText);
    out += textLine(QStringLiteral("收银员：") + r.operatorName);
    out += textLine(rule);
    for (const RollReceiptLine &l : r.lines) {
        // A product without a name is shown by its code.
        for (const QString &part : wrapByWidth(l.name.isEmpty() ? l.code : l.name, columns))
            out += textLine(part);
        out += leftRight(QStringLiteral("  ") + l.code + u' ' + l.quantityText + QStringLiteral(" x ") + l.priceText,
                         l.amount.toString(), columns);
    }
    out += textLine(rule);
    out += leftRight(QStringLiteral("合计金额："), r.due.toString(), columns);
    out += leftRight(QStringLiteral("收款金额："), r.handed.toString(), columns);
    out += leftRight(QStringLiteral("找    零："), r.change.toString(), columns);
    // An empty list, as for cash alone, prints no tender line.
    for (const QString &tender : r.tenderTexts)
        out += leftRight(QStringLiteral("付款方式："), tender, columns);
    if (!r.memberCardNo.isEmpty()) {
        out += leftRight(QStringLiteral("会员卡号："), r.memberCardNo, columns);
        out += leftRight(QStringLiteral("会员优惠："), r.memberSaving.toString(), columns);
    }
    if (!r.shopTel.isEmpty()) {
        out += escpos::align(1);
        out += textLine(QStringLiteral("联系电话：") + r.shopTel);
        out += escpos::align(0);
    }
    // Feeding before the cut puts the margin at the end of this receipt and not at the top of the
    // next.
    out += escpos::feedLines(4);
    out += escpos::cut();
    return out;
}

} // namespace sales
