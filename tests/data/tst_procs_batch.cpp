// The whole-document forms of the booking procedures (data/procs/Batch.h) against their line-by-line
// originals: the same rows on the same shop, and the same refusals.
#include "data/dm/uDM.h"
#include "data/procs/Batch.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <functional>

namespace {

// Numbers no serial of the fixture issues.
const QString kSale = QStringLiteral("X20991231001999");
const QString kMove = QStringLiteral("W20991231001999");

struct Env
{
    explicit Env(const QString &engine) : tdb(engine), db(tdb.connect(QStringLiteral("batch")))
    {
        shop::seed(*db);
    }
    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
};

// Every row of a statement as text, sorted: two runs compare as multisets of rows.
QStringList rows(Db &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
        out << cells.join(u'|');
    }
    out.sort();
    return out;
}

QStringList costSnapshot(Db &db)
{
    return rows(db, QStringLiteral("SELECT XSNO, JHDNO, SPNO, SPNAME, JSDW, ZYNO, XSSL, THSL, SJ, XSJE, DJ, ZJE FROM XSCBB"))
           + rows(db, QStringLiteral("SELECT MXID, JHDNO, SPNO, SL, XSSL FROM JHDMXB"));
}

QStringList movementSnapshot(Db &db)
{
    return rows(db, QStringLiteral("SELECT WLNO, JHDNO, SPNO, SPNAME, JSDW, SL, CKNO, WLTYPE, BNNO FROM QTJHDMXB"))
           + rows(db, QStringLiteral("SELECT CKNO, SPNO, CKKCSL FROM YPDSJB"));
}

// What `write` leaves behind inside a transaction that is then rolled back.
QStringList afterRollback(Db &db, const std::function<void()> &write, const std::function<QStringList(Db &)> &snapshot)
{
    Transaction tx(db);
    write();
    return snapshot(db);
}

// "P1:3:5.00:Y01" = product, quantity, selling price, shop assistant
QList<procs::SaleCostLine> saleLines(const QStringList &specs)
{
    QList<procs::SaleCostLine> lines;
    for (const QString &s : specs) {
        const QStringList p = s.split(u':');
        lines.append({p.at(0), p.at(1).toDouble(),
                      procs::SaleLinePrice{QStringLiteral("名称") + p.at(0), QStringLiteral("个"), p.value(3),
                                           *Money::parse(p.at(2))}});
    }
    return lines;
}

// "P1:10" = product, quantity received (one receipt per entry, in order)
void receiveAll(Db &db, const QStringList &receipts)
{
    for (const QString &r : receipts) {
        const QStringList p = r.split(u':');
        shop::receive(db, QStringLiteral("S01"), {{p.at(0), p.at(1).toDouble(), QStringLiteral("1.00")}});
    }
}

// "P1:2:销售:001" = product, quantity, kind, store
QList<procs::Movement> movements(const QStringList &specs)
{
    QList<procs::Movement> list;
    for (const QString &s : specs) {
        const QStringList p = s.split(u':');
        list.append({kMove, kSale, p.at(0), QStringLiteral("名称") + p.at(0), QStringLiteral("个"), p.at(1).toDouble(),
                     p.at(3), p.at(2), QStringLiteral("001")});
    }
    return list;
}

// "P1:3:2.50:001" = product, quantity, price, store
QList<procs::InStoreItem> receiptItems(const QStringList &texts)
{
    QList<procs::InStoreItem> items;
    for (const QString &s : texts) {
        const QStringList p = s.split(u':');
        items.append({p.at(0), QStringLiteral("名称") + p.at(0), QStringLiteral("个"), p.at(1).toDouble(),
                      *Money::parse(p.at(2)), p.at(3)});
    }
    return items;
}

const QString kReceipt = QStringLiteral("J20991231001999");
const QString kEntry = QStringLiteral("F20991231001999");

procs::InStoreDocument receiptDocument(const QStringList &texts)
{
    return {kReceipt, kEntry, QStringLiteral("GH7"), QStringLiteral("S01"), QStringLiteral("Z01"),
            QDateTime(QDate(2026, 12, 15), QTime(9, 30)), QStringLiteral("备注"), kMove, QStringLiteral("001"),
            receiptItems(texts)};
}

// The document as the per-line procedure takes it, line by line in the document's order.
void saveLineByLine(Db &db, const procs::InStoreDocument &d)
{
    for (const procs::InStoreItem &l : d.lines)
        procs::spSaveInStore(db, {d.receiptNo, d.supplierEntryNo, d.supplierDocNo, d.supplierNo, d.handlerNo,
                                  d.documentDate, d.remark, l.productNo, l.productName, l.unit, l.quantity, l.price,
                                  d.movementNo, l.storeNo, d.operatorNo});
}

// Every table a receipt writes, without the server's time stamps; receipt lines by their order.
QStringList receiptSnapshot(Db &db)
{
    return rows(db, QStringLiteral("SELECT JHDNO, JHNO, CSNO, JBR, DJDATE, BZ, BNNO FROM JHDSJB"))
           + rows(db, QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY MXID), JHDNO, SPNO, SPNAME, JSDW, SL, DJ, "
                                     "ZJE, XSSL FROM JHDMXB"))
           + movementSnapshot(db)
           + rows(db, QStringLiteral("SELECT JSNO, CSNO, ZY, PZHM, DJBH, JF, DF, JD, YE, BNNO, XH FROM GYSJSWLB"))
           + rows(db, QStringLiteral("SELECT STYPE, BNNO, LASTNO FROM SERIALNO"));
}

