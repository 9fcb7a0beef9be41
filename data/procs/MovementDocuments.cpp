// The whole-document forms of the issue, shelf return, loss and return procedures: every line's
// checks, then the document's rows in multi-row statements, in the caller's transaction.
#include "data/procs/Batch.h"
#include "data/procs/Internal.h"

#include <QHash>
#include <QSqlQuery>

namespace procs {

namespace {

const QString kProductsIn = QStringLiteral("SELECT SPNO, SPDW FROM SPB WHERE SPNO IN (%1)");
const QString kStoresIn = QStringLiteral("SELECT CKNO FROM STORE WHERE CKNO IN (%1)");

template <typename Line>
QList<StockKey> stockKeysOf(const QList<Line> &lines)
{
    QList<StockKey> keys;
    for (const Line &l : lines)
        keys.append({l.storeNo, l.productNo});
    return keys;
}

// Every line's product and store exist: one statement each per kRowsPerInsert keys. Returns each
// product's unit.
template <typename Line>
QHash<QString, QVariant> requireProductsAndStores(Db &db, const QList<Line> &lines)
{
    QStringList products;
    QStringList stores;
    for (const Line &l : lines) {
        products << l.productNo;
        stores << l.storeNo;
    }
    const QHash<QString, QVariant> units =
        detail::requireAll(db, kProductsIn, products, [&](const QString &p) { requireProduct(db, p); });
    detail::requireAll(db, kStoresIn, stores, [&](const QString &s) { requireStore(db, s); });
    return units;
}

// An issue (out of the store) or a shelf return (back into it): the per-line checks of both.
void requireSampleLines(const QList<SampleItem> &lines)
{
    for (const SampleItem &l : lines) {
        requireKey(l.productNo, 15, "商品编号");
        requireKey(l.storeNo, 3, "仓库编号");
        requireWidth(l.productName, 40, "商品名称");
        if (l.quantity < 0)
            throw DbError(QStringLiteral("数量无效：%1").arg(l.quantity));
    }
}

// The movement rows of a sample document, with each product's unit from its master row.
QList<Movement> sampleMovements(const QString &documentNo, const QString &movementNo, const QString &type,
                                const QList<SampleItem> &lines, const QHash<QString, QVariant> &units,
                                const QString &operatorNo)
{
    QList<Movement> movements;
    for (const SampleItem &l : lines)
        movements.append({movementNo, documentNo, l.productNo, l.productName, units.value(l.productNo).toString(),
                          double(l.quantity), l.storeNo, type, operatorNo});
    return movements;
}

void requireReturnLines(const QString &returnNo, const QString &operatorNo, const QList<ReturnItem> &lines,
                        bool fromCustomer)
{
    requireKey(returnNo, 15, "退货单号");
    requireKey(operatorNo, 3, "操作员");
    for (const ReturnItem &l : lines) {
        requireKey(l.entryNo, 15, "结算单号");
        if (fromCustomer) {
            requireWidth(l.receiptNo, 15, "进货单号");
            requireKey(l.saleNo, 15, "销售单号");
        } else {
            requireKey(l.receiptNo, 15, "进货单号");
        }
        requireKey(l.productNo, 15, "商品编号");
        requireKey(l.storeNo, 3, "仓库编号");
        requireWidth(l.productName, 40, "商品名称");
        requireWidth(l.unit, 4, "单位");
        requireQuantity(l.quantity);
        detail::requireMoney(l.price, "单价");
        (void)l.price.times(l.quantity); // an amount out of range is refused before anything is written
    }
}

// The parties of a return in the order their first lines come, each with its entry number (its first
// line's) and its lines' total.
struct PartyTotals
{
    QStringList order;
    QHash<QString, QString> entryNo;
    QHash<QString, Money> total;

