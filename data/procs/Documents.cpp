#include "data/procs/Batch.h"
#include "data/procs/Internal.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace procs {

namespace detail {

void useReceiptLines(Db &db, const QString &receiptNo, const QString &productNo, double quantity)
{
    requireQuantity(quantity);
    QSqlQuery q = db.exec(QStringLiteral("SELECT MXID, SL, XSSL FROM JHDMXB WHERE JHDNO = ? AND SPNO = ? ORDER BY MXID")
                              + db.forUpdate(),
                          {receiptNo, productNo});
    struct Line
    {
        qint64 id;
        double sl;
        double xssl;
    };
    QList<Line> lines;
    while (q.next())
        lines.append({q.value(0).toLongLong(), q.value(1).toDouble(), q.value(2).toDouble()});
    q.finish();
    if (lines.isEmpty())
        throw DbError(QStringLiteral("进货单%1中没有商品%2").arg(receiptNo, productNo));
    double remaining = quantity;
    for (const Line &line : lines) {
        if (remaining <= kQuantityEpsilon)
            break;
        const auto taken = detail::takeFromLine(line.sl, line.xssl, remaining);
        if (!taken)
            continue;
        const auto [take, used] = *taken;
        db.exec(QStringLiteral("UPDATE JHDMXB SET XSSL = ? WHERE MXID = ?"), {used, line.id});
        remaining -= take;
    }
    if (remaining > kQuantityEpsilon)
        throw DbError(QStringLiteral("进货单%1商品%2的剩余数量不足").arg(receiptNo, productNo));
}

void lockReceiptLines(Db &db, const QList<std::pair<QString, QString>> &productAndReceipt)
{
    if (!db.isPostgres() || productAndReceipt.isEmpty())
        return;
    QStringList tuples;
    QVariantList values;
    for (const auto &[product, receipt] : productAndReceipt) {
        tuples << QStringLiteral("(?, ?)");
        values << product << receipt;
    }
    // The rows are locked in the order of the ORDER BY.
    db.exec(QStringLiteral("SELECT MXID FROM JHDMXB WHERE (SPNO, JHDNO) IN (%1) ORDER BY SPNO, MXID FOR UPDATE")
                .arg(tuples.join(u", ")),
            values)
        .finish();
}

void returnSaleCosts(Db &db, const QString &saleNo, const QString &receiptNo, const QString &productNo,
                     double quantity)
{
    const QString rowId = detail::rowIdColumn(db);
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1, XSSL, THSL FROM XSCBB WHERE XSNO = ? AND SPNO = ? "
                                         "AND COALESCE(JHDNO, '') = ? ORDER BY CZDATE, %1")
                                  .arg(rowId)
                              + db.forUpdate(),
                          {saleNo, productNo, receiptNo});
    struct Row
    {
        QVariant id;
        double sold;
        double returned;
    };
    QList<Row> rows;
    while (q.next())
        rows.append({q.value(0), q.value(1).toDouble(), q.value(2).toDouble()});
    q.finish();
    if (rows.isEmpty())
        throw DbError(QStringLiteral("销售单%1中没有进货单%2的商品%3").arg(saleNo, receiptNo, productNo));
    double remaining = quantity;
    for (const Row &r : rows) {
        const double left = r.sold - r.returned;
        if (remaining <= kQuantityEpsilon)
            break;
        if (left <= kQuantityEpsilon)
            continue;
        const double take = std::min(left, remaining);
        const double returned = take >= left - kQuantityEpsilon ? r.sold : r.returned + take;
        db.exec(QStringLiteral("UPDATE XSCBB SET THSL = ? WHERE %1 = ?").arg(rowId), {returned, r.id});
        remaining -= take;
    }
    if (remaining > kQuantityEpsilon)
        throw DbError(QStringLiteral("销售单%1商品%2的可退数量不足").arg(saleNo, productNo));
}

} // namespace detail

namespace {

void requireStaff(Db &db, const QString &staffNo)
{
    requireWidth(staffNo, 3, "经办人");
    if (!staffNo.isEmpty() && !db.scalar(QStringLiteral("SELECT 1 FROM GZRYB WHERE ZYNO = ?"), {staffNo}).isValid())
        throw DbError(QStringLiteral("经办人不存在：%1").arg(staffNo));
}

} // namespace