// "P1:3:001>002" = product, quantity, from store > to store
QList<procs::TransferItem> transferItems(const QStringList &texts)
{
    QList<procs::TransferItem> items;
    for (const QString &s : texts) {
        const QStringList p = s.split(u':');
        const QStringList stores = p.at(2).split(u'>');
        items.append({p.at(0), QStringLiteral("名称") + p.at(0), QStringLiteral("个"), p.at(1).toDouble(), stores.at(1),
                      stores.at(0)});
    }
    return items;
}

void transferLineByLine(Db &db, const QList<procs::TransferItem> &lines)
{
    for (const procs::TransferItem &l : lines)
        procs::spDPCL(db, kMove, l.inStore, l.outStore, l.quantity, l.productNo, l.productName, l.unit,
                      QStringLiteral("001"));
}


// ---- The issue, shelf return, loss and return documents --------------------------------------------

const QString kDoc = QStringLiteral("Q20991231001999");
const QString kEntry2 = QStringLiteral("F20991231001998");

// A shop with two receipts and two sales on account to return from: R1 (S01, store 001: P1, P2, P3
// ten each), R2 (S02, store 002: P1 and P4 five each); S1 (C01: P1 3, P2 2) and S2 (C02: P1 1).
struct Sources
{
    QHash<QString, QString> number;  // R1, R2, S1, S2 -> document number
    QHash<QString, QString> partyOf; // R1 -> S01 ...
};

Sources stockAndSales(Db &db)
{
    Sources s;
    s.number.insert(QStringLiteral("R1"),
                    shop::receive(db, QStringLiteral("S01"),
                                  {{QStringLiteral("P1"), 10, QStringLiteral("1.50")},
                                   {QStringLiteral("P2"), 10, QStringLiteral("4.00")},
                                   {QStringLiteral("P3"), 10, QStringLiteral("0.50")}}));
    s.number.insert(QStringLiteral("R2"), shop::receive(db, QStringLiteral("S02"),
                                                        {{QStringLiteral("P1"), 5, QStringLiteral("1.60"), QStringLiteral("002")},
                                                         {QStringLiteral("P4"), 5, QStringLiteral("2.00"), QStringLiteral("002")}}));
    TfrmDM dm(db, [] { return QStringLiteral("001"); });
    s.number.insert(QStringLiteral("S1"), shop::sell(db, dm, QStringLiteral("C01"),
                                                     {{QStringLiteral("P1"), 3, QStringLiteral("5.00")},
                                                      {QStringLiteral("P2"), 2, QStringLiteral("6.00")}})
                                              .saleNo);
    s.number.insert(QStringLiteral("S2"),
                    shop::sell(db, dm, QStringLiteral("C02"), {{QStringLiteral("P1"), 1, QStringLiteral("5.00")}}).saleNo);
    s.partyOf = {{QStringLiteral("R1"), QStringLiteral("S01")}, {QStringLiteral("R2"), QStringLiteral("S02")},
                 {QStringLiteral("S1"), QStringLiteral("C01")}, {QStringLiteral("S2"), QStringLiteral("C02")}};
    return s;
}

// "P1:2:1.50:001:R1" = product, quantity, price, store, source (a receipt or a sale of Sources). A sale
// source stands for its receipt R1 too, where its goods came from. The first party gets kEntry, a
// second one kEntry2.
QList<procs::ReturnItem> returnItems(const Sources &src, const QStringList &texts)
{
    QList<procs::ReturnItem> items;
    QStringList parties;
    for (const QString &t : texts) {
        const QStringList p = t.split(u':');
        const QString source = p.at(4);
        const bool sale = source.startsWith(u'S');
        const QString party = src.partyOf.value(source, QStringLiteral("C09"));
        if (!parties.contains(party))
            parties << party;
        items.append({p.at(0), QStringLiteral("名称") + p.at(0), QStringLiteral("个"), p.at(1).toDouble(),
                      *Money::parse(p.at(2)), sale ? src.number.value(QStringLiteral("R1")) : src.number.value(source, source),
                      sale ? src.number.value(source, source) : QString(), party,
                      parties.indexOf(party) == 0 ? kEntry : kEntry2, p.at(3)});
    }
    return items;
}

// Every table the documents write, without the server's time stamps.
QStringList documentSnapshot(Db &db)
{
    return rows(db, QStringLiteral("SELECT CKDNO, SPNO, SPNAME, SL, CKFS, CKNO, WLNO, BNNO FROM CKDB"))
           + rows(db, QStringLiteral("SELECT THNO, SPNO, SPNAME, SL, BNNO FROM HJTHB"))
           + rows(db, QStringLiteral("SELECT BSDNO, SPNO, SPNAME, JLDW, SL, DJ, JE, BNNO FROM BSB"))
           + rows(db, QStringLiteral("SELECT THDNO, CSNO, BNNO FROM GYSTHSJB"))
           + rows(db, QStringLiteral("SELECT THDNO, JHDNO, SPNO, SPNAME, JLDW, SL, DJ, JE FROM GYSTHMXB"))
           + rows(db, QStringLiteral("SELECT THDNO, KHNO, BNNO FROM KHTHSJB"))
           + rows(db, QStringLiteral("SELECT THDNO, JHDNO, XSNO, SPNO, SPNAME, JLDW, SL, DJ, JE FROM KHTHMXB"))
           + costSnapshot(db) + movementSnapshot(db)
           + rows(db, QStringLiteral("SELECT JSNO, CSNO, ZY, DJBH, JF, DF, JD, YE, BNNO, XH FROM GYSJSWLB"))
           + rows(db, QStringLiteral("SELECT JSNO, KHNO, ZY, DJBH, JF, DF, JD, YE, BNNO, XH FROM KHJSWLB"));
}

