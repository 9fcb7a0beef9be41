#include "reports/rep/LayoutBuilder.h"

#include "core/Gbk.h"

namespace reports::rep {
namespace {

constexpr double kPointMm = 25.4 / 72;
constexpr double kRow = 6;       // height of a line of 9 point text
constexpr double kPad = 1;       // gap between a column's edge and its text

Item label(const QString &text, QRectF rect, Qt::Alignment align = Qt::AlignLeft)
{
    Item item;
    item.kind = Item::Kind::Label;
    item.text = text;
    item.rect = rect;
    item.align = align;
    return item;
}

Item namedLabel(const QString &name, QRectF rect, Qt::Alignment align = Qt::AlignLeft)
{
    Item item = label(QString(), rect, align);
    item.name = name;
    return item;
}

Item field(const QString &column, QRectF rect, Format format = Format::Auto, const QString &factor = {})
{
    Item item;
    item.kind = Item::Kind::Field;
    item.field = column;
    item.factor = factor;
    item.format = format;
    item.rect = rect;
    item.align = (format == Format::Money || format == Format::Quantity) ? Qt::AlignRight : Qt::AlignLeft;
    return item;
}

Qt::Alignment alignOf(Format format)
{
    return (format == Format::Money || format == Format::Quantity) ? Qt::AlignRight : Qt::AlignLeft;
}

// A column across the printable width: its left edge and width, and the strip at its right end
// kept for the unit a total prints after its figure ("元"), so that the total's figure ends
// exactly where the figures of the lines above it end.
struct Span
{
    double left = 0;
    double width = 0;
    double suffix = 0;
};

std::vector<Span> columnSpans(const ReportSpec &spec, double width, const FontSpec &font)
{
    double total = 0;
    for (const auto &c : spec.columns)
        total += c.weight;
    std::vector<Span> spans;
    double x = 0;
    for (const auto &c : spec.columns) {
        const double w = width * c.weight / total;
        double suffix = 0;
        for (const auto &t : spec.totals)
            if (!t.suffix.isEmpty() && c.field.compare(t.field, Qt::CaseInsensitive) == 0
                && c.factor.compare(t.factor, Qt::CaseInsensitive) == 0)
                suffix = std::max(suffix, textWidthMm(t.suffix, font.pointSize) + 0.5);
        spans.push_back(Span{x, w, suffix});
        x += w;
    }
    return spans;
}

// The rectangle a column's values take on a line: the column less a small gap at either edge and
// the unit's strip. Captions and sums use the same one, so a total sits exactly under the
// figures it adds up.
QRectF columnRect(const std::vector<Span> &spans, std::size_t i, double top, double height = kRow)
{
    return QRectF(spans[i].left + kPad, top, spans[i].width - 2 * kPad - spans[i].suffix, height);
}

// Rows of "caption：value" pairs, `perRow` to a row; returns the height used.
double addPairs(Band &band, double top, double width, const std::vector<Captioned> &pairs, bool labels, int perRow,
                const FontSpec &font)
{
    if (pairs.empty())
        return 0;
    const double slot = width / perRow;
    double y = top;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const int col = int(i % std::size_t(perRow));
        if (i > 0 && col == 0)
            y += kRow;
        const double x = slot * col;
        const QString &caption = pairs[i].caption;
        const double cw = caption.isEmpty() ? 0 : std::min(slot / 2, textWidthMm(caption, font.pointSize) + 0.5);
        if (!caption.isEmpty())
            band.items.push_back(label(caption, QRectF(x, y, cw, kRow)));
        const QRectF valueRect(x + cw, y, slot - cw - kPad, kRow);
        band.items.push_back(labels ? namedLabel(pairs[i].source, valueRect) : field(pairs[i].source, valueRect));
    }
    return y + kRow - top;
}

void addCaptions(Band &band, double top, const std::vector<Column> &columns, const std::vector<Span> &spans,
                 const FontSpec &font)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Item caption = label(columns[i].caption, columnRect(spans, i, top, kRow + 1), alignOf(columns[i].format));
        caption.font = font.emboldened();
        band.items.push_back(caption);
    }
}

