#include "data/procs/ReportProcs.h"
#include "data/procs/Period.h"
#include "data/procs/Procedures.h"
#include "tests/period/Fixture.h"
#include "tests/support/TestDb.h"

#include <QSqlQuery>
#include <QTest>

#include <map>
#include <memory>

using namespace fixture;

// The report procedures over one small shop of November 2026. Each case names a call and the
// rows it must give, written as "column=value" texts of the columns it checks (money in yuan).
class TestReportProcs : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase()
    {
        m_connections.clear();
        m_databases.clear();
    }
    void resultRows_data();
    void resultRows();
    void refusesBadCodes_data();
    void refusesBadCodes();
    void summaryAddsUp_data() { testdb::addEngineRows(); }
    void summaryAddsUp();
    void statisticsAreNetOfReturns_data() { testdb::addEngineRows(); }
    void statisticsAreNetOfReturns();
    void summarySplitsAtThePeriodsFirstMoment_data() { testdb::addEngineRows(); }
    void summarySplitsAtThePeriodsFirstMoment();
    void soldOutProductClosesAtValueZero_data() { testdb::addEngineRows(); }
    void soldOutProductClosesAtValueZero();
    void savedDocumentsReachReports_data() { testdb::addEngineRows(); }
    void savedDocumentsReachReports();

private:
    Db &shop(const QString &engine);

    std::map<QString, std::unique_ptr<testdb::TestDatabase>> m_databases;
    std::map<QString, std::unique_ptr<Db>> m_connections;
};

