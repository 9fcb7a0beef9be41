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
    // The member card swiped on the sale (GDB.HYKH); empty: none. hold() takes it from the grid.
    QString memberCardNo;
    QDateTime heldAt;
    Money total;
    int lineCount = 0;
    // The grid's entries in row order (row 1 first); empty in a list's summary.
    QList<SellsGrid::Entry> lines;
};

namespace held {

// This till, as the recall marks name it: the machine, the process and a random part, so that two
// tills never share it, not even two in one process's tests (they pass their own).
QString thisTill();

// How long a recalled held sale stays its till's before the other tills are offered it again (a
// till that died before the sale was paid). Default ten minutes.
int takenTimeoutSeconds();
void setTakenTimeoutSeconds(int seconds);

// Stores the grid's lines and the till's fields as one held sale, in one transaction; its number.
// replaces: a held sale this till recalled and now holds again, deleted in the same transaction.
qint64 hold(Db &db, const HeldSale &header, const SellsGrid &grid, qint64 replaces = 0,
            const QString &till = thisTill());
// The held sales of one kind of till that this till may recall, oldest first, without their
// lines: those nobody took, those this till took, and those taken longer ago than the timeout.
QList<HeldSale> list(Db &db, TillKind kind, const QString &till = thisTill());
// Recalls a held sale: marks it taken by this till, in one transaction, and returns it with its
// lines. Its rows stay until the sale that recalled it is stored (removeRecalled) or the cashier
// discards it, so a till that dies before the payment loses nothing. nullopt when it is gone or
// another till holds it (within the timeout); of two tills taking the same sale one gets it.
std::optional<HeldSale> take(Db &db, qint64 id, const QString &till = thisTill());
// Deletes a recalled held sale inside the caller's open transaction (the sale's own save).
void removeRecalled(Db &db, qint64 id);
// Deletes a held sale this till recalled and the cashier then cleared, in one transaction with the
// audit log's row (删除挂单, its held lines as old values). False (no row) when it was already gone,
// stored with its sale.
bool discard(Db &db, qint64 id, const QString &till = thisTill());
// Rebuilds the grid from the held lines, in the order they were held, with their hidden cells (list
// price, approver, price before the member price) and the member card, so that lines added later are
// sold at member prices too.
void restore(SellsGrid &grid, const HeldSale &sale);

} // namespace held

} // namespace sales
