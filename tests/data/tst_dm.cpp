#include "core/Settings.h"
#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QSqlQuery>
#include <QTest>

#include <stdexcept>

namespace {

template <typename... T>
void row(const char *name, const T &...values)
{
    for (const QString &e : testdb::engines()) {
        QTestData &d = QTest::newRow(qPrintable(testdb::rowName(e, QString::fromUtf8(name))));
        d << e;
        (d << ... << values);
    }
}

struct Env
{
    explicit Env(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("dm"))), dm(*db, [this] { return operatorNo; })
    {
        shop::seed(*db);
    }
    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    QString operatorNo = QStringLiteral("001");
    TfrmDM dm;
};

Money money(const char *text)
{
    return *Money::parse(QString::fromUtf8(text));
}

const QDate kDay(2026, 12, 15);

void addTakings(Db &db, const QString &saleNo, const QString &cashier, const QDateTime &at, const char *amount,
                int handedIn = 0)
{
    db.exec(QStringLiteral("INSERT INTO SYYSKB (XSNO, SKDATE, SKMONEY, BNNO, JKFLAG) VALUES (?, ?, ?, ?, ?)"),
            {saleNo, at, money(amount).toDb(), cashier, handedIn});
}

// Takings around kDay: cashier 001 has 3.75 open on the day itself.
void seedTakings(Db &db)
{
    addTakings(db, QStringLiteral("X1"), QStringLiteral("001"), QDateTime(kDay.addDays(-1), QTime(23, 59, 59)), "10.00");
    addTakings(db, QStringLiteral("X2"), QStringLiteral("001"), QDateTime(kDay, QTime(0, 0)), "1.25");
    addTakings(db, QStringLiteral("X3"), QStringLiteral("001"), QDateTime(kDay, QTime(12, 0)), "2.50");
    addTakings(db, QStringLiteral("X4"), QStringLiteral("001"), QDateTime(kDay, QTime(13, 0)), "100.00", 1);
    addTakings(db, QStringLiteral("X5"), QStringLiteral("001"), QDateTime(kDay.addDays(1), QTime(0, 0)), "50.00");
    addTakings(db, QStringLiteral("X6"), QStringLiteral("002"), QDateTime(kDay, QTime(9, 0)), "7.00");
}

} // namespace

class TestDm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void findProduct_data() { testdb::addEngineRows(); }
    void findProduct();
    void lookupsSwallowErrors_data() { testdb::addEngineRows(); }
    void lookupsSwallowErrors();
    void cashierTakings_data();
    void cashierTakings();
    void handInMarksOnlySummedRows_data() { testdb::addEngineRows(); }
    void handInMarksOnlySummedRows();
    void accountEntries_data();
    void accountEntries();
    void staleBalanceIsContinued_data() { testdb::addEngineRows(); }
    void staleBalanceIsContinued();
    void failedSaverRollsBackDocument_data() { testdb::addEngineRows(); }
    void failedSaverRollsBackDocument();
    void checkedCounts_data() { testdb::addEngineRows(); }
    void checkedCounts();
    void stockPeriod_data() { testdb::addEngineRows(); }
    void stockPeriod();
    void oneInstanceForTheWindows_data() { testdb::addEngineRows(); }
    void oneInstanceForTheWindows();
};

void TestDm::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestDm::findProduct()
{
    QFETCH(QString, engine);
    Env env(engine);
    QVERIFY(env.dm.FindProduct(QStringLiteral("P2")));
    QCOMPARE(env.dm.ProductNo, QStringLiteral("P2"));
    QCOMPARE(env.dm.ProductName, QStringLiteral("商品2"));
    QCOMPARE(env.dm.ProductUnit, QStringLiteral("箱"));
    QCOMPARE(env.dm.ProductPrice, money("3.00"));
    QCOMPARE(env.dm.ProductCost, money("4.00"));
    // A product that does not exist leaves the previous one's fields in place.
    QVERIFY(!env.dm.FindProduct(QStringLiteral("P99")));
    QCOMPARE(env.dm.ProductNo, QStringLiteral("P2"));
    QCOMPARE(env.dm.ProductCost, money("4.00"));
    QVERIFY(!env.dm.FindProduct(QStringLiteral("p2")));
}