void spSaveInStore(Db &db, const InStoreLine &l)
{
    requireKey(l.receiptNo, 15, "进货单号");
    requireKey(l.supplierEntryNo, 15, "结算单号");
    requireWidth(l.supplierDocNo, 15, "单据号");
    requireWidth(l.remark, 40, "备注");
    requireWidth(l.productName, 40, "商品名称");
    requireWidth(l.unit, 4, "单位");
    requireKey(l.operatorNo, 3, "操作员");
    requireQuantity(l.quantity);
    detail::requireMoney(l.price, "单价");
    const Money amount = l.price.times(l.quantity);
    atomically(db, [&] {
        lockStock(db, {{l.storeNo, l.productNo}}); // canonical order: stock before the party
        detail::lockParty(db, Ledger::Supplier, l.supplierNo);
        requireProduct(db, l.productNo);
        requireStaff(db, l.handlerNo);
        const QVariant owner = db.scalar(QStringLiteral("SELECT CSNO FROM JHDSJB WHERE JHDNO = ?"), {l.receiptNo});
        if (!owner.isValid()) {
            db.exec(QStringLiteral("INSERT INTO JHDSJB (JHDNO, JHNO, CSNO, JBR, DJDATE, BZ, BNNO, CZDATE) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, %1)")
                        .arg(db.nowExpr()),
                    {l.receiptNo, l.supplierDocNo, l.supplierNo, l.handlerNo.isEmpty() ? QVariant() : l.handlerNo,
                     l.documentDate.isValid() ? QVariant(l.documentDate) : QVariant(), l.remark, l.operatorNo});
        } else if (owner.toString() != l.supplierNo) {
            throw DbError(QStringLiteral("进货单%1属于另一厂商").arg(l.receiptNo));
        }
        db.exec(QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SPNAME, JSDW, SL, DJ, ZJE, XSSL) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                {l.receiptNo, l.productNo, l.productName, l.unit, l.quantity, l.price.toDb(), amount.toDb()});
        bookMovement(db, {l.movementNo, l.receiptNo, l.productNo, l.productName, l.unit, l.quantity, l.storeNo,
                          QStringLiteral("入库"), l.operatorNo});
        detail::postDocumentEntry(db, Ledger::Supplier, l.supplierEntryNo, l.supplierNo, l.receiptNo,
                                  QStringLiteral("借"), amount, QStringLiteral("进货入库"), l.supplierDocNo,
                                  l.operatorNo);
    });
}

