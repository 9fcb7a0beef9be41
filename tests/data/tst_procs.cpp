#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Adds one row per engine; the values follow the engine column.
template <typename... T>
void row(const char *name, const T &...values)
{
    for (const QString &e : testdb::engines()) {
        QTestData &d = QTest::newRow(qPrintable(testdb::rowName(e, QString::fromUtf8(name))));
        d << e;
        (d << ... << values);
    }
}

// A fresh shop on one engine with the data module bound to it; operator 001 acts.
struct Env
{
    explicit Env(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("procs"))), dm(*db, [] { return QStringLiteral("001"); })
    {
        shop::seed(*db);
    }
    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
};

QString dbToday(Db &db)
{
    return db.scalar(db.isSqlite() ? QStringLiteral("SELECT strftime('%Y%m%d','now','localtime')")
                                   : QStringLiteral("SELECT to_char(LOCALTIMESTAMP,'YYYYMMDD')"))
        .toString();
}

QList<shop::Line> parseLines(const QStringList &specs)
{
    // "P1:10:2.50:001" = product, quantity, price, store
    QList<shop::Line> lines;
    for (const QString &s : specs) {
        const QStringList p = s.split(u':');
        lines.append({p.at(0), p.at(1).toDouble(), p.at(2), p.value(3, QStringLiteral("001"))});
    }
    return lines;
}

Money money(const char *text)
{
    return *Money::parse(QString::fromUtf8(text));
}

QString moneyText(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("null") : Money::fromDb(v).toString(4);
}

void checkInvariants(Db &db)
{
    QCOMPARE(shop::stockMismatches(db), QStringList());
    QCOMPARE(shop::overusedLines(db), QStringList());
    QCOMPARE(shop::brokenLedgerChains(db), QStringList());
}

} // namespace

class TestProcs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void serialSuffix_data();
    void serialSuffix();
    void serialSuffixSortsInIssueOrder();
    void serialSuffixRefusesOutOfRange_data();
    void serialSuffixRefusesOutOfRange();
    void serialNumbers_data();
    void serialNumbers();
    void serialNumberRefusesBadInput_data();
    void serialNumberRefusesBadInput();
    void serialNumberInsideAndOutsideTransaction_data() { testdb::addEngineRows(); }
    void serialNumberInsideAndOutsideTransaction();
    void serialNumberRunsOut_data() { testdb::addEngineRows(); }
    void serialNumberRunsOut();

    void goodsReceipt_data();
    void goodsReceipt();
    void costOfSales_data();
    void costOfSales();
    void costRowsKeepTheirLinesPrice_data() { testdb::addEngineRows(); }
    void costRowsKeepTheirLinesPrice();
    void saleMovement_data();
    void saleMovement();
    void customerReturn_data();
    void customerReturn();
    void supplierReturn_data();
    void supplierReturn();
    void lossWriteOff_data();
    void lossWriteOff();
    void transfer_data();
    void transfer();
    void displayOutAndShelfReturn_data() { testdb::addEngineRows(); }
    void displayOutAndShelfReturn();
    void wholesaleAccount_data();
    void wholesaleAccount();
    void auditingOrder_data();
    void auditingOrder();
    void auditingOrderOneProductOnTwoLines_data() { testdb::addEngineRows(); }
    void auditingOrderOneProductOnTwoLines();
    void storeCountAndLastDate_data() { testdb::addEngineRows(); }
    void storeCountAndLastDate();

    void refusedLineLeavesNothing_data();
    void refusedLineLeavesNothing();
};

void TestProcs::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

// ---- Serial numbers ---------------------------------------------------------------------------

void TestProcs::serialSuffix_data()
{
    QTest::addColumn<int>("runningNo");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("first") << 1 << QStringLiteral("001");
    QTest::newRow("twoDigits") << 42 << QStringLiteral("042");
    QTest::newRow("last999") << 999 << QStringLiteral("999");
    QTest::newRow("firstAfter999") << 1000 << QStringLiteral("A00");
    QTest::newRow("lastDigitBeforeLetters") << 1009 << QStringLiteral("A09");
    QTest::newRow("firstLetterDigit") << 1010 << QStringLiteral("A0A");
    QTest::newRow("base36Carry") << 1036 << QStringLiteral("A10");
    QTest::newRow("lastOfA") << 2295 << QStringLiteral("AZZ");
    QTest::newRow("firstOfB") << 2296 << QStringLiteral("B00");
    QTest::newRow("last") << procs::kMaxRunningNo << QStringLiteral("ZZZ");
}

void TestProcs::serialSuffix()
{
    QFETCH(int, runningNo);
    QFETCH(QString, suffix);
    QCOMPARE(procs::serialSuffix(runningNo), suffix);
}

void TestProcs::serialSuffixSortsInIssueOrder()
{
    QString previous = procs::serialSuffix(1);
    for (int n = 2; n <= procs::kMaxRunningNo; ++n) {
        const QString s = procs::serialSuffix(n);
        QCOMPARE(s.size(), 3);
        if (!(previous < s))
            QFAIL(qPrintable(QStringLiteral("%1 (%2) does not sort after %3").arg(s).arg(n).arg(previous)));
        previous = s;
    }
}

void TestProcs::serialSuffixRefusesOutOfRange_data()
{
    QTest::addColumn<int>("runningNo");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
    QTest::newRow("pastZZZ") << procs::kMaxRunningNo + 1;
}

void TestProcs::serialSuffixRefusesOutOfRange()
{
    QFETCH(int, runningNo);
    QVERIFY_THROWS_EXCEPTION(DbError, procs::serialSuffix(runningNo));
}

void TestProcs::serialNumbers_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("presetType");   // a series already in use (type letter), or empty
    QTest::addColumn<int>("presetLast");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("operatorNo");
    QTest::addColumn<QString>("expectedTail"); // operator part and running number
    row("firstOfTheDay", QString(), 0, QStringLiteral("X"), QStringLiteral("001"), QStringLiteral("001001"));
    row("continuesSeries", QStringLiteral("X"), 1, QStringLiteral("X"), QStringLiteral("001"), QStringLiteral("001002"));
    row("after999", QStringLiteral("W"), 999, QStringLiteral("W"), QStringLiteral("001"), QStringLiteral("001A00"));
    row("deepIntoLetters", QStringLiteral("W"), 1035, QStringLiteral("W"), QStringLiteral("001"), QStringLiteral("001A10"));
    row("lowerCaseIsOwnSeries", QStringLiteral("C"), 5, QStringLiteral("c"), QStringLiteral("001"), QStringLiteral("001001"));
    row("upperCaseIsOwnSeries", QStringLiteral("t"), 7, QStringLiteral("T"), QStringLiteral("001"), QStringLiteral("001001"));
    row("otherOperatorOwnSeries", QStringLiteral("X"), 9, QStringLiteral("X"), QStringLiteral("002"), QStringLiteral("002001"));
    row("shortOperatorPadded", QString(), 0, QStringLiteral("J"), QStringLiteral("01"), QStringLiteral("01-001"));
}