void TestDm::lookupsSwallowErrors()
{
    QFETCH(QString, engine);
    Env env(engine);
    QCOMPARE(env.dm.GetStoreCount(QStringLiteral("P1"), QStringLiteral("001")), 0.0);
    shop::receive(*env.db, QStringLiteral("S01"), {{QStringLiteral("P1"), 2.5, QStringLiteral("1.00")}});
    QCOMPARE(env.dm.GetStoreCount(QStringLiteral("P1"), QStringLiteral("001")), 2.5);
    QCOMPARE(env.dm.GetStoreCount(QStringLiteral("P1234567890123456"), QStringLiteral("001")), 0.0);
    QCOMPARE(env.dm.GetSerialNo(QStringLiteral("001"), QStringLiteral("XX")), QString());
    QCOMPARE(env.dm.GetSerialNo(QStringLiteral("001"), QStringLiteral("j")).left(1), QStringLiteral("j"));
    QCOMPARE(env.dm.GetSupplierBalance(QStringLiteral("S01")), money("2.50"));
    QCOMPARE(env.dm.GetClientBalance(QStringLiteral("C01")), Money());
}

void TestDm::cashierTakings_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("cashier");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QStringList>("sales");
    row("openTakingsOfTheDay", QStringLiteral("001"), kDay, QStringLiteral("3.75"), QStringList{"X2", "X3"});
    row("previousDayAlone", QStringLiteral("001"), kDay.addDays(-1), QStringLiteral("10.00"), QStringList{"X1"});
    row("midnightBelongsToNextDay", QStringLiteral("001"), kDay.addDays(1), QStringLiteral("50.00"), QStringList{"X5"});
    row("otherCashier", QStringLiteral("002"), kDay, QStringLiteral("7.00"), QStringList{"X6"});
    row("noTakings", QStringLiteral("003"), kDay, QStringLiteral("0.00"), QStringList());
}

void TestDm::cashierTakings()
{
    QFETCH(QString, engine);
    QFETCH(QString, cashier);
    QFETCH(QDate, day);
    QFETCH(QString, sum);
    QFETCH(QStringList, sales);
    Env env(engine);
    seedTakings(*env.db);
    QCOMPARE(env.dm.GetCashierTakings(cashier, day), sum);
    const CashierTakings t = env.dm.ReadCashierTakings(cashier, day);
    QCOMPARE(t.saleNos, sales);
    QCOMPARE(t.text(), sum);
}