void saveInStoreDocument(Db &db, const InStoreDocument &d)
{
    // spSaveInStore's checks of every line (and those of bookMovement and postDocumentEntry), before
    // anything is read or written.
    requireKey(d.receiptNo, 15, "进货单号");
    requireKey(d.supplierEntryNo, 15, "结算单号");
    requireWidth(d.supplierDocNo, 15, "单据号");
    requireWidth(d.remark, 40, "备注");
    requireKey(d.operatorNo, 3, "操作员");
    requireKey(d.movementNo, 15, "物流单号");
    requireKey(d.supplierNo, 3, "厂商");
    requireWidth(d.handlerNo, 3, "经办人");
    Money total;
    QList<Money> amounts;
    QStringList products;
    QStringList stores;
    QList<StockKey> stock;
    for (const InStoreItem &l : d.lines) {
        requireWidth(l.productName, 40, "商品名称");
        requireWidth(l.unit, 4, "单位");
        requireQuantity(l.quantity);
        detail::requireMoney(l.price, "单价");
        requireKey(l.productNo, 15, "商品编号");
        requireKey(l.storeNo, 3, "仓库编号");
        amounts << l.price.times(l.quantity);
        total += amounts.last();
        products << l.productNo;
        stores << l.storeNo;
        stock.append({l.storeNo, l.productNo});
    }
    if (d.lines.isEmpty())
        return; // no line, no header: as no call at all
    atomically(db, [&] {
        lockStock(db, stock); // canonical order: stock before the party
        detail::lockParty(db, Ledger::Supplier, d.supplierNo);
        // The products, the stores, the handling staff member and the receipt number's supplier in one
        // statement; the refusals in that order, each as the single-line procedure words it.
        const QStringList productKeys(QSet<QString>(products.cbegin(), products.cend()).values());
        const QStringList storeKeys(QSet<QString>(stores.cbegin(), stores.cend()).values());
        const auto marks = [](qsizetype n) { return QStringList(n, QStringLiteral("?")).join(u','); };
        QVariantList values(productKeys.cbegin(), productKeys.cend());
        values.append(QVariantList(storeKeys.cbegin(), storeKeys.cend()));
        values << d.handlerNo << d.receiptNo;
        QSqlQuery found = db.exec(QStringLiteral("SELECT 'P', SPNO FROM SPB WHERE SPNO IN (%1)"
                                                 " UNION ALL SELECT 'S', CKNO FROM STORE WHERE CKNO IN (%2)"
                                                 " UNION ALL SELECT 'Z', ZYNO FROM GZRYB WHERE ZYNO = ?"
                                                 " UNION ALL SELECT 'O', CSNO FROM JHDSJB WHERE JHDNO = ?")
                                      .arg(marks(productKeys.size()), marks(storeKeys.size())),
                                  values);
        QSet<QString> foundProducts;
        QSet<QString> foundStores;
        bool handlerFound = false;
        QVariant owner;
        while (found.next()) {
            const QString kind = found.value(0).toString();
            if (kind == u"P")
                foundProducts.insert(found.value(1).toString());
            else if (kind == u"S")
                foundStores.insert(found.value(1).toString());
            else if (kind == u"Z")
                handlerFound = true;
            else
                owner = found.value(1);
        }
        for (const QString &p : products)
            if (!foundProducts.contains(p))
                requireProduct(db, p);
        if (!d.handlerNo.isEmpty() && !handlerFound)
            throw DbError(QStringLiteral("经办人不存在：%1").arg(d.handlerNo));
        for (const QString &st : stores)
            if (!foundStores.contains(st))
                requireStore(db, st);
        if (owner.isValid() && owner.toString() != d.supplierNo)
            throw DbError(QStringLiteral("进货单%1属于另一厂商").arg(d.receiptNo));

        if (!owner.isValid()) {
            db.exec(QStringLiteral("INSERT INTO JHDSJB (JHDNO, JHNO, CSNO, JBR, DJDATE, BZ, BNNO, CZDATE) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, %1)")
                        .arg(db.nowExpr()),
                    {d.receiptNo, d.supplierDocNo, d.supplierNo, d.handlerNo.isEmpty() ? QVariant() : d.handlerNo,
                     d.documentDate.isValid() ? QVariant(d.documentDate) : QVariant(), d.remark, d.operatorNo});
        }
        // The lines in the given order (MXID follows it: the oldest first for later sales and returns).
        detail::insertRows(db, QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SPNAME, JSDW, SL, DJ, ZJE, XSSL) VALUES "),
                           QStringLiteral("(?, ?, ?, ?, ?, ?, ?, 0)"), d.lines.size(), [&](qsizetype i, QVariantList &out) {
                               const InStoreItem &l = d.lines.at(i);
                               out << d.receiptNo << l.productNo << l.productName << l.unit << l.quantity
                                   << l.price.toDb() << amounts.at(i).toDb();
                           });
        QList<Movement> movements;
        for (const InStoreItem &l : d.lines)
            movements.append({d.movementNo, d.receiptNo, l.productNo, l.productName, l.unit, l.quantity, l.storeNo,
                              QStringLiteral("入库"), d.operatorNo});
        bookMovements(db, movements);
        // The first line's call writes (or continues) the receipt's entry and every further line's call
        // continues it, the entry being the supplier's latest then: one posting of the total leaves the
        // same entry (amounts are whole ten-thousandths, so the sum is the same however it is added).
        detail::postDocumentEntry(db, Ledger::Supplier, d.supplierEntryNo, d.supplierNo, d.receiptNo,
                                  QStringLiteral("借"), total, QStringLiteral("进货入库"), d.supplierDocNo,
                                  d.operatorNo, true);
    });
}

