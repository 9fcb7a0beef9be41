#include "core/DateText.h"
#include "core/Settings.h"
#include "data/dm/uDM.h"
#include "data/procs/Period.h"
#include "data/procs/ReportProcs.h"
#include "stock/MovementSave.h"
#include "stock/Stocktake.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// The stock period's figures against the stock on hand: every kind of document, the stocktake's
// gains and losses and recounts, the close of a period that has not begun, two-digit years, and the
// documents that take stock out refusing a shortage while stock is managed.
namespace {

QDate iso(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

struct Shop
{
    explicit Shop(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("c"))), dm(*db, [] { return QStringLiteral("001"); })
    {
        shop::seed(*db);
    }

    void setPeriod(const QString &closingDay, const QDate &lastBegin, const QDate &lastEnd)
    {
        const auto set = [&](const char *name, const QString &value) {
            db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = ?"), {value, QString::fromLatin1(name)});
        };
        set("CheckedDate", closingDay);
        set("BalaBegDate", lastBegin.toString(Qt::ISODate));
        set("BalaEndDate", lastEnd.toString(Qt::ISODate));
    }

    QDate serverToday()
    {
        return QDate::fromString(db->scalar(QStringLiteral("SELECT ") + db->dateTimeTextExpr(db->nowExpr())).toString().left(10),
                                 QStringLiteral("yyyy-MM-dd"));
    }

    // Every document recorded today is moved to `when`, as if it had been recorded then.
    void backdate(const QDateTime &when)
    {
        const QDateTime today(serverToday(), QTime(0, 0));
        const char *const columns[][2] = {{"JHDSJB", "CZDATE"}, {"XSCBB", "CZDATE"},  {"KHTHSJB", "CZDATE"},
                                          {"GYSTHSJB", "CZDATE"}, {"BSB", "CZRQ"},     {"QTJHDMXB", "CZRQ"},
                                          {"CKDB", "CZDATE"},     {"HJTHB", "CZDATE"}};
        for (const auto &c : columns)
            db->exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 >= ?").arg(QString::fromLatin1(c[0]), QString::fromLatin1(c[1])),
                     {when, today});
    }

    // What the shop holds of the product: its stock in every store and what is out on display.
    double onHand(const QString &product)
    {
        const auto sum = [&](const char *sql) { return db->scalar(QString::fromLatin1(sql), {product}).toDouble(); };
        return sum("SELECT COALESCE(SUM(CKKCSL), 0) FROM YPDSJB WHERE SPNO = ?")
               + sum("SELECT COALESCE(SUM(SL), 0) FROM CKDB WHERE SPNO = ?")
               - sum("SELECT COALESCE(SUM(SL), 0) FROM HJTHB WHERE SPNO = ?");
    }

    double kept(const QDate &end, const QString &product)
    {
        return db->scalar(QStringLiteral("SELECT JZSL FROM YZJZMXB WHERE ENDDATE = ? AND SPNO = ?"),
                          {end.toString(Qt::ISODate), product})
            .toDouble();
    }

    Money keptMoney(const QDate &end, const QString &product)
    {
        return Money::fromDb(db->scalar(QStringLiteral("SELECT JZJE FROM YZJZMXB WHERE ENDDATE = ? AND SPNO = ?"),
                                        {end.toString(Qt::ISODate), product}));
    }

    void count(const QString &product, const QString &store, double quantity)
    {
        QVERIFY(dm.SaveCheckedCount(quantity, product, store));
    }

    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
};

const QString kOp = QStringLiteral("001");

stock::ReturnLine returnLine(const QString &product, double quantity, const char *price, const QString &receipt,
                             const QString &sale, const QString &party, const QString &store = QStringLiteral("001"))
{
    return {product, QStringLiteral("名称") + product, QStringLiteral("个"), *Money::parse(QString::fromLatin1(price)),
            quantity, receipt, sale, party, store};
}

