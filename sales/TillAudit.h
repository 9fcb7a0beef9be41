#pragma once

#include "core/Db.h"
#include "data/AuditLog.h"
#include "sales/SellsGrid.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// What the cashier does at the till that the audit log records. Lines deleted before payment are
// collected while the sale is built and written with the sale's save, as one row in the same
// transaction; what ends a sale without a save (the sale cleared, its lines deleted before it was
// held) is written at that moment in a short transaction of its own.
namespace sales::tillaudit {

// A grid line as the log shows it: "CODE NAME COUNT × PRICE = AMOUNT".
QString lineText(const SellsGrid &grid, int row);
// The grid's lines as the log's fields, "行01", "行02", ... in row order (empty without lines).
QVariantMap gridLines(const SellsGrid &grid);

// The lines the cashier deleted from the sale in progress.
class DeletedLines final
{
public:
    // Call before the grid deletes the row; a row that is no line is ignored.
    void add(const SellsGrid &grid, int row);
    bool isEmpty() const { return m_lines.isEmpty(); }
    void clear() { m_lines.clear(); }
    // The lines as the log shows them, in the order they were deleted; addText puts one back (a sale
    // read from the till's offline journal).
    const QStringList &lines() const { return m_lines; }
    void addText(const QString &line) { m_lines.append(line); }
    // The log's entry (删除商品行) for the document named by table and key; nullopt without deletions.
    std::optional<audit::Entry> entry(const QString &table, const QString &key) const;

private:
    QStringList m_lines;
};

// The sale cleared by the cashier (清除销售): its lines as old values; nullopt when it has none.
std::optional<audit::Entry> saleCleared(const SellsGrid &grid);

// Writes the entries (those that are set) in one short transaction; nothing without any. Throws
// DbError, and then nothing is written.
void writeNow(Db &db, const QList<std::optional<audit::Entry>> &entries);

// The entry of a reprint (重印小票) of a sale's receipt.
audit::Entry reprint(const QString &saleNo, const QString &printer);
// The entry of a drawer opened without a sale (无销售开钱箱); why: what opened it.
audit::Entry drawerOpened(const QString &why);

} // namespace sales::tillaudit
