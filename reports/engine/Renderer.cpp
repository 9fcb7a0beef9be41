#include "reports/engine/Renderer.h"

#include "reports/engine/Fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPen>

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

    QHash<QString, QFont> fonts;
    const QFont *current = nullptr;
    QString currentKey;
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
            const QString key = fontKey(item.font);
            if (!current || key != currentKey) {
                auto it = fonts.find(key);
                if (it == fonts.end())
                    it = fonts.insert(key, qtFont(item.font));
                current = &it.value();
                currentKey = key;
                painter.setFont(*current);
            }
            // Boxed texts keep a small gap from their frame.
            const QRectF textRect = item.box ? rect.adjusted(0.8 * perMm, 0, -0.8 * perMm, 0) : rect;
            Qt::Alignment align = item.align;
            if (!(align & Qt::AlignVertical_Mask))
                align |= Qt::AlignVCenter;
            const QFontMetricsF metrics(painter.font(), painter.device());
            QString text = item.text;
            if (metrics.horizontalAdvance(text) > textRect.width())
                text = metrics.elidedText(text, Qt::ElideRight, textRect.width());
            painter.drawText(textRect, int(align) | Qt::TextSingleLine | Qt::TextDontClip, text);
        }
    }
}

printing::Job makeJob(std::shared_ptr<const Document> doc)
{
    printing::Job job;
    job.name = doc->name;
    job.layout = doc->pageLayout;
    job.render = [doc](printing::PrintTarget &target) { renderDocument(*doc, target); };
    return job;
}

} // namespace reports
