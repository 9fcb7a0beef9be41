/*
 * Exercises TfrmDM, the data module, against a fresh seeded database on each engine that testdb
 * offers. A test builds an Env, adds rows through the module's own savers, the shop fixture or
 * plain SQL, calls the module, and then compares its return value, its public fields and the table
 * contents. Lookups and savers are expected to report failure through their result, while bad
 * arguments to the period and ranking calls throw. Several tests depend on the order of calls,
 * because balances, hand-ins and stock counts build on what was saved before them.
 */
#include "core/Settings.h"
#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QSqlQuery>
#include <QTest>

#include <stdexcept>

namespace {

// Adds the same data row once per engine, so one line in a _data function covers them all. The
// engine name goes in first, which is why the calling _data functions declare "engine" as their
// first column. The remaining values must follow the column order and types.
template <typename... T>
void row(const char *name, const T &...values)
{
    for (const QString &e : testdb::engines()) {
        // The engine is part of the row name, so a failure in the log shows which database it came
        // from.
        QTestData &d = QTest::newRow(qPrintable(testdb::rowName(e, QString::fromUtf8(name))));
        d << e;
        (d << ... << values);
    }
}

// The database and data module for one data row. Construction creates the database, connects,
// builds the module on that connection and then seeds it, so a test starts from the same contents
// whichever tests ran before.
struct Env
{
    // Members are initialised in the order they are declared, not in the order of this list. Here
    // db needs tdb, and dm needs the connection that db owns. The lambda reads operatorNo at each
    // call, so a test can change the acting operator after the module has been built.
    explicit Env(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("dm"))), dm(*db, [this] { return operatorNo; })
    {
        shop::seed(*db);
    }
    // Declared first and therefore destroyed last: the module goes before its connection, and the
    // connection goes before the database it belongs to.
    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    // Stands in for the login state and must stay above dm, whose callback reads it.
    QString operatorNo = QStringLiteral("001");
    TfrmDM dm;
};

// Builds exact amounts from text. The text has to be a valid amount, because the parse result is
// dereferenced directly.
Money money(const char *text)
{
    return *Money::parse(QString::fromUtf8(text));
}

// A fixed day, so the day boundary cases do not depend on the date the tests run.
const QDate kDay(2026, 12, 15);

// Inserts one sale's takings directly, bypassing the module, so a test can choose the exact time
// and the hand-in state. JKFLAG 0 means still open, 1 means already handed in.
void addTakings(Db &db, const QString &saleNo, const QString &cashier, const QDateTime &at, const char *amount,
                int handedIn = 0)
{
    db.exec(QStringLiteral("INSERT INTO SYYSKB (XSNO, SKDATE, SKMONEY, BNNO, JKFLAG) VALUES (?, ?, ?, ?, ?)"),
            {saleNo, at, money(amount).toDb(), cashier, handedIn});
}

// Takings around kDay: cashier 001 has 3.75 open on the day itself.
void seedTakings(Db &db)
{
    // One second before kDay starts, so a sum for kDay must leave it out.
    addTakings(db, QStringLiteral("X1"), QStringLiteral("001"), QDateTime(kDay.addDays(-1), QTime(23, 59, 59)), "10.00");
    // Exactly midnight: the first moment that still counts for kDay. With X3 it gives 1.25 + 2.50
    // = 3.75.
    addTakings(db, QStringLiteral("X2"), QStringLiteral("001"), QDateTime(kDay, QTime(0, 0)), "1.25");
    addTakings(db, QStringLiteral("X3"), QStringLiteral("001"), QDateTime(kDay, QTime(12, 0)), "2.50");
    // Same cashier and same day, but already handed in, so its 100.00 must not appear in the open
    // sum.
    addTakings(db, QStringLiteral("X4"), QStringLiteral("001"), QDateTime(kDay, QTime(13, 0)), "100.00", 1);
    // Midnight of the following day, the first moment that is outside kDay.
    addTakings(db, QStringLiteral("X5"), QStringLiteral("001"), QDateTime(kDay.addDays(1), QTime(0, 0)), "50.00");
    addTakings(db, QStringLiteral("X6"), QStringLiteral("002"), QDateTime(kDay, QTime(9, 0)), "7.00");
}

} // namespace

