#pragma once

#include "core/Db.h"
#include "core/Money.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The database-side operations of the system ("stored procedures"), written once for SQLite and
// PostgreSQL. Each runs on the caller's connection inside the caller's transaction, or in a short
// transaction of its own when the caller has none, and throws DbError when it cannot do its work.
// docs/data.md explains the design: serial numbers, stock directions, cost of sales, ledgers.
namespace procs {

// ---- Serial numbers and look-ups -------------------------------------------------------------

// A new document number: type letter, yyyymmdd, operator (3), running number (3), e.g.
// "X20261215001001". Never issued twice for one type; letters differing in case are different series.
QString spGetSerialNo(Db &db, const QString &operatorNo, const QString &serialType);
// The running-number part: 1..999 as "001".."999", then "A00".."ZZZ" (a capital and two base-36
// digits), so that it stays three characters and sorts after 999 in issue order. Throws past the end.
QString serialSuffix(int runningNo);
constexpr int kMaxRunningNo = 999 + 26 * 36 * 36;
// A document's numbers, all taken in one fixed order whatever order the document names its types in:
// by the type letter's code, capitals before small letters ("B" < "C" < "F" < "J" < "K" < "T" < "W" <
// "X" < "c" < "j" < "t"). Inside a transaction a number keeps its SERIALNO row (type, operator, day)
// locked until the end, so two documents of one operator sharing a series (a sale's "X"+"W", a
// receipt's "J"+"F"+"W") must take them in the same order or PostgreSQL can deadlock. Every document
// save takes its numbers through this one call, one statement for all of them. Returns them in the
// order of `serialTypes` (a type named twice gets two numbers); throws DbError like spGetSerialNo.
QStringList takeSerialNos(Db &db, const QString &operatorNo, const QStringList &serialTypes);
// The same, also reading the system variable `variableName` in that statement: *variable is its value,
// or nullopt when the row is missing.
QStringList takeSerialNos(Db &db, const QString &operatorNo, const QStringList &serialTypes,
                          const QString &variableName, std::optional<QString> *variable);

// A block of `count` consecutive numbers of one operator's series for today, reserved for a till that
// may have to sell without the server (docs/offline.md): blocks are taken from the end of the series
// downwards (SERIALNO.YLSL counts them) in one statement, and recorded in LSHYLB under `holder` (the
// till's journal). No number of a block is ever issued by spGetSerialNo or by another reservation:
// online numbers stop where they meet the reserved ones (DbError), and a block that would meet the
// online numbers is refused.
struct SerialBlock
{
    QString day;  // yyyymmdd
    int first = 0;
    int last = 0;
    QStringList numbers;
};
SerialBlock reserveSerialBlock(Db &db, const QString &operatorNo, const QString &serialType, int count,
                               const QString &holder);

// The product's stock in the store (YPDSJB.CKKCSL); 0 when it has none.
double spGetSPStoreCount(Db &db, const QString &productNo, const QString &storeNo);
// The day of the product's last business transaction as yyyy-MM-dd; empty when there is none.
QString spGetProductLastDate(Db &db, const QString &productNo);

// ---- Stock movements ---------------------------------------------------------------------------

// One movement row (QTJHDMXB). `type` is one of the kinds below; `quantity` is >= 0, the kind gives
// the direction.
struct Movement
{
    QString movementNo;  // WLNO
    QString documentNo;  // JHDNO: the document that caused it
    QString productNo;
    QString productName;
    QString unit;
    double quantity = 0;
    QString storeNo;
    QString type;        // WLTYPE
    QString operatorNo;
};

// Movement kinds: +1 into the store, -1 out of it. refusesBelowZero: the movement is refused when
// the store does not hold the quantity at the moment of booking; refusesWhenChecked: so is it while
// stock is managed (the system variable isCheckStore reads "-1").
struct MovementKind
{
    const char *type;
    int sign;
    bool refusesBelowZero;
    bool refusesWhenChecked = false;
};
// True when the system variable isCheckStore reads "-1" (stock is managed).
bool stockChecked(Db &db);
// Every kind the system writes; nullptr when the type is not one of them.
const MovementKind *movementKind(const QString &type);
// "CASE WLTYPE WHEN '入库' THEN 1 ... END" over the given column, for statements that sum movements.
QString stockSignSql(const QString &typeColumn = QStringLiteral("WLTYPE"));

// A movement refused because the store does not hold the quantity: names the product and what is left.
class StockShortage : public DbError
{
public:
    StockShortage(QString storeNo, QString productNo, QString productName, double left, double wanted);
    QString storeNo;
    QString productNo;
    QString productName;
    double left = 0;
    double wanted = 0;
    // "商品P1（铅笔）库存不足，仅剩3！"
    QString message() const;
};

// Writes one movement row and books it against YPDSJB (creating the row when missing), exactly once.
// With its whole-document form bookMovements (data/procs/Batch.h) the only writer of QTJHDMXB. Throws
// StockShortage for a kind that refuses going below zero.
void bookMovement(Db &db, const Movement &m);
// The same when the caller has already checked in this transaction that product and store exist
// (a document reads each product once per line).
void bookMovement(Db &db, const Movement &m, bool keysChecked);

// ---- Lock order ---------------------------------------------------------------------------------
// Every document save takes its row locks in one order, so concurrent documents wait for each other
// instead of deadlocking: serial numbers first (taken at the start of the save's transaction, all
// of them through takeSerialNos, which sorts the series by their letter), then
// the stock rows (YPDSJB) of all its lines sorted by store, then product code (lockStock, before
// anything else of the document is locked), then receipt lines (JHDMXB) by product code, then the
// party (CSB/KHB) and its ledger. A document of several lines calls lockStock with all of its lines
// first; the savers below lock their own line's row again, which is a no-op then.
struct StockKey
{
    QString storeNo;
    QString productNo;
};
// Locks the existing stock rows of the keys in canonical order (PostgreSQL; SQLite's write
// transaction already excludes other writers). Rows that do not exist yet are skipped.
void lockStock(Db &db, QList<StockKey> keys);

// ---- Document savers, one call per document line -------------------------------------------------

struct InStoreLine
{
    QString receiptNo;        // J: JHDSJB/JHDMXB.JHDNO
    QString supplierEntryNo;  // F: GYSJSWLB.JSNO
    QString supplierDocNo;    // JHNO, the supplier's own number
    QString supplierNo;       // CSNO
    QString handlerNo;        // JBR (staff); may be empty
    QDateTime documentDate;
    QString remark;
    QString productNo;
    QString productName;
    QString unit;
    double quantity = 0;
    Money price;
    QString movementNo;       // W
    QString storeNo;
    QString operatorNo;
};
// Records the receipt line, books it into the store, and adds its amount to the receipt's supplier entry.
void spSaveInStore(Db &db, const InStoreLine &line);

// Issues a whole quantity from the store as `outType` (display-out: "出样") under document and movement numbers.
void spSaveOutStore(Db &db, const QString &documentNo, const QString &productNo, const QString &productName,
                    int quantity, const QString &outType, const QString &movementNo, const QString &storeNo,
                    const QString &operatorNo);

// Moves the quantity from outStore to inStore under the movement number ("调出" and "调入" rows).
void spDPCL(Db &db, const QString &movementNo, const QString &inStore, const QString &outStore, double quantity,
            const QString &productNo, const QString &productName, const QString &unit, const QString &operatorNo);

// A display sample back into a store: HJTHB row and a "退样" movement (with the product's own unit).
void saveShelfReturn(Db &db, const QString &returnNo, const QString &productNo, const QString &productName,
                     int quantity, const QString &movementNo, const QString &storeNo, const QString &operatorNo);
// A loss write-off: BSB row, the source receipt line used up by the quantity, a "报损" movement.
void saveLoss(Db &db, const QString &lossNo, const QString &productNo, const QString &productName,
              const QString &unit, double quantity, Money price, Money amount, const QString &receiptNo,
              const QString &movementNo, const QString &storeNo, const QString &operatorNo);

struct SupplierReturnLine
{
    QString returnNo;         // T: GYSTHSJB/GYSTHMXB.THDNO
    QString supplierEntryNo;  // F
    QString receiptNo;        // source receipt JHDNO
    QString supplierNo;
    QString productNo;
    QString productName;
    QString unit;
    double quantity = 0;
    Money price;
    QString movementNo;
    QString storeNo;
    QString operatorNo;
};
// Records the returned line, uses up the source receipt line, takes the goods out of the store and
// lowers the supplier's balance.
void spSaveGysRetuStore(Db &db, const SupplierReturnLine &line);

struct CustomerReturnLine
{
    QString returnNo;         // c: KHTHSJB/KHTHMXB.THDNO
    QString customerEntryNo;  // K
    QString receiptNo;        // JHDNO of the sold goods (may be empty for a sale no receipt covered)
    QString saleNo;           // source sale XSNO
    QString customerNo;
    QString productNo;
    QString productName;
    QString unit;
    double quantity = 0;
    Money price;
    QString movementNo;
    QString storeNo;
    QString operatorNo;
};
// Records the returned line, raises the sale's XSCBB.THSL, puts the goods back into the store and
// lowers the customer's balance.
void spSaveKHRetuStore(Db &db, const CustomerReturnLine &line);

// Confirms one pending line (COMEINPRODUCTPARTICULAR) with the audited quantity and price: the first
// pending line of the receipt and product in stored order (rowid / ctid), so that a receipt listing a
// product on two lines is audited line by line.
void spSaveAuditingOrder(Db &db, const QString &receiptSerialNo, const QString &productSerialNo, int quantity,
                         Money price);

// The selling side of one sale line: what completeSaleCost writes into the line's cost rows.
struct SaleLinePrice
{
    QString productName;
    QString unit;
    QString staffNo;
    Money price;
    // A line whose amount is fixed (a scale label's printed price): its cost rows share that amount
    // exactly instead of price x quantity each.
    std::optional<Money> amount;
};

// Allocates the cost of one sale line over the product's receipt lines, oldest first (one XSCBB row per
// source line; the uncovered rest gets a row with an empty JHDNO). Does not book stock: the sale's
// "销售" movement row does. Given the line's selling side, the rows are written complete (as
// completeSaleCost would leave them) and belong to this line alone: a sale may hold the same product
// on two lines at different prices.
void spDayOver(Db &db, const QString &saleNo, const QString &operatorNo, const QString &productNo, double quantity,
               const std::optional<SaleLinePrice> &sold = std::nullopt);

// Completes the sale's cost rows of one product as the payment windows do after booking the line:
// name, unit, shop assistant, selling price SJ and amount XSJE = XSSL x SJ, cost DJ = the product's
// CBJG and ZJE = XSSL x DJ (each rounded to four decimals). It cannot tell the rows of two lines of
// one product apart: such sales give the selling side to spDayOver instead.
void completeSaleCost(Db &db, const QString &saleNo, const QString &productNo, const QString &productName,
                      const QString &unit, const QString &staffNo, Money price);

// Posts a wholesale sale to the customer's account: the amount due ("贷") and the payment ("借",
// at most the amount due), each under its own number of type "K". `entryNos` are those numbers
// when the caller took them with its other numbers (takeSerialNos): the amount due's, then the
// payment's; a missing one is issued here.
void spSaveKHSellWL(Db &db, const QString &saleNo, const QString &customerNo, Money paid, Money due,
                    const QString &operatorNo, const QStringList &entryNos = {});

// ---- Ledgers -----------------------------------------------------------------------------------

enum class Ledger { Supplier, Customer };

// The party's current balance: YE of its latest entry (greatest XH), 0 when it has none.
Money partyBalance(Db &db, Ledger ledger, const QString &partyNo);

// One hand-made ledger entry (payments and collections). side is "借" or "贷"; the balance stored is
// the party's latest balance continued by the amount, computed while the party is locked. Returns it.
Money postAccountEntry(Db &db, Ledger ledger, const QString &entryNo, const QString &partyNo,
                       const QString &summary, const QString &voucherNo, Money amount, const QString &side,
                       const QString &operatorNo);

// ---- Helpers shared by the operations ----------------------------------------------------------

// Runs fn inside the caller's transaction, or in a transaction of its own when there is none.
void atomically(Db &db, const std::function<void()> &fn);
// Throws DbError when text is wider (GBK bytes) than the column.
void requireWidth(const QString &text, int width, const char *what);
// Throws DbError when text is empty or wider than the column.
void requireKey(const QString &text, int width, const char *what);
// Throws DbError for a negative, NaN or infinite quantity.
void requireQuantity(double quantity);
// Throws DbError unless a row with that key exists.
void requireProduct(Db &db, const QString &productNo);
void requireStore(Db &db, const QString &storeNo);

// Quantities compare with this tolerance (binary noise of summed decimal quantities).
constexpr double kQuantityEpsilon = 1e-9;

} // namespace procs
