#pragma once

#include "core/Db.h"
#include "core/Money.h"

#include <QString>
#include <QStringList>

class TfrmDM;

// A small shop for the database-side tests, and the checks every test ends with.
namespace shop {

// Stores 001 (main), 002, 003 (sample); suppliers S01..S03; customers C01, C02; staff Z01 (buyer),
// Y01 (shop assistant); operators 001..008; products P1..P20 (P1 cost 1.50, P2 4.00, P3 0.50, others 2.00).
void seed(Db &db);

struct Line
{
    QString product;
    double quantity = 0;
    QString price;           // money text
    QString store = QStringLiteral("001");
};

// A goods receipt as the receipt window saves it: numbers J, F, W, then one spSaveInStore per line in
// one transaction. Returns the receipt number; throws DbError (after rolling back) when a line fails.
QString receive(Db &db, const QString &supplier, const QList<Line> &lines, const QString &operatorNo = QStringLiteral("001"));

// A sale with stock checking on, as the payment windows save it (takings, spDayOver per line, header,
// lines, "销售" movements, cost completion; wholesale also the account entry). Returns the sale number;
// throws DbError after rolling back when the data module refuses a step.
struct SaleNumbers
{
    QString saleNo;
    QString movementNo;
};
SaleNumbers sell(Db &db, TfrmDM &dm, const QString &customer, const QList<Line> &lines, Money paid = Money(),
                 const QString &operatorNo = QStringLiteral("001"));
// The two halves of sell(): the numbers, then the save in one transaction.
SaleNumbers takeSaleNumbers(TfrmDM &dm, const QString &operatorNo);
void saveSale(Db &db, TfrmDM &dm, const SaleNumbers &n, const QString &customer, const QList<Line> &lines, Money paid,
              const QString &operatorNo);

// Counts rows of a table (with an optional condition and values).
int count(Db &db, const QString &table, const QString &where = {}, const QVariantList &values = {});
double stock(Db &db, const QString &product, const QString &store = QStringLiteral("001"));

// The invariants: each returns the offending rows as text, empty when all hold.
// Every YPDSJB.CKKCSL equals the signed sum of its movements (and no movement lacks its stock row).
QStringList stockMismatches(Db &db);
// No receipt line used beyond its quantity, no cost row returned beyond its quantity.
QStringList overusedLines(Db &db);
// Every receipt's used quantity (XSSL, per receipt and product) equals what its cost rows and returns
// to the supplier took from it. Loss rows do not name their receipt: only for shops without losses.
QStringList receiptUseMismatches(Db &db);
// Every ledger entry's YE continues the party's previous entry (XH order) by its amount; the amount
// stands in the column of its side (JF for "借", DF for "贷") and the other column is NULL, the same
// on both engines.
QStringList brokenLedgerChains(Db &db);

// Row counts of every business table, for "nothing remains" comparisons.
QStringList tableCounts(Db &db);

} // namespace shop