void TestProcs::serialNumbers()
{
    QFETCH(QString, engine);
    QFETCH(QString, presetType);
    QFETCH(int, presetLast);
    QFETCH(QString, type);
    QFETCH(QString, operatorNo);
    QFETCH(QString, expectedTail);
    Env env(engine);
    Db &db = *env.db;
    if (!presetType.isEmpty()) {
        procs::spGetSerialNo(db, QStringLiteral("001"), presetType);
        db.exec(QStringLiteral("UPDATE SERIALNO SET LASTNO = ? WHERE STYPE = ? AND BNNO = '001'"), {presetLast, presetType});
    }
    const QString no = procs::spGetSerialNo(db, operatorNo, type);
    QCOMPARE(no, type + dbToday(db) + expectedTail);
    QCOMPARE(no.size(), 15);
    QVERIFY(!db.inTransaction());
    // The data module gives the same series.
    const QString next = env.dm.GetSerialNo(operatorNo, type);
    QCOMPARE(next.left(12), no.left(12));
    QVERIFY(next > no);
}

void TestProcs::serialNumberRefusesBadInput_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("operatorNo");
    QTest::addColumn<QString>("type");
    row("emptyType", QStringLiteral("001"), QString());
    row("twoLetters", QStringLiteral("001"), QStringLiteral("XW"));
    row("digitType", QStringLiteral("001"), QStringLiteral("1"));
    row("chineseType", QStringLiteral("001"), QStringLiteral("销"));
    row("emptyOperator", QString(), QStringLiteral("X"));
    row("longOperator", QStringLiteral("0001"), QStringLiteral("X"));
    row("chineseOperator", QStringLiteral("张"), QStringLiteral("X"));
    row("operatorWithSpace", QStringLiteral("0 1"), QStringLiteral("X"));
}

void TestProcs::serialNumberRefusesBadInput()
{
    QFETCH(QString, engine);
    QFETCH(QString, operatorNo);
    QFETCH(QString, type);
    Env env(engine);
    QVERIFY_THROWS_EXCEPTION(DbError, procs::spGetSerialNo(*env.db, operatorNo, type));
    QCOMPARE(env.dm.GetSerialNo(operatorNo, type), QString());
    QCOMPARE(shop::count(*env.db, QStringLiteral("SERIALNO")), 0);
}

void TestProcs::serialNumberInsideAndOutsideTransaction()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    const QString a = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("X"));
    QVERIFY(!db.inTransaction());
    {
        Transaction tx(db);
        const QString b = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("X"));
        QVERIFY(db.inTransaction());
        QCOMPARE(b.right(3), QStringLiteral("002"));
        tx.commit();
    }
    {
        // A rolled-back document gives its number back: nothing of it remains to collide with.
        Transaction tx(db);
        QCOMPARE(procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("X")).right(3), QStringLiteral("003"));
    }
    QCOMPARE(procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("X")).right(3), QStringLiteral("003"));
    QCOMPARE(a.right(3), QStringLiteral("001"));
    // A second connection continues the same counter.
    auto other = env.tdb.connect(QStringLiteral("other"));
    QCOMPARE(procs::spGetSerialNo(*other, QStringLiteral("001"), QStringLiteral("X")).right(3), QStringLiteral("004"));
}

void TestProcs::serialNumberRunsOut()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("X"));
    db.exec(QStringLiteral("UPDATE SERIALNO SET LASTNO = ?"), {procs::kMaxRunningNo - 1});
    QCOMPARE(procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("X")).right(3), QStringLiteral("ZZZ"));
    QVERIFY_THROWS_EXCEPTION(DbError, procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("X")));
    QCOMPARE(db.scalar(QStringLiteral("SELECT LASTNO FROM SERIALNO")).toInt(), procs::kMaxRunningNo);
    QVERIFY(!db.inTransaction());
}

// ---- Goods receipt ----------------------------------------------------------------------------

void TestProcs::goodsReceipt_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("priorBalance");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QStringList>("stocks");
    row("oneLine", QStringList{"P1:10:2.50:001"}, QString(), QStringLiteral("25.0000"), QStringList{"P1@001=10"});
    row("twoLinesTwoStores", QStringList{"P1:10:2.50:001", "P2:4:1.25:002"}, QString(), QStringLiteral("30.0000"),
        QStringList{"P1@001=10", "P2@002=4"});
    row("sameProductTwice", QStringList{"P1:1.5:2.00:001", "P1:2.5:2.00:001"}, QString(), QStringLiteral("8.0000"),
        QStringList{"P1@001=4"});
    row("continuesBalance", QStringList{"P3:3:0.10:001"}, QStringLiteral("100.00"), QStringLiteral("0.3000"),
        QStringList{"P3@001=3"});
    row("fourDecimalPrice", QStringList{"P1:3:0.3333:001"}, QStringLiteral("-5.00"), QStringLiteral("0.9999"),
        QStringList{"P1@001=3"});
}

void TestProcs::goodsReceipt()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, lines);
    QFETCH(QString, priorBalance);
    QFETCH(QString, amount);
    QFETCH(QStringList, stocks);
    Env env(engine);
    Db &db = *env.db;
    Money prior;
    if (!priorBalance.isEmpty()) {
        prior = *Money::parse(priorBalance);
        procs::postAccountEntry(db, procs::Ledger::Supplier, QStringLiteral("F-PRIOR"), QStringLiteral("S01"),
                                QStringLiteral("期初"), QString(), prior, QStringLiteral("借"), QStringLiteral("001"));
    }

    const QString j = shop::receive(db, QStringLiteral("S01"), parseLines(lines));

    QCOMPARE(shop::count(db, QStringLiteral("JHDSJB"), QStringLiteral("JHDNO = ? AND CSNO = 'S01' AND JBR = 'Z01' "
                                                                      "AND BNNO = '001'"), {j}),
             1);
    QCOMPARE(shop::count(db, QStringLiteral("JHDMXB"), QStringLiteral("JHDNO = ? AND XSSL = 0"), {j}), lines.size());
    QCOMPARE(shop::count(db, QStringLiteral("QTJHDMXB"), QStringLiteral("JHDNO = ? AND WLTYPE = '入库'"), {j}),
             lines.size());
    for (const QString &s : stocks) {
        const QString product = s.section(u'@', 0, 0);
        const QString store = s.section(u'@', 1).section(u'=', 0, 0);
        QCOMPARE(shop::stock(db, product, store), s.section(u'=', 1).toDouble());
    }
    // Each line's amount is price × quantity.
    QSqlQuery q = db.exec(QStringLiteral("SELECT SL, DJ, ZJE FROM JHDMXB WHERE JHDNO = ?"), {j});
    while (q.next())
        QCOMPARE(Money::fromDb(q.value(2)), Money::fromDb(q.value(1)).times(q.value(0).toDouble()));

    // One supplier entry for the whole receipt, continuing the balance.
    QCOMPARE(shop::count(db, QStringLiteral("GYSJSWLB"), QStringLiteral("DJBH = ?"), {j}), 1);
    QSqlQuery e = db.exec(QStringLiteral("SELECT JSNO, JD, JF, DF, YE, CSNO FROM GYSJSWLB WHERE DJBH = ?"), {j});
    QVERIFY(e.next());
    QVERIFY(e.value(0).toString().startsWith(u'F'));
    QCOMPARE(e.value(1).toString(), QStringLiteral("借"));
    QCOMPARE(moneyText(e.value(2)), amount);
    QCOMPARE(moneyText(e.value(3)), QStringLiteral("null"));
    QCOMPARE(Money::fromDb(e.value(4)), prior + *Money::parse(amount));
    QCOMPARE(procs::partyBalance(db, procs::Ledger::Supplier, QStringLiteral("S01")), prior + *Money::parse(amount));
    checkInvariants(db);
}