    explicit PartyTotals(const QList<ReturnItem> &lines)
    {
        for (const ReturnItem &l : lines) {
            if (!entryNo.contains(l.partyNo)) {
                order << l.partyNo;
                entryNo.insert(l.partyNo, l.entryNo);
            }
            total[l.partyNo] = total.value(l.partyNo) + l.price.times(l.quantity);
        }
    }
    // The parties locked one by one in key order, as every document locks them.
    void lock(Db &db, Ledger ledger) const
    {
        QStringList sorted = order;
        sorted.sort();
        for (const QString &p : std::as_const(sorted))
            detail::lockParty(db, ledger, p);
    }
};

// The lines of a return, several to a statement: its table's columns are those of `head`, with the
// sale's number after the receipt's for a customer return.
void insertReturnLines(Db &db, const QString &returnNo, const QList<ReturnItem> &lines, bool fromCustomer)
{
    const QString head = fromCustomer
        ? QStringLiteral("INSERT INTO KHTHMXB (THDNO, JHDNO, XSNO, SPNO, SPNAME, JLDW, SL, DJ, JE) VALUES ")
        : QStringLiteral("INSERT INTO GYSTHMXB (THDNO, JHDNO, SPNO, SPNAME, JLDW, SL, DJ, JE) VALUES ");
    const QString tuple = fromCustomer ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                       : QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
    detail::insertRows(db, head, tuple, lines.size(), [&](qsizetype i, QVariantList &out) {
        const ReturnItem &l = lines.at(i);
        out << returnNo << l.receiptNo;
        if (fromCustomer)
            out << l.saleNo;
        out << l.productNo << l.productName << l.unit << l.quantity << l.price.toDb()
            << l.price.times(l.quantity).toDb();
    });
}

QList<Movement> returnMovements(const QString &returnNo, const QString &movementNo, const QString &type,
                                const QList<ReturnItem> &lines, const QString &operatorNo)
{
    QList<Movement> movements;
    for (const ReturnItem &l : lines)
        movements.append({movementNo, returnNo, l.productNo, l.productName, l.unit, l.quantity, l.storeNo, type,
                          operatorNo});
    return movements;
}

// The return's header, once: a return continued under the same number keeps its first header.
void insertReturnHeader(Db &db, const QString &table, const QString &partyColumn, const QString &returnNo,
                        const QString &partyNo, const QString &operatorNo)
{
    if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE THDNO = ?").arg(table), {returnNo}).isValid())
        return;
    db.exec(QStringLiteral("INSERT INTO %1 (THDNO, %2, BNNO, CZDATE) VALUES (?, ?, ?, %3)")
                .arg(table, partyColumn, db.nowExpr()),
            {returnNo, partyNo, operatorNo});
}

} // namespace

void outStoreDocument(Db &db, const QString &documentNo, const QString &outType, const QString &movementNo,
                      const QList<SampleItem> &lines, const QString &operatorNo)
{
    requireKey(documentNo, 15, "出样单号");
    requireKey(operatorNo, 3, "操作员");
    const MovementKind *kind = movementKind(outType);
    if (!kind || kind->sign >= 0)
        throw DbError(QStringLiteral("出库方式无效：%1").arg(outType));
    requireSampleLines(lines);
    if (lines.isEmpty())
        return;
    atomically(db, [&] {
        lockStock(db, stockKeysOf(lines));
        const QHash<QString, QVariant> units = requireProductsAndStores(db, lines);
        detail::insertRows(db,
                           QStringLiteral("INSERT INTO CKDB (CKDNO, SPNO, SPNAME, SL, CKFS, CKNO, WLNO, BNNO, "
                                          "CZDATE) VALUES "),
                           QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, %1)").arg(db.nowExpr()), lines.size(),
                           [&](qsizetype i, QVariantList &out) {
                               const SampleItem &l = lines.at(i);
                               out << documentNo << l.productNo << l.productName << l.quantity << outType
                                   << l.storeNo << movementNo << operatorNo;
                           });
        bookMovements(db, sampleMovements(documentNo, movementNo, outType, lines, units, operatorNo));
    });
}

void shelfReturnDocument(Db &db, const QString &returnNo, const QString &movementNo, const QList<SampleItem> &lines,
                         const QString &operatorNo)
{
    requireKey(returnNo, 15, "退货单号");
    requireKey(operatorNo, 3, "操作员");
    requireSampleLines(lines);
    if (lines.isEmpty())
        return;
    atomically(db, [&] {
        lockStock(db, stockKeysOf(lines));
        const QHash<QString, QVariant> units = requireProductsAndStores(db, lines);
        detail::insertRows(db, QStringLiteral("INSERT INTO HJTHB (THNO, SPNO, SPNAME, SL, BNNO, CZDATE) VALUES "),
                           QStringLiteral("(?, ?, ?, ?, ?, %1)").arg(db.nowExpr()), lines.size(),
                           [&](qsizetype i, QVariantList &out) {
                               const SampleItem &l = lines.at(i);
                               out << returnNo << l.productNo << l.productName << l.quantity << operatorNo;
                           });
        bookMovements(db,
                      sampleMovements(returnNo, movementNo, QStringLiteral("退样"), lines, units, operatorNo));
    });
}

void lossDocument(Db &db, const QString &lossNo, const QString &movementNo, const QList<LossItem> &lines,
                  const QString &operatorNo)
{
    requireKey(lossNo, 15, "报损单号");
    requireKey(operatorNo, 3, "操作员");
    for (const LossItem &l : lines) {
        requireKey(l.receiptNo, 15, "进货单号");
        requireKey(l.productNo, 15, "商品编号");
        requireKey(l.storeNo, 3, "仓库编号");
        requireWidth(l.productName, 40, "商品名称");
        requireWidth(l.unit, 4, "单位");
        requireQuantity(l.quantity);
        detail::requireMoney(l.price, "单价");
        detail::requireMoney(l.amount, "金额");
    }
    if (lines.isEmpty())
        return;
    atomically(db, [&] {
        lockStock(db, stockKeysOf(lines));
        requireProductsAndStores(db, lines);
        for (const LossItem &l : lines)
            detail::useReceiptLines(db, l.receiptNo, l.productNo, l.quantity);
        detail::insertRows(db,
                           QStringLiteral("INSERT INTO BSB (BSDNO, SPNO, SPNAME, JLDW, SL, DJ, JE, BNNO, CZRQ) VALUES "),
                           QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, %1)").arg(db.nowExpr()), lines.size(),
                           [&](qsizetype i, QVariantList &out) {
                               const LossItem &l = lines.at(i);
                               out << lossNo << l.productNo << l.productName << l.unit << l.quantity
                                   << l.price.toDb() << l.amount.toDb() << operatorNo;
                           });
        QList<Movement> movements;
        for (const LossItem &l : lines)
            movements.append({movementNo, lossNo, l.productNo, l.productName, l.unit, l.quantity, l.storeNo,
                              QStringLiteral("报损"), operatorNo});
        bookMovements(db, movements);
    });
}

