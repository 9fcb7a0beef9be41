/*
 * Checks how the stock period is worked out, closed, prepared for a stocktake and initialised.
 * Apart from the plain date calculation, each test runs once per database engine: it makes a
 * TestDatabase, fills it through the fixture helpers, calls the procedures and reads the tables
 * back, partly through kept() and variable(). initTestCase has to come first, because the expected
 * dd.MM.yyyy texts depend on the date format it sets. The initialisation test points the settings
 * at an ini file of its own with the same format.
 */
#include "core/Settings.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/procs/Period.h"
#include "data/procs/ReportProcs.h"
#include "tests/period/Fixture.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace fixture;

// The stock period: reading it, closing it, the stocktake preparation and the initialisation.
class TestPeriod : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot once before the tests, and runs a test for each row supplied by the
    // slot of the same name ending in _data.
    void initTestCase();

    void periodFollowsClosingDay_data();
    void periodFollowsClosingDay();
    void checkedDatesReadVariables_data();
    void checkedDatesReadVariables();

    // Tests that vary only by engine take their rows from this shared helper and fetch just the
    // `engine` column.
    void monthCloseMovesPeriodOn_data() { testdb::addEngineRows(); }
    void monthCloseMovesPeriodOn();
    void closingTwiceKeepsBalances_data() { testdb::addEngineRows(); }
    void closingTwiceKeepsBalances();
    void monthCloseRefusesOtherRanges_data();
    void monthCloseRefusesOtherRanges();
    void earlyCloseCarriesLaterDocuments_data() { testdb::addEngineRows(); }
    void earlyCloseCarriesLaterDocuments();

    void stocktakeRowsForEveryStoreAndProduct_data() { testdb::addEngineRows(); }
    void stocktakeRowsForEveryStoreAndProduct();

    void initialisationEmptiesBusinessData_data() { testdb::addEngineRows(); }
    void initialisationEmptiesBusinessData();

private:
    // Holds the ini file that the settings path points to. The directory is deleted along with
    // this object, so it has to be a member and not a local of initTestCase.
    QTemporaryDir m_dir;
};

namespace {

// Documents of the period 2026-10-26 .. 2026-11-25 and one before it.
void periodDocuments(Db &db)
{
    masterData(db);
    // Lies before the period, but its 10 pieces still have to show up in the first closed balance,
    // as no earlier balance exists to carry them.
    receipt(db, QStringLiteral("J1"), QStringLiteral("S01"), QStringLiteral("P1"), 10, yuan("8"), at("2026-10-20 09:00:00"));
    receipt(db, QStringLiteral("J2"), QStringLiteral("S01"), QStringLiteral("P1"), 5, yuan("8"), at("2026-11-01 09:00:00"));
    sale(db, QStringLiteral("X1"), QStringLiteral("J1"), QStringLiteral("P1"), 3, yuan("12.5"), yuan("8"), at("2026-11-10 10:00:00"));
    loss(db, QStringLiteral("B1"), QStringLiteral("P1"), 1, yuan("8"), at("2026-11-12 10:00:00"));
    receipt(db, QStringLiteral("J3"), QStringLiteral("S02"), QStringLiteral("P2"), 4, yuan("3"), at("2026-11-20 09:00:00"));
    supplierReturn(db, QStringLiteral("T1"), QStringLiteral("S02"), QStringLiteral("P2"), 1, yuan("3"), at("2026-11-21 09:00:00"));
    // Entered at the selling price of 12.5, although the closed balance is expected to value the
    // returned piece at its cost of 8.
    customerReturn(db, QStringLiteral("c1"), QStringLiteral("X1"), QStringLiteral("J1"), QStringLiteral("P1"), 1, yuan("12.5"),
                   at("2026-11-22 09:00:00"));
    // recorded in the last second of the period, and in the first of the next one
    receipt(db, QStringLiteral("J4"), QStringLiteral("S02"), QStringLiteral("P2"), 2, yuan("3"), at("2026-11-25 23:59:59"));
    // One second after J4, so the two receipts together pin the exact edge of the period: J4's 2
    // pieces belong to it and J5's 7 do not.
    receipt(db, QStringLiteral("J5"), QStringLiteral("S02"), QStringLiteral("P2"), 7, yuan("3"), at("2026-11-26 00:00:00"));
    // Makes 2026-10-25 the last closed day, so that 2026-10-26 .. 2026-11-25 is the next period to
    // close.
    setPeriod(db, QStringLiteral("25"), QStringLiteral("2026-09-26"), QStringLiteral("2026-10-25"));
}

// A closed balance of one product, with the money as the raw integer so that comparisons are
// exact.
struct Kept
{
    double count;
    qint64 money;
};

// Finds the balance by the last day of the closed period, given as yyyy-MM-dd text.
Kept kept(Db &db, const char *endDate, const char *product)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT JZSL, JZJE FROM YZJZMXB WHERE ENDDATE = ? AND SPNO = ?"),
                          {QString::fromLatin1(endDate), QString::fromLatin1(product)});
    // A missing row gives the same zeros as a zero balance, so a test that needs to prove a row is
    // absent has to count rows instead.
    if (!q.next())
        return {0, 0};
    return {q.value(0).toDouble(), Money::fromDb(q.value(1)).raw()};
}