// The summary of the period and its kept balances against what the shop holds, product by product:
// every row adds up (opening + in − sales − returns − losses = closing, in quantity and money), its
// closing is the kept balance and the stock on hand.
void checkPeriod(Shop &s, const QDate &begin, const QDate &end, const QStringList &products)
{
    const procs::ResultRows rows = procs::spSelYZJZ(*s.db, begin, end);
    QStringList seen;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString p = rows.value(r, QStringLiteral("BPSERIALNO")).toString();
        seen << p;
        const auto n = [&](const char *c) { return rows.value(r, QString::fromLatin1(c)).toDouble(); };
        const auto m = [&](const char *c) { return Money::fromDb(rows.value(r, QString::fromLatin1(c))); };
        QCOMPARE(n("BalaCount") + n("inCount") - n("SaleCount") - n("RetuCount") - n("BsCount"), n("StoreCount"));
        QCOMPARE(m("BalaMoney") + m("inMoney") - m("SaleMoney") - m("RetuMoney") - m("BsMoney"), m("StoreMoney"));
        QCOMPARE(n("StoreCount"), s.kept(end, p));
        QCOMPARE(m("StoreMoney"), s.keptMoney(end, p));
    }
    for (const QString &p : products) {
        QVERIFY2(seen.contains(p), qPrintable(p));
        QCOMPARE(s.kept(end, p), s.onHand(p));
    }
}

} // namespace

class TestPeriodFigures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void periodFiguresMatchStockOnHand_data() { testdb::addEngineRows(); }
    void periodFiguresMatchStockOnHand();
    void recountBooksOnlyTheNewDifference_data() { testdb::addEngineRows(); }
    void recountBooksOnlyTheNewDifference();
    void periodNotBegunIsRefused_data() { testdb::addEngineRows(); }
    void periodNotBegunIsRefused();

    void twoDigitYearsReadInWindow_data();
    void twoDigitYearsReadInWindow();
    void twoDigitYearPeriodCloses_data() { testdb::addEngineRows(); }
    void twoDigitYearPeriodCloses();

    void shortageRefusedWhileStockManaged_data();
    void shortageRefusedWhileStockManaged();

private:
    QTemporaryDir m_dir;
};

