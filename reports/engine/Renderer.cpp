#include "reports/engine/Renderer.h"

#include "reports/engine/Fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPen>

#include <memory>

namespace reports {

QFont qtFont(const FontSpec &spec)
{
    QFont font(spec.family);
    font.setPointSizeF(spec.pointSize);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

namespace {

QString fontKey(const FontSpec &f)
{
    return QStringLiteral("%1|%2|%3%4%5").arg(f.family).arg(f.pointSize).arg(f.bold).arg(f.italic).arg(f.underline);
}

bool sameFont(const FontSpec &a, const FontSpec &b)
{
    return a.pointSize == b.pointSize && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline
        && a.family == b.family;
}

} // namespace

void renderDocument(const Document &doc, printing::PrintTarget &target)
{
    installFontSubstitutes();
    QPainter &painter = target.painter();
    const double perMm = target.resolution() / 25.4;
    // Frames are thin hairlines of a quarter millimetre whatever the resolution.
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, 0.25 * perMm));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    // One font and one set of metrics per face and size, measured on the target device.
    struct Face
    {
        QFont font;
        QFontMetricsF metrics;
    };
    QHash<QString, std::shared_ptr<Face>> faces;
    const Face *current = nullptr;
    FontSpec currentSpec;
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        if (p > 0 && !target.newPage())
            throw std::runtime_error("打印机拒绝了新的一页。");
        for (const PlacedItem &item : doc.pages[p].items) {
            const QRectF rect(item.rect.x() * perMm, item.rect.y() * perMm, item.rect.width() * perMm,
                              item.rect.height() * perMm);
            if (item.box)
                painter.drawRect(rect);
            if (item.text.isEmpty())
                continue;
            if (!current || !sameFont(item.font, currentSpec)) {
                const QString key = fontKey(item.font);
                auto it = faces.find(key);
                if (it == faces.end()) {
                    const QFont font = qtFont(item.font);
                    it = faces.insert(key, std::make_shared<Face>(Face{font, QFontMetricsF(font, painter.device())}));
                }
                current = it.value().get();
                currentSpec = item.font;
                painter.setFont(current->font);
            }
            // Boxed texts keep a small gap from their frame.
            const QRectF textRect = item.box ? rect.adjusted(0.8 * perMm, 0, -0.8 * perMm, 0) : rect;
            // Placed by hand from one measurement: cheaper than a formatted drawText, which lays
            // the text out again, and the same on every device.
            const TextFit fit = fitText(current->metrics, item.text, textRect.width());
            const QString &text = fit.text;
            const double advance = fit.advance;
            double x = textRect.left();
            if (item.align & Qt::AlignRight)
                x = textRect.right() - advance;
            else if (item.align & Qt::AlignHCenter)
                x = textRect.center().x() - advance / 2;
            double baseline = textRect.center().y() + (current->metrics.ascent() - current->metrics.descent()) / 2;
            if (item.align & Qt::AlignTop)
                baseline = textRect.top() + current->metrics.ascent();
            else if (item.align & Qt::AlignBottom)
                baseline = textRect.bottom() - current->metrics.descent();
            if (fit.condense < 1.0) {
                painter.save();
                painter.translate(x, baseline);
                painter.scale(fit.condense, 1.0);
                painter.drawText(QPointF(0, 0), text);
                painter.restore();
            } else {
                painter.drawText(QPointF(x, baseline), text);
            }
        }
    }
}

TextFit fitText(const QFontMetricsF &metrics, const QString &text, double width)
{
    const double advance = metrics.horizontalAdvance(text);
    if (advance <= width || advance <= 0)
        return {text, advance, 1.0};
    const double needed = width / advance;
    if (needed >= kMinCondense)
        return {text, width, needed};
    const QString cut = metrics.elidedText(text, Qt::ElideRight, width / kMinCondense);
    return {cut, metrics.horizontalAdvance(cut) * kMinCondense, kMinCondense};
}

printing::Job makeJob(std::shared_ptr<const Document> doc)
{
    printing::Job job;
    job.name = doc->name;
    job.title = doc->title;
    job.layout = doc->pageLayout;
    job.render = [doc](printing::PrintTarget &target) { renderDocument(*doc, target); };
    return job;
}

} // namespace reports