// Qt Test finds the private slots by name and runs a _data function before the test that shares
// its name. Tests that vary by engine alone take their rows from addEngineRows, and the others
// define their own table through row().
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
    void salesStatistics_data();
    void salesStatistics();
    void salesStatisticsNetOfReturns_data() { testdb::addEngineRows(); }
    void salesStatisticsNetOfReturns();
    void stockStatistic_data() { testdb::addEngineRows(); }
    void stockStatistic();
    void oneInstanceForTheWindows_data() { testdb::addEngineRows(); }
    void oneInstanceForTheWindows();
};

void TestDm::initTestCase()
{
    // Runs once before the first test. The C locale keeps number and date text the same on every
    // machine, which matters because many checks compare strings.
    QLocale::setDefault(QLocale::c());
}

void TestDm::findProduct()
{
    QFETCH(QString, engine);
    Env env(engine);
    // A hit returns true and leaves the product's data in the module's public fields, which the
    // following lines read.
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
    // Product numbers are case sensitive: "p2" must not find "P2", whatever collation the engine
    // would use by default.
    QVERIFY(!env.dm.FindProduct(QStringLiteral("p2")));
}

void TestDm::lookupsSwallowErrors()
{
    QFETCH(QString, engine);
    Env env(engine);
    // With nothing received yet the count is 0, not an error.
    QCOMPARE(env.dm.GetStoreCount(QStringLiteral("P1"), QStringLiteral("001")), 0.0);
    shop::receive(*env.db, QStringLiteral("S01"), {{QStringLiteral("P1"), 2.5, QStringLiteral("1.00")}});
    QCOMPARE(env.dm.GetStoreCount(QStringLiteral("P1"), QStringLiteral("001")), 2.5);
    // A product number of 17 characters must also come back as 0 and must not throw to the caller.
    QCOMPARE(env.dm.GetStoreCount(QStringLiteral("P1234567890123456"), QStringLiteral("001")), 0.0);
    // An unknown kind of serial number gives an empty string, while a known one such as "j" starts
    // with its own letter.
    QCOMPARE(env.dm.GetSerialNo(QStringLiteral("001"), QStringLiteral("XX")), QString());
    QCOMPARE(env.dm.GetSerialNo(QStringLiteral("001"), QStringLiteral("j")).left(1), QStringLiteral("j"));
    // The receipt above was booked to the supplier's account: 2.5 units at 1.00 make 2.50. The
    // customer has no entries, so that balance is zero.
    QCOMPARE(env.dm.GetSupplierBalance(QStringLiteral("S01")), money("2.50"));
    QCOMPARE(env.dm.GetClientBalance(QStringLiteral("C01")), Money());
}