void transferDocument(Db &db, const QString &movementNo, const QList<TransferItem> &lines, const QString &operatorNo)
{
    QStringList stores;
    QStringList products;
    QList<Movement> movements;
    for (const TransferItem &l : lines) {
        requireQuantity(l.quantity);
        stores << l.inStore << l.outStore;
        products << l.productNo;
        movements.append({movementNo, movementNo, l.productNo, l.productName, l.unit, l.quantity, l.outStore,
                          QStringLiteral("调出"), operatorNo});
        movements.append({movementNo, movementNo, l.productNo, l.productName, l.unit, l.quantity, l.inStore,
                          QStringLiteral("调入"), operatorNo});
    }
    if (lines.isEmpty())
        return;
    atomically(db, [&] {
        QList<StockKey> stock;
        for (const TransferItem &l : lines)
            stock << StockKey{l.inStore, l.productNo} << StockKey{l.outStore, l.productNo};
        lockStock(db, stock);
        detail::requireAll(db, QStringLiteral("SELECT CKNO FROM STORE WHERE CKNO IN (%1)"), stores,
                   [&](const QString &s) { requireStore(db, s); });
        detail::requireAll(db, QStringLiteral("SELECT SPNO FROM SPB WHERE SPNO IN (%1)"), products,
                   [&](const QString &p) { requireProduct(db, p); });
        bookMovements(db, movements);
    });
}

void spSaveGysRetuStore(Db &db, const SupplierReturnLine &l)
{
    requireKey(l.returnNo, 15, "退货单号");
    requireKey(l.supplierEntryNo, 15, "结算单号");
    requireKey(l.receiptNo, 15, "进货单号");
    requireWidth(l.productName, 40, "商品名称");
    requireWidth(l.unit, 4, "单位");
    requireKey(l.operatorNo, 3, "操作员");
    requireQuantity(l.quantity);
    detail::requireMoney(l.price, "单价");
    const Money amount = l.price.times(l.quantity);
    atomically(db, [&] {
        lockStock(db, {{l.storeNo, l.productNo}}); // canonical order: stock before the party
        detail::lockParty(db, Ledger::Supplier, l.supplierNo);
        requireProduct(db, l.productNo);
        const QVariant owner = db.scalar(QStringLiteral("SELECT CSNO FROM JHDSJB WHERE JHDNO = ?"), {l.receiptNo});
        if (!owner.isValid())
            throw DbError(QStringLiteral("进货单不存在：%1").arg(l.receiptNo));
        if (owner.toString() != l.supplierNo)
            throw DbError(QStringLiteral("进货单%1不是厂商%2的").arg(l.receiptNo, l.supplierNo));
        if (!db.scalar(QStringLiteral("SELECT 1 FROM GYSTHSJB WHERE THDNO = ?"), {l.returnNo}).isValid()) {
            db.exec(QStringLiteral("INSERT INTO GYSTHSJB (THDNO, CSNO, BNNO, CZDATE) VALUES (?, ?, ?, %1)")
                        .arg(db.nowExpr()),
                    {l.returnNo, l.supplierNo, l.operatorNo});
        }
        detail::useReceiptLines(db, l.receiptNo, l.productNo, l.quantity);
        db.exec(QStringLiteral("INSERT INTO GYSTHMXB (THDNO, JHDNO, SPNO, SPNAME, JLDW, SL, DJ, JE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {l.returnNo, l.receiptNo, l.productNo, l.productName, l.unit, l.quantity, l.price.toDb(),
                 amount.toDb()});
        bookMovement(db, {l.movementNo, l.returnNo, l.productNo, l.productName, l.unit, l.quantity, l.storeNo,
                          QStringLiteral("退供应商"), l.operatorNo});
        detail::postDocumentEntry(db, Ledger::Supplier, l.supplierEntryNo, l.supplierNo, l.returnNo,
                                  QStringLiteral("贷"), amount, QStringLiteral("退货给供应商"), QString(),
                                  l.operatorNo);
    });
}