namespace {

QDate iso(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// November 2026: P1 (S01, bought outright) and P2 (S02, consignment). One P1 sale came from a
// receipt of S02, so it counts for S02; one P2 sale had no receipt and counts for P2's own supplier.
void fillShop(Db &db)
{
    masterData(db);
    receipt(db, QStringLiteral("J1"), QStringLiteral("S01"), QStringLiteral("P1"), 10, yuan("8"), at("2026-10-20 09:00:00"));
    receipt(db, QStringLiteral("J2"), QStringLiteral("S02"), QStringLiteral("P1"), 5, yuan("9"), at("2026-11-01 09:00:00"));
    receipt(db, QStringLiteral("J3"), QStringLiteral("S02"), QStringLiteral("P2"), 20, yuan("3"), at("2026-11-02 09:00:00"));
    sale(db, QStringLiteral("X1"), QStringLiteral("J1"), QStringLiteral("P1"), 3, yuan("12.5"), yuan("8"), at("2026-11-10 00:00:00"));
    sale(db, QStringLiteral("X2"), QStringLiteral("J2"), QStringLiteral("P1"), 1.5, yuan("12"), yuan("9"), at("2026-11-10 23:59:59"), QStringLiteral("Z02"));
    sale(db, QStringLiteral("X3"), QStringLiteral("J3"), QStringLiteral("P2"), 4, yuan("5"), yuan("3"), at("2026-11-11 12:00:00"), QStringLiteral("Z02"));
    sale(db, QStringLiteral("X3"), QString(), QStringLiteral("P2"), 1, yuan("5"), yuan("3"), at("2026-11-11 12:00:00"), QStringLiteral("Z02"));
    sale(db, QStringLiteral("X4"), QStringLiteral("J1"), QStringLiteral("P1"), 1, yuan("12.5"), yuan("8"), at("2026-11-12 00:00:00"));
    customerReturn(db, QStringLiteral("c1"), QStringLiteral("X1"), QStringLiteral("J1"), QStringLiteral("P1"), 1, yuan("12.5"),
                   at("2026-11-15 09:00:00"));
    supplierReturn(db, QStringLiteral("T1"), QStringLiteral("S02"), QStringLiteral("P2"), 2, yuan("3"), at("2026-11-16 09:00:00"));
    loss(db, QStringLiteral("B1"), QStringLiteral("P1"), 0.5, yuan("8"), at("2026-11-17 09:00:00"));
    stock(db, QStringLiteral("001"), QStringLiteral("P1"), 6);
    stock(db, QStringLiteral("002"), QStringLiteral("P1"), 2.5);
    stock(db, QStringLiteral("001"), QStringLiteral("P2"), 13);
    stock(db, QStringLiteral("002"), QStringLiteral("P2"), 0);
}

QString text(const QVariant &v, const QString &column)
{
    static const QStringList moneyColumns = {
        QStringLiteral("CBJG"),       QStringLiteral("zje"),       QStringLiteral("xsje"),     QStringLiteral("ZJE"),
        QStringLiteral("MLJE"),       QStringLiteral("lr"),        QStringLiteral("BalaPrice"), QStringLiteral("BalaMoney"),
        QStringLiteral("inMoney"),    QStringLiteral("SaleMoney"), QStringLiteral("RetuMoney"), QStringLiteral("BsMoney"),
        QStringLiteral("StoreMoney")};
    for (const QString &m : moneyColumns)
        if (m.compare(column, Qt::CaseInsensitive) == 0)
            return Money::fromDb(v).toString(4);
    return v.toString();
}

using Call = procs::ResultRows (*)(Db &);

const Call kCalls[] = {
    [](Db &db) { return procs::spSelYPStore(db, QStringLiteral("001")); },
    [](Db &db) { return procs::spSelYPStore(db, QStringLiteral("ZZZ")); },
    [](Db &db) { return procs::spSelYPStore(db, QStringLiteral("002")); },
    [](Db &db) { return procs::spSelChecked(db, QStringLiteral("zzz"), QStringLiteral("ZZZ"), QStringLiteral("0")); },
    [](Db &db) { return procs::spSelChecked(db, QStringLiteral("zzz"), QStringLiteral("zzz"), QStringLiteral("1")); },
    [](Db &db) { return procs::spSelChecked(db, QStringLiteral("S01"), QStringLiteral("02"), QStringLiteral("0")); },
    [](Db &db) { return procs::spSelSellsMoney(db, iso("2026-11-01"), iso("2026-11-30"), QStringLiteral("2")); },
    [](Db &db) { return procs::spSelSellsMoney(db, iso("2026-11-01"), iso("2026-11-30"), QStringLiteral("1")); },
    [](Db &db) { return procs::spSelSellsMoney(db, iso("2026-11-10"), iso("2026-11-10"), QStringLiteral("0")); },
    [](Db &db) { return procs::spSelSPSellsMoney(db, iso("2026-11-01"), iso("2026-11-30"), QStringLiteral("S02"), QStringLiteral("2")); },
    [](Db &db) { return procs::spSelSPSellsMoney(db, iso("2026-11-01"), iso("2026-11-30"), QStringLiteral("S02"), QStringLiteral("1")); },
    [](Db &db) { return procs::spSelDaySell(db, iso("2026-11-10"), iso("2026-11-11"), QStringLiteral("0")); },
    [](Db &db) { return procs::spSelDaySell(db, iso("2026-11-01"), iso("2026-11-30"), QStringLiteral("2")); },
    [](Db &db) { return procs::spSelSellsStat(db, iso("2026-11-10"), iso("2026-11-12"), QStringLiteral("0")); },
    [](Db &db) { return procs::spSelSellsStat(db, iso("2026-11-11"), iso("2026-11-12"), QStringLiteral("1")); },
    [](Db &db) { return procs::spSelYZJZ(db, iso("2026-11-01"), iso("2026-11-30")); },
    [](Db &db) { return procs::spSelYZJZ(db, iso("2026-11-13"), iso("2026-11-16")); },
    [](Db &db) { return procs::spSelYZJZ(db, iso("2026-12-01"), iso("2026-12-31")); },
};

const Call kBadCalls[] = {
    [](Db &db) { return procs::spSelYPStore(db, QStringLiteral("999")); },
    [](Db &db) { return procs::spSelChecked(db, QStringLiteral("zzz"), QStringLiteral("zzz"), QStringLiteral("2")); },
    [](Db &db) { return procs::spSelSellsMoney(db, iso("2026-11-01"), iso("2026-11-30"), QStringLiteral("3")); },
    [](Db &db) { return procs::spSelSPSellsMoney(db, iso("2026-11-01"), iso("2026-11-30"), QStringLiteral("S01"), QString()); },
    [](Db &db) { return procs::spSelDaySell(db, iso("2026-11-01"), iso("2026-11-30"), QStringLiteral("x")); },
    [](Db &db) { return procs::spSelSellsStat(db, iso("2026-11-01"), iso("2026-11-30"), QStringLiteral("2")); },
    [](Db &db) { return procs::spSelYZJZ(db, QDate(), iso("2026-11-30")); },
};

} // namespace

void TestReportProcs::resultRows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("call");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("rows"); // one entry per row: the values of `columns` joined by '|'