// The rows probe the day as a half-open range, from midnight up to but not including the next
// midnight, along with the cashier filter and the empty case. With no takings the text is "0.00",
// not an empty string.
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
    // The same figure is read in two ways: as plain text, and as an object that also remembers
    // which sales were summed. Both must agree.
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
    // Keeps the sum together with its sale numbers. The save below works from this snapshot, which
    // is what stops later sales from being marked as handed in without having been counted.
    const CashierTakings shown = env.dm.ReadCashierTakings(QStringLiteral("001"), kDay);
    QCOMPARE(shown.text(), QStringLiteral("3.75"));
    // A sale saved while the day-end window shows the amount.
    addTakings(db, QStringLiteral("X7"), QStringLiteral("001"), QDateTime(kDay, QTime(18, 0)), "4.00");

    // The cashier hands in 3.70 against 3.75 expected. The difference is allowed, and both figures
    // are stored: SJJE holds the money handed in and YJJE the sum of the takings.
    QVERIFY(env.dm.SaveCashierHandIn(QStringLiteral("j1"), QDateTime(kDay, QTime(19, 30)), QStringLiteral("001"),
                                     QStringLiteral("系统管理员"), money("3.70"), shown));
    QSqlQuery q = db.exec(QStringLiteral("SELECT SYYNO, SYYNAME, SJJE, YJJE, BNNO FROM SYYJKB WHERE JKLSNO = 'j1'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("001"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("系统管理员"));
    QCOMPARE(Money::fromDb(q.value(2)), money("3.70"));
    QCOMPARE(Money::fromDb(q.value(3)), money("3.75"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("001"));
    // X2 and X3 were in the snapshot and are now marked. X7 was saved after it and stays open, as
    // do the other days and the other cashier.
    QCOMPARE(shop::count(db, QStringLiteral("SYYSKB"), QStringLiteral("JKFLAG = 1 AND XSNO IN ('X2', 'X3')")), 2);
    QCOMPARE(shop::count(db, QStringLiteral("SYYSKB"), QStringLiteral("JKFLAG = 0 AND XSNO IN ('X1', 'X5', 'X6', 'X7')")), 4);
    // What remains open for the day is X7 alone, 4.00.
    QCOMPARE(env.dm.GetCashierTakings(QStringLiteral("001"), kDay), QStringLiteral("4.00"));
    // The day-end is in the audit log, written with it.
    QCOMPARE(shop::count(db, QStringLiteral("CZRZB"), QStringLiteral("CZLX = '收银员日结' AND DXJ = 'j1'")), 1);
    // The amount is logged as quoted text with two decimals, so the log keeps the exact figure.
    QVERIFY(db.scalar(QStringLiteral("SELECT XZ FROM CZRZB WHERE DXJ = 'j1'")).toString().contains(QStringLiteral("\"SJJE\":\"3.70\"")));

    // Handing in the same rows twice is refused and records nothing.
    QVERIFY(!env.dm.SaveCashierHandIn(QStringLiteral("j2"), QDateTime(kDay, QTime(20, 0)), QStringLiteral("001"),
                                      QStringLiteral("系统管理员"), money("3.75"), shown));
    QCOMPARE(shop::count(db, QStringLiteral("SYYJKB")), 1);
    // The refused attempt must not have touched X7 either, although it belongs to the same cashier
    // and day.
    QCOMPARE(shop::count(db, QStringLiteral("SYYSKB"), QStringLiteral("JKFLAG = 0 AND XSNO = 'X7'")), 1);
    // Takings read for another cashier cannot be handed in under this one.
    QVERIFY(!env.dm.SaveCashierHandIn(QStringLiteral("j3"), QDateTime(kDay, QTime(20, 0)), QStringLiteral("002"),
                                      QString(), money("4.00"), env.dm.ReadCashierTakings(QStringLiteral("001"), kDay)));
    QCOMPARE(shop::count(db, QStringLiteral("SYYJKB")), 1);
    // The refused hand-ins left no audit row.
    QCOMPARE(shop::count(db, QStringLiteral("CZRZB")), 1);
}

// Covers both kinds of account, whose sides work in opposite directions. For a supplier 借 raises
// the balance and 贷 lowers it, so 1000 less 300 on 贷 gives 700.00. For a customer 贷 raises and 借
// lowers. Any other word is refused and the balance stays as it was.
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
    // Without earlier entries the balance starts from zero, so a lowering entry makes it negative:
    // 0 - 50 = -50.00.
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
    // One call for both kinds of account, so the steps below stay the same. The last argument is
    // the new balance as a window would show it.
    const auto save = [&](const QString &no, const QString &a, const QString &s, Money shown) {
        return supplier ? env.dm.SaveSupplierAccount(no, party, QStringLiteral("摘要"), QStringLiteral("V1"),
                                                     *Money::parse(a), s, shown)
                        : env.dm.SaveClientAccount(no, party, QStringLiteral("摘要"), QStringLiteral("V1"),
                                                   *Money::parse(a), s, shown);
    };
    // The opening entry uses the side that raises the balance for that kind of account, so the
    // prior amount becomes a positive balance. An empty prior leaves the account without entries.
    if (!prior.isEmpty())
        QVERIFY(save(QStringLiteral("E0"), prior, supplier ? QStringLiteral("借") : QStringLiteral("贷"), Money()));
    QCOMPARE(save(QStringLiteral("E1"), amount, side, *Money::parse(balance)), accepted);
    const Money now = supplier ? env.dm.GetSupplierBalance(party) : env.dm.GetClientBalance(party);
    QCOMPARE(now, *Money::parse(balance));
    // JF holds a debit amount and DF a credit amount. An accepted entry fills one of them and
    // leaves the other null, and a refused one leaves no row to read.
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
        // DJBH stays null for an entry saved by hand in this way.
        QVERIFY(q.value(6).isNull());
        QCOMPARE(q.value(7).toString(), QStringLiteral("001"));
    }
    // Checked for refused entries as well, since a refusal must not break the running balance from
    // one entry to the next.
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
    // The caller passes -30, worked out from the outdated balance of 0. The saver must not store
    // that figure but compute from the latest entry: 100 - 30 = 70.
    QVERIFY(env.dm.SaveSupplierAccount(QStringLiteral("F0"), QStringLiteral("S01"), QString(), QString(), money("30"),
                                       QStringLiteral("贷"), money("-30")));
    QCOMPARE(Money::fromDb(db.scalar(QStringLiteral("SELECT YE FROM GYSJSWLB WHERE JSNO = 'F0'"))), money("70"));
    // "F0" sorts before "F1", but it was written last: the balance is its YE.
    QCOMPARE(env.dm.GetSupplierBalance(QStringLiteral("S01")), money("70"));
    // A receipt continues it too, and its entry becomes the latest.
    shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 2, QStringLiteral("5.00")}});
    // 70 plus the receipt of 2 units at 5.00 gives 80.
    QCOMPARE(env.dm.GetSupplierBalance(QStringLiteral("S01")), money("80"));
    QVERIFY(!env.dm.SaveSupplierAccount(QStringLiteral("F9"), QStringLiteral("S09"), QString(), QString(), money("1"),
                                        QStringLiteral("借"), money("1")));
    // The amounts fit here, as 80 + 1 = 81, so it is the summary text of 51 characters that gets
    // the entry refused.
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
    // Taken after the receipt, which has to survive. The later comparisons then show that the
    // failed documents left nothing behind in any counted table.
    const QStringList before = shop::tableCounts(db);
    const QString b = env.dm.GetSerialNo(QStringLiteral("001"), QStringLiteral("B"));
    const QString w = env.dm.GetSerialNo(QStringLiteral("001"), QStringLiteral("W"));
    {
        // The transaction spans several savers and is never committed. When it goes out of scope,
        // the lines that were saved successfully are undone along with the failed one.
        Transaction tx(db);
        // Takes 4 of the 10 units on receipt r1, which leaves 6. That is why the second loss of 7
        // on the same receipt must be refused.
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
        // The first line of J1 was accepted, but this one names product P99 and fails. A receipt
        // must not remain with only part of its lines.
        QVERIFY(!env.dm.SaveInStore(QStringLiteral("J1"), QStringLiteral("F1"), QString(), QStringLiteral("S01"),
                                    QStringLiteral("Z01"), QDateTime::currentDateTime(), QString(),
                                    QStringLiteral("P99"), QString(), QString(), 3, money("1.00"), w,
                                    QStringLiteral("002")));
    }
    QCOMPARE(shop::tableCounts(db), before);
    // The acting operator comes from the login state.
    env.operatorNo = QStringLiteral("002");
    // The last argument says 001, yet BNNO must record 002: the operator given by the callback at
    // the time of the call takes precedence over the argument.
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
    // Saving a count only records it. The correction is worked out later by ApplyCheckedCounts.
    QVERIFY(env.dm.SaveCheckedCount(8, QStringLiteral("P1"), QStringLiteral("001")));
    QVERIFY(!env.dm.SaveCheckedCount(-1, QStringLiteral("P2"), QStringLiteral("001")));
    QVERIFY(env.dm.ApplyCheckedCounts());
    // Puts a product's counted quantity, correction, applied flag and book stock into one string,
    // so that a single comparison checks the whole state.
    const auto values = [&](const char *product) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT CKPDSL, CKGXKCL, CKGXKCBZ, CKKCSL FROM YPDSJB WHERE SPNO = ?"),
                              {QString::fromLatin1(product)});
        q.next();
        return QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toDouble()).arg(q.value(1).toDouble()).arg(q.value(2).toInt())
            .arg(q.value(3).toDouble());
    };
    // Counted 8 against a book stock of 10 gives a correction of -2. The book stock itself stays
    // at 10.
    QCOMPARE(values("P1"), QStringLiteral("8|-2|1|10"));
    // The count of -1 was refused, so P2 counts as not counted. Applying must skip it; otherwise
    // its zero count would produce a correction of -5.
    QCOMPARE(values("P2"), QStringLiteral("0|0|0|5"));
    // Applied counts stay applied until a count is saved again: the recount waits for the next
    // update, which takes the correction from it.
    QVERIFY(env.dm.ApplyCheckedCounts());
    QCOMPARE(values("P1"), QStringLiteral("8|-2|1|10"));
    QVERIFY(env.dm.SaveCheckedCount(9, QStringLiteral("P1"), QStringLiteral("001")));
    // Saving the recount clears the applied flag but leaves the old correction of -2 in place
    // until the next update.
    QCOMPARE(values("P1"), QStringLiteral("9|-2|0|10"));
    QVERIFY(env.dm.ApplyCheckedCounts());
    // The correction is computed anew from the book stock, 9 - 10 = -1, and is not added to the
    // earlier -2.
    QCOMPARE(values("P1"), QStringLiteral("9|-1|1|10"));
}