// Sums under their columns, aligned as the column's lines are; the caption ("合计") across the
// columns before the first sum, from the left edge. When the first column holds a sum the caption
// takes a row of its own above the sums. Returns the height used.
double addTotals(Band &band, double top, const ReportSpec &spec, const std::vector<Span> &spans, SumScope scope)
{
    const std::size_t n = spec.columns.size();
    std::vector<bool> summed(n, false);
    std::vector<std::pair<std::size_t, const TotalSpec *>> placed;
    for (const auto &total : spec.totals) {
        for (std::size_t i = 0; i < n; ++i) {
            const Column &c = spec.columns[i];
            if (c.field.compare(total.field, Qt::CaseInsensitive) != 0 || c.factor.compare(total.factor, Qt::CaseInsensitive) != 0)
                continue;
            placed.emplace_back(i, &total);
            summed[i] = true;
            break;
        }
    }

    std::size_t firstSum = 0;
    while (firstSum < n && !summed[firstSum])
        ++firstSum;
    const bool captionRow = !spec.totalCaption.isEmpty() && firstSum == 0;
    const double sumTop = captionRow ? top + kRow : top;

    for (const auto &[i, total] : placed) {
        Item sum;
        sum.kind = Item::Kind::Sum;
        sum.field = total->field;
        sum.factor = total->factor;
        sum.format = total->format;
        sum.scope = scope;
        sum.rect = columnRect(spans, i, sumTop);
        sum.align = alignOf(spec.columns[i].format);
        band.items.push_back(sum);
        if (!total->suffix.isEmpty()) {
            // The unit follows the figure in the column's strip, touching it.
            band.items.push_back(label(total->suffix, QRectF(sum.rect.right(), sumTop, spans[i].suffix, kRow)));
        }
    }
    if (!spec.totalCaption.isEmpty()) {
        QRectF rect;
        if (captionRow) {
            const double width = spans.empty() ? 0 : spans.back().left + spans.back().width;
            rect = QRectF(kPad, top, std::max(0.0, width - 2 * kPad), kRow);
        } else {
            const std::size_t last = std::min(firstSum, n) - 1;
            rect = QRectF(kPad, top, spans[last].left + spans[last].width - 2 * kPad, kRow);
        }
        Item caption = label(spec.totalCaption, rect, Qt::AlignLeft);
        caption.font = FontSpec().emboldened();
        band.items.push_back(caption);
    }
    return sumTop + kRow - top;
}

} // namespace

double textWidthMm(const QString &text, double pointSize)
{
    return gbk::width(text) * pointSize * kPointMm / 2;
}

Layout baseLayout()
{
    Layout layout;
    layout.name = QStringLiteral("TfrmBaseReport");
    layout.orientation = QPageLayout::Portrait;
    layout.margins = QMarginsF(10, 10, 10, 10);
    layout.font = FontSpec{QStringLiteral("宋体"), 9};
    const double width = layout.contentSize().width();

    Band pageHeader{BandKind::PageHeader, QStringLiteral("PageHeaderBand1"), 1, {}, {}, true};
    Band title{BandKind::Title, QStringLiteral("TitleBand1"), 14, {}, {}, true};
    Item lbTitle = namedLabel(QStringLiteral("lbTitle"), QRectF(0, 1, width, 12), Qt::AlignHCenter);
    lbTitle.text = QStringLiteral("标题");
    lbTitle.font = FontSpec{QStringLiteral("隶书"), 22};
    title.items.push_back(lbTitle);
    Band columnHeader{BandKind::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 0, {}, {}, true};
    Band group{BandKind::GroupHeader, QStringLiteral("QRGroup2"), 0, {}, {}, true};
    Band detail{BandKind::Detail, QStringLiteral("DetailBand1"), 0, {}, {}, true};
    Band summary{BandKind::Summary, QStringLiteral("SummaryBand1"), 0, {}, {}, true};
    Band pageFooter{BandKind::PageFooter, QStringLiteral("PageFooterBand1"), 6, {}, {}, true};
    Item pageNo;
    pageNo.kind = Item::Kind::PageNumber;
    pageNo.text = QStringLiteral("第 %1 页 共 %2 页");
    pageNo.rect = QRectF(0, 1, width, 5);
    pageNo.align = Qt::AlignHCenter;
    pageFooter.items.push_back(pageNo);
    layout.bands = {pageHeader, title, columnHeader, group, detail, summary, pageFooter};
    return layout;
}

