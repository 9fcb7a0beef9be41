/*
 * Turns grid lines into log text and builds the audit entries for deleted lines, a cleared sale, a
 * reprint and an opened drawer. The builders only fill an entry; writeNow stores a list of them in
 * one transaction. Deleted lines gather in a DeletedLines object as finished text, so they outlive
 * the grid rows they came from.
 */
#include "sales/TillAudit.h"

#include <algorithm>

namespace sales::tillaudit {

QString lineText(const SellsGrid &grid, int row)
{
    return QStringLiteral("%1 %2 %3 × %4 = %5")
        .arg(grid.cell(row, SellsGrid::ColCode).trimmed(), grid.cell(row, SellsGrid::ColName).trimmed(),
             grid.cell(row, SellsGrid::ColCount).trimmed(), grid.cell(row, SellsGrid::ColPrice).trimmed(),
             grid.cell(row, SellsGrid::ColAmount).trimmed());
}

namespace {

QString fieldName(int n)
{
    // Two digits with a leading zero, 3 as 行03 and 12 as 行12, keep a QVariantMap, which sorts by
    // key, in line order through 99.
    return QStringLiteral("行%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QVariantMap gridLines(const SellsGrid &grid)
{
    QVariantMap lines;
    // Row 0 is the heading, and the first row that is no line ends the walk.
    for (int r = 1; grid.isLineRow(r); ++r)
        lines.insert(fieldName(r), lineText(grid, r));
    return lines;
}

void DeletedLines::add(const SellsGrid &grid, int row)
{
    if (row >= 1 && grid.isLineRow(row))
        m_lines.append(lineText(grid, row));
}

std::optional<audit::Entry> DeletedLines::entry(const QString &table, const QString &key) const
{
    if (m_lines.isEmpty())
        return std::nullopt;
    audit::Entry e;
    e.action = audit::action::kLineDeleted;
    e.table = table;
    e.key = key;
    for (int i = 0; i < m_lines.size(); ++i)
        e.before.insert(fieldName(i + 1), m_lines.at(i));
    return e;
}

std::optional<audit::Entry> saleCleared(const SellsGrid &grid)
{
    const QVariantMap lines = gridLines(grid);
    if (lines.isEmpty())
        return std::nullopt;
    audit::Entry e;
    e.action = audit::action::kSaleCleared;
    e.table = QStringLiteral("XSB");
    e.before = lines;
    try {
        // A total too large for Money leaves out 合计 only; the lines are still logged.
        e.before.insert(QStringLiteral("合计"), grid.total().toString());
    } catch (const MoneyOverflow &) {
    }
    return e;
}

void writeNow(Db &db, const QList<std::optional<audit::Entry>> &entries)
{
    // With no entry set, no transaction is opened.
    if (std::none_of(entries.cbegin(), entries.cend(), [](const auto &e) { return e.has_value(); }))
        return;
    Transaction tx(db);
    for (const auto &e : entries) {
        if (e)
            audit::write(db, *e);
    }
    tx.commit();
}

audit::Entry reprint(const QString &saleNo, const QString &printer)
{
    audit::Entry e;
    e.action = audit::action::kReprint;
    e.table = QStringLiteral("XSB");
    e.key = saleNo;
    e.after.insert(QStringLiteral("打印机"), printer);
    return e;
}

audit::Entry drawerOpened(const QString &why)
{
    audit::Entry e;
    e.action = audit::action::kDrawerOpened;
    e.after.insert(QStringLiteral("原因"), why);
    return e;
}

} // namespace sales::tillaudit