// Follows one stock period from its dates through to its closing. The dates travel as text in the
// configured short format, so they are parsed with that same format before being compared.
void TestDm::stockPeriod()
{
    QFETCH(QString, engine);
    Env env(engine);
    const QString format = settings::shortDateFormat();
    const QString beg = env.dm.GetCheckedDate(QStringLiteral("beg"));
    const QString end = env.dm.GetCheckedDate(QStringLiteral("end"));
    QVERIFY(QDate::fromString(beg, format).isValid());
    QVERIFY(QDate::fromString(beg, format) < QDate::fromString(end, format));
    // An unknown name gives an empty string, whereas a text that is not a date makes MonthJZ
    // throw.
    QCOMPARE(env.dm.GetCheckedDate(QStringLiteral("middle")), QString());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, env.dm.MonthJZ(QStringLiteral("不是日期"), end));
    // The period's data is set up before the closing. An empty QTime together with a valid date
    // means midnight in QDateTime.
    QVERIFY(env.dm.InitCheckedData(QDateTime(QDate::fromString(beg, format), QTime()),
                                   QDateTime(QDate::fromString(end, format), QTime())));
    QVERIFY(env.dm.MonthJZ(beg, end));
    // Closing moves the module on to the next period, which begins the day after the old end, so
    // no day is skipped or counted twice.
    QCOMPARE(QDate::fromString(env.dm.GetCheckedDate(QStringLiteral("beg")), format),
             QDate::fromString(end, format).addDays(1));
}

