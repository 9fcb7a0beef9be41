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

// Column rectangles (left, width) across the printable width.
std::vector<std::pair<double, double>> columnSpans(const std::vector<Column> &columns, double width)
{
    double total = 0;
    for (const auto &c : columns)
        total += c.weight;
    std::vector<std::pair<double, double>> spans;
    double x = 0;
    for (const auto &c : columns) {
        const double w = width * c.weight / total;
        spans.emplace_back(x, w);
        x += w;
    }
    return spans;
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

void addCaptions(Band &band, double top, const std::vector<Column> &columns,
                 const std::vector<std::pair<double, double>> &spans, const FontSpec &font)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Item caption = label(columns[i].caption, QRectF(spans[i].first + kPad, top, spans[i].second - 2 * kPad, kRow + 1),
                             alignOf(columns[i].format));
        caption.font = font.emboldened();
        band.items.push_back(caption);
    }
}

void addTotals(Band &band, double top, const ReportSpec &spec, const std::vector<std::pair<double, double>> &spans,
               SumScope scope)
{
    std::size_t firstTotalColumn = spec.columns.size();
    for (const auto &total : spec.totals) {
        for (std::size_t i = 0; i < spec.columns.size(); ++i) {
            const Column &c = spec.columns[i];
            if (c.field.compare(total.field, Qt::CaseInsensitive) != 0 || c.factor.compare(total.factor, Qt::CaseInsensitive) != 0)
                continue;
            Item sum;
            sum.kind = Item::Kind::Sum;
            sum.field = total.field;
            sum.factor = total.factor;
            sum.format = total.format;
            sum.scope = scope;
            sum.suffix = total.suffix;
            sum.rect = QRectF(spans[i].first + kPad, top, spans[i].second - 2 * kPad, kRow);
            sum.align = Qt::AlignRight;
            band.items.push_back(sum);
            firstTotalColumn = std::min(firstTotalColumn, i);
            break;
        }
    }
    if (!spec.totalCaption.isEmpty()) {
        // The caption sits in the columns before the first total, right against it.
        const double right = firstTotalColumn < spans.size() ? spans[firstTotalColumn].first : spans.back().first;
        const double left = firstTotalColumn > 0 && firstTotalColumn < spans.size() ? spans[firstTotalColumn - 1].first : 0;
        Item caption = label(spec.totalCaption, QRectF(left + kPad, top, std::max(10.0, right - left - 2 * kPad), kRow),
                             firstTotalColumn > 0 ? Qt::AlignRight : Qt::AlignLeft);
        caption.font = FontSpec().emboldened();
        band.items.push_back(caption);
    }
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
    const auto spans = columnSpans(spec.columns, width);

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
        line.items.push_back(field(c.field, QRectF(spans[i].first + kPad, 0, spans[i].second - 2 * kPad, kRow),
                                   c.format, c.factor));
    }

    if (spec.grouping == Grouping::EveryPage) {
        columnHeader.height = kRow + 2;
        addCaptions(columnHeader, 0, spec.columns, spans, font);
        detail.items = line.items;
        detail.height = kRow;
        if (!spec.totals.empty()) {
            summary.height = kRow + 2;
            addTotals(summary, 2, spec, spans, SumScope::Report);
        }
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
            addTotals(footer, 1, spec, spans, SumScope::Group);
        // Insert the footer after the detail band (bands print by kind, the order is for reading).
        auto it = layout.bands.begin();
        while (it != layout.bands.end() && it->kind != BandKind::Detail)
            ++it;
        layout.bands.insert(it + 1, footer);
    }
    return layout;
}

} // namespace reports::rep