void TestDm::handInMarksOnlySummedRows()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    seedTakings(db);
    const CashierTakings shown = env.dm.ReadCashierTakings(QStringLiteral("001"), kDay);
    QCOMPARE(shown.text(), QStringLiteral("3.75"));
    // A sale saved while the day-end window shows the amount.
    addTakings(db, QStringLiteral("X7"), QStringLiteral("001"), QDateTime(kDay, QTime(18, 0)), "4.00");

    QVERIFY(env.dm.SaveCashierHandIn(QStringLiteral("j1"), QDateTime(kDay, QTime(19, 30)), QStringLiteral("001"),
                                     QStringLiteral("系统管理员"), money("3.70"), shown));
    QSqlQuery q = db.exec(QStringLiteral("SELECT SYYNO, SYYNAME, SJJE, YJJE, BNNO FROM SYYJKB WHERE JKLSNO = 'j1'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("001"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("系统管理员"));
    QCOMPARE(Money::fromDb(q.value(2)), money("3.70"));
    QCOMPARE(Money::fromDb(q.value(3)), money("3.75"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("001"));
    QCOMPARE(shop::count(db, QStringLiteral("SYYSKB"), QStringLiteral("JKFLAG = 1 AND XSNO IN ('X2', 'X3')")), 2);
    QCOMPARE(shop::count(db, QStringLiteral("SYYSKB"), QStringLiteral("JKFLAG = 0 AND XSNO IN ('X1', 'X5', 'X6', 'X7')")), 4);
    QCOMPARE(env.dm.GetCashierTakings(QStringLiteral("001"), kDay), QStringLiteral("4.00"));

    // Handing in the same rows twice is refused and records nothing.
    QVERIFY(!env.dm.SaveCashierHandIn(QStringLiteral("j2"), QDateTime(kDay, QTime(20, 0)), QStringLiteral("001"),
                                      QStringLiteral("系统管理员"), money("3.75"), shown));
    QCOMPARE(shop::count(db, QStringLiteral("SYYJKB")), 1);
    QCOMPARE(shop::count(db, QStringLiteral("SYYSKB"), QStringLiteral("JKFLAG = 0 AND XSNO = 'X7'")), 1);
    // Takings read for another cashier cannot be handed in under this one.
    QVERIFY(!env.dm.SaveCashierHandIn(QStringLiteral("j3"), QDateTime(kDay, QTime(20, 0)), QStringLiteral("002"),
                                      QString(), money("4.00"), env.dm.ReadCashierTakings(QStringLiteral("001"), kDay)));
    QCOMPARE(shop::count(db, QStringLiteral("SYYJKB")), 1);
}

void TestDm::accountEntries_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("supplier");
    QTest::addColumn<QString>("prior");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("balance");
    row("supplierCreditLowers", true, QStringLiteral("1000"), QStringLiteral("300"), QStringLiteral("贷"), true,
        QStringLiteral("700.00"));
    row("supplierDebitRaises", true, QStringLiteral("1000"), QStringLiteral("300"), QStringLiteral("借"), true,
        QStringLiteral("1300.00"));
    row("customerDebitLowers", false, QStringLiteral("500"), QStringLiteral("200"), QStringLiteral("借"), true,
        QStringLiteral("300.00"));
    row("customerCreditRaises", false, QStringLiteral("500"), QStringLiteral("200"), QStringLiteral("贷"), true,
        QStringLiteral("700.00"));
    row("supplierWithoutEntries", true, QString(), QStringLiteral("50"), QStringLiteral("贷"), true,
        QStringLiteral("-50.00"));
    row("customerWithoutEntries", false, QString(), QStringLiteral("50"), QStringLiteral("贷"), true,
        QStringLiteral("50.00"));
    row("otherWordRefused", true, QStringLiteral("1000"), QStringLiteral("300"), QStringLiteral("付"), false,
        QStringLiteral("1000.00"));
}

void TestDm::accountEntries()
{
    QFETCH(QString, engine);
    QFETCH(bool, supplier);
    QFETCH(QString, prior);
    QFETCH(QString, amount);
    QFETCH(QString, side);
    QFETCH(bool, accepted);
    QFETCH(QString, balance);
    Env env(engine);
    Db &db = *env.db;
    const QString party = supplier ? QStringLiteral("S01") : QStringLiteral("C01");
    const QString table = supplier ? QStringLiteral("GYSJSWLB") : QStringLiteral("KHJSWLB");
    const auto save = [&](const QString &no, const QString &a, const QString &s, Money shown) {
        return supplier ? env.dm.SaveSupplierAccount(no, party, QStringLiteral("摘要"), QStringLiteral("V1"),
                                                     *Money::parse(a), s, shown)
                        : env.dm.SaveClientAccount(no, party, QStringLiteral("摘要"), QStringLiteral("V1"),
                                                   *Money::parse(a), s, shown);
    };
    if (!prior.isEmpty())
        QVERIFY(save(QStringLiteral("E0"), prior, supplier ? QStringLiteral("借") : QStringLiteral("贷"), Money()));
    QCOMPARE(save(QStringLiteral("E1"), amount, side, *Money::parse(balance)), accepted);
    const Money now = supplier ? env.dm.GetSupplierBalance(party) : env.dm.GetClientBalance(party);
    QCOMPARE(now, *Money::parse(balance));
    QSqlQuery q = db.exec(QStringLiteral("SELECT JF, DF, JD, YE, ZY, PZHM, DJBH, BNNO FROM %1 WHERE JSNO = 'E1'").arg(table));
    QCOMPARE(q.next(), accepted);
    if (accepted) {
        const bool debit = side == u"借";
        QCOMPARE(q.value(debit ? 0 : 1).isNull(), false);
        QCOMPARE(q.value(debit ? 1 : 0).isNull(), true);
        QCOMPARE(Money::fromDb(q.value(debit ? 0 : 1)), *Money::parse(amount));
        QCOMPARE(q.value(2).toString(), side);
        QCOMPARE(q.value(4).toString(), QStringLiteral("摘要"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("V1"));
        QVERIFY(q.value(6).isNull());
        QCOMPARE(q.value(7).toString(), QStringLiteral("001"));
    }
    QCOMPARE(shop::brokenLedgerChains(db), QStringList());
}

void TestDm::staleBalanceIsContinued()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    // Two tills read balance 0 for S01; the second save must continue the first one's entry.
    QVERIFY(env.dm.SaveSupplierAccount(QStringLiteral("F1"), QStringLiteral("S01"), QString(), QString(), money("100"),
                                       QStringLiteral("借"), money("100")));
    QVERIFY(env.dm.SaveSupplierAccount(QStringLiteral("F0"), QStringLiteral("S01"), QString(), QString(), money("30"),
                                       QStringLiteral("贷"), money("-30")));
    QCOMPARE(Money::fromDb(db.scalar(QStringLiteral("SELECT YE FROM GYSJSWLB WHERE JSNO = 'F0'"))), money("70"));
    // "F0" sorts before "F1", but it was written last: the balance is its YE.
    QCOMPARE(env.dm.GetSupplierBalance(QStringLiteral("S01")), money("70"));
    // A receipt continues it too, and its entry becomes the latest.
    shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 2, QStringLiteral("5.00")}});
    QCOMPARE(env.dm.GetSupplierBalance(QStringLiteral("S01")), money("80"));
    QVERIFY(!env.dm.SaveSupplierAccount(QStringLiteral("F9"), QStringLiteral("S09"), QString(), QString(), money("1"),
                                        QStringLiteral("借"), money("1")));
    QVERIFY(!env.dm.SaveSupplierAccount(QStringLiteral("F8"), QStringLiteral("S01"), QString(51, u'z'), QString(),
                                        money("1"), QStringLiteral("借"), money("81")));
    QCOMPARE(shop::brokenLedgerChains(db), QStringList());
}