// Returns the text as stored, so callers see the stored form of a date and not the local short
// format.
QString variable(Db &db, const char *name)
{
    return db.scalar(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = ?"), {QString::fromLatin1(name)}).toString();
}

QDate iso(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void TestPeriod::initTestCase()
{
    // Pin the local short date format to one that is not the stored form.
    QVERIFY(m_dir.isValid());
    const QString ini = m_dir.filePath(QStringLiteral("SysSet.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[STUDIO]\nDateFormat=dd.MM.yyyy\n");
    // Closing flushes the text to disk before the settings are pointed at the file.
    f.close();
    settings::setIniPath(ini);
    // Stops the run early if the ini file was not picked up; otherwise the later date comparisons
    // would fail for a reason that is hard to see.
    QCOMPARE(settings::shortDateFormat(), QStringLiteral("dd.MM.yyyy"));
}

// In every row the new period begins the day after `lastEnd` and ends on the first closing day on
// or after that beginning. A closing day past the end of a month is cut to the month's last day.
void TestPeriod::periodFollowsClosingDay_data()
{
    QTest::addColumn<QDate>("lastEnd");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::newRow("monthly") << iso("2026-11-25") << 25 << iso("2026-11-26") << iso("2026-12-25");
    QTest::newRow("yearWrap") << iso("2026-12-25") << 25 << iso("2026-12-26") << iso("2027-01-25");
    QTest::newRow("day31InFebruary") << iso("2027-01-31") << 31 << iso("2027-02-01") << iso("2027-02-28");
    // January's closing day, the 30th, is already past when the period begins on the 31st, so the
    // end falls in February, where 30 is cut to 29.
    QTest::newRow("day30InLeapFebruary") << iso("2028-01-30") << 30 << iso("2028-01-31") << iso("2028-02-29");
    // The cut to 28 must not stick: the closing day is still 31, so March runs to its full end.
    QTest::newRow("afterClampedFebruary") << iso("2027-02-28") << 31 << iso("2027-03-01") << iso("2027-03-31");
    // The 30th still lies ahead in November, so the change of closing day gives a short period of
    // five days.
    QTest::newRow("closingDayMovedLater") << iso("2026-11-25") << 30 << iso("2026-11-26") << iso("2026-11-30");
    // November 10 is before the beginning, so the end moves on to December 10.
    QTest::newRow("closingDayMovedEarlier") << iso("2026-11-25") << 10 << iso("2026-11-26") << iso("2026-12-10");
    // The period starts one day after the closing day and therefore runs into the next year.
    QTest::newRow("firstOfMonth") << iso("2026-12-01") << 1 << iso("2026-12-02") << iso("2027-01-01");
}

void TestPeriod::periodFollowsClosingDay()
{
    QFETCH(QDate, lastEnd);
    QFETCH(int, day);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    // Works from the two arguments alone, so this test needs no database and no engine column.
    const procs::StockPeriod p = procs::periodAfter(lastEnd, day);
    QCOMPARE(p.begin, begin);
    QCOMPARE(p.end, end);
}

void TestPeriod::checkedDatesReadVariables_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("closingDay");
    QTest::addColumn<QString>("lastBegin");
    QTest::addColumn<QString>("lastEnd"); // empty: the row is missing
    QTest::addColumn<QString>("begin");   // empty: refused
    QTest::addColumn<QString>("end");
    // Dates may be stored without leading zeros, with slashes or with spaces around them. For
    // example, closing day " 5 " and last end " 2026/11/05 " give 06.11.2026 to 05.12.2026. A last
    // end that is no date or is missing, and a closing day that is no number or is 32, must be
    // refused.
    const struct
    {
        const char *name, *day, *lastBegin, *lastEnd, *begin, *end;
    } cases[] = {
        {"storedForm", "25", "2026-10-26", "2026-11-25", "26.11.2026", "25.12.2026"},
        {"typedWithoutZeros", "25", "2004-2-26", "2004-3-25", "26.03.2004", "25.04.2004"},
        {"slashesAndSpaces", " 5 ", "2026/10/06", " 2026/11/05 ", "06.11.2026", "05.12.2026"},
        {"endNotADate", "25", "2026-10-26", "2026-13-01", "", ""},
        {"endMissing", "25", "2026-10-26", "", "", ""},
        {"closingDayNotANumber", "x", "2026-10-26", "2026-11-25", "", ""},
        {"closingDayPastMonth", "32", "2026-10-26", "2026-11-25", "", ""},
    };
    // Every case is repeated for each engine, and the row name joins both so that a failure shows
    // which pair it came from.
    for (const QString &e : testdb::engines())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(testdb::rowName(e, QString::fromLatin1(c.name))))
                << e << QString::fromLatin1(c.day) << QString::fromLatin1(c.lastBegin) << QString::fromLatin1(c.lastEnd)
                << QString::fromLatin1(c.begin) << QString::fromLatin1(c.end);
}

void TestPeriod::checkedDatesReadVariables()
{
    QFETCH(QString, engine);
    QFETCH(QString, closingDay);
    QFETCH(QString, lastBegin);
    QFETCH(QString, lastEnd);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    setPeriod(*db, closingDay, lastBegin, lastEnd);
    // setPeriod can only store an empty text, which is not the same as a missing row, so the row
    // is deleted afterwards.
    if (lastEnd.isEmpty())
        db->exec(QStringLiteral("DELETE FROM SYSVARIABLE WHERE VRNAME = 'BalaEndDate'"));
    // An empty expected begin marks a case that has to throw, and there is then no result to
    // compare.
    if (begin.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(DbError, procs::spGetCheckedDate(*db));
        return;
    }
    // The result holds texts in the local short format, which is why the expected values are
    // written as dd.MM.yyyy while the variables are not.
    const procs::CheckedDates dates = procs::spGetCheckedDate(*db);
    QCOMPARE(dates.beginDate, begin);
    QCOMPARE(dates.endDate, end);
}

// The base data's period is the one containing the installation day.
void TestPeriod::monthCloseMovesPeriodOn()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    // Has to be read before periodDocuments, whose setPeriod call overwrites the variables that
    // come with the base data.
    const procs::StockPeriod fresh = procs::currentPeriod(*db);
    QVERIFY(fresh.begin <= QDate::currentDate() && QDate::currentDate() <= fresh.end);
    QCOMPARE(fresh.end.day(), 25);

    periodDocuments(*db);
    procs::spMonthJZ(*db, iso("2026-10-26"), iso("2026-11-25"), QStringLiteral("001"));
    // Closing stores the closed range itself in the variables; the current period is then derived
    // from its end, so it moves to 2026-11-26 .. 2026-12-25.
    QCOMPARE(variable(*db, "BalaBegDate"), QStringLiteral("2026-10-26"));
    QCOMPARE(variable(*db, "BalaEndDate"), QStringLiteral("2026-11-25"));
    QCOMPARE(procs::currentPeriod(*db), (procs::StockPeriod{iso("2026-11-26"), iso("2026-12-25")}));
    QCOMPARE(procs::spGetCheckedDate(*db).beginDate, QStringLiteral("26.11.2026"));

    // P1: 10 before the period, +5 received, -3 sold, +1 taken back, -1 lost; at cost 8
    const Kept p1 = kept(*db, "2026-11-25", "P1");
    QCOMPARE(p1.count, 12.0);
    // 12 pieces at cost 8. The sale and the customer return were entered with a selling price of
    // 12.5, which must not enter the balance.
    QCOMPARE(p1.money, yuan("96").raw());
    // P2: +4 +2 (last second) -1 returned to the supplier; the receipt of 11-26 is the next period's
    const Kept p2 = kept(*db, "2026-11-25", "P2");
    QCOMPARE(p2.count, 5.0);
    QCOMPARE(p2.money, yuan("15").raw());
    // A product without any movement gets no row at all. kept() would return zeros either way, so
    // the rows are counted.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM YZJZMXB WHERE SPNO = 'P3'")).toInt(), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT BNNO FROM YZJZB WHERE ENDDATE = '2026-11-25'")).toString(), QStringLiteral("001"));

    // the next close starts from the kept balances
    procs::spMonthJZ(*db, iso("2026-11-26"), iso("2026-12-25"), QStringLiteral("001"));
    // P2 goes from 5 to 12 with the 7 pieces of J5, the receipt recorded in the first second of
    // this period. P1 has no new documents, so its 12 are carried over unchanged.
    QCOMPARE(kept(*db, "2026-12-25", "P2").count, 12.0);
    QCOMPARE(kept(*db, "2026-12-25", "P1").count, 12.0);
    QCOMPARE(procs::currentPeriod(*db).begin, iso("2026-12-26"));
}