    const struct
    {
        const char *name;
        int call;
        const char *columns;
        QStringList rows;
    } cases[] = {
        {"storeStockOneStore", 0, "spno spname SPDW sl CBJG zje FLName", {"P1|方便面||6|8.0000|48.0000|食品", "P2|矿泉水||13|3.0000|39.0000|饮料"}},
        {"storeStockAllStores", 1, "spno sl zje", {"P1|8.5|68.0000", "P2|13|39.0000"}},
        {"storeStockLeavesOutEmptyRows", 2, "spno sl", {"P1|2.5"}},
        {"quickStockAll", 3, "BPSERIALNO BPNAME JHBZ CSNAME BZ StoreCount KCMAX KCMIN",
         {"P1|方便面|补货|华联公司|袋装|8.5|100|10", "P2|矿泉水||康达公司||13|50|0", "P3|可乐|补货|华联公司||0|0|5"}},
        {"quickStockOnlyRestock", 4, "BPSERIALNO JHBZ", {"P1|补货", "P3|补货"}},
        {"quickStockSupplierAndCategory", 5, "BPSERIALNO", {"P3"}},
        // S01: X1 37.5 + X4 12.5; S02: X2 18 (P1 from S02's receipt) + X3 25 (P2, one line without receipt)
        // The month's sales less the customer return c1 (12.50 of S01's P1).
        {"supplierSalesAll", 6, "CSNO csname xsje", {"S01|华联公司|37.5000", "S02|康达公司|43.0000"}},
        {"supplierSalesConsignment", 7, "CSNO xsje", {"S02|25.0000"}},
        {"supplierSalesOneDayBothEnds", 8, "CSNO xsje", {"S01|37.5000", "S02|18.0000"}},
        {"supplierProducts", 9, "SPNO SPname xsje", {"P1|方便面|18.0000", "P2|矿泉水|25.0000"}},
        {"supplierProductsConsignment", 10, "SPNO xsje", {"P2|25.0000"}},
        {"daySalesByCategory", 11, "CZDATE FLNAME XSJE ZJE MLJE",
         {"2026-11-10|食品|55.5000|37.5000|18.0000", "2026-11-11|饮料|25.0000|15.0000|10.0000"}},
        {"daySalesConsignmentIsCodeTwo", 12, "CZDATE FLNAME XSJE", {"2026-11-11|饮料|25.0000"}},
        {"performanceByDepartment", 13, "offno NAME XSSL XSJE ZJE lr",
         {"D1|食品部|6|68.0000|45.5000|22.5000", "D2|饮料部|5|25.0000|15.0000|10.0000"}},
        {"performanceByPerson", 14, "offno NAME XSSL XSJE ZJE lr",
         {"Z01|李四|1|12.5000|8.0000|4.5000", "Z02|王五|5|25.0000|15.0000|10.0000"}},
        // P1: 10 before; +5 at 9; sold 3+1.5+1 less 1 back (cost 8+13.5+8-8); lost 0.5
        // P2: +20 at 3; sold 5 (15); 2 back to the supplier (6)
        {"summaryOfMonth", 15, "BPSERIALNO BPNAME BalaPrice BalaCount BalaMoney inCount inMoney SaleCount SaleMoney RetuCount RetuMoney BsCount BsMoney StoreCount StoreMoney",
         {"P1|方便面|8.0000|10|80.0000|5|45.0000|4.5|37.5000|0|0.0000|0.5|4.0000|10|83.5000",
          "P2|矿泉水|0.0000|0|0.0000|20|60.0000|5|15.0000|2|6.0000|0|0.0000|13|39.0000"}},
        {"summaryOpeningFromEarlierDocuments", 16, "BPSERIALNO BalaCount BalaMoney SaleCount BsCount RetuCount StoreCount",
         {"P1|9.5|79.5000|-1|0|0|10.5", "P2|15|45.0000|0|0|2|13"}},
        {"summaryWithoutDocumentsKeepsBalances", 17, "BPSERIALNO BalaPrice BalaCount inCount StoreCount StoreMoney",
         {"P1|8.3500|10|0|10|83.5000", "P2|3.0000|13|0|13|39.0000"}},
    };
    for (const QString &e : testdb::engines())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(testdb::rowName(e, QString::fromLatin1(c.name))))
                << e << c.call << QString::fromLatin1(c.columns).split(u' ') << c.rows;
}

