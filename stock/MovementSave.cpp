#include "stock/MovementSave.h"

#include "core/Db.h"
#include "core/DocumentSave.h"
#include "data/dm/uDM.h"
#include "data/procs/Batch.h"
#include "data/procs/Procedures.h"
#include "data/procs/StoreCard.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <numeric>

namespace stock {

namespace {

// Where a stored document of each kind is found by its first number.
QString lookupOf(const QString &type)
{
    static const QHash<QString, QString> lookups{
        {QStringLiteral("J"), QStringLiteral("SELECT 1 FROM JHDSJB WHERE JHDNO = ?")},
        {QStringLiteral("W"), QStringLiteral("SELECT 1 FROM QTJHDMXB WHERE WLNO = ?")},
        {QStringLiteral("C"), QStringLiteral("SELECT 1 FROM CKDB WHERE CKDNO = ?")},
        {QStringLiteral("t"), QStringLiteral("SELECT 1 FROM HJTHB WHERE THNO = ?")},
        {QStringLiteral("c"), QStringLiteral("SELECT 1 FROM KHTHSJB WHERE THDNO = ?")},
        {QStringLiteral("T"), QStringLiteral("SELECT 1 FROM GYSTHSJB WHERE THDNO = ?")},
        {QStringLiteral("B"), QStringLiteral("SELECT 1 FROM BSB WHERE BSDNO = ?")},
    };
    return lookups.value(type);
}

DocumentSave &saverOf(const QString &type)
{
    static std::map<QString, DocumentSave> savers;
    auto it = savers.find(type);
    if (it == savers.end())
        it = savers.emplace(type, DocumentSave(QStringLiteral("单据") + type, lookupOf(type))).first;
    return it->second;
}

struct Stop
{
    SaveStatus status;
    int line = -1;
};

} // namespace

namespace {

// Saves the whole document with its numbers; false refuses it (no line to blame). The document's
// procedure takes its row locks itself, in the canonical order.
using WholeSaver = std::function<bool(const QStringList &numbers)>;
SaveResult saveWhole(Db &db, TfrmDM &dm, const QString &operatorNo, const QStringList &serialTypes, bool hasLines,
                     const WholeSaver &saveAll);

struct Refused
{
    int line = -1;
};

} // namespace

SaveResult saveDocument(Db &db, TfrmDM &dm, const QString &operatorNo, const QStringList &serialTypes,
                        const QList<int> &lineOrder, const LineSaver &saveLine)
{
    return saveWhole(db, dm, operatorNo, serialTypes, !lineOrder.isEmpty(), [&](const QStringList &numbers) {
        for (int line : lineOrder) {
            if (!saveLine(numbers, line))
                throw Refused{line};
        }
        return true;
    });
}

namespace {

SaveResult saveWhole(Db &db, TfrmDM &dm, const QString &operatorNo, const QStringList &serialTypes, bool hasLines,
                     const WholeSaver &saveAll)
{
    SaveResult result;
    if (!hasLines) {
        result.status = SaveStatus::NoLines;
        return result;
    }
    const auto body = [&]() -> QString {
        result.numbers.clear();
        // All numbers in the one order every document takes them (by series letter).
        try {
            result.numbers = procs::takeSerialNos(db, operatorNo, serialTypes);
        } catch (const DbError &) {
            throw Stop{SaveStatus::NoNumber};
        }
        try {
            if (!saveAll(result.numbers))
                throw Stop{SaveStatus::Refused};
        } catch (const Refused &r) {
            throw Stop{SaveStatus::Refused, r.line};
        }
        return result.numbers.value(0);
    };
    try {
        if (serialTypes.isEmpty() || lookupOf(serialTypes.first()).isEmpty()) {
            Transaction tx(db);
            body();
            tx.commit();
            result.status = SaveStatus::Saved;
            return result;
        }
        const DocumentSave::Outcome o = saverOf(serialTypes.first()).run(db, body);
        if (result.numbers.value(0) != o.documentNo)
            result.numbers = QStringList{o.documentNo}; // an earlier save of this kind, settled as stored
        result.status = o.status == DocumentSave::Saved ? SaveStatus::Saved : SaveStatus::Unknown;
    } catch (const Stop &stop) {
        result.status = stop.status;
        result.refusedLine = stop.line;
        if (stop.status == SaveStatus::Refused)
            result.shortage = dm.lastShortageMessage();
        if (stop.status == SaveStatus::NoNumber)
            result.numbers.clear();
    } catch (const DbError &e) {
        result.status = SaveStatus::Refused;
        result.error = e.text();
    }
    return result;
}

} // namespace

QList<int> lockOrder(const QList<std::pair<QString, QString>> &storeAndProduct)
{
    QList<int> order(storeAndProduct.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return storeAndProduct.at(a) < storeAndProduct.at(b); });
    return order;
}

