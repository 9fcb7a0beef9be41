#include "core/Db.h"
#include "core/Money.h"
#include "data/procs/Procedures.h"
#include "tests/support/TestDb.h"

#include <QDate>
#include <QSqlQuery>
#include <QTest>

// The demo shop must be usable at once by the program's own operations: numbers continue after the
// demo's, stock and balances continue from what the demo wrote, sales find the demo's receipts.
class TestDemoShop : public QObject
{
    Q_OBJECT
private slots:
    void serialNumbersContinueAfterDemo_data() { testdb::addEngineRows(); }
    void serialNumbersContinueAfterDemo();
    void receiptAndPaymentContinueLedger_data() { testdb::addEngineRows(); }
    void receiptAndPaymentContinueLedger();
    void saleUsesDemoStockAndReceipts_data() { testdb::addEngineRows(); }
    void saleUsesDemoStockAndReceipts();
};

namespace {

const QString kOperator = QStringLiteral("001");

// A product the demo received into the main store, with its stock there.
struct Stocked
{
    QString no;
    QString name;
    QString unit;
    double stock = 0;
};

Stocked stockedInMainStore(Db &db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT Y.SPNO, S.SPNAME, S.SPDW, Y.CKKCSL FROM YPDSJB Y JOIN SPB S ON "
                                         "S.SPNO = Y.SPNO WHERE Y.CKNO = '001' AND Y.CKKCSL > 10 ORDER BY Y.SPNO"));
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble()};
}

} // namespace

void TestDemoShop::serialNumbersContinueAfterDemo()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine, true);
    auto db = tdb.connect(QStringLiteral("c"));
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const struct
    {
        const char *type;
        const char *sql;
    } series[] = {{"J", "SELECT MAX(JHDNO) FROM JHDSJB"},
                  {"W", "SELECT MAX(WLNO) FROM QTJHDMXB"},
                  {"F", "SELECT MAX(JSNO) FROM GYSJSWLB"}};
    for (const auto &s : series) {
        const QString demoLast = db->scalar(QLatin1String(s.sql)).toString();
        QVERIFY(demoLast.startsWith(QLatin1String(s.type) + day + kOperator));
        const QString next = procs::spGetSerialNo(*db, kOperator, QLatin1String(s.type));
        QVERIFY2(next > demoLast, qPrintable(next + QStringLiteral(" after ") + demoLast));
        QCOMPARE(next.right(3).toInt(), demoLast.right(3).toInt() + 1);
    }
}

void TestDemoShop::receiptAndPaymentContinueLedger()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine, true);
    auto db = tdb.connect(QStringLiteral("c"));
    const QString supplier = QStringLiteral("001");
    const Money before = procs::partyBalance(*db, procs::Ledger::Supplier, supplier);
    QVERIFY(before > Money());
    const qlonglong entriesBefore =
        db->scalar(QStringLiteral("SELECT MAX(XH) FROM GYSJSWLB WHERE CSNO = ?"), {supplier}).toLongLong();
    const Stocked product = stockedInMainStore(*db);
    QVERIFY(!product.no.isEmpty());

    {
        Transaction tx(*db);
        procs::InStoreLine line;
        line.receiptNo = procs::spGetSerialNo(*db, kOperator, QStringLiteral("J"));
        line.supplierEntryNo = procs::spGetSerialNo(*db, kOperator, QStringLiteral("F"));
        line.movementNo = procs::spGetSerialNo(*db, kOperator, QStringLiteral("W"));
        line.supplierNo = supplier;
        line.handlerNo = QStringLiteral("001");
        line.documentDate = QDateTime::currentDateTime();
        line.productNo = product.no;
        line.productName = product.name;
        line.unit = product.unit;
        line.quantity = 10;
        line.price = *Money::parse(u"2.5");
        line.storeNo = QStringLiteral("001");
        line.operatorNo = kOperator;
        procs::spSaveInStore(*db, line);
        tx.commit();
    }
    QCOMPARE(procs::partyBalance(*db, procs::Ledger::Supplier, supplier), before + *Money::parse(u"25"));
    QCOMPARE(procs::spGetSPStoreCount(*db, product.no, QStringLiteral("001")), product.stock + 10);

    const Money after = procs::postAccountEntry(*db, procs::Ledger::Supplier,
                                                procs::spGetSerialNo(*db, kOperator, QStringLiteral("F")), supplier,
                                                QStringLiteral("付款"), QStringLiteral("V1"), *Money::parse(u"100"),
                                                QStringLiteral("贷"), kOperator);
    QCOMPARE(after, before + *Money::parse(u"25") - *Money::parse(u"100"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT MAX(XH) FROM GYSJSWLB WHERE CSNO = ?"), {supplier}).toLongLong(),
             entriesBefore + 2);
}

void TestDemoShop::saleUsesDemoStockAndReceipts()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine, true);
    auto db = tdb.connect(QStringLiteral("c"));
    const Stocked product = stockedInMainStore(*db);
    QVERIFY(!product.no.isEmpty());
    QCOMPARE(procs::spGetSPStoreCount(*db, product.no, QStringLiteral("001")), product.stock);

    const QString saleNo = procs::spGetSerialNo(*db, kOperator, QStringLiteral("X"));
    {
        Transaction tx(*db);
        procs::spDayOver(*db, saleNo, kOperator, product.no, 3);
        procs::bookMovement(*db, {procs::spGetSerialNo(*db, kOperator, QStringLiteral("W")), saleNo, product.no,
                                  product.name, product.unit, 3, QStringLiteral("001"), QStringLiteral("销售"),
                                  kOperator});
        tx.commit();
    }
    QCOMPARE(procs::spGetSPStoreCount(*db, product.no, QStringLiteral("001")), product.stock - 3);
    // The cost came from a demo receipt line, not from the uncovered rest.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM XSCBB WHERE XSNO = ? AND (JHDNO IS NULL OR JHDNO = '')"),
                        {saleNo})
                 .toInt(),
             0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT SUM(XSSL) FROM JHDMXB WHERE SPNO = ?"), {product.no}).toDouble(), 3.0);

    // Selling more than the store holds is refused and leaves the stock as it was.
    const double left = product.stock - 3;
    QVERIFY_THROWS_EXCEPTION(DbError, procs::bookMovement(*db, {procs::spGetSerialNo(*db, kOperator, QStringLiteral("W")),
                                                               saleNo, product.no, product.name, product.unit,
                                                               left + 1, QStringLiteral("001"),
                                                               QStringLiteral("销售"), kOperator}));
    QCOMPARE(procs::spGetSPStoreCount(*db, product.no, QStringLiteral("001")), left);
}

QTEST_GUILESS_MAIN(TestDemoShop)
#include "tst_demo_shop.moc"