// ---- Cost of sales ----------------------------------------------------------------------------

void TestProcs::costOfSales_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<double>("earlierSale");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QStringList>("costRows");  // receipt label : quantity ("-" = no receipt)
    QTest::addColumn<QStringList>("used");      // XSSL of R1 and R2 afterwards
    row("withinFirstLine", 0.0, 3.0, QStringList{"R1:3"}, QStringList{"R1:3", "R2:0"});
    row("spansTwoLinesInOrder", 0.0, 7.0, QStringList{"R1:5", "R2:2"}, QStringList{"R1:5", "R2:2"});
    row("exactlyBothLines", 0.0, 10.0, QStringList{"R1:5", "R2:5"}, QStringList{"R1:5", "R2:5"});
    row("continuesAfterEarlierSale", 4.0, 3.0, QStringList{"R1:1", "R2:2"}, QStringList{"R1:5", "R2:2"});
    row("uncoveredRestGetsOwnRow", 0.0, 12.0, QStringList{"R1:5", "R2:5", "-:2"}, QStringList{"R1:5", "R2:5"});
    row("fractionalQuantity", 0.0, 5.25, QStringList{"R1:5", "R2:0.25"}, QStringList{"R1:5", "R2:0.25"});
}

void TestProcs::costOfSales()
{
    QFETCH(QString, engine);
    QFETCH(double, earlierSale);
    QFETCH(double, quantity);
    QFETCH(QStringList, costRows);
    QFETCH(QStringList, used);
    Env env(engine);
    Db &db = *env.db;
    const QString r1 = shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 5, QStringLiteral("2.00")}});
    const QString r2 = shop::receive(db, QStringLiteral("S02"), {{QStringLiteral("P1"), 5, QStringLiteral("3.00")}});
    // Five more on the shelf that no receipt covers (a display sample brought back).
    procs::saveShelfReturn(db, QStringLiteral("t1"), QStringLiteral("P1"), QStringLiteral("商品1"), 5,
                           QStringLiteral("W-t1"), QStringLiteral("001"), QStringLiteral("001"));
    if (earlierSale > 0)
        shop::sell(db, env.dm, QStringLiteral("000"), {{QStringLiteral("P1"), earlierSale, QStringLiteral("3.00")}});
    const double before = shop::stock(db, QStringLiteral("P1"));

    const shop::SaleNumbers sale = shop::sell(db, env.dm, QStringLiteral("000"),
                                              {{QStringLiteral("P1"), quantity, QStringLiteral("3.00")}});

    const auto label = [&](const QString &receipt) {
        return receipt == r1 ? QStringLiteral("R1") : receipt == r2 ? QStringLiteral("R2") : receipt.isEmpty() ? QStringLiteral("-") : receipt;
    };
    QStringList rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT JHDNO, XSSL, THSL, DJ, ZJE, SJ, XSJE, ZYNO, SPNAME, JSDW FROM XSCBB "
                                         "WHERE XSNO = ? ORDER BY JHDNO"),
                          {sale.saleNo});
    while (q.next()) {
        const double sold = q.value(1).toDouble();
        rows << label(q.value(0).toString()) + u':' + QString::number(sold);
        QCOMPARE(q.value(2).toDouble(), 0.0);
        QCOMPARE(Money::fromDb(q.value(3)), money("1.50"));                 // the product's cost price
        QCOMPARE(Money::fromDb(q.value(4)), money("1.50").times(sold));
        QCOMPARE(Money::fromDb(q.value(5)), money("3.00"));                 // completed by the payment save
        QCOMPARE(Money::fromDb(q.value(6)), money("3.00").times(sold));
        QCOMPARE(q.value(7).toString(), QStringLiteral("Y01"));
        QCOMPARE(q.value(8).toString(), QStringLiteral("名称P1"));
        QCOMPARE(q.value(9).toString(), QStringLiteral("个"));
    }
    rows.sort();
    QStringList expected = costRows;
    expected.sort();
    QCOMPARE(rows, expected);
    QStringList usedNow;
    for (const QString &r : {r1, r2})
        usedNow << label(r) + u':'
                       + QString::number(db.scalar(QStringLiteral("SELECT XSSL FROM JHDMXB WHERE JHDNO = ?"), {r}).toDouble());
    QCOMPARE(usedNow, used);
    QCOMPARE(shop::receiptUseMismatches(db), QStringList());
    // Stock left the store once, through the sale's movement row.
    QCOMPARE(shop::stock(db, QStringLiteral("P1")), before - quantity);
    QCOMPARE(shop::count(db, QStringLiteral("QTJHDMXB"), QStringLiteral("JHDNO = ? AND WLTYPE = '销售' AND WLNO = ?"),
                         {sale.saleNo, sale.movementNo}),
             1);
    checkInvariants(db);
}

// Two lines of one product in one sale at different prices: given its selling side, each spDayOver
// call writes its rows complete, and a later call leaves the earlier line's rows as they were.
void TestProcs::costRowsKeepTheirLinesPrice()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    const QString r1 = shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 5, QStringLiteral("2.00")}});
    procs::saveShelfReturn(db, QStringLiteral("t1"), QStringLiteral("P1"), QStringLiteral("商品1"), 5,
                           QStringLiteral("W-t1"), QStringLiteral("001"), QStringLiteral("001"));
    procs::spDayOver(db, QStringLiteral("X1"), QStringLiteral("001"), QStringLiteral("P1"), 4,
                     procs::SaleLinePrice{QStringLiteral("甲"), QStringLiteral("个"), QStringLiteral("Y01"), money("3.00")});
    procs::spDayOver(db, QStringLiteral("X1"), QStringLiteral("001"), QStringLiteral("P1"), 3,
                     procs::SaleLinePrice{QStringLiteral("乙"), QStringLiteral("盒"), QString(), money("4.50")});
    QStringList rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT JHDNO, SPNAME, JSDW, ZYNO, XSSL, SJ, XSJE, DJ, ZJE FROM XSCBB "
                                         "WHERE XSNO = 'X1' ORDER BY SJ, JHDNO DESC"));
    while (q.next()) {
        rows << QStringList{q.value(0).toString() == r1 ? QStringLiteral("R1") : q.value(0).toString(),
                            q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            QString::number(q.value(4).toDouble()), moneyText(q.value(5)), moneyText(q.value(6)),
                            moneyText(q.value(7)), moneyText(q.value(8))}
                    .join(u'|');
    }
    QCOMPARE(rows, QStringList({"R1|甲|个|Y01|4|3.0000|12.0000|1.5000|6.0000",
                                "R1|乙|盒||1|4.5000|4.5000|1.5000|1.5000",
                                "|乙|盒||2|4.5000|9.0000|1.5000|3.0000"}));
    // A selling side wider than its columns is refused before anything is written.
    QVERIFY_THROWS_EXCEPTION(DbError, procs::spDayOver(db, QStringLiteral("X1"), QStringLiteral("001"),
                                                       QStringLiteral("P1"), 1,
                                                       procs::SaleLinePrice{QString(), QString(), QStringLiteral("Y001"),
                                                                            money("1.00")}));
    QCOMPARE(shop::count(db, QStringLiteral("XSCBB")), 3);
    QCOMPARE(shop::receiptUseMismatches(db), QStringList());
}