void TestPeriodFigures::initTestCase()
{
    // Dates pass through a two-digit year throughout.
    QVERIFY(m_dir.isValid());
    const QString ini = m_dir.filePath(QStringLiteral("SysSet.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[STUDIO]\nDateFormat=yy-MM-dd\n");
    f.close();
    settings::setIniPath(ini);
    QCOMPARE(settings::shortDateFormat(), QStringLiteral("yy-MM-dd"));
}

// Two periods with every kind of document and a stocktake each (gains and losses), closed one after
// the other: the kept balances, the summary and the stock on hand agree for every product.
void TestPeriodFigures::periodFiguresMatchStockOnHand()
{
    QFETCH(QString, engine);
    Shop s(engine);
    Db &db = *s.db;
    s.setPeriod(QStringLiteral("25"), iso("2026-08-26"), iso("2026-09-25"));
    const QStringList products{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};

    // First period (recorded on 2026-10-10).
    const QString j1 = shop::receive(db, QStringLiteral("S01"),
                                     {{QStringLiteral("P1"), 100, QStringLiteral("1.50")},
                                      {QStringLiteral("P2"), 50, QStringLiteral("4.00")},
                                      {QStringLiteral("P3"), 40, QStringLiteral("0.50"), QStringLiteral("002")}});
    const QString x1 = shop::sell(db, s.dm, QStringLiteral("C01"),
                                  {{QStringLiteral("P1"), 10, QStringLiteral("3.00")}, {QStringLiteral("P2"), 5, QStringLiteral("6.00")}})
                           .saleNo;
    const auto saved = [](const stock::SaveResult &r) { QVERIFY2(r.saved(), qPrintable(r.error + r.shortage)); };
    saved(stock::saveCustomerReturn(db, s.dm, kOp, {returnLine(QStringLiteral("P1"), 2, "3.00", j1, x1, QStringLiteral("C01"))}));
    saved(stock::saveSupplierReturn(db, s.dm, kOp, {returnLine(QStringLiteral("P2"), 3, "4.00", j1, QString(), QStringLiteral("S01"))}));
    saved(stock::saveLoss(db, s.dm, kOp,
                          {{QStringLiteral("P1"), QStringLiteral("名称P1"), QStringLiteral("个"), *Money::parse(u"1.50"), 4,
                            *Money::parse(u"6.00"), j1, QStringLiteral("001")}}));
    saved(stock::saveTransfer(db, s.dm, kOp,
                              {{QStringLiteral("P1"), QStringLiteral("名称P1"), QStringLiteral("个"), 20, QStringLiteral("002"),
                                QStringLiteral("001")}}));
    saved(stock::saveDisplayOut(db, s.dm, kOp, {{QStringLiteral("P2"), QStringLiteral("名称P2"), 5, QStringLiteral("001")}}));
    saved(stock::saveShelfReturn(db, s.dm, kOp, {{QStringLiteral("P2"), QStringLiteral("名称P2"), 2, QStringLiteral("001")}}));
    // Stocktake: P1 in 001 holds 100 − 10 + 2 − 4 − 20 = 68 and is counted 66; P3 in 002 is counted 43 of 40.
    procs::spInitCheckedData(db, iso("2026-09-26"), iso("2026-10-25"));
    QCOMPARE(shop::stock(db, QStringLiteral("P1")), 68.0);
    s.count(QStringLiteral("P1"), QStringLiteral("001"), 66);
    s.count(QStringLiteral("P3"), QStringLiteral("002"), 43);
    const stocktake::UpdateResult u1 = stocktake::applyCounts(db, kOp);
    QVERIFY2(u1.ok, qPrintable(u1.error));
    QCOMPARE(u1.movements, 2);
    s.backdate(QDateTime(iso("2026-10-10"), QTime(12, 0)));
    procs::spMonthJZ(db, iso("2026-09-26"), iso("2026-10-25"), kOp);
    checkPeriod(s, iso("2026-09-26"), iso("2026-10-25"), products);
    QCOMPARE(s.kept(iso("2026-10-25"), QStringLiteral("P1")), 86.0); // 66 in 001, 20 in 002
    QCOMPARE(s.kept(iso("2026-10-25"), QStringLiteral("P3")), 43.0);

    // Second period (recorded on 2026-11-10): another receipt at another price, sales, a recount.
    shop::receive(db, QStringLiteral("S02"), {{QStringLiteral("P1"), 30, QStringLiteral("1.60")}});
    shop::sell(db, s.dm, QStringLiteral("C02"),
               {{QStringLiteral("P1"), 5, QStringLiteral("3.00")}, {QStringLiteral("P3"), 10, QStringLiteral("1.00"), QStringLiteral("002")}});
    procs::spInitCheckedData(db, iso("2026-10-26"), iso("2026-11-25"));
    s.count(QStringLiteral("P1"), QStringLiteral("002"), 19); // of 20
    s.count(QStringLiteral("P2"), QStringLiteral("001"), 41); // of 50 − 5 − 3 − 5 + 2 = 39
    QVERIFY(stocktake::applyCounts(db, kOp).ok);
    s.backdate(QDateTime(iso("2026-11-10"), QTime(12, 0)));
    procs::spMonthJZ(db, iso("2026-10-26"), iso("2026-11-25"), kOp);
    checkPeriod(s, iso("2026-10-26"), iso("2026-11-25"), products);
    QCOMPARE(s.kept(iso("2026-11-25"), QStringLiteral("P2")), 41.0 + 3.0); // 3 still out on display

    // The stocktake's differences stand in the losses column: a net loss adds, a net gain lowers it.
    const procs::ResultRows nov = procs::spSelYZJZ(db, iso("2026-10-26"), iso("2026-11-25"));
    for (int r = 0; r < nov.rowCount(); ++r) {
        const QString p = nov.value(r, QStringLiteral("BPSERIALNO")).toString();
        const double losses = nov.value(r, QStringLiteral("BsCount")).toDouble();
        if (p == u"P1")
            QCOMPARE(losses, 1.0);
        else if (p == u"P2")
            QCOMPARE(losses, -2.0);
    }
}

// A count saved again after "更新库存" is booked by the next update, only by what it differs from the
// stock then; an update with no new count books nothing.
void TestPeriodFigures::recountBooksOnlyTheNewDifference()
{
    QFETCH(QString, engine);
    Shop s(engine);
    Db &db = *s.db;
    shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 120, QStringLiteral("1.50")}});
    const procs::StockPeriod period = procs::currentPeriod(db);
    procs::spInitCheckedData(db, period.begin, period.end);
    s.count(QStringLiteral("P1"), QStringLiteral("001"), 118);
    QCOMPARE(stocktake::applyCounts(db, kOp).movements, 1);
    QCOMPARE(shop::stock(db, QStringLiteral("P1")), 118.0);

    shop::sell(db, s.dm, QStringLiteral("C01"), {{QStringLiteral("P1"), 10, QStringLiteral("3.00")}});
    s.count(QStringLiteral("P1"), QStringLiteral("001"), 105); // recounted: 3 fewer than the 108 on the books
    const stocktake::UpdateResult again = stocktake::applyCounts(db, kOp);
    QVERIFY2(again.ok, qPrintable(again.error));
    QCOMPARE(again.movements, 1);
    QCOMPARE(shop::stock(db, QStringLiteral("P1")), 105.0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT CKGXKCL FROM YPDSJB WHERE CKNO = '001' AND SPNO = 'P1'")).toDouble(), -5.0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT SUM(SL) FROM QTJHDMXB WHERE WLTYPE = '盘亏' AND SPNO = 'P1'")).toDouble(), 5.0);

    const stocktake::UpdateResult third = stocktake::applyCounts(db, kOp);
    QVERIFY(third.ok);
    QCOMPARE(third.movements, 0);
    QCOMPARE(shop::stock(db, QStringLiteral("P1")), 105.0);
    QCOMPARE(shop::stockMismatches(db), QStringList());
}