namespace {

// Writes one row of sales cost directly. XSJE takes the sales amount and ZJE the total cost; the
// statistics derive the profit as the difference between the two. Columns that do not matter here
// are set to zero or left empty.
void addCost(Db &db, const char *product, const QDateTime &at, double sold, const char *amount, const char *cost)
{
    db.exec(QStringLiteral("INSERT INTO XSCBB (XSNO, JHDNO, SPNO, XSSL, THSL, SJ, XSJE, DJ, ZJE, CZDATE) "
                           "VALUES ('X', '', ?, ?, 0, 0, ?, 0, ?, ?)"),
            {QString::fromLatin1(product), sold, money(amount).toDb(), money(cost).toDb(), at});
}

// Sales of category A01 (P1..P3) and B01 (P4) around 5 October 2026.
void seedSales(Db &db)
{
    // Rankings select by category, so the products must be assigned to one before their sales can
    // show up.
    db.exec(QStringLiteral("INSERT INTO SPFLB (FLNO, FLNAME) VALUES ('A01', '文具'), ('B01', '食品')"));
    db.exec(QStringLiteral("UPDATE SPB SET SPLB = 'A01' WHERE SPNO IN ('P1', 'P2', 'P3')"));
    db.exec(QStringLiteral("UPDATE SPB SET SPLB = 'B01' WHERE SPNO = 'P4'"));
    const QDate oct5(2026, 10, 5);
    addCost(db, "P1", QDateTime(oct5, QTime(9, 0)), 2, "6.00", "3.00");
    addCost(db, "P1", QDateTime(oct5, QTime(23, 59, 59)), 1, "3.00", "1.50");
    addCost(db, "P2", QDateTime(oct5, QTime(10, 0)), 5, "20.00", "12.50");
    addCost(db, "P3", QDateTime(oct5, QTime(0, 0)), 1, "0.80", "0.50");
    addCost(db, "P4", QDateTime(oct5, QTime(11, 0)), 9, "9.00", "4.00");
    // Midnight of 6 October: outside the ranking for the 5th, but inside the one for October.
    addCost(db, "P2", QDateTime(oct5.addDays(1), QTime(0, 0)), 7, "28.00", "14.00");
    // A sale from October of another year. It tells whether the ranking by month looks at the
    // month alone.
    addCost(db, "P3", QDateTime(QDate(2025, 10, 20), QTime(8, 0)), 4, "3.20", "2.00");
    // One sale of P1 on each day from 24 September to 6 October, and one per month of 2026.
    for (QDate d(2026, 9, 24); d <= QDate(2026, 10, 6); d = d.addDays(1))
        addCost(db, "P1", QDateTime(d, QTime(15, 0)), 1, "3.00", "1.50");
    // These add to the daily sales above: 28 September falls in both loops and so has 2 units,
    // while September as a whole has 7 + 1 = 8.
    for (int m = 1; m <= 12; ++m)
        addCost(db, "P1", QDateTime(QDate(2026, m, 28), QTime(15, 0)), 1, "3.00", "1.50");
}

} // namespace