void TestDm::failedSaverRollsBackDocument()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    const QString r1 = shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("2.00")}});
    const QStringList before = shop::tableCounts(db);
    const QString b = env.dm.GetSerialNo(QStringLiteral("001"), QStringLiteral("B"));
    const QString w = env.dm.GetSerialNo(QStringLiteral("001"), QStringLiteral("W"));
    {
        Transaction tx(db);
        QVERIFY(env.dm.SaveLoss(b, QStringLiteral("P1"), QStringLiteral("商品1"), QStringLiteral("个"), 4,
                                money("2.00"), money("8.00"), r1, w, QStringLiteral("001")));
        QVERIFY(env.dm.SaveShelfReturn(QStringLiteral("t1"), QStringLiteral("P1"), QStringLiteral("商品1"), 1, w,
                                       QStringLiteral("001")));
        // 4 + 7 is more than the receipt line holds.
        QVERIFY(!env.dm.SaveLoss(b, QStringLiteral("P1"), QStringLiteral("商品1"), QStringLiteral("个"), 7,
                                 money("2.00"), money("14.00"), r1, w, QStringLiteral("001")));
    }
    QCOMPARE(shop::tableCounts(db), before);
    {
        Transaction tx(db);
        QVERIFY(env.dm.SaveInStore(QStringLiteral("J1"), QStringLiteral("F1"), QString(), QStringLiteral("S01"),
                                   QStringLiteral("Z01"), QDateTime::currentDateTime(), QString(), QStringLiteral("P2"),
                                   QStringLiteral("商品2"), QStringLiteral("箱"), 3, money("1.00"), w,
                                   QStringLiteral("002")));
        QVERIFY(!env.dm.SaveInStore(QStringLiteral("J1"), QStringLiteral("F1"), QString(), QStringLiteral("S01"),
                                    QStringLiteral("Z01"), QDateTime::currentDateTime(), QString(),
                                    QStringLiteral("P99"), QString(), QString(), 3, money("1.00"), w,
                                    QStringLiteral("002")));
    }
    QCOMPARE(shop::tableCounts(db), before);
    // The acting operator comes from the login state.
    env.operatorNo = QStringLiteral("002");
    QVERIFY(env.dm.SaveShelfReturn(QStringLiteral("t2"), QStringLiteral("P1"), QString(), 1, w, QStringLiteral("001")));
    QCOMPARE(db.scalar(QStringLiteral("SELECT BNNO FROM HJTHB WHERE THNO = 't2'")).toString(), QStringLiteral("002"));
}

