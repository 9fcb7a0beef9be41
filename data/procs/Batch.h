#pragma once

#include "data/procs/Procedures.h"

#include <QHash>
#include <QList>

// Whole-document forms of the per-line procedures, for the saves that run on every sale: the same
// rows, checks and refusals as one call per line, in fewer statements (each statement is a round
// trip to a PostgreSQL server). They run inside the caller's transaction, or in one of their own.
namespace procs {

// The movements of one document, booked in the given order (the caller's canonical lock order):
// the stock of each is changed as bookMovement changes it (refused below zero for the kinds that
// refuse it, StockShortage naming what the store held before this document's earlier movements of
// the same product and store), then every movement row is written in one statement, in the given
// order. Movements of kinds that never refuse are added to their stock rows several rows to a
// statement, each row still one movement at a time in the given order. The caller has checked in
// this transaction that the products and stores exist.
void bookMovements(Db &db, const QList<Movement> &movements);

// One sale line for bookSaleCosts: the product, its quantity and the selling side of its cost rows.
struct SaleCostLine
{
    QString productNo;
    double quantity = 0;
    SaleLinePrice sold;
};

// A sale's stock rows in one store, locked in canonical order (store, then product; PostgreSQL) and
// read with the products' cost prices in one statement: what each product's row holds, its cost price,
// and what its oldest open receipt line holds (not locked). A product without a stock row in the store
// (or unknown) is in none of them.
struct SaleStock
{
    QHash<QString, double> held;
    QHash<QString, Money> cost;
    QHash<QString, double> oldestOpen;
};
SaleStock lockSaleStock(Db &db, const QString &storeNo, const QStringList &productNos);

// spDayOver for every line of a sale, in the given order (the caller's canonical lock order): the cost
// prices of all the products from `stock` or read in one statement (an unknown product is refused);
// when every line stands alone for its product and `stock` saw its oldest open receipt line hold the
// line's quantity, one statement locks those receipt lines in product order and uses them up; otherwise
// (and for a line whose oldest receipt line another sale took from meanwhile) one statement picks and
// locks, in product order, the receipt lines every line needs, oldest first, and one writes what the
// lines took. A line those did not cover takes the rest as spDayOver does. The cost rows of the whole
// sale are written in one statement. The same rows as spDayOver called line by line.
void bookSaleCosts(Db &db, const QString &saleNo, const QString &operatorNo, const QList<SaleCostLine> &lines,
                   const SaleStock *stock = nullptr);

// The "销售" movements of a sale from one store (given in the caller's canonical lock order), with
// `stock` as lockSaleStock read it in this transaction: a shortage is refused as bookMovements
// refuses it (StockShortage naming what the store held before the sale's earlier lines of the
// product), then the stock of every product is taken in one statement and the movement rows written
// in one. When a product has no stock row, or the movements are of another kind or store, it checks
// the store and books them through bookMovements.
void bookSaleMovements(Db &db, const QList<Movement> &movements, const SaleStock &stock);

// What a sale took beyond a store's stock when it could not be refused (a sale made offline, whose
// goods have left the shop): the product, how much the store lacked and what it holds afterwards.
struct Shortfall
{
    QString storeNo;
    QString productNo;
    QString productName;
    double missing = 0;
    double left = 0;
};
// The same for such a sale: nothing is refused; the stock may go below zero, a missing stock row is
// created, and every product the store could not cover is returned once with the sale's whole lack.
QList<Shortfall> bookSaleMovementsBelowZero(Db &db, const QList<Movement> &movements);

// One line of a goods receipt for saveInStoreDocument.
struct InStoreItem
{
    QString productNo;
    QString productName;
    QString unit;
    double quantity = 0;
    Money price;
    QString storeNo;
};
// A goods receipt: the header's values once, its lines in the caller's canonical lock order.
struct InStoreDocument
{
    QString receiptNo;        // J: JHDSJB/JHDMXB.JHDNO
    QString supplierEntryNo;  // F: GYSJSWLB.JSNO
    QString supplierDocNo;    // JHNO, the supplier's own number
    QString supplierNo;       // CSNO
    QString handlerNo;        // JBR (staff); may be empty
    QDateTime documentDate;
    QString remark;
    QString movementNo;       // W
    QString operatorNo;
    QList<InStoreItem> lines;
};
// spSaveInStore for every line of a receipt, in the given order: the same checks and refusals, all
// made before anything is written (the products in one statement, the stores in one), then the header
// (when the receipt is new), the lines in one statement, the stock and movements through
// bookMovements, and the supplier's account entry posted once with the receipt's total, as the
// per-line calls leave it. The same rows as spSaveInStore called line by line; no line, nothing written.
void saveInStoreDocument(Db &db, const InStoreDocument &doc);

// One line of a transfer for transferDocument: a product from one store to another.
struct TransferItem
{
    QString productNo;
    QString productName;
    QString unit;
    double quantity = 0;
    QString inStore;
    QString outStore;
};
// spDPCL for every line of a transfer under one movement number, in the given order: the quantities
// checked first, the stores and products in one statement each, then per line "调出" before "调入"
// (a store cannot pass on what it does not hold, even to itself) through bookMovements. The same rows
// as spDPCL called line by line; every stock row of the transfer is locked first, in canonical order.
void transferDocument(Db &db, const QString &movementNo, const QList<TransferItem> &lines, const QString &operatorNo);

// One line of a display-out or a shelf return.
struct SampleItem
{
    QString productNo;
    QString productName;
    int quantity = 0;
    QString storeNo;
};
// spSaveOutStore for every line of an issue under one document and movement number, in the given
// order (the caller's canonical lock order): every line checked first (the products, with their units,
// in one statement, the stores in one), then the document's rows in one statement and the stock and
// movements through bookMovements. The same rows as spSaveOutStore called line by line.
void outStoreDocument(Db &db, const QString &documentNo, const QString &outType, const QString &movementNo,
                      const QList<SampleItem> &lines, const QString &operatorNo);
// saveShelfReturn for every line of a shelf return, as outStoreDocument does for an issue.
void shelfReturnDocument(Db &db, const QString &returnNo, const QString &movementNo, const QList<SampleItem> &lines,
                         const QString &operatorNo);

// One line of a loss write-off.
struct LossItem
{
    QString productNo;
    QString productName;
    QString unit;
    Money price;
    double quantity = 0;
    Money amount;
    QString receiptNo;
    QString storeNo;
};
// saveLoss for every line of a write-off, in the given order: the checks first, then each line's use
// of its receipt's lines, the document's rows in one statement, the stock and movements through
// bookMovements. The same rows as saveLoss called line by line.
void lossDocument(Db &db, const QString &lossNo, const QString &movementNo, const QList<LossItem> &lines,
                  const QString &operatorNo);

// One line of a return, to a supplier or from a customer, with the ledger entry of its party.
struct ReturnItem
{
    QString productNo;
    QString productName;
    QString unit;
    double quantity = 0;
    Money price;
    QString receiptNo;
    QString saleNo;  // customer returns: the sale the goods came from
    QString partyNo; // the supplier or the customer
    QString entryNo; // the party's ledger entry for this document
    QString storeNo;
};
// spSaveGysRetuStore for every line of a return to suppliers, in the given order: the checks first,
// then each line's receipt and its use, the header (when the return is new; its supplier is the first
// line's), the lines in one statement, the stock and movements through bookMovements, and one posting
// per supplier of its lines' total, as the per-line calls leave it. The same rows as spSaveGysRetuStore
// called line by line. Locks: the stock rows, the receipt lines as used, then the suppliers in order.
void supplierReturnDocument(Db &db, const QString &returnNo, const QString &movementNo,
                            const QList<ReturnItem> &lines, const QString &operatorNo);
// spSaveKHRetuStore for every line of a customer return, as supplierReturnDocument does for suppliers:
// each line's sale checked and its cost rows' returned quantity raised, one posting per customer.
void customerReturnDocument(Db &db, const QString &returnNo, const QString &movementNo,
                            const QList<ReturnItem> &lines, const QString &operatorNo);

} // namespace procs
