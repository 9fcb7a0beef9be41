#pragma once

#include "data/procs/Procedures.h"

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

// What the procedures share among themselves; not for the windows.
namespace procs::detail {

// What a line still wanting `remaining` takes from a receipt line of `sl` with `xssl` used:
// (taken, used afterwards). Taking all that is left sets the use to SL exactly, so binary noise never
// lifts it above; a line already used up (within the tolerance) gives nothing.
inline std::optional<std::pair<double, double>> takeFromLine(double sl, double xssl, double remaining)
{
    const double left = sl - xssl;
    if (left <= kQuantityEpsilon)
        return std::nullopt;
    const double take = std::min(left, remaining);
    return std::pair{take, take >= left - kQuantityEpsilon ? sl : xssl + take};
}

// Locks the party's master row until the transaction ends (PostgreSQL; SQLite's write transaction
// already excludes other writers) and throws DbError when the party does not exist.
void lockParty(Db &db, Ledger ledger, const QString &partyNo);

// The entry a document posts to a party's ledger: the document's entry of that side is continued
// while it is still the party's latest; otherwise a new entry is written under preferredNo (or a
// freshly issued number when preferredNo is empty or already used). partyLocked: the caller has
// locked the party with lockParty in this transaction.
void postDocumentEntry(Db &db, Ledger ledger, const QString &preferredNo, const QString &partyNo,
                       const QString &documentNo, const QString &side, Money amount, const QString &summary,
                       const QString &voucherNo, const QString &operatorNo, bool partyLocked = false);

// Product name and unit from SPB (the given ones win when not empty); throws for an unknown product.
struct ProductInfo
{
    QString name;
    QString unit;
    Money cost;
};
ProductInfo productInfo(Db &db, const QString &productNo);

// Uses up `quantity` of the receipt lines of one receipt and product, oldest first, raising XSSL but
// never above SL; throws when they do not hold enough.
void useReceiptLines(Db &db, const QString &receiptNo, const QString &productNo, double quantity);

// Locks the receipt lines of the given (product, receipt) pairs until the transaction ends, in one
// statement, ordered by product and then line (PostgreSQL; SQLite's write transaction already excludes
// other writers). A document that uses receipt lines locks them so after its stock rows and before
// any party: in line order they would be taken by store first, and two documents naming the same
// products in different stores could deadlock.
void lockReceiptLines(Db &db, const QList<std::pair<QString, QString>> &productAndReceipt);

// A customer return of `quantity` of a sale's product from one receipt: raises THSL of the sale's cost
// rows of that receipt and product (locked as read, oldest first), never above XSSL; throws when the sale
// holds no such row or not enough left to return.
void returnSaleCosts(Db &db, const QString &saleNo, const QString &receiptNo, const QString &productNo,
                     double quantity);

// Takes `quantity` of the product from its receipt lines for a sale, oldest first, each locked as it is
// read and its XSSL raised by what is taken; `took(receiptNo, quantity)` for every line taken from.
// Only the lines the sale needs are read: the running sum of what the older open lines hold picks
// them, and with `oldestFirst` the single oldest open line is tried first (it covers a sale line in
// the usual case). A line another sale emptied meanwhile comes back with its new values and the rest
// is picked again. Returns what no receipt line covers.
double takeFromReceipts(Db &db, const QString &productNo, double quantity, bool oldestFirst,
                        const std::function<void(const QString &, double)> &took);

void requireMoney(Money m, const char *what);

// Rows a document writes at once go kRowsPerInsert to a statement, so that only a few statement
// texts reach the connection's cache.
constexpr int kRowsPerInsert = 16;
// A sale's cost rows and movement rows go up to this many to a statement: a till's sale is written in
// a fixed number of statements, whatever its number of lines.
constexpr int kRowsPerSaleInsert = 128;
// Inserts `count` rows in order with multi-row statements: `head` is "INSERT INTO T (...) VALUES ",
// `tuple` one row's "(?, …)", and `values(i, out)` appends row i's bound values to out.
void insertRows(Db &db, const QString &head, const QString &tuple, qsizetype count,
                const std::function<void(qsizetype, QVariantList &)> &values, int rowsPerStatement = kRowsPerInsert);

// Throws for the first of `keys` (in their order) that `sql` ("... WHERE KEY IN (%1)", returning the
// key and optionally one value) does not find: one statement per kRowsPerInsert distinct keys. A key
// the statement did not return is handed to `one`, which throws the per-line refusal. Returns each
// found key's value (the second column, when the statement has one).
QHash<QString, QVariant> requireAll(Db &db, const QString &sql, const QStringList &keys,
                                    const std::function<void(const QString &)> &one);

// A key for single rows of tables that have none of their own (rowid / ctid).
QString rowIdColumn(const Db &db);

} // namespace procs::detail