void supplierReturnDocument(Db &db, const QString &returnNo, const QString &movementNo,
                            const QList<ReturnItem> &lines, const QString &operatorNo)
{
    requireReturnLines(returnNo, operatorNo, lines, false);
    if (lines.isEmpty())
        return;
    const PartyTotals parties(lines);
    atomically(db, [&] {
        lockStock(db, stockKeysOf(lines));
        requireProductsAndStores(db, lines);
        // Each receipt belongs to its line's supplier (read once per receipt).
        QHash<QString, QString> ownerOf;
        for (const ReturnItem &l : lines) {
            auto it = ownerOf.find(l.receiptNo);
            if (it == ownerOf.end()) {
                const QVariant owner =
                    db.scalar(QStringLiteral("SELECT CSNO FROM JHDSJB WHERE JHDNO = ?"), {l.receiptNo});
                if (!owner.isValid())
                    throw DbError(QStringLiteral("进货单不存在：%1").arg(l.receiptNo));
                it = ownerOf.insert(l.receiptNo, owner.toString());
            }
            if (*it != l.partyNo)
                throw DbError(QStringLiteral("进货单%1不是厂商%2的").arg(l.receiptNo, l.partyNo));
        }
        // Locks in the canonical order: stock rows, the receipt lines as they are used, the suppliers.
        for (const ReturnItem &l : lines)
            detail::useReceiptLines(db, l.receiptNo, l.productNo, l.quantity);
        parties.lock(db, Ledger::Supplier);
        insertReturnHeader(db, QStringLiteral("GYSTHSJB"), QStringLiteral("CSNO"), returnNo, lines.first().partyNo,
                           operatorNo);
        insertReturnLines(db, returnNo, lines, false);
        bookMovements(db, returnMovements(returnNo, movementNo, QStringLiteral("退供应商"), lines, operatorNo));
        // Per supplier, its lines' entries continue one another while the entry is its latest: one
        // posting of their total leaves the same entry.
        for (const QString &p : parties.order)
            detail::postDocumentEntry(db, Ledger::Supplier, parties.entryNo.value(p), p, returnNo,
                                      QStringLiteral("贷"), parties.total.value(p), QStringLiteral("退货给供应商"),
                                      QString(), operatorNo, true);
    });
}

void customerReturnDocument(Db &db, const QString &returnNo, const QString &movementNo,
                            const QList<ReturnItem> &lines, const QString &operatorNo)
{
    requireReturnLines(returnNo, operatorNo, lines, true);
    if (lines.isEmpty())
        return;
    const PartyTotals parties(lines);
    atomically(db, [&] {
        // Locks in the canonical order: stock rows, the customers, then the sales' cost rows as used.
        lockStock(db, stockKeysOf(lines));
        parties.lock(db, Ledger::Customer);
        requireProductsAndStores(db, lines);
        QHash<QString, QString> buyerOf;
        for (const ReturnItem &l : lines) {
            auto it = buyerOf.find(l.saleNo);
            if (it == buyerOf.end()) {
                const QVariant buyer = db.scalar(QStringLiteral("SELECT KHNO FROM XSB WHERE XSNO = ?"), {l.saleNo});
                if (!buyer.isValid())
                    throw DbError(QStringLiteral("销售单不存在：%1").arg(l.saleNo));
                it = buyerOf.insert(l.saleNo, buyer.toString());
            }
            if (*it != l.partyNo)
                throw DbError(QStringLiteral("销售单%1不是客户%2的").arg(l.saleNo, l.partyNo));
        }
        for (const ReturnItem &l : lines)
            detail::returnSaleCosts(db, l.saleNo, l.receiptNo, l.productNo, l.quantity);
        insertReturnHeader(db, QStringLiteral("KHTHSJB"), QStringLiteral("KHNO"), returnNo, lines.first().partyNo,
                           operatorNo);
        insertReturnLines(db, returnNo, lines, true);
        bookMovements(db, returnMovements(returnNo, movementNo, QStringLiteral("客户退货"), lines, operatorNo));
        for (const QString &p : parties.order)
            detail::postDocumentEntry(db, Ledger::Customer, parties.entryNo.value(p), p, returnNo,
                                      QStringLiteral("借"), parties.total.value(p), QStringLiteral("客户退货"),
                                      QString(), operatorNo, true);
    });
}

} // namespace procs