void TestDm::checkedCounts()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("1.00")},
                                              {QStringLiteral("P2"), 5, QStringLiteral("1.00")}});
    QVERIFY(env.dm.SaveCheckedCount(8, QStringLiteral("P1"), QStringLiteral("001")));
    QVERIFY(!env.dm.SaveCheckedCount(-1, QStringLiteral("P2"), QStringLiteral("001")));
    QVERIFY(env.dm.ApplyCheckedCounts());
    const auto values = [&](const char *product) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT CKPDSL, CKGXKCL, CKGXKCBZ, CKKCSL FROM YPDSJB WHERE SPNO = ?"),
                              {QString::fromLatin1(product)});
        q.next();
        return QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toDouble()).arg(q.value(1).toDouble()).arg(q.value(2).toInt())
            .arg(q.value(3).toDouble());
    };
    QCOMPARE(values("P1"), QStringLiteral("8|-2|1|10"));
    QCOMPARE(values("P2"), QStringLiteral("0|0|0|5"));
    // Applied counts stay applied: a later count does not change the correction.
    QVERIFY(env.dm.SaveCheckedCount(9, QStringLiteral("P1"), QStringLiteral("001")));
    QVERIFY(env.dm.ApplyCheckedCounts());
    QCOMPARE(values("P1"), QStringLiteral("9|-2|1|10"));
}

void TestDm::stockPeriod()
{
    QFETCH(QString, engine);
    Env env(engine);
    const QString format = settings::shortDateFormat();
    const QString beg = env.dm.GetCheckedDate(QStringLiteral("beg"));
    const QString end = env.dm.GetCheckedDate(QStringLiteral("end"));
    QVERIFY(QDate::fromString(beg, format).isValid());
    QVERIFY(QDate::fromString(beg, format) < QDate::fromString(end, format));
    QCOMPARE(env.dm.GetCheckedDate(QStringLiteral("middle")), QString());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, env.dm.MonthJZ(QStringLiteral("不是日期"), end));
    QVERIFY(env.dm.InitCheckedData(QDateTime(QDate::fromString(beg, format), QTime()),
                                   QDateTime(QDate::fromString(end, format), QTime())));
    QVERIFY(env.dm.MonthJZ(beg, end));
    QCOMPARE(QDate::fromString(env.dm.GetCheckedDate(QStringLiteral("beg")), format),
             QDate::fromString(end, format).addDays(1));
}

void TestDm::oneInstanceForTheWindows()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("inst"));
    {
        TfrmDM dm(*db, [] { return QStringLiteral("001"); });
        QCOMPARE(TfrmDM::instance(), &dm);
        QCOMPARE(dm.objectName(), QStringLiteral("frmDM"));
        QCOMPARE(&dm.database(), db.get());
    }
    QCOMPARE(TfrmDM::instance(), nullptr);
}

QTEST_GUILESS_MAIN(TestDm)
#include "tst_dm.moc"
