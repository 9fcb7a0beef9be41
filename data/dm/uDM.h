#pragma once

#include "core/Db.h"
#include "core/Money.h"
#include "data/procs/ReportProcs.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace procs {
struct InStoreDocument;
struct TransferItem;
struct SampleItem;
struct LossItem;
struct ReturnItem;
}

// One row of the statistics that the chart windows read.
struct StatRow
{
    QString Name;
    int Count = 0;
    ::Money Money;
    ::Money CostMoney;
};

// A cashier's open takings of one day, as summed for the day-end: the hand-in marks exactly these rows.
struct CashierTakings
{
    QString cashierNo;
    QDate day;
    Money total;
    QStringList saleNos; // SYYSKB.XSNO of the rows summed
    QString text() const { return total.toString(); }
};

// The shared data module: the data operations several windows share. It runs them on the one
// connection inside the caller's transaction (or in a short one of its own when there is none).
// Savers return false on any database error and never show a message; look-ups let errors pass
// unless stated otherwise. The acting operator of every saver is the logged-in operator, read
// from the function given at construction.
class TfrmDM final : public QObject
{
    Q_OBJECT

public:
    using OperatorSource = std::function<QString()>;

    TfrmDM(Db &db, OperatorSource currentOperator, QObject *parent = nullptr);
    ~TfrmDM() override;
    // The module the windows use: the one created last that still lives.
    static TfrmDM *instance();

    Db &database() { return m_db; }
    // The message of the last operation refused for want of stock ("商品…库存不足，仅剩…"), empty when
    // the last operation was not refused for that.
    const QString &lastShortageMessage() const { return m_lastShortage; }

    // Filled by FindProduct; they keep their values until the next product is found.
    QString ProductNo;
    QString ProductName;
    QString ProductUnit;
    Money ProductPrice; // SPB.BZJG
    Money ProductCost;  // SPB.CBJG
    std::array<StatRow, 10> StatRows{};
    int StatCount = 0; // rows the last statistic filled; the entries after them are cleared

    // ---- Look-ups --------------------------------------------------------------------------------
    // A new document number; empty when the database issued none.
    QString GetSerialNo(const QString &operatorNo, const QString &serialType);
    // The product's stock in the store; 0 when it has none or on error.
    double GetStoreCount(const QString &productNo, const QString &storeNo);
    // True and the product fields set when the product exists; false (fields unchanged) otherwise.
    bool FindProduct(const QString &productNo);
    // The current stock period's first ("beg") or last ("end") day as local short date text; empty for
    // any other word.
    QString GetCheckedDate(const QString &which);
    // The cashier's takings of that day not yet handed in, as "0.00" text.
    QString GetCashierTakings(const QString &cashierNo, const QDate &day);
    // The same with the rows summed, for SaveCashierHandIn.
    CashierTakings ReadCashierTakings(const QString &cashierNo, const QDate &day);
    // The product's last business day as yyyy-MM-dd; empty when there is none.
    QString GetProductLastDate(const QString &productNo);
    // A party's balance: YE of its latest ledger entry, 0 when it has none.
    Money GetSupplierBalance(const QString &supplierNo);
    Money GetClientBalance(const QString &customerNo);