// A document of `kind` as its whole form and as its per-line procedure, line by line.
struct DocumentSaves
{
    std::function<void()> whole;
    std::function<void()> lineByLine;
};

DocumentSaves documentSaves(Db &db, const QString &kind, const Sources &src, const QStringList &texts)
{
    const QString op = QStringLiteral("001");
    if (kind == u"display-out" || kind == u"shelf return") {
        // "P1:2:001" = product, quantity, store
        QList<procs::SampleItem> items;
        for (const QString &t : texts) {
            const QStringList p = t.split(u':');
            items.append({p.at(0), QStringLiteral("名称") + p.at(0), p.at(1).toInt(), p.at(2)});
        }
        if (kind == u"display-out")
            return {[=, &db] { procs::outStoreDocument(db, kDoc, QStringLiteral("出样"), kMove, items, op); },
                    [=, &db] {
                        for (const procs::SampleItem &l : items)
                            procs::spSaveOutStore(db, kDoc, l.productNo, l.productName, l.quantity, QStringLiteral("出样"),
                                                  kMove, l.storeNo, op);
                    }};
        return {[=, &db] { procs::shelfReturnDocument(db, kDoc, kMove, items, op); },
                [=, &db] {
                    for (const procs::SampleItem &l : items)
                        procs::saveShelfReturn(db, kDoc, l.productNo, l.productName, l.quantity, kMove, l.storeNo, op);
                }};
    }
    if (kind == u"loss") {
        QList<procs::LossItem> items;
        for (const procs::ReturnItem &r : returnItems(src, texts))
            items.append({r.productNo, r.productName, r.unit, r.price, r.quantity, r.price.times(r.quantity),
                          r.receiptNo, r.storeNo});
        return {[=, &db] { procs::lossDocument(db, kDoc, kMove, items, op); },
                [=, &db] {
                    for (const procs::LossItem &l : items)
                        procs::saveLoss(db, kDoc, l.productNo, l.productName, l.unit, l.quantity, l.price, l.amount,
                                        l.receiptNo, kMove, l.storeNo, op);
                }};
    }
    const QList<procs::ReturnItem> items = returnItems(src, texts);
    if (kind == u"supplier return")
        return {[=, &db] { procs::supplierReturnDocument(db, kDoc, kMove, items, op); },
                [=, &db] {
                    for (const procs::ReturnItem &l : items)
                        procs::spSaveGysRetuStore(db, {kDoc, l.entryNo, l.receiptNo, l.partyNo, l.productNo,
                                                       l.productName, l.unit, l.quantity, l.price, kMove, l.storeNo, op});
                }};
    return {[=, &db] { procs::customerReturnDocument(db, kDoc, kMove, items, op); },
            [=, &db] {
                for (const procs::ReturnItem &l : items)
                    procs::spSaveKHRetuStore(db, {kDoc, l.entryNo, l.receiptNo, l.saleNo, l.partyNo, l.productNo,
                                                  l.productName, l.unit, l.quantity, l.price, kMove, l.storeNo, op});
            }};
}

template <typename... T>
void row(const char *name, const T &...values)
{
    for (const QString &e : testdb::engines()) {
        QTestData &d = QTest::newRow(qPrintable(testdb::rowName(e, QString::fromUtf8(name))));
        d << e;
        (d << ... << values);
    }
}

} // namespace

