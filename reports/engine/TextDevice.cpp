#include "reports/engine/TextDevice.h"

#include <QPaintEngine>
#include <QTextItem>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace printing {

class TextEngine final : public QPaintEngine
{
public:
    explicit TextEngine(TextDevice *device) : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {}

    bool begin(QPaintDevice *) override
    {
        m_transform = QTransform();
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }

    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        TextDevice::Item item;
        item.page = m_device->m_page;
        item.pos = m_transform.map(p);
        // Widths and heights scale with the painter's transform as the position does.
        const double sx = std::hypot(m_transform.m11(), m_transform.m12());
        const double sy = std::hypot(m_transform.m21(), m_transform.m22());
        item.width = textItem.width() * sx;
        item.ascent = textItem.ascent() * sy;
        item.descent = textItem.descent() * sy;
        item.text = textItem.text();
        m_device->m_items.push_back(std::move(item));
    }

    // Shapes, lines and pictures leave no text.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}

private:
    TextDevice *m_device;
    QTransform m_transform;
};

TextDevice::TextDevice(QSize sizePixels, int dpi)
    : m_size(sizePixels), m_dpi(dpi), m_engine(std::make_unique<TextEngine>(this))
{
}

TextDevice::~TextDevice() = default;

QPaintEngine *TextDevice::paintEngine() const
{
    return m_engine.get();
}

int TextDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_size.width();
    case PdmHeight: return m_size.height();
    case PdmWidthMM: return int(std::lround(m_size.width() * 25.4 / m_dpi));
    case PdmHeightMM: return int(std::lround(m_size.height() * 25.4 / m_dpi));
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return m_dpi;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

QStringList linesOf(std::vector<TextDevice::Item> items)
{
    std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.pos.y() < b.pos.y(); });

    QStringList lines;
    std::size_t i = 0;
    while (i < items.size()) {
        // A line gathers the items whose baseline is close to the first one's.
        std::vector<const TextDevice::Item *> line{&items[i]};
        const double base = items[i].pos.y();
        double tolerance = std::max(1.0, items[i].ascent / 2);
        std::size_t j = i + 1;
        for (; j < items.size(); ++j) {
            const double tol = std::max(1.0, std::min(tolerance, items[j].ascent / 2));
            if (items[j].pos.y() - base > tol)
                break;
            line.push_back(&items[j]);
            tolerance = tol;
        }
        i = j;
        std::stable_sort(line.begin(), line.end(), [](auto *a, auto *b) { return a->pos.x() < b->pos.x(); });
        QString text;
        double end = 0;
        bool first = true;
        for (const auto *item : line) {
            // Items that do not touch the previous one are separate texts: keep them apart.
            const double gap = item->pos.x() - end;
            const double em = std::max(1.0, item->ascent + item->descent);
            if (!first && gap > em * 0.25 && !text.endsWith(QLatin1Char(' ')) && !item->text.startsWith(QLatin1Char(' ')))
                text += QLatin1Char(' ');
            text += item->text;
            end = first ? item->pos.x() + item->width : std::max(end, item->pos.x() + item->width);
            first = false;
        }
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        lines << text;
    }
    return lines;
}

QString TextDevice::text() const
{
    std::vector<std::vector<Item>> pages(std::size_t(m_page) + 1);
    for (const auto &item : m_items)
        pages[std::size_t(item.page)].push_back(item);
    QString out;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        if (page > 0)
            out += QLatin1Char('\f');
        for (const QString &line : linesOf(std::move(pages[page])))
            out += line + QLatin1Char('\n');
    }
    return out;
}

} // namespace printing
