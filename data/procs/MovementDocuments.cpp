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

// The (product, receipt) pairs of lines that use receipt lines.
template <typename Line>
QList<std::pair<QString, QString>> receiptLinesOf(const QList<Line> &lines)
{
    QList<std::pair<QString, QString>> pairs;
    for (const Line &l : lines)
        pairs.append({l.productNo, l.receiptNo});
    return pairs;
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

// The checks every line of a document makes: its product and store numbers and its name's width.
template <typename Line>
void requireLineKeys(const Line &l)
{
    requireKey(l.productNo, 15, "商品编号");
    requireKey(l.storeNo, 3, "仓库编号");
    requireWidth(l.productName, 40, "商品名称");
}

// An issue (out of the store) or a shelf return (back into it): the per-line checks of both.
void requireSampleLines(const QList<SampleItem> &lines)
{
    for (const SampleItem &l : lines) {
        requireLineKeys(l);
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
        requireLineKeys(l);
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

// What tells a return to a supplier from a customer return.
struct ReturnKind
{
    Ledger ledger;
    bool fromCustomer;
    const char *header;      // the header table, keyed by THDNO
    const char *partyColumn; // its party column
    const char *lineTable;   // the line table; a customer return's lines name the sale after the receipt
    const char *movement;    // the movement kind
    const char *side;        // the ledger side of the party's entry
    const char *summary;     // and its summary
    const char *sourceSql;   // the party of a line's source document
    const char *noSource;    // "%1": the source document
    const char *notTheirs;   // "%1": the source document, "%2": the line's party

    QString sourceOf(const ReturnItem &l) const { return fromCustomer ? l.saleNo : l.receiptNo; }
};

const ReturnKind kToSupplier{Ledger::Supplier, false, "GYSTHSJB", "CSNO", "GYSTHMXB", "退供应商", "贷", "退货给供应商",
                             "SELECT CSNO FROM JHDSJB WHERE JHDNO = ?", "进货单不存在：%1", "进货单%1不是厂商%2的"};
const ReturnKind kFromCustomer{Ledger::Customer, true, "KHTHSJB", "KHNO", "KHTHMXB", "客户退货", "借", "客户退货",
                               "SELECT KHNO FROM XSB WHERE XSNO = ?", "销售单不存在：%1", "销售单%1不是客户%2的"};

// Each line's source document (a receipt, or a sale) exists and belongs to the line's party; each is
// read once.
void requireSources(Db &db, const ReturnKind &kind, const QList<ReturnItem> &lines)
{
    QHash<QString, QString> partyOf;
    for (const ReturnItem &l : lines) {
        const QString source = kind.sourceOf(l);
        auto it = partyOf.find(source);
        if (it == partyOf.end()) {
            const QVariant party = db.scalar(QString::fromUtf8(kind.sourceSql), {source});
            if (!party.isValid())
                throw DbError(QString::fromUtf8(kind.noSource).arg(source));
            it = partyOf.insert(source, party.toString());
        }
        if (*it != l.partyNo)
            throw DbError(QString::fromUtf8(kind.notTheirs).arg(source, l.partyNo));
    }
}

// What a return writes once its lines have been taken from their sources: the header (a return
// continued under the same number keeps its first one), the lines several to a statement, the stock
// and movements, and per party one posting of its lines' total. The per-line procedures continue a
// party's entry line by line while it is the party's latest, which leaves the same entry.
void writeReturn(Db &db, const ReturnKind &kind, const QString &returnNo, const QString &movementNo,
                 const QList<ReturnItem> &lines, const PartyTotals &parties, const QString &operatorNo)
{
    const QString header = QString::fromUtf8(kind.header);
    if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE THDNO = ?").arg(header), {returnNo}).isValid()) {
        db.exec(QStringLiteral("INSERT INTO %1 (THDNO, %2, BNNO, CZDATE) VALUES (?, ?, ?, %3)")
                    .arg(header, QString::fromUtf8(kind.partyColumn), db.nowExpr()),
                {returnNo, lines.first().partyNo, operatorNo});
    }
    const QString columns = kind.fromCustomer ? QStringLiteral("THDNO, JHDNO, XSNO, SPNO, SPNAME, JLDW, SL, DJ, JE")
                                              : QStringLiteral("THDNO, JHDNO, SPNO, SPNAME, JLDW, SL, DJ, JE");
    const QString tuple = kind.fromCustomer ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                            : QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
    detail::insertRows(db, QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(QString::fromUtf8(kind.lineTable), columns),
                       tuple, lines.size(), [&](qsizetype i, QVariantList &out) {
                           const ReturnItem &l = lines.at(i);
                           out << returnNo << l.receiptNo;
                           if (kind.fromCustomer)
                               out << l.saleNo;
                           out << l.productNo << l.productName << l.unit << l.quantity << l.price.toDb()
                               << l.price.times(l.quantity).toDb();
                       });
    QList<Movement> movements;
    for (const ReturnItem &l : lines)
        movements.append({movementNo, returnNo, l.productNo, l.productName, l.unit, l.quantity, l.storeNo,
                          QString::fromUtf8(kind.movement), operatorNo});
    bookMovements(db, movements);
    for (const QString &p : parties.order)
        detail::postDocumentEntry(db, kind.ledger, parties.entryNo.value(p), p, returnNo, QString::fromUtf8(kind.side),
                                  parties.total.value(p), QString::fromUtf8(kind.summary), QString(), operatorNo, true);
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
        requireLineKeys(l);
        requireWidth(l.unit, 4, "单位");
        requireQuantity(l.quantity);
        detail::requireMoney(l.price, "单价");
        detail::requireMoney(l.amount, "金额");
    }
    if (lines.isEmpty())
        return;
    atomically(db, [&] {
        lockStock(db, stockKeysOf(lines));
        detail::lockReceiptLines(db, receiptLinesOf(lines));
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

namespace {

// A return of either kind: every check, the lines taken from their sources, then writeReturn.
void returnDocument(Db &db, const ReturnKind &kind, const QString &returnNo, const QString &movementNo,
                    const QList<ReturnItem> &lines, const QString &operatorNo)
{
    requireReturnLines(returnNo, operatorNo, lines, kind.fromCustomer);
    if (lines.isEmpty())
        return;
    const PartyTotals parties(lines);
    atomically(db, [&] {
        // Locks in the canonical order: the stock rows first; then for a return to suppliers the receipt
        // lines and the suppliers, for a customer return the customers and then the sales' cost rows as
        // they are used.
        lockStock(db, stockKeysOf(lines));
        if (kind.fromCustomer)
            parties.lock(db, kind.ledger);
        else
            detail::lockReceiptLines(db, receiptLinesOf(lines));
        requireProductsAndStores(db, lines);
        requireSources(db, kind, lines);
        for (const ReturnItem &l : lines) {
            if (kind.fromCustomer)
                detail::returnSaleCosts(db, l.saleNo, l.receiptNo, l.productNo, l.quantity);
            else
                detail::useReceiptLines(db, l.receiptNo, l.productNo, l.quantity);
        }
        if (!kind.fromCustomer)
            parties.lock(db, kind.ledger);
        writeReturn(db, kind, returnNo, movementNo, lines, parties, operatorNo);
    });
}

} // namespace

void supplierReturnDocument(Db &db, const QString &returnNo, const QString &movementNo,
                            const QList<ReturnItem> &lines, const QString &operatorNo)
{
    returnDocument(db, kToSupplier, returnNo, movementNo, lines, operatorNo);
}

void customerReturnDocument(Db &db, const QString &returnNo, const QString &movementNo,
                            const QList<ReturnItem> &lines, const QString &operatorNo)
{
    returnDocument(db, kFromCustomer, returnNo, movementNo, lines, operatorNo);
}

} // namespace procs