void TestDm::salesStatistics_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statistic");
    QTest::addColumn<QString>("period");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("rows"); // name:count:money:profit
    const QString oct5 = QDate(2026, 10, 5).toString(settings::shortDateFormat());
    // For 商品1 on the 5th, 2 + 1 units from the single rows and 1 from the daily loop make 4, sold
    // for 12.00 at a cost of 6.00.
    row("rankByDay", QStringLiteral("rank"), oct5, 0, QStringLiteral("A01"),
        QStringList{"商品2:5:20.00:7.50", "商品1:4:12.00:6.00", "商品3:1:0.80:0.30"});
    row("rankByDayOtherCategory", QStringLiteral("rank"), oct5, 0, QStringLiteral("B01"), QStringList{"商品4:9:9.00:5.00"});
    row("rankByDayNothingSold", QStringLiteral("rank"), QDate(2026, 10, 7).toString(settings::shortDateFormat()), 0,
        QStringLiteral("A01"), QStringList());
    // 商品3 reaches 5 units because 1 unit from 2026 and 4 from October 2025 are added together.
    row("rankByMonthAnyYear", QStringLiteral("rank"), QStringLiteral("10"), 1, QStringLiteral("A01"),
        QStringList{"商品1:10:30.00:15.00", "商品2:12:48.00:21.50", "商品3:5:4.00:1.50"});
    // The trace holds ten rows, ordered by their label as text, so "10-1" comes before "9-25". The
    // window runs from 25 September to 5 October, which makes eleven days with sales; "9-30" sorts
    // last and drops out. The sales on 24 September and 6 October lie outside the window.
    row("traceByDay", QStringLiteral("trace"), oct5, 0, QStringLiteral("P1"),
        QStringList{"10-1:1:3.00:1.50", "10-2:1:3.00:1.50", "10-3:1:3.00:1.50", "10-4:1:3.00:1.50",
                    "10-5:4:12.00:6.00", "9-25:1:3.00:1.50", "9-26:1:3.00:1.50", "9-27:1:3.00:1.50",
                    "9-28:2:6.00:3.00", "9-29:1:3.00:1.50"});
    // Months are also ordered as text, here descending: "9" comes first and "12" follows "2".
    // Again ten rows are kept, so "10" and "1" are cut off.
    row("traceByMonth", QStringLiteral("trace"), QStringLiteral("12"), 1, QStringLiteral("P1"),
        QStringList{"9:8:24.00:12.00", "8:1:3.00:1.50", "7:1:3.00:1.50", "6:1:3.00:1.50", "5:1:3.00:1.50",
                    "4:1:3.00:1.50", "3:1:3.00:1.50", "2:1:3.00:1.50", "12:1:3.00:1.50", "11:1:3.00:1.50"});
    row("traceUnknownProduct", QStringLiteral("trace"), QStringLiteral("12"), 1, QStringLiteral("P99"), QStringList());
}