// ---- The sale's stock movement ------------------------------------------------------------------

void TestProcs::saleMovement_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("received"); // quantities received into store 001
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("stockAfter");
    row("exactlyTheStock", QStringList{"5"}, 5.0, true, 0.0);
    row("belowTheStock", QStringList{"5"}, 4.5, true, 0.5);
    row("aboveTheStock", QStringList{"5"}, 6.0, false, 5.0);
    row("noStockRow", QStringList(), 1.0, false, 0.0);
    row("summedDecimals", QStringList{"0.1", "0.2"}, 0.3, true, 0.0);
}

void TestProcs::saleMovement()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, received);
    QFETCH(double, quantity);
    QFETCH(bool, accepted);
    QFETCH(double, stockAfter);
    Env env(engine);
    Db &db = *env.db;
    for (const QString &q : received)
        shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), q.toDouble(), QStringLiteral("1.00")}});
    const QStringList before = shop::tableCounts(db);
    bool saved = true;
    try {
        shop::sell(db, env.dm, QStringLiteral("000"), {{QStringLiteral("P2"), 0, QStringLiteral("1.00")},
                                                       {QStringLiteral("P1"), quantity, QStringLiteral("3.00")}});
    } catch (const DbError &) {
        saved = false;
    }
    QCOMPARE(saved, accepted);
    QVERIFY(std::abs(shop::stock(db, QStringLiteral("P1")) - stockAfter) < 1e-9);
    if (!accepted)
        QCOMPARE(shop::tableCounts(db), before);
    checkInvariants(db);
}

// ---- Customer return ----------------------------------------------------------------------------

void TestProcs::customerReturn_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("source");      // "sale", "otherSale", "unknownSale"
    QTest::addColumn<QString>("receipt");     // "R1", "none" (empty), "unknown"
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("returned");
    QTest::addColumn<QString>("balance");     // customer balance afterwards
    row("partOfTheSale", QStringLiteral("C01"), QStringLiteral("sale"), QStringLiteral("R1"), QStringList{"2"}, true,
        2.0, QStringLiteral("9.00"));
    row("wholeSale", QStringLiteral("C01"), QStringLiteral("sale"), QStringLiteral("R1"), QStringList{"5"}, true, 5.0,
        QStringLiteral("0.00"));
    row("twoLinesOneEntry", QStringLiteral("C01"), QStringLiteral("sale"), QStringLiteral("R1"), QStringList{"2", "1"},
        true, 3.0, QStringLiteral("6.00"));
    row("moreThanSold", QStringLiteral("C01"), QStringLiteral("sale"), QStringLiteral("R1"), QStringList{"6"}, false,
        0.0, QStringLiteral("15.00"));
    row("twoLinesTogetherTooMany", QStringLiteral("C01"), QStringLiteral("sale"), QStringLiteral("R1"),
        QStringList{"3", "3"}, false, 0.0, QStringLiteral("15.00"));
    row("otherCustomersSale", QStringLiteral("C02"), QStringLiteral("sale"), QStringLiteral("R1"), QStringList{"1"},
        false, 0.0, QStringLiteral("15.00"));
    row("receiptNotInSale", QStringLiteral("C01"), QStringLiteral("sale"), QStringLiteral("unknown"), QStringList{"1"},
        false, 0.0, QStringLiteral("15.00"));
    row("unknownSale", QStringLiteral("C01"), QStringLiteral("unknownSale"), QStringLiteral("R1"), QStringList{"1"},
        false, 0.0, QStringLiteral("15.00"));
}

void TestProcs::customerReturn()
{
    QFETCH(QString, engine);
    QFETCH(QString, customer);
    QFETCH(QString, source);
    QFETCH(QString, receipt);
    QFETCH(QStringList, quantities);
    QFETCH(bool, accepted);
    QFETCH(double, returned);
    QFETCH(QString, balance);
    Env env(engine);
    Db &db = *env.db;
    const QString r1 = shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("2.00")}});
    const shop::SaleNumbers sale = shop::sell(db, env.dm, QStringLiteral("C01"),
                                              {{QStringLiteral("P1"), 5, QStringLiteral("3.00")}}, Money());
    QCOMPARE(procs::partyBalance(db, procs::Ledger::Customer, QStringLiteral("C01")), money("15.00"));
    const QStringList before = shop::tableCounts(db);

    const QString c = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("c"));
    const QString k = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("K"));
    const QString w = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("W"));
    bool saved = true;
    try {
        Transaction tx(db);
        for (const QString &q : quantities) {
            procs::CustomerReturnLine l;
            l.returnNo = c;
            l.customerEntryNo = k;
            l.receiptNo = receipt == u"R1" ? r1 : receipt == u"none" ? QString() : QStringLiteral("J000");
            l.saleNo = source == u"sale" ? sale.saleNo : QStringLiteral("X000");
            l.customerNo = customer;
            l.productNo = QStringLiteral("P1");
            l.productName = QStringLiteral("商品1");
            l.unit = QStringLiteral("个");
            l.quantity = q.toDouble();
            l.price = money("3.00");
            l.movementNo = w;
            l.storeNo = QStringLiteral("002");
            l.operatorNo = QStringLiteral("001");
            procs::spSaveKHRetuStore(db, l);
        }
        tx.commit();
    } catch (const DbError &) {
        saved = false;
    }
    QCOMPARE(saved, accepted);
    QCOMPARE(db.scalar(QStringLiteral("SELECT SUM(THSL) FROM XSCBB WHERE XSNO = ?"), {sale.saleNo}).toDouble(), returned);
    QCOMPARE(shop::stock(db, QStringLiteral("P1"), QStringLiteral("002")), returned);
    QCOMPARE(procs::partyBalance(db, procs::Ledger::Customer, QStringLiteral("C01")), *Money::parse(balance));
    if (accepted) {
        QCOMPARE(shop::count(db, QStringLiteral("KHTHSJB"), QStringLiteral("THDNO = ? AND KHNO = 'C01'"), {c}), 1);
        QCOMPARE(shop::count(db, QStringLiteral("KHTHMXB"), QStringLiteral("THDNO = ? AND XSNO = ?"), {c, sale.saleNo}),
                 quantities.size());
        QCOMPARE(shop::count(db, QStringLiteral("KHJSWLB"), QStringLiteral("DJBH = ? AND JD = '借'"), {c}), 1);
        QCOMPARE(shop::count(db, QStringLiteral("QTJHDMXB"), QStringLiteral("JHDNO = ? AND WLTYPE = '客户退货'"), {c}),
                 quantities.size());
    } else {
        QCOMPARE(shop::tableCounts(db), before);
    }
    checkInvariants(db);
}

