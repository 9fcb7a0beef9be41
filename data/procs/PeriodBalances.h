#pragma once

#include "core/Db.h"
#include "core/Money.h"

#include <QDateTime>
#include <QHash>
#include <QString>

// Stock figures per product for the period close and the purchase-sale-stock summary.
//
// The figures follow the documents that change what the shop owns, by the server time at
// which each was recorded: goods receipts (in), cost-of-sales rows less customer returns
// (sales, at cost), returns to suppliers, losses, and the stocktake's gains and losses (the
// "盘盈"/"盘亏" movements of "更新库存", valued at the product's cost price). Transfers,
// display-out and shelf returns only move goods inside the shop and leave the totals alone. A product's balance at a moment
// is the balance kept by the latest close whose cut-off lies at or before that moment, plus
// the documents recorded since; with no close before it, the documents since the beginning.
namespace procs::detail {

struct Flows
{
    double inCount = 0;
    Money inMoney;
    double saleCount = 0; // sold less taken back from customers
    Money saleMoney;      // cost of those sales
    double retuCount = 0; // returned to suppliers
    Money retuMoney;
    double bsCount = 0;   // written off
    Money bsMoney;
    double checkCount = 0; // stocktake differences: gains less losses
    Money checkMoney;

    double netCount() const { return inCount - saleCount - retuCount - bsCount + checkCount; }
    Money netMoney() const { return inMoney - saleMoney - retuMoney - bsMoney + checkMoney; }
};

struct Balance
{
    double count = 0;
    Money money;
};

// Documents recorded at or after from (an invalid from means since the beginning) and before to.
QHash<QString, Flows> flowsBetween(Db &db, const QDateTime &from, const QDateTime &to);

// Every product's balance at a moment (products with nothing are left out).
QHash<QString, Balance> balanceAt(Db &db, const QDateTime &at);

// Every product's balance at `from` and the documents of [from, to), as balanceAt and flowsBetween
// give them, with the documents since the last close read in one pass split at `from`.
struct BalanceAndFlows
{
    QHash<QString, Balance> opening;
    QHash<QString, Flows> flows;
};
BalanceAndFlows balanceAndFlows(Db &db, const QDateTime &from, const QDateTime &to);

// The valuation rule: receipts come in at their price, sales, losses and returns go out at the
// cost they record, and a product whose quantity comes to zero is worth zero. What its value
// still held then (the difference between what it came in at and what it went out at) is part
// of the cost of what was sold.
Money closingValue(double count, Money money);

// The start of a day, as the range bounds above take it.
QDateTime dayStart(const QDate &day);

// A date-time value read back from either engine (SQLite text, PostgreSQL timestamp).
QDateTime readDateTime(const QVariant &value);

} // namespace procs::detail