namespace {

template <typename Line>
QList<int> byStoreAndProduct(const QList<Line> &lines)
{
    QList<std::pair<QString, QString>> keys;
    for (const Line &l : lines)
        keys.append({l.storeNo, l.productNo});
    return lockOrder(keys);
}

// The lines in the given order.
template <typename Line>
QList<Line> inOrder(const QList<Line> &lines, const QList<int> &order)
{
    QList<Line> out;
    out.reserve(order.size());
    for (int i : order)
        out << lines.at(i);
    return out;
}

// The lines of a document in lock order, as the whole-document procedures take them.
template <typename Line>
QList<Line> inLockOrder(const QList<Line> &lines)
{
    return inOrder(lines, byStoreAndProduct(lines));
}

} // namespace

SaveResult saveReceipt(Db &db, TfrmDM &dm, const QString &operatorNo, const ReceiptDocument &doc)
{
    // The whole receipt in one call, its lines in lock order: it locks their stock rows, then the
    // supplier, itself (the canonical order), and writes the same rows as one SaveInStore per line.
    return saveWhole(db, dm, operatorNo, {QStringLiteral("J"), QStringLiteral("F"), QStringLiteral("W")},
                     !doc.lines.isEmpty(), [&](const QStringList &n) {
                         procs::InStoreDocument d{n.at(0), n.at(1), doc.supplierDocNo, doc.supplierNo, doc.handlerNo,
                                                  doc.date, doc.remark, n.at(2), operatorNo, {}};
                         for (int i : byStoreAndProduct(doc.lines)) {
                             const ReceiptLine &l = doc.lines.at(i);
                             d.lines.append({l.productNo, l.productName, l.unit, l.quantity, l.price, l.storeNo});
                         }
                         if (!dm.SaveInStoreDocument(d))
                             return false;
                         if (doc.audit) {
                             audit::Entry e = *doc.audit;
                             e.key = n.at(0);
                             audit::write(db, e, operatorNo);
                         }
                         return true;
                     });
}

SaveResult saveTransfer(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<TransferLine> &lines)
{
    // A transfer line touches two stores: it is ordered by the lower of the two, then the product.
    QList<std::pair<QString, QString>> keys;
    for (const TransferLine &l : lines)
        keys.append({std::min(l.inStore, l.outStore), l.productNo});
    return saveWhole(db, dm, operatorNo, {QStringLiteral("W")}, !lines.isEmpty(), [&](const QStringList &n) {
        return dm.SaveDPCLDocument(n.at(0), inOrder(lines, lockOrder(keys)));
    });
}

// Each document below is written as a whole (one data-module call), its lines in lock order; its
// procedure locks the rows it writes in the canonical order.
SaveResult saveDisplayOut(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<SampleLine> &lines)
{
    return saveWhole(db, dm, operatorNo, {QStringLiteral("C"), QStringLiteral("W")}, !lines.isEmpty(),
                     [&](const QStringList &n) {
                         return dm.SaveOutStoreDocument(n.at(0), QStringLiteral("出样"), n.at(1), inLockOrder(lines));
                     });
}

