#include "reports/engine/Paginator.h"

#include "reports/engine/Format.h"

#include <map>

namespace reports {

QStringList Document::texts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pageCount())
        return out;
    for (const auto &item : pages[std::size_t(page)].items)
        out << item.text;
    return out;
}

namespace {

// A running total: exact money for money sums, a double for quantities.
struct Total
{
    Money money;
    double number = 0;
};

class Paginator
{
public:
    Paginator(const Layout &layout, const DataSet &data, const Labels &labels)
        : m_layout(layout), m_data(data), m_labels(labels)
    {
        m_doc.name = layout.name;
        m_doc.pageLayout = layout.pageLayout();
        m_height = layout.contentSize().height();
        m_pageHeader = layout.band(BandKind::PageHeader);
        m_title = layout.band(BandKind::Title);
        if (m_title) {
            for (const Item &item : m_title->items) {
                if (item.kind == Item::Kind::Label) {
                    m_doc.title = textOf(item, -1).trimmed();
                    break;
                }
            }
        }
        m_columnHeader = layout.band(BandKind::ColumnHeader);
        m_groupHeader = layout.band(BandKind::GroupHeader);
        m_detail = layout.band(BandKind::Detail);
        m_groupFooter = layout.band(BandKind::GroupFooter);
        m_summary = layout.band(BandKind::Summary);
        m_pageFooter = layout.band(BandKind::PageFooter);
        m_bottom = m_height - (m_pageFooter ? m_pageFooter->height : 0);
        m_groupColumn = m_groupHeader && !m_groupHeader->groupField.isEmpty()
            ? data.columnIndex(m_groupHeader->groupField) : -1;
        for (const auto &band : layout.bands) {
            for (const auto &item : band.items) {
                if (item.kind == Item::Kind::Sum)
                    m_sumItems.push_back(&item);
            }
        }
        resolveColumns();
    }

    Document run()
    {
        startPage();
        const int rows = m_data.rowCount();
        if (rows == 0) {
            if (m_groupHeader && m_groupHeader->printWhenEmpty)
                place(*m_groupHeader, -1);
        }
        for (int row = 0; row < rows; ++row) {
            if (startsGroup(row)) {
                if (row > 0 && m_groupFooter)
                    place(*m_groupFooter, row - 1);
                resetGroupTotals();
                if (m_groupHeader) {
                    const double keep = m_groupHeader->height + (m_detail ? m_detail->height : 0);
                    if (m_y + keep > m_bottom && !pageIsFresh())
                        startPage();
                    place(*m_groupHeader, row);
                }
            }
            accumulate(row);
            if (m_detail)
                place(*m_detail, row);
        }
        if (rows > 0) {
            if (m_groupFooter)
                place(*m_groupFooter, rows - 1);
            if (m_summary)
                place(*m_summary, rows - 1);
        }
        finishPages();
        return std::move(m_doc);
    }

private:
    bool startsGroup(int row) const
    {
        if (row == 0)
            return true;
        if (m_groupColumn < 0)
            return false;
        return m_data.value(row, m_groupColumn).toString() != m_data.value(row - 1, m_groupColumn).toString();
    }

    bool pageIsFresh() const { return m_y <= m_freshY; }

    void startPage()
    {
        const bool first = m_doc.pages.empty();
        m_doc.pages.emplace_back();
        m_y = 0;
        if (m_pageHeader)
            put(*m_pageHeader, m_currentRow);
        if (first && m_title && (m_data.rowCount() > 0 || m_title->printWhenEmpty))
            put(*m_title, m_data.rowCount() > 0 ? 0 : -1);
        if (m_columnHeader && (m_data.rowCount() > 0 || m_columnHeader->printWhenEmpty))
            put(*m_columnHeader, m_currentRow);
        m_freshY = m_y;
    }

    // Places a band, starting a new page first when it does not fit above the page footer.
    void place(const Band &band, int row)
    {
        if (m_y + band.height > m_bottom && !pageIsFresh())
            startPage();
        m_currentRow = row;
        put(band, row);
    }

    void put(const Band &band, int row) { put(band, row, int(m_doc.pages.size()) - 1); }

    void put(const Band &band, int row, int pageIndex)
    {
        Page &page = m_doc.pages[std::size_t(pageIndex)];
        for (const Item &item : band.items) {
            PlacedItem placed;
            placed.rect = item.rect.translated(0, m_y);
            placed.font = item.font ? *item.font : m_layout.font;
            placed.align = item.align;
            placed.box = item.box;
            placed.text = textOf(item, row);
            if (item.kind == Item::Kind::PageNumber)
                m_pageNumbers.push_back({pageIndex, int(page.items.size()), &item});
            page.items.push_back(std::move(placed));
        }
        m_y += band.height;
    }