class TestProcsBatch : public QObject
{
    Q_OBJECT

private slots:
    // "used": what each receipt line has given after the sale, in receiving order ("P1:2"). The two
    // forms share their pick of receipt lines, so this is what tells the oldest line is used first.
    void saleCostsAsLineByLine_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("receipts");
        QTest::addColumn<QStringList>("sale");
        QTest::addColumn<QStringList>("used");
        row("one receipt line covers the line", QStringList{"P1:10"}, QStringList{"P1:3:5.00:Y01"}, QStringList{"P1:3"});
        row("the line spans three receipt lines", QStringList{"P1:2", "P1:1", "P1:5"}, QStringList{"P1:4:5.00:Y01"},
            QStringList{"P1:2", "P1:1", "P1:1"});
        row("more sold than received: a row of its own", QStringList{"P1:2"}, QStringList{"P1:5:5.00:"},
            QStringList{"P1:2"});
        row("nothing received", QStringList{}, QStringList{"P2:1:9.90:Y01"}, QStringList{});
        row("one product on two lines at two prices", QStringList{"P1:3", "P1:3"},
            QStringList{"P1:2:5.00:Y01", "P1:3:6.00:Y01"}, QStringList{"P1:3", "P1:2"});
        row("fractions and emptied lines", QStringList{"P3:1.5", "P3:0.25", "P3:2"},
            QStringList{"P3:0.5:1.00:", "P3:1.0:1.00:", "P3:0.3:1.20:Y01"}, QStringList{"P3:1.5", "P3:0.25", "P3:0.05"});
        QStringList allUsed;
        for (int i = 0; i < 18; ++i)
            allUsed << (i < 9 ? QStringLiteral("P1:1") : QStringLiteral("P2:1"));
        row("several products, more rows than one statement takes",
            QStringList{"P1:1", "P1:1", "P1:1", "P1:1", "P1:1", "P1:1", "P1:1", "P1:1", "P1:1", "P2:1", "P2:1",
                        "P2:1", "P2:1", "P2:1", "P2:1", "P2:1", "P2:1", "P2:1"},
            QStringList{"P2:9:4.50:Y01", "P1:9:2.00:Y01", "P4:1:3.00:"}, allUsed);
        row("each line covered by its product's oldest receipt line", QStringList{"P1:2", "P1:5", "P2:4", "P3:0.5"},
            QStringList{"P1:2:5.00:Y01", "P2:3.5:4.50:", "P3:0.5:1.00:Y01"},
            QStringList{"P1:2", "P1:0", "P2:3.5", "P3:0.5"});
        row("one line covered by the oldest, one spanning, one of nothing", QStringList{"P1:4", "P2:1", "P2:6"},
            QStringList{"P1:3:5.00:Y01", "P2:0:4.50:", "P2:5:4.50:Y01"}, QStringList{"P1:3", "P2:1", "P2:4"});
    }
    void saleCostsAsLineByLine()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, receipts);
        QFETCH(QStringList, sale);
        QFETCH(QStringList, used);
        Env env(engine);
        Db &db = *env.db;
        receiveAll(db, receipts);
        const QList<procs::SaleCostLine> lines = saleLines(sale);
        const QStringList expected = afterRollback(
            db,
            [&] {
                for (const procs::SaleCostLine &l : lines)
                    procs::spDayOver(db, kSale, QStringLiteral("001"), l.productNo, l.quantity, l.sold);
            },
            costSnapshot);
        QStringList usedByWhole;
        const QStringList actual = afterRollback(
            db,
            [&] {
                procs::bookSaleCosts(db, kSale, QStringLiteral("001"), lines);
                QSqlQuery q = db.exec(QStringLiteral("SELECT SPNO, XSSL FROM JHDMXB ORDER BY MXID"));
                while (q.next())
                    usedByWhole << q.value(0).toString() + u':' + QString::number(q.value(1).toDouble());
            },
            costSnapshot);
        QCOMPARE(actual, expected);
        QCOMPARE(usedByWhole, used);
        // The comparison saw the sale's rows, not two empty tables.
        QVERIFY(actual.size() > rows(db, QStringLiteral("SELECT MXID FROM JHDMXB")).size());
        // The same with the stock rows and costs the sale save locks and reads first (the oldest
        // receipt lines then go in one statement where each covers its line).
        const QStringList withStock = afterRollback(
            db,
            [&] {
                QStringList products;
                for (const procs::SaleCostLine &l : lines)
                    products << l.productNo;
                const procs::SaleStock stock = procs::lockSaleStock(db, QStringLiteral("001"), products);
                procs::bookSaleCosts(db, kSale, QStringLiteral("001"), lines, &stock);
            },
            costSnapshot);
        QCOMPARE(withStock, expected);
    }

    void saleCostsRefuseAnUnknownProduct_data() { testdb::addEngineRows(); }
    void saleCostsRefuseAnUnknownProduct()
    {
        QFETCH(QString, engine);
        Env env(engine);
        Db &db = *env.db;
        receiveAll(db, {QStringLiteral("P1:10")});
        const QStringList before = costSnapshot(db);
        try {
            procs::bookSaleCosts(db, kSale, QStringLiteral("001"), saleLines({"P1:3:5.00:Y01", "NOPE:1:1.00:"}));
            QFAIL("an unknown product was booked");
        } catch (const DbError &e) {
            QCOMPARE(e.text(), QStringLiteral("商品不存在：NOPE"));
        }
        // Its own transaction: the first line's allocation went with it.
        QCOMPARE(costSnapshot(db), before);
        QVERIFY(!db.inTransaction());
    }

    // "stock": the stock rows the movements touch afterwards ("001:P1:11"), worked out by hand; the
    // two forms share how a kind moves stock, so only this tells that it moves it the right way.
    void movementsAsOneByOne_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("moves");
        QTest::addColumn<QStringList>("stock");
        row("a sale of three products", QStringList{"P1:2:销售:001", "P2:1:销售:001", "P3:0.5:销售:001"},
            QStringList{"001:P1:8", "001:P2:9", "001:P3:9.5"});
        row("one product twice, a new stock row", QStringList{"P1:1:销售:001", "P1:2:销售:001", "P5:4:入库:002"},
            QStringList{"001:P1:7", "002:P5:4"});
        // A loss is checked against the stock while stock is managed (the default), after the
        // receipts before it.
        row("receipts, sales and a loss of one row in turn",
            QStringList{"P1:2:入库:001", "P2:1:入库:001", "P1:3:销售:001", "P1:1.5:入库:001", "P1:0.5:入库:001",
                        "P1:1:报损:001", "P2:2:入库:001"},
            QStringList{"001:P1:10", "001:P2:13"});
        // Stock that only the earlier lines of the document bring: in another order it would be refused.
        row("a sale of what the document received first", QStringList{"P5:2:入库:001", "P5:1.5:销售:001", "P5:1:入库:001"},
            QStringList{"001:P5:1.5"});
        QStringList many;
        QStringList manyStock;
        for (int i = 1; i <= 20; ++i) {
            many << QStringLiteral("P%1:%2:入库:003").arg(i).arg(i);
            manyStock << QStringLiteral("003:P%1:%2").arg(i).arg(i);
        }
        row("twenty movements, more than one statement takes", many, manyStock);
    }
    void movementsAsOneByOne()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, moves);
        QFETCH(QStringList, stock);
        Env env(engine);
        Db &db = *env.db;
        receiveAll(db, {QStringLiteral("P1:10"), QStringLiteral("P2:10"), QStringLiteral("P3:10")});
        const QList<procs::Movement> list = movements(moves);
        const QStringList before = movementSnapshot(db);
        const QStringList expected = afterRollback(
            db,
            [&] {
                for (const procs::Movement &m : list)
                    procs::bookMovement(db, m, true);
            },
            movementSnapshot);
        QStringList stockByWhole;
        const QStringList actual = afterRollback(
            db,
            [&] {
                procs::bookMovements(db, list);
                QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT Y.CKNO, Y.SPNO, Y.CKKCSL FROM YPDSJB Y JOIN QTJHDMXB M "
                                                     "ON M.CKNO = Y.CKNO AND M.SPNO = Y.SPNO WHERE M.WLNO = ?"),
                                      {kMove});
                while (q.next())
                    stockByWhole << QStringLiteral("%1:%2:%3").arg(q.value(0).toString(), q.value(1).toString())
                                        .arg(q.value(2).toDouble());
            },
            movementSnapshot);
        QCOMPARE(actual, expected);
        stockByWhole.sort();
        QStringList sortedStock = stock;
        sortedStock.sort();
        QCOMPARE(stockByWhole, sortedStock);
        // The comparison saw the document's rows: one movement row per movement.
        QCOMPARE(actual.filter(QRegularExpression(QStringLiteral("^") + kMove)).size(), list.size());
        QVERIFY(actual != before);
    }

    // The sale's movements with the stock rows locked and read first: the same rows as one by one, in
    // two statements where every product has a stock row in the store, through bookMovements where not.
    void saleMovementsAsOneByOne_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("moves");
        row("a sale of three products", QStringList{"P1:2:销售:001", "P2:1:销售:001", "P3:0.5:销售:001"});
        row("one product on three lines, fractions", QStringList{"P1:0.1:销售:001", "P1:0.2:销售:001", "P1:0.3:销售:001"});
        row("everything the store holds", QStringList{"P2:4:销售:001", "P2:6:销售:001"});
        row("a product without a stock row, nothing sold", QStringList{"P1:1:销售:001", "P7:0:销售:001"});
    }
    void saleMovementsAsOneByOne()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, moves);
        Env env(engine);
        Db &db = *env.db;
        receiveAll(db, {QStringLiteral("P1:10"), QStringLiteral("P2:10"), QStringLiteral("P3:10")});
        const QList<procs::Movement> list = movements(moves);
        const QStringList expected = afterRollback(
            db,
            [&] {
                for (const procs::Movement &m : list)
                    procs::bookMovement(db, m, true);
            },
            movementSnapshot);
        const QStringList actual = afterRollback(
            db,
            [&] {
                QStringList products;
                for (const procs::Movement &m : list)
                    products << m.productNo;
                procs::bookSaleMovements(db, list, procs::lockSaleStock(db, QStringLiteral("001"), products));
            },
            movementSnapshot);
        QCOMPARE(actual, expected);
        QCOMPARE(actual.filter(QRegularExpression(QStringLiteral("^") + kMove)).size(), list.size());
    }

    void saleMovementsRefuseAShortage_data() { testdb::addEngineRows(); }
    void saleMovementsRefuseAShortage()
    {
        QFETCH(QString, engine);
        Env env(engine);
        Db &db = *env.db;
        receiveAll(db, {QStringLiteral("P1:5"), QStringLiteral("P2:5")});
        const QStringList before = movementSnapshot(db);
        const QList<procs::Movement> list = movements({"P1:3:销售:001", "P1:2.5:销售:001", "P2:1:销售:001"});
        try {
            Transaction tx(db);
            procs::bookSaleMovements(db, list,
                                     procs::lockSaleStock(db, QStringLiteral("001"), {QStringLiteral("P1"), QStringLiteral("P2")}));
            tx.commit();
            QFAIL("the store's stock went below zero");
        } catch (const procs::StockShortage &e) {
            QCOMPARE(e.productNo, QStringLiteral("P1"));
            QCOMPARE(e.wanted, 2.5);
            // What the store held before this sale, not after its own first line.
            QCOMPARE(e.left, 5.0);
            QCOMPARE(e.productName, QStringLiteral("名称P1"));
        }
        QCOMPARE(movementSnapshot(db), before);
        QCOMPARE(shop::stock(db, QStringLiteral("P1")), 5.0);
    }

    void movementsRefuseAShortage_data() { testdb::addEngineRows(); }
    void movementsRefuseAShortage()
    {
        QFETCH(QString, engine);
        Env env(engine);
        Db &db = *env.db;
        receiveAll(db, {QStringLiteral("P1:5"), QStringLiteral("P2:5")});
        const QStringList before = movementSnapshot(db);
        try {
            procs::bookMovements(db, movements({"P1:3:销售:001", "P2:1:销售:001", "P1:3:销售:001"}));
            QFAIL("the store's stock went below zero");
        } catch (const procs::StockShortage &e) {
            QCOMPARE(e.productNo, QStringLiteral("P1"));
            QCOMPARE(e.storeNo, QStringLiteral("001"));
            QCOMPARE(e.wanted, 3.0);
            // What the store held before this document, not after its own first line.
            QCOMPARE(e.left, 5.0);
        }
        QCOMPARE(movementSnapshot(db), before);
        QCOMPARE(shop::stock(db, QStringLiteral("P1")), 5.0);
    }

    void movementsRefuseAnUnknownKindBeforeWriting_data() { testdb::addEngineRows(); }
    void movementsRefuseAnUnknownKindBeforeWriting()
    {
        QFETCH(QString, engine);
        Env env(engine);
        Db &db = *env.db;
        receiveAll(db, {QStringLiteral("P1:5")});
        const QStringList before = movementSnapshot(db);
        QVERIFY_THROWS_EXCEPTION(DbError, procs::bookMovements(db, movements({"P1:1:销售:001", "P1:1:借出:001"})));
        QCOMPARE(movementSnapshot(db), before);
    }
    void receiptAsLineByLine_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("lines");
        row("one line", "", QStringList{"P1:3:2.50:001"});
        row("several lines after another receipt of the supplier", "earlier receipt",
            QStringList{"P1:3:2.50:001", "P2:1:4.00:001", "P3:12:0.45:001"});
        row("one product on two lines at two prices", "", QStringList{"P1:2:1.00:001", "P1:3:1.20:001"});
        row("two stores, one of them new to the products", "earlier receipt",
            QStringList{"P1:2:1.00:001", "P2:1:4.00:001", "P1:1:1.10:002", "P2:5:3.90:002"});
        row("fractions rounded per line", "",
            QStringList{"P3:0.1:0.3333:001", "P3:0.2:0.3333:001", "P4:2.5:1.0001:003", "P5:0.333:3.00:001"});
        row("a further part of a receipt already stored", "same receipt",
            QStringList{"P2:1:4.00:001", "P6:2:2.00:002"});
        row("its entry number already taken: a new one is issued", "entry number taken",
            QStringList{"P7:1:2.00:001", "P8:2:2.00:001"});
        row("no line", "earlier receipt", QStringList{});
        QStringList many;
        for (int i = 1; i <= 20; ++i)
            many << QStringLiteral("P%1:%2:1.%3:001").arg(i).arg(i).arg(i, 2, 10, QLatin1Char('0'));
        many << "P1:1:9.00:001" << "P2:1:9.00:002";
        row("22 lines, more than one statement takes", "earlier receipt", many);
    }
    void receiptAsLineByLine()
    {
        QFETCH(QString, engine);
        QFETCH(QString, before);
        QFETCH(QStringList, lines);
        Env env(engine);
        Db &db = *env.db;
        const procs::InStoreDocument doc = receiptDocument(lines);
        if (before == u"earlier receipt") {
            receiveAll(db, {QStringLiteral("P1:4"), QStringLiteral("P9:1")});
        } else if (before == u"same receipt") {
            procs::InStoreDocument first = receiptDocument({"P1:4:1.00:001", "P5:1:2.00:001"});
            first.movementNo = QStringLiteral("W20991231001998");
            saveLineByLine(db, first);
        } else if (before == u"entry number taken") {
            db.exec(QStringLiteral("INSERT INTO GYSJSWLB (JSNO, CSNO, ZY, DJBH, JF, JD, YE, BNNO, XH) "
                                   "VALUES (?, 'S02', '进货入库', 'J1', 10000, '借', 10000, '001', 1)"),
                    {kEntry});
        }
        const QStringList expected = afterRollback(db, [&] { saveLineByLine(db, doc); }, receiptSnapshot);
        const QStringList actual = afterRollback(db, [&] { procs::saveInStoreDocument(db, doc); }, receiptSnapshot);
        QCOMPARE(actual, expected);
        // The comparison saw the receipt: its lines, one movement row each, and its entry.
        QCOMPARE(actual.filter(QRegularExpression(QStringLiteral("^") + kMove)).size(), lines.size());
        QCOMPARE(shop::count(db, QStringLiteral("JHDSJB"), QStringLiteral("JHDNO = ?"), {kReceipt}),
                 before == u"same receipt" ? 1 : 0);
        if (lines.isEmpty()) {
            QCOMPARE(actual, receiptSnapshot(db)); // not even the header
        } else {
            QCOMPARE(actual.filter(QStringLiteral("|进货入库|GH7|")).size(), 1);
        }
    }

    void receiptRefusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        row("unknown product on a later line", "product", QStringLiteral("商品不存在：P99"));
        row("unknown store on a later line", "store", QStringLiteral("仓库不存在：009"));
        row("unknown handler", "handler", QStringLiteral("经办人不存在：Z09"));
        row("unknown supplier", "supplier", QStringLiteral("厂商不存在：S09"));
        row("the receipt number belongs to another supplier", "owner", QStringLiteral("进货单%1属于另一厂商"));
        row("a name too wide for its column", "width", QString());
        row("a negative price", "price", QString());
        row("no movement number", "movement", QString());
    }
    void receiptRefusalsWriteNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, fault);
        QFETCH(QString, error);
        Env env(engine);
        Db &db = *env.db;
        procs::InStoreDocument doc = receiptDocument({"P1:3:2.50:001", "P2:1:4.00:001", "P3:2:0.50:002"});
        procs::InStoreItem &last = doc.lines.last();
        if (fault == u"product")
            last.productNo = QStringLiteral("P99");
        else if (fault == u"store")
            last.storeNo = QStringLiteral("009");
        else if (fault == u"handler")
            doc.handlerNo = QStringLiteral("Z09");
        else if (fault == u"supplier")
            doc.supplierNo = QStringLiteral("S09");
        else if (fault == u"owner")
            doc.receiptNo = shop::receive(db, QStringLiteral("S02"), {{QStringLiteral("P4"), 1, QStringLiteral("1.00")}});
        else if (fault == u"width")
            last.productName = QString(21, QChar(0x5546)); // 42 bytes in a column of 40
        else if (fault == u"price")
            last.price = *Money::parse(u"-0.01");
        else if (fault == u"movement")
            doc.movementNo.clear();
        const QStringList before = receiptSnapshot(db);
        // The per-line procedure refuses the document too.
        QVERIFY_THROWS_EXCEPTION(DbError, afterRollback(db, [&] { saveLineByLine(db, doc); }, receiptSnapshot));
        {
            // In the caller's transaction: refused before anything is written.
            Transaction tx(db);
            try {
                procs::saveInStoreDocument(db, doc);
                QFAIL("the receipt was saved");
            } catch (const DbError &e) {
                if (!error.isEmpty())
                    QCOMPARE(e.text(), error.contains(u'%') ? error.arg(doc.receiptNo) : error);
            }
            QCOMPARE(receiptSnapshot(db), before);
        }
        // Without one: its own transaction, rolled back.
        QVERIFY_THROWS_EXCEPTION(DbError, procs::saveInStoreDocument(db, doc));
        QVERIFY(!db.inTransaction());
        QCOMPARE(receiptSnapshot(db), before);
    }

    // A transfer: stock in three stores, taken out of one and into another line by line.
    void transferAsLineByLine_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("lines");
        row("one line", QStringList{"P1:3:001>002"});
        row("several products, both ways between two stores",
            QStringList{"P1:2:001>002", "P2:1:002>001", "P1:1:002>001", "P3:0.5:001>003"});
        row("passed on again: what arrives in a store can leave it in a later line",
            QStringList{"P1:4:001>002", "P1:3:002>003", "P1:1:003>001"});
        row("to itself", QStringList{"P2:1:001>001"});
        QStringList many;
        for (int i = 1; i <= 20; ++i)
            many << QStringLiteral("P%1:1:001>%2").arg(i % 3 + 1).arg(i % 2 ? QStringLiteral("002") : QStringLiteral("003"));
        row("20 lines, more than one statement takes", many);
    }
    void transferAsLineByLine()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, lines);
        Env env(engine);
        Db &db = *env.db;
        receiveAll(db, {QStringLiteral("P1:10"), QStringLiteral("P2:10"), QStringLiteral("P3:10")});
        db.exec(QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) VALUES ('002', 'P2', 5)"));
        const QList<procs::TransferItem> items = transferItems(lines);
        const QStringList expected = afterRollback(db, [&] { transferLineByLine(db, items); }, movementSnapshot);
        const QStringList actual = afterRollback(
            db, [&] { procs::transferDocument(db, kMove, items, QStringLiteral("001")); }, movementSnapshot);
        QCOMPARE(actual, expected);
        // Two movement rows per line, and the comparison saw them.
        QCOMPARE(actual.filter(QRegularExpression(QStringLiteral("^") + kMove)).size(), 2 * lines.size());
    }

    void transferRefusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        row("more than the issuing store holds, on a later line", "shortage", QString());
        row("unknown product on a later line", "product", QStringLiteral("商品不存在：P99"));
        row("unknown store on a later line", "store", QStringLiteral("仓库不存在：009"));
        row("a negative quantity", "quantity", QString());
    }
    void transferRefusalsWriteNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, fault);
        QFETCH(QString, error);
        Env env(engine);
        Db &db = *env.db;
        receiveAll(db, {QStringLiteral("P1:10"), QStringLiteral("P2:10")});
        QList<procs::TransferItem> items = transferItems({"P1:3:001>002", "P2:1:001>002", "P1:2:002>003"});
        procs::TransferItem &last = items.last();
        if (fault == u"shortage")
            last.quantity = 4; // 002 holds only the 3 the first line brought
        else if (fault == u"product")
            last.productNo = QStringLiteral("P99");
        else if (fault == u"store")
            last.inStore = QStringLiteral("009");
        else if (fault == u"quantity")
            last.quantity = -1;
        const QStringList before = movementSnapshot(db);
        QVERIFY_THROWS_EXCEPTION(DbError, afterRollback(db, [&] { transferLineByLine(db, items); }, movementSnapshot));
        {
            Transaction tx(db);
            try {
                procs::transferDocument(db, kMove, items, QStringLiteral("001"));
                QFAIL("the transfer was saved");
            } catch (const DbError &e) {
                if (!error.isEmpty())
                    QCOMPARE(e.text(), error);
            }
            // Refused by a check before anything is written; a shortage is found while booking, as
            // line by line, and the caller's rollback takes back the earlier lines.
            if (fault != u"shortage")
                QCOMPARE(movementSnapshot(db), before);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, procs::transferDocument(db, kMove, items, QStringLiteral("001")));
        QVERIFY(!db.inTransaction());
        QCOMPARE(movementSnapshot(db), before);
    }
    // The issue, shelf return, loss and return documents: the same rows as their per-line procedures.
    void documentAsLineByLine_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("lines");
        row("display-out, two stores", QStringLiteral("display-out"), QStringList{"P1:2:001", "P2:1:001", "P1:1:002"});
        QStringList many;
        // Within what the stores hold (stock is managed): 002 gives all of its 5 P1 and 5 P4.
        for (int i = 1; i <= 20; ++i)
            many << (i % 2 ? QStringLiteral("P%1:1:001").arg(i % 3 + 1)
                           : QStringLiteral("%1:1:002").arg(i % 4 ? QStringLiteral("P1") : QStringLiteral("P4")));
        row("display-out of 20 lines, more than one statement takes", QStringLiteral("display-out"), many);
        row("shelf return, one product new to its store", QStringLiteral("shelf return"),
            QStringList{"P1:2:003", "P5:1:001", "P1:1:003"});
        row("loss from two receipts, one product twice", QStringLiteral("loss"),
            QStringList{"P1:2.5:12.40:001:R1", "P4:1:2.00:002:R2", "P1:0.5:12.40:001:R1"});
        row("return to two suppliers", QStringLiteral("supplier return"),
            QStringList{"P1:2:1.50:001:R1", "P4:1:2.00:002:R2", "P2:1:4.00:001:R1", "P1:1:1.60:002:R2"});
        row("return from two customers", QStringLiteral("customer return"),
            QStringList{"P1:2:5.00:001:S1", "P2:1:6.00:001:S1", "P1:1:5.00:001:S2"});
        row("no line", QStringLiteral("supplier return"), QStringList{});
    }
    void documentAsLineByLine()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kind);
        QFETCH(QStringList, lines);
        Env env(engine);
        Db &db = *env.db;
        const Sources src = stockAndSales(db);
        const DocumentSaves saves = documentSaves(db, kind, src, lines);
        const QStringList expected = afterRollback(db, saves.lineByLine, documentSnapshot);
        const QStringList actual = afterRollback(db, saves.whole, documentSnapshot);
        QCOMPARE(actual, expected);
        // The comparison saw the document: one movement row per line, and an entry per party.
        QCOMPARE(actual.filter(QRegularExpression(QStringLiteral("^") + kMove)).size(), lines.size());
        if (lines.isEmpty())
            QCOMPARE(actual, documentSnapshot(db));
        if (kind.endsWith(u"return") && kind != u"shelf return" && !lines.isEmpty())
            QCOMPARE(actual.filter(QRegularExpression(QStringLiteral("^F2099123100199[89]\\|"))).size(), 2);
    }

    void documentRefusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("lines");
        row("display-out of an unknown product", QStringLiteral("display-out"), QStringList{"P1:1:001", "P99:1:001"});
        row("display-out from an unknown store", QStringLiteral("display-out"), QStringList{"P1:1:001", "P2:1:009"});
        row("display-out of more than the store holds", QStringLiteral("display-out"), QStringList{"P1:1:001", "P1:6:002"});
        row("shelf return of an unknown product", QStringLiteral("shelf return"), QStringList{"P1:1:003", "P99:1:003"});
        row("loss of more than the receipt has left", QStringLiteral("loss"),
            QStringList{"P1:1:1.50:001:R1", "P2:9:4.00:001:R1"});
        row("loss from a receipt without the product", QStringLiteral("loss"),
            QStringList{"P1:1:1.50:001:R1", "P4:1:2.00:002:R1"});
        row("return to a supplier of more than the store holds", QStringLiteral("supplier return"),
            QStringList{"P1:1:1.50:001:R1", "P4:6:2.00:002:R2"});
        row("return to a supplier of another's receipt", QStringLiteral("supplier return"),
            QStringList{"P1:1:1.50:001:R1", "P2:1:4.00:001:X"});
        row("return from a customer of more than was sold", QStringLiteral("customer return"),
            QStringList{"P1:1:5.00:001:S1", "P2:3:6.00:001:S1"});
        row("return from a customer of another's sale", QStringLiteral("customer return"),
            QStringList{"P1:1:5.00:001:S1", "P1:1:5.00:001:Z"});
    }
    void documentRefusalsWriteNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kind);
        QFETCH(QStringList, lines);
        Env env(engine);
        Db &db = *env.db;
        Sources src = stockAndSales(db);
        // Sources named X and Z: R1's number under a party it does not belong to, S1's under C02.
        src.number.insert(QStringLiteral("X"), src.number.value(QStringLiteral("R1")));
        src.partyOf.insert(QStringLiteral("X"), QStringLiteral("S02"));
        src.number.insert(QStringLiteral("Z"), src.number.value(QStringLiteral("S1")));
        src.partyOf.insert(QStringLiteral("Z"), QStringLiteral("C02"));
        const DocumentSaves saves = documentSaves(db, kind, src, lines);
        const QStringList before = documentSnapshot(db);
        // The per-line procedure refuses the document too.
        QVERIFY_THROWS_EXCEPTION(DbError, afterRollback(db, saves.lineByLine, documentSnapshot));
        QVERIFY_THROWS_EXCEPTION(DbError, saves.whole());
        QVERIFY(!db.inTransaction());
        QCOMPARE(documentSnapshot(db), before);
    }
};

QTEST_GUILESS_MAIN(TestProcsBatch)
#include "tst_procs_batch.moc"