void TestReportProcs::resultRows()
{
    QFETCH(QString, engine);
    QFETCH(int, call);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);
    const procs::ResultRows result = kCalls[call](shop(engine));
    QStringList got;
    for (int r = 0; r < result.rowCount(); ++r) {
        QStringList cells;
        for (const QString &c : columns) {
            QVERIFY2(result.indexOf(c) >= 0, qPrintable(c));
            cells << text(result.value(r, c), c);
        }
        got << cells.join(u'|');
    }
    QCOMPARE(got, rows);
}

void TestReportProcs::refusesBadCodes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("call");
    const char *const names[] = {"unknownStore", "checkedType", "sellsMode", "productSellsMode", "daySellMode", "statType", "noBeginDate"};
    for (const QString &e : testdb::engines())
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(qPrintable(testdb::rowName(e, QString::fromLatin1(names[i])))) << e << i;
}

void TestReportProcs::refusesBadCodes()
{
    QFETCH(QString, engine);
    QFETCH(int, call);
    QVERIFY_THROWS_EXCEPTION(DbError, kBadCalls[call](shop(engine)));
}

// Every row of the summary adds up, and the closing of one month is the opening of the next,
// whether the month before was closed or not.
void TestReportProcs::summaryAddsUp()
{
    QFETCH(QString, engine);
    Db &db = shop(engine);
    const auto balances = [&](const procs::ResultRows &r, const char *column) {
        QMap<QString, QString> m;
        for (int i = 0; i < r.rowCount(); ++i)
            m[r.value(i, QStringLiteral("BPSERIALNO")).toString()] =
                text(r.value(i, QString::fromLatin1(column)), QString::fromLatin1(column));
        return m;
    };
    const procs::ResultRows nov = procs::spSelYZJZ(db, iso("2026-11-01"), iso("2026-11-30"));
    for (int i = 0; i < nov.rowCount(); ++i) {
        const auto n = [&](const char *c) { return nov.value(i, QString::fromLatin1(c)).toDouble(); };
        const auto m = [&](const char *c) { return Money::fromDb(nov.value(i, QString::fromLatin1(c))); };
        QCOMPARE(n("StoreCount"), n("BalaCount") + n("inCount") - n("SaleCount") - n("RetuCount") - n("BsCount"));
        QCOMPARE(m("StoreMoney"), m("BalaMoney") + m("inMoney") - m("SaleMoney") - m("RetuMoney") - m("BsMoney"));
    }
    const auto unclosed = balances(procs::spSelYZJZ(db, iso("2026-12-01"), iso("2026-12-31")), "BalaMoney");
    QCOMPARE(unclosed, balances(nov, "StoreMoney"));
}

