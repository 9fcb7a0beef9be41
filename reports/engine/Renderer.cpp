#include "reports/engine/Renderer.h"

#include "reports/engine/Fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPen>

#include <array>
#include <cmath>
#include <limits>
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

// The characters whose texts are measured from their characters and pairs: digits, blanks and
// signs, all of no script of their own, so a text of them alone is shaped as one run without
// ligatures. A letter changes the run: in the serif CJK face a digit after a Latin letter is
// narrower than on its own, so texts with letters are measured whole.
constexpr char kPairwise[] = "0123456789 .,-:/+%()#";
constexpr int kPairwiseCount = int(sizeof(kPairwise)) - 1;

// Index of an ASCII character in kPairwise, -1 for any other.
const std::array<signed char, 128> &pairwiseIndex()
{
    static const std::array<signed char, 128> table = [] {
        std::array<signed char, 128> t;
        t.fill(-1);
        for (int i = 0; i < kPairwiseCount; ++i)
            t[std::size_t(kPairwise[i])] = static_cast<signed char>(i);
        return t;
    }();
    return table;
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

    // One font, one set of metrics and the advances measured so far per face and size, on the
    // target device.
    struct Face
    {
        QFont font;
        QFontMetricsF metrics;
        TextMeasure measure;
        double ascent;
        double descent;
    };
    QHash<QString, std::shared_ptr<Face>> faces;
    Face *current = nullptr;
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
                    const QFontMetricsF metrics(font, painter.device());
                    it = faces.insert(key, std::make_shared<Face>(
                                               Face{font, metrics, TextMeasure(metrics), metrics.ascent(), metrics.descent()}));
                }
                current = it.value().get();
                currentSpec = item.font;
                painter.setFont(current->font);
            }
            // Boxed texts keep a small gap from their frame.
            const QRectF textRect = item.box ? rect.adjusted(0.8 * perMm, 0, -0.8 * perMm, 0) : rect;
            // Placed by hand from one measurement: cheaper than a formatted drawText, which lays
            // the text out again, and the same on every device.
            const TextFit fit = fitText(current->metrics, item.text, textRect.width(),
                                        current->measure.advance(item.text));
            const QString &text = fit.text;
            const double advance = fit.advance;
            double x = textRect.left();
            if (item.align & Qt::AlignRight)
                x = textRect.right() - advance;
            else if (item.align & Qt::AlignHCenter)
                x = textRect.center().x() - advance / 2;
            double baseline = textRect.center().y() + (current->ascent - current->descent) / 2;
            if (item.align & Qt::AlignTop)
                baseline = textRect.top() + current->ascent;
            else if (item.align & Qt::AlignBottom)
                baseline = textRect.bottom() - current->descent;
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
    return fitText(metrics, text, width, metrics.horizontalAdvance(text));
}

TextFit fitText(const QFontMetricsF &metrics, const QString &text, double width, double advance)
{
    if (advance <= width || advance <= 0)
        return {text, advance, 1.0};
    const double needed = width / advance;
    if (needed >= kMinCondense)
        return {text, width, needed};
    const QString cut = metrics.elidedText(text, Qt::ElideRight, width / kMinCondense);
    return {cut, metrics.horizontalAdvance(cut) * kMinCondense, kMinCondense};
}

TextMeasure::TextMeasure(const QFontMetricsF &metrics)
    : m_metrics(metrics),
      m_chars(std::size_t(kPairwiseCount), -1.0),
      m_pairs(std::size_t(kPairwiseCount * kPairwiseCount), std::numeric_limits<double>::quiet_NaN())
{
}

double TextMeasure::charAdvance(int index, QChar c)
{
    double &advance = m_chars[std::size_t(index)];
    if (advance < 0)
        advance = m_metrics.horizontalAdvance(QString(c));
    return advance;
}

double TextMeasure::pairKerning(int first, int second, QChar a, QChar b)
{
    double &kerning = m_pairs[std::size_t(first * kPairwiseCount + second)];
    if (std::isnan(kerning)) {
        const QChar pair[2] = {a, b};
        kerning = m_metrics.horizontalAdvance(QString(pair, 2)) - charAdvance(first, a) - charAdvance(second, b);
    }
    return kerning;
}

double TextMeasure::advance(const QString &text)
{
    const auto &index = pairwiseIndex();
    double sum = 0;
    int previous = -1;
    QChar previousChar;
    bool pairwise = !text.isEmpty();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const int i = u < 128 ? index[u] : -1;
        if (i < 0) {
            pairwise = false;
            break;
        }
        sum += charAdvance(i, c);
        if (previous >= 0)
            sum += pairKerning(previous, i, previousChar, c);
        previous = i;
        previousChar = c;
    }
    if (pairwise)
        return sum;
    auto it = m_texts.constFind(text);
    if (it == m_texts.constEnd())
        it = m_texts.insert(text, m_metrics.horizontalAdvance(text));
    return it.value();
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