SaveResult saveShelfReturn(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<SampleLine> &lines)
{
    return saveWhole(db, dm, operatorNo, {QStringLiteral("t"), QStringLiteral("W")}, !lines.isEmpty(),
                     [&](const QStringList &n) { return dm.SaveShelfReturnDocument(n.at(0), n.at(1), inLockOrder(lines)); });
}

namespace {

// A return posts one ledger entry per party. The first party of the line order gets the document's
// entry number; each further party one more number of the same type, taken with the others at the
// start (a number issued later, after the stock and party locks, could deadlock with another
// document of the operator).
struct PartyEntries
{
    QStringList parties; // in line order
    QStringList types;   // the document's serial types, with one more entry type per further party

    PartyEntries(const QList<ReturnLine> &lines, const QList<int> &order, QStringList documentTypes)
        : types(std::move(documentTypes))
    {
        for (int i : order) {
            if (!parties.contains(lines.at(i).partyNo))
                parties << lines.at(i).partyNo;
        }
        for (int k = 1; k < parties.size(); ++k)
            types << types.at(1);
    }
    // Numbers: document, entry, movement, then the further parties' entries.
    QString entryOf(const QStringList &numbers, const QString &party) const
    {
        const int k = int(parties.indexOf(party));
        return k <= 0 ? numbers.at(1) : numbers.at(2 + k);
    }
};

// The lines of a return in lock order, each with its party's entry number.
QList<procs::ReturnItem> returnItems(const QList<ReturnLine> &lines, const QList<int> &order,
                                     const PartyEntries &entries, const QStringList &numbers)
{
    QList<procs::ReturnItem> items;
    for (int i : order) {
        const ReturnLine &l = lines.at(i);
        items.append({l.productNo, l.productName, l.unit, l.quantity, l.price, l.receiptNo, l.saleNo, l.partyNo,
                      entries.entryOf(numbers, l.partyNo), l.storeNo});
    }
    return items;
}

} // namespace

SaveResult saveCustomerReturn(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<ReturnLine> &lines)
{
    const QList<int> order = byStoreAndProduct(lines);
    const PartyEntries entries(lines, order, {QStringLiteral("c"), QStringLiteral("K"), QStringLiteral("W")});
    return saveWhole(db, dm, operatorNo, entries.types, !lines.isEmpty(), [&](const QStringList &n) {
        if (!dm.SaveKHRetuDocument(n.at(0), n.at(2), returnItems(lines, order, entries, n)))
            return false;
        // What a stored-value card paid goes back on it, in the same transaction.
        QList<procs::SaleRefund> refunds;
        for (const ReturnLine &l : lines)
            refunds.append({l.saleNo, l.price.times(l.quantity)});
        procs::putReturnBackOnStoreCards(db, n.at(0), refunds, operatorNo);
        return true;
    });
}

SaveResult saveSupplierReturn(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<ReturnLine> &lines)
{
    const QList<int> order = byStoreAndProduct(lines);
    const PartyEntries entries(lines, order, {QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("W")});
    return saveWhole(db, dm, operatorNo, entries.types, !lines.isEmpty(), [&](const QStringList &n) {
        return dm.SaveGysRetuDocument(n.at(0), n.at(2), returnItems(lines, order, entries, n));
    });
}

SaveResult saveLoss(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<LossLine> &lines)
{
    return saveWhole(db, dm, operatorNo, {QStringLiteral("B"), QStringLiteral("W")}, !lines.isEmpty(),
                     [&](const QStringList &n) {
                         return dm.SaveLossDocument(n.at(0), n.at(1), inLockOrder(lines));
                     });
}

SaveResult saveAudit(Db &db, TfrmDM &dm, const QList<AuditLine> &lines)
{
    QList<int> order;
    for (int i = 0; i < lines.size(); ++i)
        order << i;
    return saveDocument(db, dm, QString(), {}, order, [&](const QStringList &, int i) {
        const AuditLine &l = lines.at(i);
        return dm.SaveAuditingOrder(l.receiptSerialNo, l.productSerialNo, l.quantity, l.price);
    });
}

} // namespace stock