// ---- Return to supplier -------------------------------------------------------------------------

void TestProcs::supplierReturn_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<double>("movedAwayFirst");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("used");
    QTest::addColumn<QString>("balance");
    row("partOfTheLine", QStringLiteral("S01"), QStringList{"4"}, 0.0, true, 4.0, QStringLiteral("12.00"));
    row("twoLinesOneEntry", QStringLiteral("S01"), QStringList{"4", "3"}, 0.0, true, 7.0, QStringLiteral("6.00"));
    row("wholeLine", QStringLiteral("S01"), QStringList{"10"}, 0.0, true, 10.0, QStringLiteral("0.00"));
    row("beyondTheLine", QStringLiteral("S01"), QStringList{"10.5"}, 0.0, false, 0.0, QStringLiteral("20.00"));
    row("beyondTheStore", QStringLiteral("S01"), QStringList{"8"}, 5.0, false, 0.0, QStringLiteral("20.00"));
    row("anotherSuppliersReceipt", QStringLiteral("S02"), QStringList{"1"}, 0.0, false, 0.0, QStringLiteral("20.00"));
}

void TestProcs::supplierReturn()
{
    QFETCH(QString, engine);
    QFETCH(QString, supplier);
    QFETCH(QStringList, quantities);
    QFETCH(double, movedAwayFirst);
    QFETCH(bool, accepted);
    QFETCH(double, used);
    QFETCH(QString, balance);
    Env env(engine);
    Db &db = *env.db;
    const QString r1 = shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("2.00")}});
    if (movedAwayFirst > 0)
        procs::spDPCL(db, QStringLiteral("W-move"), QStringLiteral("002"), QStringLiteral("001"), movedAwayFirst,
                      QStringLiteral("P1"), QStringLiteral("商品1"), QStringLiteral("个"), QStringLiteral("001"));
    const double stockBefore = shop::stock(db, QStringLiteral("P1"));
    const QStringList before = shop::tableCounts(db);
    const QString t = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("T"));
    const QString f = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("F"));
    const QString w = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("W"));
    bool saved = true;
    double total = 0;
    try {
        Transaction tx(db);
        for (const QString &q : quantities) {
            procs::spSaveGysRetuStore(db, {t, f, r1, supplier, QStringLiteral("P1"), QStringLiteral("商品1"),
                                           QStringLiteral("个"), q.toDouble(), money("2.00"), w, QStringLiteral("001"),
                                           QStringLiteral("001")});
            total += q.toDouble();
        }
        tx.commit();
    } catch (const DbError &) {
        saved = false;
    }
    QCOMPARE(saved, accepted);
    QCOMPARE(db.scalar(QStringLiteral("SELECT XSSL FROM JHDMXB WHERE JHDNO = ?"), {r1}).toDouble(), used);
    QCOMPARE(shop::receiptUseMismatches(db), QStringList());
    QCOMPARE(procs::partyBalance(db, procs::Ledger::Supplier, QStringLiteral("S01")), *Money::parse(balance));
    if (accepted) {
        QCOMPARE(shop::stock(db, QStringLiteral("P1")), stockBefore - total);
        QCOMPARE(shop::count(db, QStringLiteral("GYSTHSJB"), QStringLiteral("THDNO = ? AND CSNO = ?"), {t, supplier}), 1);
        QCOMPARE(shop::count(db, QStringLiteral("GYSTHMXB"), QStringLiteral("THDNO = ? AND JHDNO = ?"), {t, r1}),
                 quantities.size());
        QCOMPARE(shop::count(db, QStringLiteral("GYSJSWLB"), QStringLiteral("DJBH = ? AND JD = '贷'"), {t}), 1);
    } else {
        QCOMPARE(shop::tableCounts(db), before);
    }
    checkInvariants(db);
}

// ---- Loss write-off ---------------------------------------------------------------------------

void TestProcs::lossWriteOff_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("receipt"); // "R1", "R2" (the line's second receipt), "unknown"
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("usedR1");
    row("partOfTheLine", QStringLiteral("R1"), 3.0, true, 3.0);
    row("wholeLine", QStringLiteral("R1"), 10.0, true, 10.0);
    row("beyondTheLine", QStringLiteral("R1"), 10.5, false, 0.0);
    row("otherReceiptUntouched", QStringLiteral("R2"), 2.0, true, 0.0);
    row("unknownReceipt", QStringLiteral("unknown"), 1.0, false, 0.0);
}

void TestProcs::lossWriteOff()
{
    QFETCH(QString, engine);
    QFETCH(QString, receipt);
    QFETCH(double, quantity);
    QFETCH(bool, accepted);
    QFETCH(double, usedR1);
    Env env(engine);
    Db &db = *env.db;
    const QString r1 = shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("2.00")}});
    const QString r2 = shop::receive(db, QStringLiteral("S02"), {{QStringLiteral("P1"), 10, QStringLiteral("2.40")}});
    const QStringList before = shop::tableCounts(db);
    const QString source = receipt == u"R1" ? r1 : receipt == u"R2" ? r2 : QStringLiteral("J000");
    bool saved = true;
    try {
        Transaction tx(db);
        procs::saveLoss(db, QStringLiteral("B1"), QStringLiteral("P1"), QStringLiteral("商品1"), QStringLiteral("个"),
                        quantity, money("2.00"), money("2.00").times(quantity), source, QStringLiteral("W-B1"),
                        QStringLiteral("001"), QStringLiteral("001"));
        tx.commit();
    } catch (const DbError &) {
        saved = false;
    }
    QCOMPARE(saved, accepted);
    QCOMPARE(db.scalar(QStringLiteral("SELECT XSSL FROM JHDMXB WHERE JHDNO = ?"), {r1}).toDouble(), usedR1);
    if (accepted) {
        QCOMPARE(shop::stock(db, QStringLiteral("P1")), 20 - quantity);
        QCOMPARE(db.scalar(QStringLiteral("SELECT XSSL FROM JHDMXB WHERE JHDNO = ?"), {source}).toDouble(), quantity);
        QCOMPARE(shop::count(db, QStringLiteral("BSB"), QStringLiteral("BSDNO = 'B1' AND BNNO = '001' AND JE = ?"),
                             {money("2.00").times(quantity).toDb()}),
                 1);
        QCOMPARE(shop::count(db, QStringLiteral("QTJHDMXB"), QStringLiteral("JHDNO = 'B1' AND WLTYPE = '报损'")), 1);
    } else {
        QCOMPARE(shop::tableCounts(db), before);
    }
    checkInvariants(db);
}