void TestDm::salesStatistics()
{
    QFETCH(QString, engine);
    QFETCH(QString, statistic);
    QFETCH(QString, period);
    QFETCH(int, kind);
    QFETCH(QString, key);
    QFETCH(QStringList, rows);
    Env env(engine);
    seedSales(*env.db);
    // Leftovers of an earlier statistic must not show through.
    env.dm.StatRows.fill(StatRow{QStringLiteral("old"), 99, money("1"), money("1")});
    const bool found = statistic == u"rank" ? env.dm.RankSales(period, kind, key)
                                            : env.dm.TraceProductSales(key, period, kind);
    // The return value tells whether there is anything to show, and StatCount says how many
    // leading entries of StatRows are valid.
    QCOMPARE(found, !rows.isEmpty());
    QCOMPARE(env.dm.StatCount, rows.size());
    QStringList actual;
    for (int i = 0; i < env.dm.StatCount; ++i) {
        const StatRow &r = env.dm.StatRows[size_t(i)];
        // CostMoney carries the profit, not the cost: 20.00 sold at a cost of 12.50 is expected as
        // 7.50.
        actual << QStringLiteral("%1:%2:%3:%4").arg(r.Name).arg(r.Count).arg(r.Money.toString(), r.CostMoney.toString());
    }
    if (statistic == u"rank" && kind == 1)
        actual.sort(); // equal shares of the ranking are not ordered among themselves
    QCOMPARE(actual, rows);
    // Entries beyond StatCount must be cleared, since a reader that walks the whole array would
    // otherwise show the "old" rows.
    for (size_t i = size_t(env.dm.StatCount); i < env.dm.StatRows.size(); ++i)
        QCOMPARE(env.dm.StatRows[i].Name, QString());
}