void TestPeriod::closingTwiceKeepsBalances()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    periodDocuments(*db);
    {
        Transaction tx(*db);
        procs::spMonthJZ(*db, iso("2026-10-26"), iso("2026-11-25"), QStringLiteral("001"));
        tx.commit();
    }
    // Read between the two closes, so that the second result is compared with what was really
    // stored the first time.
    const Kept first = kept(*db, "2026-11-25", "P1");
    // the window's second press passes the same dates again
    {
        Transaction tx(*db);
        procs::spMonthJZ(*db, iso("2026-10-26"), iso("2026-11-25"), QStringLiteral("001"));
        tx.commit();
    }
    const Kept second = kept(*db, "2026-11-25", "P1");
    QCOMPARE(second.count, first.count);
    QCOMPARE(second.money, first.money);
    // Closing again must replace the balance and not add a second one beside it.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM YZJZB")).toInt(), 1);
    // The second close must not push the period on by another month either.
    QCOMPARE(variable(*db, "BalaEndDate"), QStringLiteral("2026-11-25"));
    QCOMPARE(procs::currentPeriod(*db).begin, iso("2026-11-26"));

    // The next period has to open with the balance just kept. P1 is expected in row 0, so this
    // also relies on the order of the rows.
    const procs::ResultRows next = procs::spSelYZJZ(*db, iso("2026-11-26"), iso("2026-12-25"));
    QCOMPARE(next.value(0, QStringLiteral("BPSERIALNO")).toString(), QStringLiteral("P1"));
    QCOMPARE(next.value(0, QStringLiteral("BalaCount")).toDouble(), 12.0);
}