void spSaveKHRetuStore(Db &db, const CustomerReturnLine &l)
{
    requireKey(l.returnNo, 15, "退货单号");
    requireKey(l.customerEntryNo, 15, "结算单号");
    requireWidth(l.receiptNo, 15, "进货单号");
    requireKey(l.saleNo, 15, "销售单号");
    requireWidth(l.productName, 40, "商品名称");
    requireWidth(l.unit, 4, "单位");
    requireKey(l.operatorNo, 3, "操作员");
    requireQuantity(l.quantity);
    detail::requireMoney(l.price, "单价");
    const Money amount = l.price.times(l.quantity);
    atomically(db, [&] {
        lockStock(db, {{l.storeNo, l.productNo}}); // canonical order: stock before the party
        detail::lockParty(db, Ledger::Customer, l.customerNo);
        requireProduct(db, l.productNo);
        const QVariant buyer = db.scalar(QStringLiteral("SELECT KHNO FROM XSB WHERE XSNO = ?"), {l.saleNo});
        if (!buyer.isValid())
            throw DbError(QStringLiteral("销售单不存在：%1").arg(l.saleNo));
        if (buyer.toString() != l.customerNo)
            throw DbError(QStringLiteral("销售单%1不是客户%2的").arg(l.saleNo, l.customerNo));

        detail::returnSaleCosts(db, l.saleNo, l.receiptNo, l.productNo, l.quantity);

        if (!db.scalar(QStringLiteral("SELECT 1 FROM KHTHSJB WHERE THDNO = ?"), {l.returnNo}).isValid()) {
            db.exec(QStringLiteral("INSERT INTO KHTHSJB (THDNO, KHNO, BNNO, CZDATE) VALUES (?, ?, ?, %1)")
                        .arg(db.nowExpr()),
                    {l.returnNo, l.customerNo, l.operatorNo});
        }
        db.exec(QStringLiteral("INSERT INTO KHTHMXB (THDNO, JHDNO, XSNO, SPNO, SPNAME, JLDW, SL, DJ, JE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {l.returnNo, l.receiptNo, l.saleNo, l.productNo, l.productName, l.unit, l.quantity, l.price.toDb(),
                 amount.toDb()});
        bookMovement(db, {l.movementNo, l.returnNo, l.productNo, l.productName, l.unit, l.quantity, l.storeNo,
                          QStringLiteral("客户退货"), l.operatorNo});
        detail::postDocumentEntry(db, Ledger::Customer, l.customerEntryNo, l.customerNo, l.returnNo,
                                  QStringLiteral("借"), amount, QStringLiteral("客户退货"), QString(), l.operatorNo);
    });
}

void spSaveAuditingOrder(Db &db, const QString &receiptSerialNo, const QString &productSerialNo, int quantity,
                         Money price)
{
    requireKey(receiptSerialNo, 15, "流水号");
    requireKey(productSerialNo, 18, "商品编码");
    if (quantity < 0)
        throw DbError(QStringLiteral("数量无效：%1").arg(quantity));
    detail::requireMoney(price, "单价");
    atomically(db, [&] {
        // One line per call: a receipt may list a product on several lines, and each call confirms the
        // first of them still pending in the order the lines were stored (the order the auditing window
        // lists them in), so that every line keeps its own audited quantity and price.
        const QString row = detail::rowIdColumn(db);
        const int n = db.execCount(QStringLiteral("UPDATE COMEINPRODUCTPARTICULAR SET CPCOUNT = ?, CPPRICE = ?, "
                                                  "AUDITINGFLAG = '1' WHERE %1 = (SELECT %1 FROM COMEINPRODUCTPARTICULAR "
                                                  "WHERE CPSERIALNO = ? AND BPSERIALNO = ? AND AUDITINGFLAG = '0' "
                                                  "ORDER BY %1 LIMIT 1%2)")
                                       .arg(row, db.isPostgres() ? QStringLiteral(" FOR UPDATE") : QString()),
                                   {quantity, price.toDb(), receiptSerialNo, productSerialNo});
        if (n < 1)
            throw DbError(QStringLiteral("没有待审核的明细：%1 %2").arg(receiptSerialNo, productSerialNo));
    });
}

} // namespace procs
