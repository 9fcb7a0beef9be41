#pragma once

#include <QPaintDevice>
#include <QPointF>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace printing {

// A paint device that keeps nothing but the text drawn on it: every text item with its
// position in device units and the page it went to. Rendering a job onto it a second time
// gives the plain-text rendition of what was printed.
class TextDevice final : public QPaintDevice
{
public:
    struct Item
    {
        int page = 0;
        QPointF pos;      // baseline start, device units
        double width = 0; // advance of the item
        double ascent = 0;
        double descent = 0;
        QString text;
    };

    TextDevice(QSize sizePixels, int dpi);
    ~TextDevice() override;

    QPaintEngine *paintEngine() const override;
    void newPage() { ++m_page; }
    int pageCount() const { return m_page + 1; }
    const std::vector<Item> &items() const { return m_items; }

    // The items in reading order: pages separated by a form feed, lines by new lines.
    QString text() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class TextEngine;
    QSize m_size;
    int m_dpi;
    int m_page = 0;
    std::vector<Item> m_items;
    std::unique_ptr<QPaintEngine> m_engine;
};

// Groups positioned text items into lines: items whose baselines lie within half the smaller
// ascent of each other share a line; a line reads left to right, and items that do not touch
// are separated by one blank. Trailing blanks are dropped.
QStringList linesOf(std::vector<TextDevice::Item> items);

} // namespace printing
