#pragma once

#include "core/Db.h"
#include "core/Money.h"
#include "sales/SellsGrid.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace sales {

// Sales a till has put aside, kept in the database (GDB, GDMXB) so that they outlive the program.
// A held sale is no takings and moves no stock: only its payment after recall does.
struct HeldSale
{
    qint64 id = 0;
    TillKind kind = TillKind::Retail;
    QString operatorNo;
    QString storeNo;
    QString customerNo;
    QString customerName;
    QString address;
    QString phone;
    QDateTime heldAt;
    Money total;
    int lineCount = 0;
    // The grid's entries in row order (row 1 first); empty in a list's summary.
    QList<SellsGrid::Entry> lines;
};

namespace held {

// Stores the grid's lines and the till's fields as one held sale, in one transaction; its number.
qint64 hold(Db &db, const HeldSale &header, const SellsGrid &grid);
// The held sales of one kind of till, oldest first, without their lines.
QList<HeldSale> list(Db &db, TillKind kind);
// Takes a held sale out of the database: its rows are deleted in one transaction and the sale is
// returned only to the caller whose delete removed them. nullopt when it is gone (another till
// took it first, or it never was).
std::optional<HeldSale> take(Db &db, qint64 id);
// Rebuilds the grid from the held lines, in the order they were held.
void restore(SellsGrid &grid, const HeldSale &sale);

} // namespace held

} // namespace sales
