/*
 * Records the cost side of a sale in XSCBB and the customer's side of a wholesale sale in the
 * ledger. spDayOver spreads the sold quantity over receipt lines and writes a cost row for each
 * part it takes; if it is called without a price, completeSaleCost later finds those rows by sale
 * and product number and fills in the selling side. spSaveKHSellWL stands apart from the two and
 * posts what the customer owes and what was paid. Each function checks its plain arguments first
 * and does its database work inside atomically.
 */
#include "data/procs/Internal.h"

#include <QSqlQuery>

#include <algorithm>

namespace procs {

void spDayOver(Db &db, const QString &saleNo, const QString &operatorNo, const QString &productNo, double quantity,
               const std::optional<SaleLinePrice> &sold)
{
    // These checks run before any statement is sent, so an argument that is too long or out of
    // range leaves the tables untouched.
    requireKey(saleNo, 15, "销售单号");
    requireKey(operatorNo, 6, "操作员");
    requireQuantity(quantity);
    if (sold) {
        requireWidth(sold->productName, 40, "商品名称");
        requireWidth(sold->unit, 4, "单位");
        requireWidth(sold->staffNo, 3, "营业员");
        detail::requireMoney(sold->price, "售价");
    }
    atomically(db, [&] {
        const detail::ProductInfo product = detail::productInfo(db, productNo);
        const QString insertCost = QStringLiteral("INSERT INTO XSCBB (XSNO, JHDNO, SPNO, SPNAME, JSDW, ZYNO, XSSL, THSL, "
                                                  "SJ, XSJE, DJ, ZJE, CZDATE) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, %1)")
                                       .arg(db.nowExpr());
        // Without the selling side the row waits for completeSaleCost: no assistant, selling price 0.
        const QString name = sold ? sold->productName : product.name;
        const QString unit = sold ? sold->unit : product.unit;
        // Without a selling side this binds a null of string type, so ZYNO is stored as NULL and
        // not as an empty assistant number.
        const QVariant staff = sold ? QVariant(sold->staffNo) : QVariant(QMetaType::fromType<QString>());
        const Money price = sold ? sold->price : Money();
        // Called once for each part taken, with amounts worked out from that part alone. A sale of
        // 5 over receipt lines with 3 and 4 open writes rows of 3 and 2; if only 3 were open, the
        // second row would hold 2 with an empty JHDNO.
        const auto insert = [&](const QString &receiptNo, double take) {
            db.exec(insertCost, {saleNo, receiptNo, productNo, name, unit, staff, take, price.toDb(),
                                 price.times(take).toDb(), product.cost.toDb(), product.cost.times(take).toDb()});
        };
        // Oldest receipt lines first, and only the lines this sale takes, each locked as it is read.
        const double remaining = detail::takeFromReceipts(db, productNo, quantity, false, insert);
        // What no receipt covers is still sold: it gets a cost row of its own at the product's cost price.
        if (remaining > kQuantityEpsilon)
            insert(QString(QLatin1String("")), remaining);
    });
}

// Overwrites the selling side of all cost rows of this sale and product, and their cost too, using
// the product's cost as it is now. If no row matches, nothing is changed and no error is raised.
void completeSaleCost(Db &db, const QString &saleNo, const QString &productNo, const QString &productName,
                      const QString &unit, const QString &staffNo, Money price)
{
    requireKey(saleNo, 15, "销售单号");
    requireWidth(productName, 40, "商品名称");
    requireWidth(unit, 4, "单位");
    requireWidth(staffNo, 3, "营业员");
    detail::requireMoney(price, "售价");
    atomically(db, [&] {
        const detail::ProductInfo product = detail::productInfo(db, productNo);
        const QString rowId = detail::rowIdColumn(db);
        // One sale and product can have several rows, one per receipt line, and their amounts
        // differ with XSSL. That is why each is updated by its row id and not by sale and product
        // number.
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1, XSSL FROM XSCBB WHERE XSNO = ? AND SPNO = ?").arg(rowId),
                              {saleNo, productNo});
        QList<std::pair<QVariant, double>> rows;
        while (q.next())
            rows.append({q.value(0), q.value(1).toDouble()});
        // The rows are copied out and the query is closed before the first UPDATE, so no open read
        // runs over the table being changed.
        q.finish();
        for (const auto &[id, sold] : rows) {
            db.exec(QStringLiteral("UPDATE XSCBB SET SPNAME = ?, JSDW = ?, ZYNO = ?, SJ = ?, XSJE = ?, DJ = ?, ZJE = ? "
                                   "WHERE %1 = ?")
                        .arg(rowId),
                    {productName, unit, staffNo, price.toDb(), price.times(sold).toDb(), product.cost.toDb(),
                     product.cost.times(sold).toDb(), id});
        }
    });
}

void spSaveKHSellWL(Db &db, const QString &saleNo, const QString &customerNo, Money paid, Money due,
                    const QString &operatorNo, const QStringList &entryNos)
{
    requireKey(saleNo, 15, "销售单号");
    requireKey(operatorNo, 3, "操作员");
    detail::requireMoney(paid, "实收金额");
    detail::requireMoney(due, "应收金额");
    atomically(db, [&] {
        detail::lockParty(db, Ledger::Customer, customerNo);
        // The sale must exist and belong to this customer before anything is posted. A missing row
        // comes back as an invalid QVariant and gets its own message, apart from a sale of another
        // customer.
        const QVariant buyer = db.scalar(QStringLiteral("SELECT KHNO FROM XSB WHERE XSNO = ?"), {saleNo});
        if (!buyer.isValid())
            throw DbError(QStringLiteral("销售单不存在：%1").arg(saleNo));
        if (buyer.toString() != customerNo)
            throw DbError(QStringLiteral("销售单%1不是客户%2的").arg(saleNo, customerNo));
        detail::postDocumentEntry(db, Ledger::Customer, entryNos.value(0), customerNo, saleNo, QStringLiteral("贷"), due,
                                  QStringLiteral("批发销售"), QString(), operatorNo);
        // What is handed over beyond the amount due goes back as change; it is not a payment on account.
        const Money payment = std::min(paid, due);
        // With 100 due and 120 paid both entries are 100; with 60 paid the second is 60 and 40
        // stays open. With nothing paid there is no second entry, and entryNos.value(1) is not
        // read.
        if (!payment.isZero()) {
            detail::postDocumentEntry(db, Ledger::Customer, entryNos.value(1), customerNo, saleNo, QStringLiteral("借"),
                                      payment, QStringLiteral("批发收款"), QString(), operatorNo);
        }
    });
}

} // namespace procs