// A customer return counts against the sales it undoes in the rankings and traces too: the
// returned unit, its refund and the cost of the sale it came from come off, on its day.
void TestDm::salesStatisticsNetOfReturns()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    db.exec(QStringLiteral("INSERT INTO SPFLB (FLNO, FLNAME) VALUES ('A01', '文具')"));
    db.exec(QStringLiteral("UPDATE SPB SET SPLB = 'A01' WHERE SPNO = 'P2'"));
    const QDateTime at(QDate(2026, 10, 5), QTime(10, 0));
    // Three units at 4 with a unit cost of 2.5: sales of 12 and a cost of 7.5. THSL stays 0, so
    // the return is known only from the return tables filled below.
    db.exec(QStringLiteral("INSERT INTO XSCBB (XSNO, JHDNO, SPNO, XSSL, THSL, SJ, XSJE, DJ, ZJE, CZDATE) "
                           "VALUES ('XR', '', 'P2', 3, 0, ?, ?, ?, ?, ?)"),
            {money("4").toDb(), money("12").toDb(), money("2.5").toDb(), money("7.5").toDb(), at});
    db.exec(QStringLiteral("INSERT INTO KHTHSJB (THDNO, KHNO, BNNO, CZDATE) VALUES ('c1', '000', '001', ?)"),
            {at.addSecs(3600)});
    // One unit comes back for 4. XSNO links it to sale XR, whose unit cost of 2.5 is to be taken
    // off as well.
    db.exec(QStringLiteral("INSERT INTO KHTHMXB (THDNO, JHDNO, XSNO, SPNO, SL, DJ, JE) VALUES ('c1', '', 'XR', 'P2', 1, ?, ?)"),
            {money("4").toDb(), money("4").toDb()});
    const auto first = [&] {
        const StatRow &r = env.dm.StatRows[0];
        return QStringLiteral("%1:%2:%3:%4").arg(r.Name).arg(r.Count).arg(r.Money.toString(), r.CostMoney.toString());
    };
    const QString oct5 = QDate(2026, 10, 5).toString(settings::shortDateFormat());
    QVERIFY(env.dm.RankSales(oct5, 0, QStringLiteral("A01")));
    // Net figures: 3 - 1 = 2 units, 12 - 4 = 8.00 in sales and 7.5 - 2.5 = 5 in cost, which leaves
    // a profit of 3.00. The trace and the ranking by month must arrive at the same numbers.
    QCOMPARE(first(), QStringLiteral("商品2:2:8.00:3.00"));
    QVERIFY(env.dm.TraceProductSales(QStringLiteral("P2"), oct5, 0));
    QCOMPARE(first(), QStringLiteral("10-5:2:8.00:3.00"));
    QVERIFY(env.dm.RankSales(QStringLiteral("10"), 1, QStringLiteral("A01")));
    QCOMPARE(first(), QStringLiteral("商品2:2:8.00:3.00"));
}

void TestDm::stockStatistic()
{
    QFETCH(QString, engine);
    Env env(engine);
    Db &db = *env.db;
    QVERIFY(env.dm.RankStock(0)); // every product, with zero stock
    // P3 goes to store 003 and the other two to the default store, so the kinds of ranking give
    // different results.
    shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("1.00")},
                                              {QStringLiteral("P2"), 4, QStringLiteral("1.00")},
                                              {QStringLiteral("P3"), 6, QStringLiteral("1.00"), QStringLiteral("003")}});
    QVERIFY(env.dm.RankStock(1));
    QCOMPARE(env.dm.StatRows[0].Name, QStringLiteral("商品1"));
    QCOMPARE(env.dm.StatRows[0].Count, 10);
    // P2 with 4 units comes second here although P3 has 6, because kind 1 leaves out the stock in
    // 003.
    QCOMPARE(env.dm.StatRows[1].Name, QStringLiteral("商品2"));
    QVERIFY(env.dm.RankStock(2));
    QCOMPARE(env.dm.StatRows[0].Name, QStringLiteral("商品3"));
    QCOMPARE(env.dm.StatRows[0].Count, 6);
    // Kind 0 ranks across the stores: 10 for P1, then 6 for P3.
    QVERIFY(env.dm.RankStock(0));
    QCOMPARE(env.dm.StatRows[0].Count, 10);
    QCOMPARE(env.dm.StatRows[1].Count, 6);
    // Three products have stock, yet ten rows are filled, so products with none still take part in
    // the ranking.
    QCOMPARE(env.dm.StatCount, 10);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, env.dm.RankStock(3));
}

// The module registers itself as the shared instance when it is built and withdraws when it is
// destroyed. Env is not used here because the test has to look at the instance after the module is
// gone, while the connection is still open.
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
    // After destruction the pointer must be null, so that windows cannot reach a module that no
    // longer exists.
    QCOMPARE(TfrmDM::instance(), nullptr);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDm)
#include "tst_dm.moc"