// After the close of the period that holds today, the next one has not begun: it is refused and
// nothing moves; closing the last period again is still allowed.
void TestPeriodFigures::periodNotBegunIsRefused()
{
    QFETCH(QString, engine);
    Shop s(engine);
    Db &db = *s.db;
    const QDate today = s.serverToday();
    s.setPeriod(QStringLiteral("31"), today.addMonths(-1), today);
    const procs::StockPeriod next = procs::currentPeriod(db);
    QCOMPARE(next.begin, today.addDays(1));
    {
        Transaction tx(db);
        QVERIFY_THROWS_EXCEPTION(procs::PeriodNotBegun, procs::spMonthJZ(db, next.begin, next.end, kOp));
    }
    QCOMPARE(stocktake::closePeriod(s.dm, next.begin, next.end), stocktake::CloseStatus::NotBegun);
    QCOMPARE(stocktake::closeMessage(stocktake::CloseStatus::NotBegun),
             QStringLiteral("本期尚未开始，不能结转，请在本期开始后再结转！"));
    QCOMPARE(procs::lastClosedPeriod(db).end, today);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM YZJZB")).toInt(), 0);
    QCOMPARE(stocktake::closePeriod(s.dm, today.addMonths(-1), today), stocktake::CloseStatus::Reclosed);
}

void TestPeriodFigures::twoDigitYearsReadInWindow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("date");
    QTest::newRow("thisCentury") << "26-12-25" << "yy-MM-dd" << iso("2026-12-25");
    QTest::newRow("nineteenYearsAhead") << "45-01-02" << "yy-MM-dd" << iso("2045-01-02");
    QTest::newRow("eightyYearsBack") << "46-01-02" << "yy-MM-dd" << iso("1946-01-02");
    QTest::newRow("lastCentury") << "99-7-4" << "yy-M-d" << iso("1999-07-04");
    QTest::newRow("leapDayOf2000") << "29.02.00" << "dd.MM.yy" << iso("2000-02-29");
    QTest::newRow("noLeapDay") << "29.02.27" << "dd.MM.yy" << QDate();
    QTest::newRow("quotedLiteral") << "26年12月25日" << "yy'年'M'月'd'日'" << iso("2026-12-25");
    QTest::newRow("fourDigits") << "25.12.1926" << "dd.MM.yyyy" << iso("1926-12-25");
    QTest::newRow("notADate") << "26-13-01" << "yy-MM-dd" << QDate();
    QTest::newRow("trailingText") << "26-12-25x" << "yy-MM-dd" << QDate();
}

void TestPeriodFigures::twoDigitYearsReadInWindow()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QDate, date);
    QCOMPARE(settings::dateFromText(text, format, 2026), date);
}