Layout buildLayout(const ReportSpec &spec)
{
    Layout layout = baseLayout();
    layout.name = spec.className;
    layout.orientation = spec.orientation;
    const double width = layout.contentSize().width();
    const FontSpec &font = layout.font;
    const bool landscape = spec.orientation == QPageLayout::Landscape;
    const auto spans = columnSpans(spec, width, font);

    for (auto &item : layout.band(BandKind::PageFooter)->items)
        item.rect.setWidth(width);

    Band &title = *layout.band(BandKind::Title);
    title.items.front().rect.setWidth(width);
    title.items.front().text = spec.title;
    if (!spec.titleLabels.empty())
        title.height += addPairs(title, title.height, width, spec.titleLabels, true, 3, font) + 1;

    Band &group = *layout.band(BandKind::GroupHeader);
    Band &columnHeader = *layout.band(BandKind::ColumnHeader);
    Band &detail = *layout.band(BandKind::Detail);
    Band &summary = *layout.band(BandKind::Summary);

    // The line: one field per column.
    Band line{BandKind::Detail, QStringLiteral("DetailBand1"), kRow, {}, {}, true};
    for (std::size_t i = 0; i < spec.columns.size(); ++i) {
        const Column &c = spec.columns[i];
        line.items.push_back(field(c.field, columnRect(spans, i, 0), c.format, c.factor));
    }

    if (spec.grouping == Grouping::EveryPage) {
        columnHeader.height = kRow + 2;
        addCaptions(columnHeader, 0, spec.columns, spans, font);
        detail.items = line.items;
        detail.height = kRow;
        if (!spec.totals.empty())
            summary.height = addTotals(summary, 2, spec, spans, SumScope::Report) + 2;
        return layout;
    }

    // Once or per document: the group header holds the document fields and the captions.
    double y = spec.grouping == Grouping::PerDocument ? 2 : 0;
    const int perRow = landscape ? 5 : 4;
    y += addPairs(group, y, width, spec.headerFields, false, perRow, font);
    y += addPairs(group, y, width, spec.headerLabels, true, perRow, font);
    addCaptions(group, y, spec.columns, spans, font);
    group.height = y + kRow + 2;
    if (spec.grouping == Grouping::PerDocument)
        group.groupField = spec.groupField;

    // The document layout's lines go where the column header was, its total where the detail
    // was; both are ordinary detail and group footer bands here.
    detail.items = line.items;
    detail.height = kRow;
    detail.name = spec.grouping == Grouping::PerDocument ? QStringLiteral("ColumnHeaderBand1") : QStringLiteral("DetailBand1");
    if (!spec.totals.empty() || spec.grouping == Grouping::PerDocument) {
        Band footer{BandKind::GroupFooter,
                    spec.grouping == Grouping::PerDocument ? QStringLiteral("DetailBand1") : QStringLiteral("SummaryBand1"),
                    spec.totals.empty() ? 3 : kRow + 3, {}, {}, true};
        if (!spec.totals.empty())
            footer.height = addTotals(footer, 1, spec, spans, SumScope::Group) + 3;
        // Insert the footer after the detail band (bands print by kind, the order is for reading).
        auto it = layout.bands.begin();
        while (it != layout.bands.end() && it->kind != BandKind::Detail)
            ++it;
        layout.bands.insert(it + 1, footer);
    }
    return layout;
}

} // namespace reports::rep