    QString textOf(const Item &item, int row) const
    {
        switch (item.kind) {
        case Item::Kind::Label:
            return item.name.isEmpty() ? item.text : m_labels.value(item.name, item.text);
        case Item::Kind::Field: {
            if (row < 0)
                return {};
            const QVariant v = valueOf(item, row);
            if (!v.isValid() || v.isNull())
                return {};
            return item.prefix + formatValue(v, item.format) + item.suffix;
        }
        case Item::Kind::Sum: {
            const Total &t = totalOf(item);
            const QString value = item.format == Format::Money ? t.money.toString() : quantityText(t.number);
            return item.prefix + value + item.suffix;
        }
        case Item::Kind::PageNumber:
            return item.text; // filled in once the number of pages is known
        }
        return {};
    }

    QVariant valueOf(const Item &item, int row) const
    {
        const auto it = m_columns.find(&item);
        if (it == m_columns.end() || it->second.first < 0)
            return {};
        const QVariant v = m_data.value(row, it->second.first);
        if (it->second.second < 0)
            return v;
        // field × factor: money times a quantity, rounded to four decimals.
        const double factor = m_data.value(row, it->second.second).toDouble();
        if (item.format == Format::Money)
            return QVariant::fromValue(moneyOf(v).times(factor));
        return v.toDouble() * factor;
    }

    void resolveColumns()
    {
        for (const auto &band : m_layout.bands) {
            for (const auto &item : band.items) {
                if (item.kind == Item::Kind::Field || item.kind == Item::Kind::Sum)
                    m_columns[&item] = {m_data.columnIndex(item.field),
                                        item.factor.isEmpty() ? -1 : m_data.columnIndex(item.factor)};
            }
        }
    }

    const Total &totalOf(const Item &item) const
    {
        static const Total none;
        const auto &totals = item.scope == SumScope::Group ? m_groupTotals : m_reportTotals;
        const auto it = totals.find(&item);
        return it == totals.end() ? none : it->second;
    }

    void accumulate(int row)
    {
        for (const Item *item : m_sumItems) {
            const QVariant v = valueOf(*item, row);
            Total add;
            if (item->format == Format::Money)
                add.money = moneyOf(v);
            else
                add.number = v.toDouble();
            for (auto *totals : {&m_groupTotals, &m_reportTotals}) {
                Total &t = (*totals)[item];
                t.money += add.money;
                t.number += add.number;
            }
        }
    }

    void resetGroupTotals() { m_groupTotals.clear(); }

    void finishPages()
    {
        const int count = int(m_doc.pages.size());
        if (m_pageFooter) {
            for (int p = 0; p < count; ++p) {
                m_y = m_bottom;
                put(*m_pageFooter, m_currentRow, p);
            }
        }
        for (const auto &pn : m_pageNumbers) {
            auto &placed = m_doc.pages[std::size_t(pn.page)].items[std::size_t(pn.index)];
            placed.text = QString(pn.item->text).replace(QLatin1String("%1"), QString::number(pn.page + 1))
                                                .replace(QLatin1String("%2"), QString::number(count));
        }
    }

    struct PageNumberRef
    {
        int page;
        int index;
        const Item *item;
    };

    const Layout &m_layout;
    const DataSet &m_data;
    const Labels &m_labels;
    Document m_doc;
    double m_height = 0;
    double m_bottom = 0;
    double m_y = 0;
    double m_freshY = 0;
    int m_currentRow = -1;
    int m_groupColumn = -1;
    const Band *m_pageHeader = nullptr;
    const Band *m_title = nullptr;
    const Band *m_columnHeader = nullptr;
    const Band *m_groupHeader = nullptr;
    const Band *m_detail = nullptr;
    const Band *m_groupFooter = nullptr;
    const Band *m_summary = nullptr;
    const Band *m_pageFooter = nullptr;
    std::vector<const Item *> m_sumItems;
    std::map<const Item *, std::pair<int, int>> m_columns;
    std::map<const Item *, Total> m_groupTotals;
    std::map<const Item *, Total> m_reportTotals;
    std::vector<PageNumberRef> m_pageNumbers;
};

} // namespace

Document paginate(const Layout &layout, const DataSet &data, const Labels &labels)
{
    return Paginator(layout, data, labels).run();
}

} // namespace reports