// With the short date format yy-MM-dd the period is read, initialised and closed in its own year.
void TestPeriodFigures::twoDigitYearPeriodCloses()
{
    QFETCH(QString, engine);
    Shop s(engine);
    const QString begin = s.dm.GetCheckedDate(QStringLiteral("beg"));
    const QString end = s.dm.GetCheckedDate(QStringLiteral("end"));
    QCOMPARE(begin.size(), 8);
    const procs::StockPeriod period = procs::currentPeriod(*s.db);
    QCOMPARE(settings::readShortDate(begin), period.begin);
    QCOMPARE(settings::readShortDate(end), period.end);
    QVERIFY(s.dm.InitCheckedData(QDateTime(settings::readShortDate(begin), QTime()),
                                 QDateTime(settings::readShortDate(end), QTime())));
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT MIN(") + s.db->dateTimeTextExpr(QStringLiteral("CKPDDATE"))
                          + QStringLiteral(") FROM YPDSJB"))
                 .toString()
                 .left(10),
             period.end.toString(Qt::ISODate));
    QCOMPARE(stocktake::closePeriod(s.dm, period.begin, period.end), stocktake::CloseStatus::Closed);
    QCOMPARE(procs::lastClosedPeriod(*s.db), period);
}

void TestPeriodFigures::shortageRefusedWhileStockManaged_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("managed");
    for (const QString &e : testdb::engines()) {
        for (const char *kind : {"display-out", "loss", "transfer", "supplier return"}) {
            for (bool managed : {true, false}) {
                // Transfers and returns to suppliers refuse a shortage whether stock is managed or not.
                if (!managed && (kind == QByteArray("transfer") || kind == QByteArray("supplier return")))
                    continue;
                const QString name = QString::fromLatin1(kind) + (managed ? QStringLiteral(" managed") : QStringLiteral(" unmanaged"));
                QTest::newRow(qPrintable(testdb::rowName(e, name)))
                    << e << QString::fromLatin1(kind) << managed;
            }
        }
    }
}

// Store 001 holds 4 of P1 (10 received, 6 moved to 002); each document takes 8 out of it.
void TestPeriodFigures::shortageRefusedWhileStockManaged()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(bool, managed);
    Shop s(engine);
    Db &db = *s.db;
    const QString j = shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("1.50")}});
    QVERIFY(stock::saveTransfer(db, s.dm, kOp,
                                {{QStringLiteral("P1"), QStringLiteral("名称P1"), QStringLiteral("个"), 6, QStringLiteral("002"),
                                  QStringLiteral("001")}})
                .saved());
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = 'isCheckStore'"),
            {managed ? QStringLiteral("-1") : QStringLiteral("0")});
    const QString name = QStringLiteral("名称P1");
    stock::SaveResult r;
    if (kind == u"display-out")
        r = stock::saveDisplayOut(db, s.dm, kOp, {{QStringLiteral("P1"), name, 8, QStringLiteral("001")}});
    else if (kind == u"loss")
        r = stock::saveLoss(db, s.dm, kOp,
                            {{QStringLiteral("P1"), name, QStringLiteral("个"), *Money::parse(u"1.50"), 8, *Money::parse(u"12.00"),
                              j, QStringLiteral("001")}});
    else if (kind == u"transfer")
        r = stock::saveTransfer(db, s.dm, kOp,
                                {{QStringLiteral("P1"), name, QStringLiteral("个"), 8, QStringLiteral("002"), QStringLiteral("001")}});
    else
        r = stock::saveSupplierReturn(db, s.dm, kOp, {returnLine(QStringLiteral("P1"), 8, "1.50", j, QString(), QStringLiteral("S01"))});
    if (!managed) {
        QVERIFY2(r.saved(), qPrintable(r.error));
        QCOMPARE(shop::stock(db, QStringLiteral("P1")), -4.0);
        return;
    }
    QCOMPARE(r.status, stock::SaveStatus::Refused);
    QCOMPARE(r.shortage, QStringLiteral("商品P1（名称P1）库存不足，仅剩4，请修改数量！"));
    QCOMPARE(shop::stock(db, QStringLiteral("P1")), 4.0);
    QCOMPARE(shop::stockMismatches(db), QStringList());
}

QTEST_GUILESS_MAIN(TestPeriodFigures)
#include "tst_periodfigures.moc"