// ---- Transfer -----------------------------------------------------------------------------------

void TestProcs::transfer_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("inStore");
    QTest::addColumn<QString>("outStore");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("stock001");
    QTest::addColumn<double>("stock002");
    row("partOfTheStock", QStringLiteral("002"), QStringLiteral("001"), 4.0, true, 6.0, 4.0);
    row("allOfTheStock", QStringLiteral("002"), QStringLiteral("001"), 10.0, true, 0.0, 10.0);
    row("moreThanTheStock", QStringLiteral("002"), QStringLiteral("001"), 10.5, false, 10.0, 0.0);
    row("fromAnEmptyStore", QStringLiteral("001"), QStringLiteral("002"), 1.0, false, 10.0, 0.0);
    row("sameStore", QStringLiteral("001"), QStringLiteral("001"), 3.0, true, 10.0, 0.0);
    row("unknownReceivingStore", QStringLiteral("009"), QStringLiteral("001"), 1.0, false, 10.0, 0.0);
}

void TestProcs::transfer()
{
    QFETCH(QString, engine);
    QFETCH(QString, inStore);
    QFETCH(QString, outStore);
    QFETCH(double, quantity);
    QFETCH(bool, accepted);
    QFETCH(double, stock001);
    QFETCH(double, stock002);
    Env env(engine);
    Db &db = *env.db;
    shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("2.00")}});
    const QStringList before = shop::tableCounts(db);
    const QString w = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("W"));
    bool saved = false;
    {
        Transaction tx(db);
        saved = env.dm.SaveDPCL(w, inStore, outStore, quantity, QStringLiteral("P1"), QStringLiteral("商品1"),
                                QStringLiteral("个"));
        if (saved)
            tx.commit();
    }
    QCOMPARE(saved, accepted);
    QCOMPARE(shop::stock(db, QStringLiteral("P1"), QStringLiteral("001")), stock001);
    QCOMPARE(shop::stock(db, QStringLiteral("P1"), QStringLiteral("002")), stock002);
    if (accepted) {
        QCOMPARE(shop::count(db, QStringLiteral("QTJHDMXB"), QStringLiteral("WLNO = ? AND WLTYPE = '调出' AND CKNO = ?"),
                             {w, outStore}),
                 1);
        QCOMPARE(shop::count(db, QStringLiteral("QTJHDMXB"), QStringLiteral("WLNO = ? AND WLTYPE = '调入' AND CKNO = ?"),
                             {w, inStore}),
                 1);
    } else {
        QCOMPARE(shop::tableCounts(db), before);
    }
    checkInvariants(db);
}

// ---- Display-out and shelf return -----------------------------------------------------------------

void TestProcs::displayOutAndShelfReturn()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P2"), 10, QStringLiteral("2.00")}});
    procs::spSaveOutStore(db, QStringLiteral("C1"), QStringLiteral("P2"), QStringLiteral("商品2"), 3,
                          QStringLiteral("出样"), QStringLiteral("W-C1"), QStringLiteral("001"), QStringLiteral("001"));
    QCOMPARE(shop::stock(db, QStringLiteral("P2")), 7.0);
    QCOMPARE(shop::count(db, QStringLiteral("CKDB"), QStringLiteral("CKDNO = 'C1' AND CKFS = '出样' AND SL = 3 AND CKNO = '001'")), 1);
    QCOMPARE(shop::count(db, QStringLiteral("QTJHDMXB"), QStringLiteral("JHDNO = 'C1' AND WLTYPE = '出样' AND JSDW = '箱'")), 1);
    // While stock is managed (isCheckStore "-1", the default) more than the store holds is refused
    // and leaves nothing; with it off the store may go below zero.
    const auto outEight = [&] {
        procs::spSaveOutStore(db, QStringLiteral("C2"), QStringLiteral("P2"), QStringLiteral("商品2"), 8,
                              QStringLiteral("出样"), QStringLiteral("W-C2"), QStringLiteral("001"), QStringLiteral("001"));
    };
    QVERIFY_THROWS_EXCEPTION(procs::StockShortage, outEight());
    QCOMPARE(shop::stock(db, QStringLiteral("P2")), 7.0);
    QCOMPARE(shop::count(db, QStringLiteral("CKDB"), QStringLiteral("CKDNO = 'C2'")), 0);
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '0' WHERE VRNAME = 'isCheckStore'"));
    outEight();
    QCOMPARE(shop::stock(db, QStringLiteral("P2")), -1.0);
    QVERIFY_THROWS_EXCEPTION(DbError, procs::spSaveOutStore(db, QStringLiteral("C3"), QStringLiteral("P2"), QString(), 1,
                                                            QStringLiteral("入库"), QStringLiteral("W-C3"),
                                                            QStringLiteral("001"), QStringLiteral("001")));

    QVERIFY(env.dm.SaveShelfReturn(QStringLiteral("t1"), QStringLiteral("P2"), QStringLiteral("商品2"), 4,
                                   QStringLiteral("W-t1"), QStringLiteral("001")));
    QCOMPARE(shop::stock(db, QStringLiteral("P2")), 3.0);
    QCOMPARE(shop::count(db, QStringLiteral("HJTHB"), QStringLiteral("THNO = 't1' AND SL = 4 AND BNNO = '001'")), 1);
    QCOMPARE(shop::count(db, QStringLiteral("QTJHDMXB"),
                         QStringLiteral("WLNO = 'W-t1' AND JHDNO = 't1' AND WLTYPE = '退样' AND JSDW = '箱' AND SL = 4")),
             1);
    QVERIFY(!env.dm.SaveShelfReturn(QStringLiteral("t2"), QStringLiteral("P99"), QString(), 1, QStringLiteral("W-t2"),
                                    QStringLiteral("001")));
    QCOMPARE(shop::count(db, QStringLiteral("HJTHB"), QStringLiteral("THNO = 't2'")), 0);
    checkInvariants(db);
}

// ---- Wholesale sale on account --------------------------------------------------------------------

void TestProcs::wholesaleAccount_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QStringList>("entries"); // side:amount:balance in the order written
    row("paidInPart", QStringLiteral("60"), QStringList{"贷:100.00:100.00", "借:60.00:40.00"});
    row("paidInFull", QStringLiteral("100"), QStringList{"贷:100.00:100.00", "借:100.00:0.00"});
    row("changeIsNotAPayment", QStringLiteral("120"), QStringList{"贷:100.00:100.00", "借:100.00:0.00"});
    row("nothingPaid", QStringLiteral("0"), QStringList{"贷:100.00:100.00"});
}