void TestPeriod::monthCloseRefusesOtherRanges_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("operatorNo");
    // Once 2026-10-26 .. 2026-11-25 is closed, the current period is 2026-11-26 .. 2026-12-25. The
    // first four cases miss it by being too early, too short, too late or turned round. The last
    // one has the right dates, so only the operator number can be the reason for refusing it.
    const struct
    {
        const char *name, *begin, *end, *op;
    } cases[] = {
        {"periodBeforeLastClosed", "2026-09-26", "2026-10-25", "001"},
        {"partOfCurrent", "2026-11-26", "2026-12-20", "001"},
        {"periodAfterCurrent", "2026-12-26", "2027-01-25", "001"},
        {"reversed", "2026-12-25", "2026-11-26", "001"},
        {"unknownOperator", "2026-11-26", "2026-12-25", "999"},
    };
    for (const QString &e : testdb::engines())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(testdb::rowName(e, QString::fromLatin1(c.name))))
                << e << iso(c.begin) << iso(c.end) << QString::fromLatin1(c.op);
}

// After closing 2026-10-26 .. 2026-11-25, only that period (again) or the next may be closed;
// a refused close changes nothing.
void TestPeriod::monthCloseRefusesOtherRanges()
{
    QFETCH(QString, engine);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QString, operatorNo);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    periodDocuments(*db);
    // This close must succeed, as it creates the state that the refused ranges are measured
    // against.
    procs::spMonthJZ(*db, iso("2026-10-26"), iso("2026-11-25"), QStringLiteral("001"));
    {
        // The transaction is never committed, and its block ends before the checks below read the
        // tables.
        Transaction tx(*db);
        QVERIFY_THROWS_EXCEPTION(DbError, procs::spMonthJZ(*db, begin, end, operatorNo));
    }
    // Variables, header count and product balance are all compared with the state after the first
    // close, so a partly executed refusal would show up.
    QCOMPARE(variable(*db, "BalaBegDate"), QStringLiteral("2026-10-26"));
    QCOMPARE(variable(*db, "BalaEndDate"), QStringLiteral("2026-11-25"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM YZJZB")).toInt(), 1);
    QCOMPARE(kept(*db, "2026-11-25", "P1").count, 12.0);
}

// Closing before the period's last day keeps what was recorded until then; a document of the
// same period recorded after the close counts into the next period's opening balance.
void TestPeriod::earlyCloseCarriesLaterDocuments()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    masterData(*db);
    // Asks the database for the time, so that the documents are dated by its clock and not by that
    // of the test machine. The text has whole seconds.
    const auto serverNow = [&] {
        QSqlQuery q = db->exec(QStringLiteral("SELECT ") + db->dateTimeTextExpr(db->nowExpr()));
        q.next();
        return QDateTime::fromString(q.value(0).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    const QDate today = serverNow().date();
    // Ending the last period yesterday makes the current one begin today, whatever day the test is
    // run.
    const QDate lastEnd = today.addDays(-1);
    // Closing day 31 makes the period end on the last day of the running month. Run on June 10, it
    // is June 10 .. June 30; run on June 30, it is that one day.
    setPeriod(*db, QStringLiteral("31"), lastEnd.addMonths(-1).toString(Qt::ISODate), lastEnd.toString(Qt::ISODate));
    const procs::StockPeriod period = procs::currentPeriod(*db);
    QCOMPARE(period.begin, today);

    // Midnight today is the first moment of the period and cannot lie after the close that
    // follows.
    receipt(*db, QStringLiteral("J1"), QStringLiteral("S01"), QStringLiteral("P1"), 2, yuan("8"), QDateTime(today, QTime(0, 0)));
    procs::spMonthJZ(*db, period.begin, period.end, QStringLiteral("001"));
    // The clock reading is in whole seconds, so one second is added to place the next receipt
    // after the close even when both happen within the same second.
    const QDateTime later = serverNow().addSecs(1);
    // If that second crosses the end of the period, J2 would be an ordinary document of the next
    // period and the test would show nothing.
    if (later.date() > period.end)
        QSKIP("the period ends within this second");
    receipt(*db, QStringLiteral("J2"), QStringLiteral("S01"), QStringLiteral("P1"), 3, yuan("8"), later);

    // The stored balance holds J1 only and is not altered by the later receipt.
    QCOMPARE(kept(*db, qPrintable(period.end.toString(Qt::ISODate)), "P1").count, 2.0);
    // Asking for the day after the period has to bring J2 in: 2 kept plus 3 recorded later make 5,
    // worth 40 at cost 8.
    const procs::ResultRows next = procs::spSelYZJZ(*db, period.end.addDays(1), period.end.addDays(1));
    QCOMPARE(next.rowCount(), 1);
    QCOMPARE(next.value(0, QStringLiteral("BalaCount")).toDouble(), 5.0);
    QCOMPARE(Money::fromDb(next.value(0, QStringLiteral("BalaMoney"))), yuan("40"));
}

void TestPeriod::stocktakeRowsForEveryStoreAndProduct()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    masterData(*db);
    // This product number has 17 characters. The totals below leave no room for it, so it must get
    // no stocktake row.
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME) VALUES ('P1234567890123456', '长编号')"));
    // An existing row with values other than zero, so that it can be seen which columns are reset
    // and which are kept.
    db->exec(QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL, CKPDSL, CKGXKCL, CKPDDATE, CKGXKCBZ)"
                            " VALUES ('001', 'P1', 5, 3, -2, '2026-10-25 00:00:00', 1)"));
    for (int run = 0; run < 2; ++run) {
        procs::spInitCheckedData(*db, iso("2026-10-26"), iso("2026-11-25"));
        // Two stores times P1, P2 and P3 make six rows. The second run must find them and add
        // none.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM YPDSJB")).toInt(), 6);
    }
    QSqlQuery q = db->exec(QStringLiteral("SELECT CKKCSL, CKPDSL, CKGXKCL, CKGXKCBZ, CKPDDATE FROM vwKCCX WHERE CKNO = '001' AND SPNO = 'P1'"));
    QVERIFY(q.next());
    // CKKCSL keeps its 5, while CKPDSL, CKGXKCL and CKGXKCBZ go from 3, -2 and 1 to zero. The date
    // moves to the end date passed in.
    QCOMPARE(q.value(0).toDouble(), 5.0);
    QCOMPARE(q.value(1).toDouble(), 0.0);
    QCOMPARE(q.value(2).toDouble(), 0.0);
    QCOMPARE(q.value(3).toString(), QStringLiteral("0"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("2026-11-25"));
    // Store 002 had no rows before, so its three are new and have to start at zero.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM YPDSJB WHERE CKNO = '002' AND CKKCSL = 0 AND CKGXKCBZ = 0")).toInt(), 3);
    // A range whose end lies before its beginning is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, procs::spInitCheckedData(*db, iso("2026-11-25"), iso("2026-10-26")));
}