// Every sales statistic counts a customer return against the sales, as the stock summary does:
// over November their sales and costs add up to the same totals, and the day of the return
// shows it as negative sales.
void TestReportProcs::statisticsAreNetOfReturns()
{
    QFETCH(QString, engine);
    Db &db = shop(engine);
    const QDate from = iso("2026-11-01");
    const QDate to = iso("2026-11-30");
    const auto total = [](const procs::ResultRows &r, const char *column) {
        Money sum;
        for (int i = 0; i < r.rowCount(); ++i)
            sum += Money::fromDb(r.value(i, QString::fromLatin1(column)));
        return sum.toString();
    };
    const procs::ResultRows summary = procs::spSelYZJZ(db, from, to);
    const procs::ResultRows byDay = procs::spSelDaySell(db, from, to, QStringLiteral("0"));
    const procs::ResultRows byPerson = procs::spSelSellsStat(db, from, to, QStringLiteral("1"));
    const procs::ResultRows byDepartment = procs::spSelSellsStat(db, from, to, QStringLiteral("0"));
    const procs::ResultRows bySupplier = procs::spSelSellsMoney(db, from, to, QStringLiteral("2"));
    QCOMPARE(total(byDay, "ZJE"), total(summary, "SaleMoney"));
    QCOMPARE(total(byPerson, "ZJE"), total(summary, "SaleMoney"));
    QCOMPARE(total(byDepartment, "ZJE"), total(summary, "SaleMoney"));
    QCOMPARE(total(byPerson, "XSJE"), total(byDay, "XSJE"));
    QCOMPARE(total(bySupplier, "xsje"), total(byDay, "XSJE"));
    QCOMPARE(total(byDay, "XSJE"), QStringLiteral("80.50")); // 93.00 sold, 12.50 taken back

    // The return's own day: one unit of P1 back at its sale's cost of 8.
    const procs::ResultRows returnDay = procs::spSelDaySell(db, iso("2026-11-15"), iso("2026-11-15"), QStringLiteral("0"));
    QCOMPARE(returnDay.rowCount(), 1);
    QCOMPARE(Money::fromDb(returnDay.value(0, QStringLiteral("XSJE"))).toString(), QStringLiteral("-12.50"));
    QCOMPARE(Money::fromDb(returnDay.value(0, QStringLiteral("ZJE"))).toString(), QStringLiteral("-8.00"));
    // The assistant who made sale X1 (Z01) loses the returned unit.
    const procs::ResultRows returnPerson = procs::spSelSellsStat(db, iso("2026-11-15"), iso("2026-11-15"), QStringLiteral("1"));
    QCOMPARE(returnPerson.rowCount(), 1);
    QCOMPARE(returnPerson.value(0, QStringLiteral("offno")).toString(), QStringLiteral("Z01"));
    QCOMPARE(returnPerson.value(0, QStringLiteral("XSSL")).toInt(), -1);
}

// Received 10 at 1.00 and sold out at a cost of 1.10: the product closes at quantity and value
// zero in the summary and at month-end, the 1.00 difference is cost of sales, and the next
// period opens at zero instead of carrying -1.00 for ever.
// A document recorded in the last second before the period belongs to the opening balance, one
// recorded at the period's first moment to the period: the documents since the last close are read
// in one pass and split there.
void TestReportProcs::summarySplitsAtThePeriodsFirstMoment()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("split"));
    masterData(*db);
    receipt(*db, QStringLiteral("J1"), QStringLiteral("S01"), QStringLiteral("P3"), 10, yuan("1"), at("2026-11-30 23:59:59"));
    sale(*db, QStringLiteral("X1"), QStringLiteral("J1"), QStringLiteral("P3"), 3, yuan("2"), yuan("1"), at("2026-11-30 23:59:59"));
    receipt(*db, QStringLiteral("J2"), QStringLiteral("S01"), QStringLiteral("P3"), 5, yuan("1"), at("2026-12-01 00:00:00"));
    sale(*db, QStringLiteral("X2"), QStringLiteral("J1"), QStringLiteral("P3"), 2, yuan("2"), yuan("1"), at("2026-12-01 00:00:00"));

    const procs::ResultRows dec = procs::spSelYZJZ(*db, iso("2026-12-01"), iso("2026-12-31"));
    QCOMPARE(dec.rowCount(), 1);
    const auto n = [&](const char *c) { return dec.value(0, QString::fromLatin1(c)).toDouble(); };
    const auto m = [&](const char *c) { return Money::fromDb(dec.value(0, QString::fromLatin1(c))).toString(); };
    QCOMPARE(n("BalaCount"), 7.0);
    QCOMPARE(m("BalaMoney"), QStringLiteral("7.00"));
    QCOMPARE(n("inCount"), 5.0);
    QCOMPARE(n("SaleCount"), 2.0);
    QCOMPARE(m("SaleMoney"), QStringLiteral("2.00"));
    QCOMPARE(n("StoreCount"), 10.0);
}