    // ---- Savers, one call per document line ------------------------------------------------------
    bool SaveInStore(const QString &receiptNo, const QString &supplierEntryNo, const QString &supplierDocNo,
                     const QString &supplierNo, const QString &handlerNo, const QDateTime &documentDate,
                     const QString &remark, const QString &productNo, const QString &productName, const QString &unit,
                     double quantity, Money price, const QString &movementNo, const QString &storeNo);
    // The whole receipt at once (procs::saveInStoreDocument): the same rows as SaveInStore per line in
    // the given order. The acting operator is filled in here.
    bool SaveInStoreDocument(const procs::InStoreDocument &document);
    bool SaveAuditingOrder(const QString &receiptSerialNo, const QString &productSerialNo, int quantity, Money price);
    bool SaveOutStore(const QString &documentNo, const QString &productNo, const QString &productName, int quantity,
                      const QString &outType, const QString &movementNo, const QString &storeNo);
    bool SaveDPCL(const QString &movementNo, const QString &inStore, const QString &outStore, double quantity,
                  const QString &productNo, const QString &productName, const QString &unit);
    // The whole transfer at once (procs::transferDocument): the same rows as SaveDPCL per line in the
    // given order.
    bool SaveDPCLDocument(const QString &movementNo, const QList<procs::TransferItem> &lines);
    bool SaveGysRetuStore(const QString &returnNo, const QString &supplierEntryNo, const QString &receiptNo,
                          const QString &supplierNo, const QString &productNo, const QString &productName,
                          const QString &unit, double quantity, Money price, const QString &movementNo,
                          const QString &storeNo);
    bool SaveKHRetuStore(const QString &returnNo, const QString &customerEntryNo, const QString &receiptNo,
                         const QString &saleNo, const QString &customerNo, const QString &productNo,
                         const QString &productName, const QString &unit, double quantity, Money price,
                         const QString &movementNo, const QString &storeNo);
    // A wholesale sale on the customer's account: paid and due as the payment window read them.
    bool SaveKHSellWL(const QString &saleNo, const QString &customerNo, Money paid, Money due);
    // A display sample back into a store ("退样").
    bool SaveShelfReturn(const QString &returnNo, const QString &productNo, const QString &productName, int quantity,
                         const QString &movementNo, const QString &storeNo);
    // A loss write-off of a receipt line's goods ("报损").
    bool SaveLoss(const QString &lossNo, const QString &productNo, const QString &productName, const QString &unit,
                  double quantity, Money price, Money amount, const QString &receiptNo, const QString &movementNo,
                  const QString &storeNo);
    // Whole documents at once, their lines in the given order (the caller's lock order): the same rows
    // as the per-line calls above made line by line (procs::outStoreDocument and the others).
    bool SaveOutStoreDocument(const QString &documentNo, const QString &outType, const QString &movementNo,
                              const QList<procs::SampleItem> &lines);
    bool SaveShelfReturnDocument(const QString &returnNo, const QString &movementNo,
                                 const QList<procs::SampleItem> &lines);
    bool SaveLossDocument(const QString &lossNo, const QString &movementNo, const QList<procs::LossItem> &lines);
    bool SaveGysRetuDocument(const QString &returnNo, const QString &movementNo, const QList<procs::ReturnItem> &lines);
    bool SaveKHRetuDocument(const QString &returnNo, const QString &movementNo, const QList<procs::ReturnItem> &lines);
    // A hand-made ledger entry; side is "借" or "贷" (any other word: false). The balance stored is the
    // party's latest balance continued by the amount, computed under lock; it equals `balance` unless
    // another entry for the party was written since the window read it.
    bool SaveSupplierAccount(const QString &entryNo, const QString &supplierNo, const QString &summary,
                             const QString &voucherNo, Money amount, const QString &side, Money balance);
    bool SaveClientAccount(const QString &entryNo, const QString &customerNo, const QString &summary,
                           const QString &voucherNo, Money amount, const QString &side, Money balance);
    // The counted quantity of a product in a store; the row waits for "更新库存" again (flag 0).
    bool SaveCheckedCount(double checkedCount, const QString &productNo, const QString &storeNo);
    bool ApplyCheckedCounts();
    bool InitCheckedData(const QDateTime &beginDate, const QDateTime &endDate);
    // The dates as local short date texts; a text that is not a date throws std::invalid_argument.
    bool MonthJZ(const QString &beginDate, const QString &endDate);
    // Records the hand-in and marks exactly the takings rows summed in `takings` (the amount due is
    // their total); false when one of them was handed in meanwhile.
    bool SaveCashierHandIn(const QString &handInNo, const QDateTime &day, const QString &cashierNo,
                           const QString &cashierName, Money handedIn, const CashierTakings &takings);

    // ---- The payment windows' sale save (stock checking on) ---------------------------------------
    // spDayOver for one sale line: the cost rows of the sale and product (no stock change).
    bool DayOver(const QString &saleNo, const QString &productNo, double quantity);
    // The same with the line's selling side: its cost rows are written complete and belong to this
    // line alone, so two lines of one product at different prices keep their own prices (the payment
    // windows save this way; CompleteSaleCost is then not needed).
    bool DayOver(const QString &saleNo, const QString &productNo, double quantity, const QString &productName,
                 const QString &unit, const QString &staffNo, Money price);
    // The line's "销售" movement: takes the quantity out of the store, refused when the store lacks it.
    bool SaveSaleMovement(const QString &movementNo, const QString &saleNo, const QString &productNo,
                          const QString &productName, const QString &unit, double quantity, const QString &storeNo);
    // Completes the cost rows of the sale and product (names, shop assistant, selling price, amounts);
    // every row of that product in the sale, whichever line it came from.
    bool CompleteSaleCost(const QString &saleNo, const QString &productNo, const QString &productName,
                          const QString &unit, const QString &staffNo, Money price);

    // ---- Statistics of the chart windows: fill StatRows (at most ten) and answer whether any row came ----
    // Best-selling products of a category by quantity: periodKind 0 = the day periodText (local short
    // date), 1 = the month number periodText (1 to 12, in any year).
    bool RankSales(const QString &periodText, int periodKind, const QString &categoryNo);
    // One product's sales: kind 0 per day over the 11 days ending on the day periodText, labelled
    // "month-day"; kind 1 per month number over the 11 months ending with month periodText.
    bool TraceProductSales(const QString &productNo, const QString &periodText, int periodKind);
    // Products with the largest stock counts (vwChecked): 0 stores and display, 1 stores, 2 display.
    bool RankStock(int kind);
    // Fills StatRows from a statistic's rows (procs/StatProcs.h: Name, Count, Money, Cost) and clears
    // the entries after them; true when there was a row. The chart windows run the statistic on a
    // worker and hand its rows in here.
    bool setStatRows(const procs::ResultRows &rows);

private:

    QString operatorNo() const;
    bool attempt(const std::function<void()> &fn);

    Db &m_db;
    OperatorSource m_currentOperator;
    QString m_lastShortage;
};
