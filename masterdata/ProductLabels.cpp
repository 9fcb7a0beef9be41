/*
 * Turns catalogue products into a print job of barcode labels. labelSheetJob() places the labels
 * in a grid on the page and drawLabel() paints one from top to bottom: name, price, bars, code
 * text. The bars come from symbologyFor() and encodeBarcode(), which returns them in modules and
 * leaves the scaling to drawLabel(). Name and code are sized by fitText() with the metrics of the
 * target device, so the layout follows its resolution.
 */
#include "masterdata/ProductLabels.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <zint.h>

#include <memory>

namespace labels {

namespace {

constexpr int kColumns = 3;
constexpr int kRows = 8;
constexpr qreal kPadMm = 3.0;

// Checks the last digit against the other twelve, weighted 1 and 3 in turn. For 1234567890128 the
// sum is 26 + 3 * 22 = 92, and 10 - 2 = 8 matches the last digit.
bool validEan13(const QString &code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        // isDigit() also accepts digits of other scripts; the second test limits the code to ASCII
        // so that subtracting '0' gives 0 to 9.
        if (!code.at(i).isDigit() || code.at(i).unicode() > '9')
            return false;
        const int d = code.at(i).unicode() - '0';
        if (i < 12)
            sum += (i % 2 == 0) ? d : 3 * d;
        else
            return (10 - sum % 10) % 10 == d;
    }
    return false;
}

// Grapheme clusters: the pieces a line may be broken between.
QStringList characters(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

// Greedy filling: a character opens a new line when it would push the current one past the width.
// A single character wider than the width still gets a line of its own, so no text is lost and no
// empty line is made.
QStringList wrap(const QStringList &chars, const QFontMetricsF &fm, qreal width)
{
    QStringList lines;
    QString line;
    for (const QString &c : chars) {
        if (!line.isEmpty() && fm.horizontalAdvance(line + c) > width) {
            lines << line;
            line.clear();
        }
        line += c;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// Converts to device pixels, with 25.4 mm to the inch: 70 mm at 300 dpi is about 827 pixels.
qreal mm(qreal millimetres, int dpi)
{
    return millimetres * dpi / 25.4;
}

void drawLabel(QPainter &p, const QRectF &cell, const LabelProduct &label, int dpi)
{
    const QRectF box = cell.adjusted(mm(kPadMm, dpi), mm(kPadMm, dpi), -mm(kPadMm, dpi), -mm(kPadMm, dpi));
    QFont font(QStringLiteral("黑体"));
    const FittedText name = fitText(label.name, font, box.width(), p.device(), 10, 6, 2);
    font.setPointSizeF(name.points);
    p.setFont(font);
    QFontMetricsF fm(font, p.device());
    qreal y = box.top();
    for (const QString &line : name.lines) {
        // drawText() with a point takes the baseline, so the ascent is added to y, which tracks
        // the top of the line.
        p.drawText(QPointF(box.left(), y + fm.ascent()), line);
        y += fm.lineSpacing();
    }

    QFont priceFont(QStringLiteral("黑体"));
    priceFont.setBold(true);
    priceFont.setPointSizeF(12);
    p.setFont(priceFont);
    QFontMetricsF pfm(priceFont, p.device());
    p.drawText(QPointF(box.left(), y + pfm.ascent()), QStringLiteral("￥") + label.price.toString());
    y += pfm.lineSpacing();

    QFont codeFont(QStringLiteral("黑体"));
    codeFont.setPointSizeF(7);
    QFontMetricsF cfm(codeFont, p.device());
    // One line at the full 7 points is kept free for the code text, even if that text is shrunk
    // later. The bars take the height left between the price and this line.
    const qreal barsBottom = box.bottom() - cfm.lineSpacing();
    const Bars bars = encodeBarcode(label.code, symbologyFor(label.code));
    // Without usable bars or height the label is still printed, with the code as text only.
    if (bars.error.isEmpty() && bars.width > 0 && barsBottom - y > 0) {
        // Whole device pixels per module keep the bars crisp for a scanner.
        const qreal module = std::max<qreal>(1.0, std::floor(std::min(box.width() / bars.width, mm(0.33, dpi))));
        const qreal height = barsBottom - y;
        // Centres the bars. At 300 dpi the box is about 756 pixels wide and 0.33 mm is 3.9, so a
        // symbol of 95 modules gets 3 pixels each, 285 in all, and starts about 235 pixels in.
        const qreal left = box.left() + (box.width() - bars.width * module) / 2;
        for (const QRectF &b : bars.bars)
            p.fillRect(QRectF(left + b.x() * module, y, b.width() * module, height), Qt::black);
    }
    p.setFont(codeFont);
    const FittedText code = fitText(label.code, codeFont, box.width(), p.device(), 7, 5, 1);
    codeFont.setPointSizeF(code.points);
    p.setFont(codeFont);
    p.drawText(QRectF(box.left(), barsBottom, box.width(), cfm.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop,
               code.lines.value(0));
}

} // namespace

// EAN-13 is tested first because its digits would also pass the ASCII test below. Thirteen digits
// with a wrong check digit therefore fall through to Code 128.
Symbology symbologyFor(const QString &code)
{
    if (validEan13(code))
        return Symbology::Ean13;
    if (code.isEmpty())
        return Symbology::None;
    for (QChar c : code)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return Symbology::None;
    return Symbology::Code128;
}

Bars encodeBarcode(const QString &code, Symbology symbology)
{
    Bars out;
    if (symbology == Symbology::None) {
        out.error = QStringLiteral("编号无法制成条码");
        return out;
    }
    // The deleter frees the symbol with its vector on each return path, so the rectangles have to
    // be copied into out before leaving.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) {
        out.error = QStringLiteral("条码库无法分配内存");
        return out;
    }
    symbol->symbology = symbology == Symbology::Ean13 ? BARCODE_EANX : BARCODE_CODE128;
    // The library's own text is switched off because drawLabel() prints the code itself.
    symbol->show_hrt = 0;
    const QByteArray data = code.toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                                     int(data.size()), 0);
    // Codes below ZINT_ERROR are warnings, after which the symbol is still usable.
    if (rc >= ZINT_ERROR) {
        out.error = QString::fromLatin1(symbol->errtxt);
        return out;
    }
    // zint scales its vector by 2 units per module by default; bring it back to modules.
    const qreal unit = symbol->scale > 0 ? 2.0 * symbol->scale : 2.0;
    out.width = symbol->vector->width / unit;
    out.height = symbol->vector->height / unit;
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        out.bars << QRectF(r->x / unit, r->y / unit, r->width / unit, r->height / unit);
    return out;
}

// Tries sizes in half-point steps, first for one line over the whole range and only then for
// wrapping. A name allowed 10 to 6 points on two lines is thus shrunk to 6 on one line before it
// is wrapped, and wrapping starts again from 10.
FittedText fitText(const QString &text, const QFont &base, qreal width, const QPaintDevice *device, qreal maxPoints,
                   qreal minPoints, int maxLines)
{
    QFont font = base;
    auto metrics = [&](qreal points) {
        font.setPointSizeF(points);
        return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    };
    for (qreal pt = maxPoints; pt >= minPoints; pt -= 0.5) {
        if (metrics(pt).horizontalAdvance(text) <= width)
            return {pt, {text}};
    }
    const QStringList chars = characters(text);
    for (qreal pt = maxPoints; pt >= minPoints; pt -= 0.5) {
        const QStringList lines = wrap(chars, metrics(pt), width);
        if (lines.size() <= maxLines)
            return {pt, lines};
    }
    // Still too long at the smallest size: keep what fits and mark the rest as left out.
    const QFontMetricsF fm = metrics(minPoints);
    QStringList lines = wrap(chars, fm, width).mid(0, maxLines);
    if (lines.isEmpty())
        return {minPoints, {}};
    QStringList last = characters(lines.last());
    // Characters are dropped until the line fits together with the ellipsis; if none fits, the
    // ellipsis stands alone.
    while (!last.isEmpty() && fm.horizontalAdvance(last.join(QString()) + u'…') > width)
        last.removeLast();
    lines.last() = last.join(QString()) + u'…';
    return {minPoints, lines};
}

// Copies of a product stay together: A and B with 2 copies give A, A, B, B. Zero or fewer copies
// give an empty list.
QList<LabelProduct> repeatCopies(const QList<LabelProduct> &products, int copies)
{
    QList<LabelProduct> out;
    for (const LabelProduct &p : products)
        for (int i = 0; i < copies; ++i)
            out << p;
    return out;
}

printing::Job labelSheetJob(const QList<LabelProduct> &labels)
{
    printing::Job job;
    job.name = QStringLiteral("labels");
    job.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    // The list is captured by value, so the job can be rendered after the caller's list is gone.
    job.render = [labels](printing::PrintTarget &target) {
        QPainter &p = target.painter();
        const int dpi = target.resolution();
        // The A4 sheet of 24 labels, 70 x 37 mm each, measured from the paper's corner.
        const QRectF sheet(0, 0, mm(210, dpi), mm(297, dpi));
        const qreal cellW = sheet.width() / kColumns;
        const qreal cellH = sheet.height() / kRows;
        // Moves the grid back by the page rectangle's offset: a rectangle starting at (50, 50)
        // gives an origin of (-50, -50).
        const QPointF origin = -QPointF(target.pageRect().topLeft());
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const qsizetype onPage = i % (kColumns * kRows);
            // The first label uses the page already open; label indexes 24, 48 and so on ask for a
            // new one, and a refusal ends the job.
            if (i > 0 && onPage == 0 && !target.newPage())
                return;
            // Cells fill row by row: index 28 is place 4 on its page, which is column 1, row 1,
            // counted from zero.
            const QRectF cell(origin.x() + (onPage % kColumns) * cellW, origin.y() + (onPage / kColumns) * cellH, cellW, cellH);
            drawLabel(p, cell, labels.at(i), dpi);
        }
    };
    return job;
}

} // namespace labels