// Business data goes; what login, rights, settings and the catalogue need stays, and the
// operator can log in again on the same connection.
void TestPeriod::initialisationEmptiesBusinessData()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    {
        auto db = tdb.connect(QStringLiteral("fill"));
        periodDocuments(*db);
        procs::spMonthJZ(*db, iso("2026-10-26"), iso("2026-11-25"), QStringLiteral("001"));
        // Fills further tables that periodDocuments leaves alone, so that finding them empty
        // afterwards proves something.
        const char *const rows[] = {
            "INSERT INTO XSB (XSNO, KHNO, BNNO) VALUES ('X1', '000', '001')",
            "INSERT INTO XSMXB (XSNO, SPNO, SPSL, ZYNO) VALUES ('X1', 'P1', 3, 'Z01')",
            "INSERT INTO SYYSKB (XSNO, SKMONEY, BNNO) VALUES ('X1', 375000, '001')",
            "INSERT INTO SYYJKB (JKLSNO, SYYNO, BNNO) VALUES ('j1', '001', '001')",
            "INSERT INTO QTJHDMXB (WLNO, JHDNO, SPNO, SL, CKNO, WLTYPE) VALUES ('W1', 'X1', 'P1', 3, '001', '销售')",
            "INSERT INTO HJTHB (THNO, SPNO, SL, BNNO) VALUES ('t1', 'P1', 1, '001')",
            "INSERT INTO CKDB (CKDNO, SPNO, SL, CKNO, BNNO) VALUES ('C1', 'P1', 1, '001', '001')",
            "INSERT INTO GYSJSWLB (JSNO, CSNO, JF, YE, BNNO) VALUES ('F1', 'S01', 10, 10, '001')",
            "INSERT INTO KHJSWLB (JSNO, KHNO, DF, YE, BNNO) VALUES ('K1', '000', 10, 10, '001')",
            "INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) VALUES ('001', 'P1', 12)",
            "INSERT INTO COMEINPRODUCT (CPSERIALNO, BSNO) VALUES ('A1', 'S01')",
            "INSERT INTO COMEINPRODUCTPARTICULAR (CPSERIALNO, BPSERIALNO, CPCOUNT) VALUES ('A1', 'P1', 1)",
        };
        for (const char *s : rows)
            db->exec(QString::fromUtf8(s));
    }

    QTemporaryDir dir;
    // From here on the settings read this ini file, which leads to the test database; the date
    // format is repeated because the file from initTestCase no longer applies.
    settings::setIniPath(tdb.writeIni(dir.path(), QStringLiteral("DateFormat=dd.MM.yyyy\n")));
    TfrmBaseDataModule dm;
    dm.DataModuleConnect();
    QVERIFY(dm.IsConnected());
    Db &db = dm.Database();
    // A table name cannot be bound as a parameter, so it is put into the statement text.
    const auto count = [&](const QString &table) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    };
    // Tables whose row counts must come out unchanged. Within this function the list hides the
    // helper function kept().
    const QStringList kept = {QStringLiteral("BMAN"), QStringLiteral("SYSRIGHTSET"), QStringLiteral("MENU"),
                              QStringLiteral("SYSVARIABLE"), QStringLiteral("SCHEMA_VERSION"), QStringLiteral("SPB"),
                              QStringLiteral("CSB"), QStringLiteral("STORE"), QStringLiteral("KHB"),
                              QStringLiteral("SPFLB"), QStringLiteral("DEPT"), QStringLiteral("GZRYB"),
                              QStringLiteral("CZTMGSB"), QStringLiteral("FKFS"), QStringLiteral("DPBSB")};
    // The audit log survives and grows: it records the initialisation itself.
    const QStringList logged = {QStringLiteral("CZRZB"), QStringLiteral("CZRZWB")};
    QMap<QString, int> before;
    for (const QString &t : kept)
        before[t] = count(t);
    // Guards against a hollow result: comparing counts before and after would mean little if these
    // tables were empty. The 3 are the products from masterData.
    QVERIFY(before[QStringLiteral("SPB")] == 3 && before[QStringLiteral("SYSRIGHTSET")] > 0);

    // The second run starts from tables that are already empty and must work just the same.
    for (int run = 0; run < 2; ++run)
        procs::spIninDatabase(db);

    for (const QString &t : kept)
        QCOMPARE(count(t), before[t]);
    // Uses the procedure's own list, so a table added there is checked here without changing the
    // test.
    for (const QString &t : procs::initialisedTables())
        QVERIFY2(count(t) == 0, qPrintable(t));
    // no filled table is left that is neither kept nor emptied
    QStringList unaccounted;
    // Goes through the tables the database really has, so a filled table that nobody assigned to a
    // list makes the test fail. An empty one passes unnoticed. Names are put in upper case to
    // match the lists, and SQLite's internal tables are skipped.
    for (const QString &table : db.handle().tables()) {
        const QString t = table.toUpper();
        if (t.startsWith(u"SQLITE_"))
            continue;
        if (!kept.contains(t) && !logged.contains(t) && !procs::initialisedTables().contains(t) && count(t) > 0)
            unaccounted << t;
    }
    QCOMPARE(unaccounted, QStringList());

    QVERIFY(dm.CheckLogin(QStringLiteral("001"), QStringLiteral("582")));
    QVERIFY(HasRight(QStringLiteral("001"), QStringLiteral("miInitDatabase")));
    QCOMPARE(GetSysVariable(QStringLiteral("isCheckStore")), QStringLiteral("-1"));
    // The close done while filling still counts: the period variables are kept, so initialisation
    // does not set the period back.
    QCOMPARE(procs::currentPeriod(db).begin, iso("2026-11-26"));
}

// Runs on a QCoreApplication, so no display is needed. The class is defined in this source file,
// which is why the generated moc file has to be included after it.
QTEST_GUILESS_MAIN(TestPeriod)
#include "tst_period.moc"