void TestReportProcs::soldOutProductClosesAtValueZero()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("soldout"));
    masterData(*db);
    receipt(*db, QStringLiteral("J1"), QStringLiteral("S01"), QStringLiteral("P3"), 10, yuan("1"), at("2026-11-02 09:00:00"));
    sale(*db, QStringLiteral("X1"), QStringLiteral("J1"), QStringLiteral("P3"), 10, yuan("2"), yuan("1.1"), at("2026-11-05 09:00:00"));

    const auto row = [](const procs::ResultRows &r) {
        for (int i = 0; i < r.rowCount(); ++i) {
            if (r.value(i, QStringLiteral("BPSERIALNO")).toString() == u"P3")
                return i;
        }
        return -1;
    };
    const procs::ResultRows nov = procs::spSelYZJZ(*db, iso("2026-11-01"), iso("2026-11-30"));
    const int i = row(nov);
    QVERIFY(i >= 0);
    const auto m = [&](const char *c) { return Money::fromDb(nov.value(i, QString::fromLatin1(c))).toString(); };
    QCOMPARE(nov.value(i, QStringLiteral("StoreCount")).toDouble(), 0.0);
    QCOMPARE(m("StoreMoney"), QStringLiteral("0.00"));
    QCOMPARE(m("inMoney"), QStringLiteral("10.00"));
    QCOMPARE(m("SaleMoney"), QStringLiteral("10.00"));

    setPeriod(*db, QStringLiteral("30"), QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"));
    procs::spMonthJZ(*db, iso("2026-11-01"), iso("2026-11-30"), QStringLiteral("001"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM YZJZMXB WHERE SPNO = 'P3' AND JZJE <> 0")).toInt(), 0);
    const procs::ResultRows dec = procs::spSelYZJZ(*db, iso("2026-12-01"), iso("2026-12-31"));
    QCOMPARE(row(dec), -1);
}

// Documents saved through the procedures (goods receipt, sale cost allocation) show in the
// summary and the sales reports of the day.
void TestReportProcs::savedDocumentsReachReports()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    masterData(*db);
    const QDate today = QDate::fromString(
        db->scalar(QStringLiteral("SELECT ") + db->dateTextExpr(db->nowExpr())).toString(), QStringLiteral("yyyy-MM-dd"));
    {
        Transaction tx(*db);
        procs::InStoreLine line;
        line.receiptNo = QStringLiteral("J20261215001001");
        line.supplierEntryNo = QStringLiteral("F20261215001001");
        line.supplierNo = QStringLiteral("S01");
        line.documentDate = QDateTime(today, QTime(9, 0));
        line.productNo = QStringLiteral("P1");
        line.quantity = 10;
        line.price = yuan("8");
        line.movementNo = QStringLiteral("W20261215001001");
        line.storeNo = QStringLiteral("001");
        line.operatorNo = QStringLiteral("001");
        procs::spSaveInStore(*db, line);
        procs::spDayOver(*db, QStringLiteral("X20261215001001"), QStringLiteral("001"), QStringLiteral("P1"), 4);
        db->exec(QStringLiteral("UPDATE XSCBB SET SJ = ?, XSJE = ?, ZYNO = 'Z01' WHERE XSNO = 'X20261215001001'"),
                 {yuan("12.5").toDb(), yuan("50").toDb()});
        tx.commit();
    }
    const procs::ResultRows summary = procs::spSelYZJZ(*db, today, today);
    QCOMPARE(summary.rowCount(), 1);
    QCOMPARE(summary.value(0, QStringLiteral("inCount")).toDouble(), 10.0);
    QCOMPARE(summary.value(0, QStringLiteral("SaleCount")).toDouble(), 4.0);
    QCOMPARE(Money::fromDb(summary.value(0, QStringLiteral("StoreMoney"))), yuan("48"));
    const procs::ResultRows days = procs::spSelDaySell(*db, today, today, QStringLiteral("0"));
    QCOMPARE(days.rowCount(), 1);
    QCOMPARE(days.value(0, QStringLiteral("CZDATE")).toString(), today.toString(Qt::ISODate));
    QCOMPARE(Money::fromDb(days.value(0, QStringLiteral("MLJE"))), yuan("18"));
    const procs::ResultRows bySupplier = procs::spSelSellsMoney(*db, today, today, QStringLiteral("2"));
    QCOMPARE(bySupplier.rowCount(), 1);
    QCOMPARE(bySupplier.value(0, QStringLiteral("CSNO")).toString(), QStringLiteral("S01"));
}

Db &TestReportProcs::shop(const QString &engine)
{
    auto &db = m_connections[engine];
    if (!db) {
        m_databases[engine] = std::make_unique<testdb::TestDatabase>(engine);
        db = m_databases[engine]->connect(QStringLiteral("shop_") + engine);
        fillShop(*db);
    }
    return *db;
}

QTEST_GUILESS_MAIN(TestReportProcs)
#include "tst_reportprocs.moc"
