#pragma once

#include "core/Db.h"

#include <QDate>
#include <QString>

// The stock period and the database initialisation.
//
// The period is kept in three system variables: CheckedDate, the day of the month on which a
// period ends (a day past the month's end means its last day), and BalaBegDate/BalaEndDate,
// the first and last day of the last closed period. The current period runs from the day
// after BalaEndDate to the first closing day on or after that day.
//
// Each function runs inside the caller's transaction when there is one, in a transaction of
// its own otherwise, and raises DbError when it cannot do its work.
namespace procs {

struct StockPeriod
{
    QDate begin;
    QDate end;
    bool operator==(const StockPeriod &) const = default;
};

// The last closed period as the system variables hold it; throws when a variable is missing
// or does not read as a date (yyyy-mm-dd, yyyy-m-d, also with / or . between the parts).
StockPeriod lastClosedPeriod(Db &db);
// The period that the next close will close.
StockPeriod currentPeriod(Db &db);
// The period that follows a closed one, for a closing day of the month (1 to 31).
StockPeriod periodAfter(const QDate &lastClosedEnd, int closingDay);

struct CheckedDates
{
    QString beginDate; // @strBeginDate
    QString endDate;   // @strEndDate
};

// spGetCheckedDate: the current period's first and last day as texts in the local short date
// format (settings::shortDateFormat()).
CheckedDates spGetCheckedDate(Db &db);

// spInitCheckedData: prepares YPDSJB for a stocktake. Every store gets a row for every
// product (missing rows are added with book quantity 0), and every row is reset to no count
// (CKPDSL 0, CKGXKCL 0, CKGXKCBZ 0) with the period's last day as its count date.
void spInitCheckedData(Db &db, const QDate &begin, const QDate &end);

// The close refused because the period's first day is after today (the server's date).
class PeriodNotBegun : public DbError
{
public:
    explicit PeriodNotBegun(const QDate &firstDay);
    QDate begin;
};

// spMonthJZ: closes the current period and moves it on. Per product it keeps the closing
// quantity and value in YZJZMXB, which is the opening balance of the next period that
// spSelYZJZ reads. Closing the last closed period again recomputes its balances in place and
// leaves the period where it is (nothing is counted twice); any other range is refused, and so is
// a period whose first day is after today (PeriodNotBegun).
void spMonthJZ(Db &db, const QDate &begin, const QDate &end, const QString &operatorNo);

// spIninDatabase: deletes every document, movement, stock row, ledger entry, takings row and
// period balance (children before parents). Operators, rights, menu, system variables, serial
// counters, the schema version and the master tables (stores, products, categories, units,
// departments, suppliers, customers, staff, codes, and the earlier product generation's
// masters) survive.
void spIninDatabase(Db &db);

// The tables spIninDatabase empties, in the order it empties them.
const QStringList &initialisedTables();

} // namespace procs
