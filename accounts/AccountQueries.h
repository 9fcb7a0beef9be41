#pragma once

#include "accounts/AccountEntry.h"
#include "reports/query/QueryFilter.h"

#include <QDate>

#include <optional>

// The statements of the account ledger windows and the balance queries, without widgets. Days are
// whole days: a row belongs to the range when its date, at any time of day, lies between the two
// days, both included; the days are bound as the date-time range [first 00:00, day after last 00:00).
namespace accounts {

// The party's ledger rows written in the range, newest first (the order they were written).
query::Statement ledgerPage(const Db &db, Ledger ledger, const QString &partyNo, const QDate &begin,
                            const QDate &end);
QList<query::Column> ledgerPageColumns(Ledger ledger);

// The documents behind the account, line by line, newest first. Customers: lines of the sales
// that were not voided and of the customer's returns (amount negative). Suppliers: lines of the
// goods receipts and of the returns to the supplier (amount negative).
query::Statement documentPage(const Db &db, Ledger ledger, const QString &partyNo, const QDate &begin,
                              const QDate &end);
QList<query::Column> documentPageColumns(Ledger ledger);

// Every party whose latest entry was written in the range, with that entry's balance, after one
// total row ("合计", party number a single blank) that sums them; empty ledger: only the total row,
// its balance empty.
query::Statement balanceQuery(const Db &db, Ledger ledger, const QDate &begin, const QDate &end);
QList<query::Column> balanceColumns(Ledger ledger);

// The day of the ledger's earliest entry; none for an empty ledger.
std::optional<QDate> earliestEntryDay(Db &db, Ledger ledger);

} // namespace accounts