void TestProcs::wholesaleAccount()
{
    QFETCH(QString, engine);
    QFETCH(QString, paid);
    QFETCH(QStringList, entries);
    Env env(engine);
    Db &db = *env.db;
    shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("2.00")}});
    const shop::SaleNumbers sale = shop::sell(db, env.dm, QStringLiteral("C01"),
                                              {{QStringLiteral("P1"), 10, QStringLiteral("10.00")}},
                                              *Money::parse(paid));
    QStringList actual;
    QSqlQuery q = db.exec(QStringLiteral("SELECT JD, JF, DF, YE, JSNO, DJBH FROM KHJSWLB WHERE KHNO = 'C01' ORDER BY XH"));
    while (q.next()) {
        const bool debit = q.value(0).toString() == u"借";
        actual << q.value(0).toString() + u':' + Money::fromDb(q.value(debit ? 1 : 2)).toString() + u':'
                      + Money::fromDb(q.value(3)).toString();
        QVERIFY(q.value(4).toString().startsWith(u'K'));
        QCOMPARE(q.value(5).toString(), sale.saleNo);
    }
    QCOMPARE(actual, entries);
    // An unknown sale or a sale of another customer is refused.
    QVERIFY(!env.dm.SaveKHSellWL(QStringLiteral("X000"), QStringLiteral("C01"), money("1"), money("1")));
    QVERIFY(!env.dm.SaveKHSellWL(sale.saleNo, QStringLiteral("C02"), money("1"), money("1")));
    QVERIFY(!env.dm.SaveKHSellWL(sale.saleNo, QStringLiteral("C01"), money("-1"), money("1")));
    QCOMPARE(shop::count(db, QStringLiteral("KHJSWLB")), entries.size());
    checkInvariants(db);
}

// ---- Receipt auditing -----------------------------------------------------------------------------

void TestProcs::auditingOrder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("accepted");
    row("pendingLine", QStringLiteral("BP1"), 4, 1, true);
    row("unknownLine", QStringLiteral("BPX"), 4, 1, false);
    row("alreadyAudited", QStringLiteral("BP1"), 4, 2, false);
    row("negativeQuantity", QStringLiteral("BP1"), -1, 1, false);
}

void TestProcs::auditingOrder()
{
    QFETCH(QString, engine);
    QFETCH(QString, product);
    QFETCH(int, quantity);
    QFETCH(int, times);
    QFETCH(bool, accepted);
    Env env(engine);
    Db &db = *env.db;
    db.exec(QStringLiteral("INSERT INTO COMEINPRODUCT (CPSERIALNO, CPNO, BSNO) VALUES ('CP1', 'N1', 'B01')"));
    db.exec(QStringLiteral("INSERT INTO COMEINPRODUCTPARTICULAR (CPSERIALNO, BPSERIALNO, CPUNIT, CPCOUNT, AUDITINGFLAG) "
                           "VALUES ('CP1', 'BP1', '个', 5, '0')"));
    bool ok = true;
    for (int i = 0; i < times; ++i)
        ok = env.dm.SaveAuditingOrder(QStringLiteral("CP1"), product, quantity, money("2.50"));
    QCOMPARE(ok, accepted);
    QSqlQuery q = db.exec(QStringLiteral("SELECT CPCOUNT, CPPRICE, AUDITINGFLAG FROM COMEINPRODUCTPARTICULAR"));
    QVERIFY(q.next());
    const bool audited = product == u"BP1" && quantity >= 0;
    QCOMPARE(q.value(0).toInt(), audited ? quantity : 5);
    QCOMPARE(Money::fromDb(q.value(1)), audited ? money("2.50") : Money());
    QCOMPARE(q.value(2).toString(), audited ? QStringLiteral("1") : QStringLiteral("0"));
}

// A receipt listing one product on two lines (and another product between them): each call confirms
// one line, in stored order, with its own quantity and price; a third call for the product finds
// nothing pending and is refused. It once confirmed both lines with the first line's values and then
// refused the second line, so such a receipt could not be audited at all.
void TestProcs::auditingOrderOneProductOnTwoLines()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    db.exec(QStringLiteral("INSERT INTO COMEINPRODUCT (CPSERIALNO, CPNO, BSNO) VALUES ('CP1', 'N1', 'B01')"));
    for (const char *values : {"('CP1', 'BP1', '个', 5, '0')", "('CP1', 'BP2', '盒', 2, '0')", "('CP1', 'BP1', '个', 3, '0')",
                               "('CP2', 'BP1', '个', 9, '0')"})
        db.exec(QStringLiteral("INSERT INTO COMEINPRODUCTPARTICULAR (CPSERIALNO, BPSERIALNO, CPUNIT, CPCOUNT, AUDITINGFLAG) "
                               "VALUES %1").arg(QString::fromLatin1(values)));
    {
        // As the auditing window saves: one transaction, one call per line of the sheet.
        Transaction tx(db);
        QVERIFY(env.dm.SaveAuditingOrder(QStringLiteral("CP1"), QStringLiteral("BP1"), 6, money("2.50")));
        QVERIFY(env.dm.SaveAuditingOrder(QStringLiteral("CP1"), QStringLiteral("BP1"), 3, money("4.00")));
        QVERIFY(env.dm.SaveAuditingOrder(QStringLiteral("CP1"), QStringLiteral("BP2"), 2, money("1.25")));
        tx.commit();
    }
    const auto lines = [&] {
        QStringList out;
        QSqlQuery q = db.exec(QStringLiteral("SELECT CPSERIALNO, BPSERIALNO, CPCOUNT, CPPRICE, AUDITINGFLAG "
                                             "FROM COMEINPRODUCTPARTICULAR ORDER BY CPSERIALNO, BPSERIALNO, CPCOUNT"));
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            Money::fromDb(q.value(3)).toString(), q.value(4).toString());
        return out;
    };
    const QStringList audited{"CP1|BP1|3|4.00|1", "CP1|BP1|6|2.50|1", "CP1|BP2|2|1.25|1", "CP2|BP1|9|0.00|0"};
    QCOMPARE(lines(), audited);
    QVERIFY(!env.dm.SaveAuditingOrder(QStringLiteral("CP1"), QStringLiteral("BP1"), 1, money("9.00")));
    QCOMPARE(lines(), audited);
}

// ---- Look-ups -------------------------------------------------------------------------------------

void TestProcs::storeCountAndLastDate()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    QCOMPARE(procs::spGetSPStoreCount(db, QStringLiteral("P1"), QStringLiteral("001")), 0.0);
    QCOMPARE(procs::spGetProductLastDate(db, QStringLiteral("P1")), QString());
    shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 7.5, QStringLiteral("2.00")}});
    QCOMPARE(procs::spGetSPStoreCount(db, QStringLiteral("P1"), QStringLiteral("001")), 7.5);
    QCOMPARE(procs::spGetSPStoreCount(db, QStringLiteral("P1"), QStringLiteral("002")), 0.0);
    const QString today = dbToday(db);
    QCOMPARE(procs::spGetProductLastDate(db, QStringLiteral("P1")),
             today.left(4) + u'-' + today.mid(4, 2) + u'-' + today.right(2));
    QCOMPARE(procs::spGetProductLastDate(db, QStringLiteral("P2")), QString());
}

// ---- Refused lines ----------------------------------------------------------------------------------

void TestProcs::refusedLineLeavesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("badLine");
    for (const char *c : {"receiptUnknownProduct", "receiptUnknownStore", "receiptUnknownSupplier",
                          "receiptUnknownHandler", "receiptNegativeQuantity", "receiptNotANumber",
                          "receiptInfiniteQuantity", "receiptNegativePrice", "receiptNameTooWide", "receiptUnitTooWide",
                          "receiptRemarkTooWide", "receiptOtherSuppliersNumber", "receiptEmptyMovementNo",
                          "saleUnknownProduct", "saleAboveStock", "saleProductNumberTooLong", "transferUnknownProduct",
                          "lossUnknownLine", "supplierReturnUnknownReceipt", "customerReturnUnknownSale",
                          "movementUnknownKind"})
        row(c, QString::fromLatin1(c));
}

void TestProcs::refusedLineLeavesNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, badLine);
    Env env(engine);
    Db &db = *env.db;
    const QString r1 = shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("2.00")},
                                                                 {QStringLiteral("P2"), 10, QStringLiteral("3.00")}});
    const QStringList before = shop::tableCounts(db);

    const QString j = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("J"));
    const QString f = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("F"));
    const QString w = procs::spGetSerialNo(db, QStringLiteral("001"), QStringLiteral("W"));
    const auto receiptLine = [&](const QString &product, double quantity) {
        return procs::InStoreLine{j, f, QStringLiteral("D1"), QStringLiteral("S01"), QStringLiteral("Z01"),
                                  QDateTime::currentDateTime(), QString(), product, QStringLiteral("名称"),
                                  QStringLiteral("个"), quantity, money("1.00"), w, QStringLiteral("001"),
                                  QStringLiteral("001")};
    };
    try {
        Transaction tx(db);
        // Two good lines of a receipt, a good sale line, then the bad one: the whole document goes.
        procs::spSaveInStore(db, receiptLine(QStringLiteral("P1"), 2));
        procs::spSaveInStore(db, receiptLine(QStringLiteral("P3"), 1));
        procs::spDayOver(db, QStringLiteral("X1"), QStringLiteral("001"), QStringLiteral("P1"), 3);
        procs::bookMovement(db, {w, QStringLiteral("X1"), QStringLiteral("P1"), QString(), QString(), 3,
                                 QStringLiteral("001"), QStringLiteral("销售"), QStringLiteral("001")});
        procs::InStoreLine bad = receiptLine(QStringLiteral("P2"), 1);
        if (badLine == u"receiptUnknownProduct")
            bad.productNo = QStringLiteral("P99");
        else if (badLine == u"receiptUnknownStore")
            bad.storeNo = QStringLiteral("009");
        else if (badLine == u"receiptUnknownSupplier")
            bad.supplierNo = QStringLiteral("S09");
        else if (badLine == u"receiptUnknownHandler")
            bad.handlerNo = QStringLiteral("Z09");
        else if (badLine == u"receiptNegativeQuantity")
            bad.quantity = -1;
        else if (badLine == u"receiptNotANumber")
            bad.quantity = std::numeric_limits<double>::quiet_NaN();
        else if (badLine == u"receiptInfiniteQuantity")
            bad.quantity = std::numeric_limits<double>::infinity();
        else if (badLine == u"receiptNegativePrice")
            bad.price = money("-0.01");
        else if (badLine == u"receiptNameTooWide")
            bad.productName = QString(21, QChar(0x5546)); // 42 bytes in a column of 40
        else if (badLine == u"receiptUnitTooWide")
            bad.unit = QStringLiteral("个个个");           // 6 bytes in a column of 4
        else if (badLine == u"receiptRemarkTooWide")
            bad.remark = QString(41, u'r');
        else if (badLine == u"receiptOtherSuppliersNumber")
            bad.receiptNo = r1, bad.supplierNo = QStringLiteral("S02");
        else if (badLine == u"receiptEmptyMovementNo")
            bad.movementNo.clear();

        if (badLine.startsWith(u"receipt")) {
            procs::spSaveInStore(db, bad);
        } else if (badLine == u"saleUnknownProduct") {
            procs::spDayOver(db, QStringLiteral("X1"), QStringLiteral("001"), QStringLiteral("P99"), 1);
        } else if (badLine == u"saleAboveStock") {
            procs::bookMovement(db, {w, QStringLiteral("X1"), QStringLiteral("P2"), QString(), QString(), 10.5,
                                     QStringLiteral("001"), QStringLiteral("销售"), QStringLiteral("001")});
        } else if (badLine == u"saleProductNumberTooLong") {
            procs::spDayOver(db, QStringLiteral("X1"), QStringLiteral("001"), QStringLiteral("P123456789012345"), 1);
        } else if (badLine == u"transferUnknownProduct") {
            procs::spDPCL(db, w, QStringLiteral("002"), QStringLiteral("001"), 1, QStringLiteral("P99"), QString(),
                          QString(), QStringLiteral("001"));
        } else if (badLine == u"lossUnknownLine") {
            procs::saveLoss(db, QStringLiteral("B1"), QStringLiteral("P3"), QString(), QString(), 1, money("1"),
                            money("1"), r1, w, QStringLiteral("001"), QStringLiteral("001"));
        } else if (badLine == u"supplierReturnUnknownReceipt") {
            procs::spSaveGysRetuStore(db, {QStringLiteral("T1"), f, QStringLiteral("J000"), QStringLiteral("S01"),
                                           QStringLiteral("P1"), QString(), QString(), 1, money("1"), w,
                                           QStringLiteral("001"), QStringLiteral("001")});
        } else if (badLine == u"customerReturnUnknownSale") {
            procs::spSaveKHRetuStore(db, {QStringLiteral("c1"), QStringLiteral("K1"), r1, QStringLiteral("X000"),
                                          QStringLiteral("C01"), QStringLiteral("P1"), QString(), QString(), 1,
                                          money("1"), w, QStringLiteral("001"), QStringLiteral("001")});
        } else if (badLine == u"movementUnknownKind") {
            procs::bookMovement(db, {w, QStringLiteral("X1"), QStringLiteral("P1"), QString(), QString(), 1,
                                     QStringLiteral("001"), QStringLiteral("赠送"), QStringLiteral("001")});
        }
        tx.commit();
        QFAIL("the bad line was accepted");
    } catch (const DbError &) {
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(shop::tableCounts(db), before);
    checkInvariants(db);
}

QTEST_GUILESS_MAIN(TestProcs)
#include "tst_procs.moc"
