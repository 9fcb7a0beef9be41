#include "core/Gbk.h"
#include "data/ColumnWidths.h"
#include "data/dm/uDM.h"
#include "sales/DayBalance.h"
#include "sales/SaleSave.h"
#include "tests/support/TestDb.h"

#include <QDate>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTest>

#include <ctime>

using namespace sales;

namespace {

// A small shop: three products with stock in store 001 from two receipts (P3 is spread over
// both, so its sale takes from two receipt lines), a promoter and a wholesale customer.
struct Shop
{
    explicit Shop(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("c"))), dm(*db, [] { return QStringLiteral("001"); })
    {
        db->exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个')"));
        db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '供应商一')"));
        db->exec(QStringLiteral("INSERT INTO GZRYB (ZYNO, NAME, ZW) VALUES ('Z01', '张三', '1'), ('Z02', '李四', '1')"));
        db->exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME, LXDH, LXDZ) VALUES ('K01', '批发客户甲', '5550101', '北街1号')"));
        const struct { const char *no; const char *name; const char *cost; } products[] = {
            {"P1", "铅笔", "8"}, {"P2", "钢笔", "15"}, {"P3", "墨水", "5.5"}};
        for (const auto &p : products)
            db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) VALUES (?, ?, '个', ?, ?, ?)"),
                     {QString::fromUtf8(p.no), QString::fromUtf8(p.name), Money::fromYuan(20).toDb(),
                      Money::fromYuan(1).toDb(), Money::parse(QString::fromUtf8(p.cost))->toDb()});
        receive(QStringLiteral("J1"), {{"P1", 10}, {"P2", 5}, {"P3", 1}});
        receive(QStringLiteral("J2"), {{"P3", 5}});
    }

    void receive(const QString &no, const QList<std::pair<const char *, double>> &lines)
    {
        Transaction tx(*db);
        for (const auto &[code, qty] : lines) {
            const QString c = QString::fromUtf8(code);
            QVERIFY(dm.SaveInStore(no, QStringLiteral("F") + no, QString(), QStringLiteral("S01"), QString(),
                                   QDateTime::currentDateTime(), QString(), c, QString(), QStringLiteral("个"), qty,
                                   Money::fromYuan(8), QStringLiteral("W") + no, QStringLiteral("001")));
        }
        tx.commit();
    }

    void setVariable(const QString &name, const QString &value)
    {
        db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = ?"), {value, name});
    }

    int count(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    double stock(const QString &code)
    {
        return db->scalar(QStringLiteral("SELECT CKKCSL FROM YPDSJB WHERE CKNO = '001' AND SPNO = ?"), {code}).toDouble();
    }

    // Rows of a statement as "a|b|c" texts; money columns are given as "0.00" by the caller's SQL.
    // NULL reads as empty on both engines (PostgreSQL's driver gives a typed null whose text is "0").
    QStringList rows(const QString &sql, const QVariantList &values = {})
    {
        QStringList out;
        QSqlQuery q = db->exec(sql, values);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QString() : q.value(i).toString());
            out << cells.join(u'|');
        }
        return out;
    }

    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
};

SaleLine line(const QString &code, const QString &name, const QString &price, const QString &count,
              const QString &staff = QStringLiteral("Z01"))
{
    return {code, name, *Money::parse(price), Money::fromYuan(100), *readQuantity(count), QStringLiteral("个"), staff};
}

// An amount the tests know to be valid, as the payment window reads it.
Money yuan(const QString &text)
{
    return Money::parse(text).value_or(Money());
}

// The retail sale of the tests: P1 3 × 12.5 (two entries merged), P2 1 × 20, P3 2 × 7.3 = 72.10.
SaleDocument retailSale(const QString &handed)
{
    SaleDocument d;
    d.kind = TillKind::Retail;
    d.operatorNo = QStringLiteral("001");
    d.due = yuan(QStringLiteral("72.10"));
    d.handed = yuan(handed);
    d.customerNo = QStringLiteral("000");
    d.customerName = QStringLiteral("王先生");
    d.address = QStringLiteral("南街2号");
    d.phone = QStringLiteral("5550199");
    d.storeNo = QStringLiteral("001");
    d.lines = {line("P3", "墨水", "7.3", "2", "Z02"), line("P2", "钢笔", "20", "1"), line("P1", "铅笔", "12.5", "3")};
    return d;
}

SaleDocument wholesaleSale(const QString &handed)
{
    SaleDocument d;
    d.kind = TillKind::Wholesale;
    d.operatorNo = QStringLiteral("001");
    d.due = yuan(QStringLiteral("100.00"));
    d.handed = yuan(handed);
    d.customerNo = QStringLiteral("K01");
    d.customerName = QStringLiteral("批发客户甲");
    d.address = QStringLiteral("北街1号");
    d.phone = QStringLiteral("5550101");
    d.storeNo = QStringLiteral("001");
    d.lines = {line("P2", "钢笔", "20", "5", QString())};
    return d;
}

QString money(const QString &column)
{
    // Stored money is raw ten-thousandths; shown here as yuan with four decimals for exact comparison.
    return QStringLiteral("CAST(%1 AS BIGINT)").arg(column);
}

// What the payment window does with its two texts: read them once; a refusal is its answer and
// nothing is saved, otherwise the typed sale is saved.
SaveResult pay(Db &db, TfrmDM &dm, SaleDocument d, const QString &dueText, const QString &handedText)
{
    const EnteredAmounts entered = readAmounts(dueText, handedText);
    if (entered.refusal)
        return *entered.refusal;
    d.due = entered.due;
    d.handed = entered.handed;
    return saveSale(db, dm, d);
}

} // namespace

class TestSaleSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void retailSaleWritesEveryTable_data() { testdb::addEngineRows(); }
    void retailSaleWritesEveryTable();
    void oneProductAtTwoPricesKeepsEachLinesPrice_data() { testdb::addEngineRows(); }
    void oneProductAtTwoPricesKeepsEachLinesPrice();
    void stockCheckingOffWritesThreeTables_data() { testdb::addEngineRows(); }
    void stockCheckingOffWritesThreeTables();
    void gridLinesReadOnceIntoTypedValues();
    void amountNotANumberWritesNothing_data() { testdb::addEngineRows(); }
    void amountNotANumberWritesNothing();
    void refusedStockRollsBack_data() { testdb::addEngineRows(); }
    void refusedStockRollsBack();
    void wholesalePartPayment_data();
    void wholesalePartPayment();
    void failingAccountEntryRollsBack_data() { testdb::addEngineRows(); }
    void failingAccountEntryRollsBack();
    void dayEndMarksOnlyTheSummedTakings_data() { testdb::addEngineRows(); }
    void dayEndMarksOnlyTheSummedTakings();
    void tooWideTextRefusedOnBothEngines_data();
    void tooWideTextRefusedOnBothEngines();
    void wholesaleCustomerTextsCutToTheHeader_data() { testdb::addEngineRows(); }
    void wholesaleCustomerTextsCutToTheHeader();
    void dayEndInTheTillsTimeZone_data() { testdb::addEngineRows(); }
    void dayEndInTheTillsTimeZone();
    void pastedCashAmountsRefused_data();
    void pastedCashAmountsRefused();
    void dayEndRecordsTheSummedDay_data() { testdb::addEngineRows(); }
    void dayEndRecordsTheSummedDay();
    void dayEndRefusesAmountNotANumber_data() { testdb::addEngineRows(); }
    void dayEndRefusesAmountNotANumber();
};

void TestSaleSave::retailSaleWritesEveryTable()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    const SaveResult r = saveSale(*shop.db, shop.dm, retailSale(QStringLiteral("100")));
    QCOMPARE(int(r.status), int(SaveStatus::Saved));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QCOMPARE(r.saleNo, "X" + today + "001001");
    QCOMPARE(r.movementNo, "W" + today + "001001");
    Db &db = *shop.db;
    const QString todayIso = QDate::currentDate().toString(Qt::ISODate);

    QCOMPARE(shop.rows(QStringLiteral("SELECT XSNO, %1, BNNO, JKFLAG, %2 FROM SYYSKB")
                           .arg(money("SKMONEY"), db.dateTextExpr("SKDATE"))),
             QStringList({r.saleNo + "|721000|001|0|" + todayIso}));
    QCOMPARE(shop.rows(QStringLiteral("SELECT XSNO, %1, %2, BNNO, KHNO, KHNAME, KHDZ, LXDH, KHLX, ZFBZ, %3 FROM XSB")
                           .arg(money("SPZE"), money("SKZE"), db.dateTextExpr("XSDATE"))),
             QStringList({r.saleNo + "|721000|1000000|001|000|王先生|南街2号|5550199|L|0|" + todayIso}));
    QCOMPARE(shop.rows(QStringLiteral("SELECT XSNO, SPNO, SPNAME, JLDW, SPSL, %1, ZKL, %2, ZYNO FROM XSMXB ORDER BY SPNO")
                           .arg(money("SPDJ"), money("ZJE"))),
             QStringList({r.saleNo + "|P1|铅笔|个|3|125000|100|375000|Z01",
                          r.saleNo + "|P2|钢笔|个|1|200000|100|200000|Z01",
                          r.saleNo + "|P3|墨水|个|2|73000|100|146000|Z02"}));
    QCOMPARE(shop.rows(QStringLiteral("SELECT WLNO, JHDNO, SPNO, SPNAME, JSDW, SL, CKNO, WLTYPE FROM QTJHDMXB "
                                      "WHERE WLTYPE = '销售' ORDER BY SPNO")),
             QStringList({r.movementNo + "|" + r.saleNo + "|P1|铅笔|个|3|001|销售",
                          r.movementNo + "|" + r.saleNo + "|P2|钢笔|个|1|001|销售",
                          r.movementNo + "|" + r.saleNo + "|P3|墨水|个|2|001|销售"}));
    QCOMPARE(shop.count(QStringLiteral("QTJHDMXB")), 4 + 3);
    QCOMPARE(shop.rows(QStringLiteral("SELECT XSNO, JHDNO, SPNO, SPNAME, JSDW, ZYNO, XSSL, THSL, %1, %2, %3, %4 "
                                      "FROM XSCBB ORDER BY SPNO, JHDNO")
                           .arg(money("SJ"), money("XSJE"), money("DJ"), money("ZJE"))),
             QStringList({r.saleNo + "|J1|P1|铅笔|个|Z01|3|0|125000|375000|80000|240000",
                          r.saleNo + "|J1|P2|钢笔|个|Z01|1|0|200000|200000|150000|150000",
                          r.saleNo + "|J1|P3|墨水|个|Z02|1|0|73000|73000|55000|55000",
                          r.saleNo + "|J2|P3|墨水|个|Z02|1|0|73000|73000|55000|55000"}));
    QCOMPARE(shop.stock(QStringLiteral("P1")), 7.0);
    QCOMPARE(shop.stock(QStringLiteral("P2")), 4.0);
    QCOMPARE(shop.stock(QStringLiteral("P3")), 4.0);
    QVERIFY(!db.inTransaction());
}

// Two lines of one product at different prices are not merged by the till; each line's cost rows
// carry its own price (they once all took the price of the line completed last).
void TestSaleSave::oneProductAtTwoPricesKeepsEachLinesPrice()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    SaleDocument d = retailSale(QStringLiteral("100"));
    d.due = yuan(QStringLiteral("51.10"));
    // P3: 1 in J1 and 5 in J2; the first line takes J1's and one of J2, the second three more of J2.
    d.lines = {line("P3", "墨水", "7.3", "2", "Z02"), line("P3", "墨水", "8", "3"), line("P1", "铅笔", "12.5", "1")};
    const SaveResult r = saveSale(*shop.db, shop.dm, d);
    QCOMPARE(int(r.status), int(SaveStatus::Saved));
    QCOMPARE(shop.rows(QStringLiteral("SELECT JHDNO, SPNO, ZYNO, XSSL, %1, %2, %3, %4 FROM XSCBB ORDER BY SPNO, SJ, JHDNO")
                           .arg(money("SJ"), money("XSJE"), money("DJ"), money("ZJE"))),
             QStringList({"J1|P1|Z01|1|125000|125000|80000|80000",
                          "J1|P3|Z02|1|73000|73000|55000|55000",
                          "J2|P3|Z02|1|73000|73000|55000|55000",
                          "J2|P3|Z01|3|80000|240000|55000|165000"}));
    // What the cost rows say was sold is what the sale lines say, per product and per price.
    QCOMPARE(shop.rows(QStringLiteral("SELECT SPNO, %1, SUM(XSSL), %2 FROM XSCBB GROUP BY SPNO, SJ ORDER BY SPNO, SJ")
                           .arg(money("SJ"), money("SUM(XSJE)"))),
             shop.rows(QStringLiteral("SELECT SPNO, %1, SUM(SPSL), %2 FROM XSMXB GROUP BY SPNO, SPDJ ORDER BY SPNO, SPDJ")
                           .arg(money("SPDJ"), money("SUM(ZJE)"))));
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT SUM(XSJE) FROM XSCBB")).toLongLong(),
             shop.db->scalar(QStringLiteral("SELECT SUM(ZJE) FROM XSMXB")).toLongLong());
    QCOMPARE(shop.stock(QStringLiteral("P3")), 1.0);
}

void TestSaleSave::stockCheckingOffWritesThreeTables()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    shop.setVariable(QStringLiteral("isCheckStore"), QStringLiteral("0"));
    // Paid short: the takings and the amount received are what was handed over.
    const SaveResult r = saveSale(*shop.db, shop.dm, retailSale(QStringLiteral("50")));
    QCOMPARE(int(r.status), int(SaveStatus::Saved));
    QCOMPARE(shop.rows(QStringLiteral("SELECT %1 FROM SYYSKB").arg(money("SKMONEY"))), QStringList({"500000"}));
    QCOMPARE(shop.rows(QStringLiteral("SELECT %1, %2 FROM XSB").arg(money("SPZE"), money("SKZE"))),
             QStringList({"721000|500000"}));
    QCOMPARE(shop.count(QStringLiteral("XSMXB")), 3);
    QCOMPARE(shop.count(QStringLiteral("QTJHDMXB"), QStringLiteral("WLTYPE = '销售'")), 0);
    QCOMPARE(shop.count(QStringLiteral("XSCBB")), 0);
    QCOMPARE(shop.stock(QStringLiteral("P1")), 10.0);
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT SUM(XSSL) FROM JHDMXB")).toDouble(), 0.0);
}

// The grid's texts become typed values once, at the window's edge: the save gets money and doubles.
void TestSaleSave::gridLinesReadOnceIntoTypedValues()
{
    SellsGrid grid(TillKind::Retail);
    SellsGrid::Entry e;
    e.productNo = QStringLiteral("P1");
    e.productName = QStringLiteral("铅笔 ");
    e.price = QStringLiteral("12.5");
    e.count = QStringLiteral("0.1");
    e.unit = QStringLiteral("个");
    e.offNo = QStringLiteral("Z01");
    grid.addLine(e);
    e.count = QStringLiteral("0.2"); // merged: 0.1 + 0.2 shown as "0.3"
    grid.addLine(e);
    e.productNo = QStringLiteral("P2");
    e.price = QStringLiteral("7.35");
    e.rebate = QStringLiteral("90");
    e.count = QStringLiteral("3");
    grid.addLine(e);
    const QList<SaleLine> lines = saleLines(grid);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).code, QStringLiteral("P2"));
    QCOMPARE(lines.at(0).price, *Money::parse(u"7.35"));
    QCOMPARE(lines.at(0).rate(), 90);
    QCOMPARE(lines.at(0).count, 3.0);
    QCOMPARE(lines.at(0).amount(), *Money::parse(u"19.845")); // 3 × 7.35 × 90%
    QCOMPARE(lines.at(1).name, QStringLiteral("铅笔"));
    QCOMPARE(lines.at(1).count, 0.3);
    QCOMPARE(lines.at(1).amount(), *Money::parse(u"3.75"));
    QCOMPARE(lines.at(1).staffNo, QStringLiteral("Z01"));
}

void TestSaleSave::amountNotANumberWritesNothing()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    for (const auto &[due, handed] : {std::pair{QStringLiteral("72.10"), QString()},
                                      std::pair{QStringLiteral("72.10"), QStringLiteral("1.2.3")},
                                      std::pair{QStringLiteral("72..10"), QStringLiteral("100")}}) {
        const SaveResult r = pay(*shop.db, shop.dm, retailSale(QStringLiteral("0")), due, handed);
        QCOMPARE(int(r.status), int(SaveStatus::NotANumber));
        QCOMPARE(saveMessage(r), QStringLiteral("数据库忙，请稍后再试！"));
    }
    QCOMPARE(shop.count(QStringLiteral("SYYSKB")), 0);
    QCOMPARE(shop.count(QStringLiteral("XSB")), 0);
    // No number was used up either.
    QCOMPARE(shop.count(QStringLiteral("SERIALNO"), QStringLiteral("STYPE = 'X'")), 0);
}

// A till whose clock is in another time zone than the server's: the takings it stamps belong to
// the day the till's date picker shows, on both engines. The zone is chosen so that the till's
// date differs from the server's (UTC) at the moment the test runs.
void TestSaleSave::dayEndInTheTillsTimeZone()
{
    QFETCH(QString, engine);
    const QByteArray zone = QDateTime::currentDateTimeUtc().time().hour() >= 10 ? QByteArray("Pacific/Kiritimati")
                                                                                  : QByteArray("Etc/GMT+12");
    const QByteArray oldZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    tzset();
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", oldZone);
        else
            qunsetenv("TZ");
        tzset();
    });
    QVERIFY(QDate::currentDate() != QDateTime::currentDateTimeUtc().date());

    Shop shop(engine);
    QCOMPARE(int(saveSale(*shop.db, shop.dm, retailSale(QStringLiteral("100"))).status), int(SaveStatus::Saved));
    const CashierTakings today = shop.dm.ReadCashierTakings(QStringLiteral("001"), QDate::currentDate());
    QCOMPARE(today.total.toString(), QStringLiteral("72.10"));
    QCOMPARE(today.saleNos.size(), 1);
}

// Amounts pasted into the payment window past its key filter: a negative or sub-cent amount
// is refused with a message that says so, at either till, and nothing is written.
void TestSaleSave::pastedCashAmountsRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("wholesale");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<QString>("message");
    const QString negative = QStringLiteral("实收金额不能为负数，请重新输入！");
    const QString belowCent = QStringLiteral("实收金额只能精确到分，请重新输入！");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(e, "retailNegative"))) << e << false << "-50" << negative;
        QTest::newRow(qPrintable(testdb::rowName(e, "retailBelowCent"))) << e << false << "100.005" << belowCent;
        QTest::newRow(qPrintable(testdb::rowName(e, "wholesaleNegative"))) << e << true << "-50" << negative;
        QTest::newRow(qPrintable(testdb::rowName(e, "wholesaleBelowCent"))) << e << true << "4.505" << belowCent;
    }
}

void TestSaleSave::pastedCashAmountsRefused()
{
    QFETCH(QString, engine);
    QFETCH(bool, wholesale);
    QFETCH(QString, handed);
    QFETCH(QString, message);
    Shop shop(engine);
    const SaleDocument d = wholesale ? wholesaleSale(QStringLiteral("0")) : retailSale(QStringLiteral("0"));
    // The window refuses the text; the save refuses the same amount when a document carries it.
    const SaveResult atWindow = pay(*shop.db, shop.dm, d, wholesale ? QStringLiteral("100.00") : QStringLiteral("72.10"),
                                    handed);
    QCOMPARE(int(atWindow.status), int(SaveStatus::BadAmount));
    QCOMPARE(saveMessage(atWindow), message);
    SaleDocument typed = d;
    typed.handed = *Money::parse(handed);
    const SaveResult atSave = saveSale(*shop.db, shop.dm, typed);
    QCOMPARE(int(atSave.status), int(SaveStatus::BadAmount));
    QCOMPARE(saveMessage(atSave), message);
    for (const QString &table : {"SYYSKB", "XSB", "XSMXB", "XSCBB", "KHJSWLB"})
        QCOMPARE(shop.count(table), 0);
    QCOMPARE(shop.count(QStringLiteral("SERIALNO"), QStringLiteral("STYPE = 'X'")), 0);
    // Whole cents at or above zero still save.
    QCOMPARE(int(saveSale(*shop.db, shop.dm, wholesale ? wholesaleSale(QStringLiteral("4.50")) : retailSale(QStringLiteral("100.00"))).status),
             int(SaveStatus::Saved));
}

// Text wider than its column in GBK bytes is refused before anything is written, the same on
// both engines (PostgreSQL used to roll back with a busy message, SQLite stored it).
void TestSaleSave::tooWideTextRefusedOnBothEngines_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("message");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(e, "codeOf16"))) << e << "P12345678901234X" << QString()
            << QStringLiteral("“P12345678901234X”超过15个字节，无法保存，请修改后重新存盘！");
        QTest::newRow(qPrintable(testdb::rowName(e, "typedCustomerNameOf14Bytes"))) << e << "P1" << QStringLiteral("一二三四五六七")
            << QStringLiteral("“一二三四五六七”超过12个字节，无法保存，请修改后重新存盘！");
    }
}

void TestSaleSave::tooWideTextRefusedOnBothEngines()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(QString, customer);
    QFETCH(QString, message);
    QCOMPARE(schema::columnWidth(QStringLiteral("SPB"), QStringLiteral("SPNO")), 18);
    QCOMPARE(schema::columnWidth(QStringLiteral("xsmxb"), QStringLiteral("spno")), 15);
    QCOMPARE(schema::columnWidth(QStringLiteral("XSMXB"), QStringLiteral("SPSL")), 0);
    Shop shop(engine);
    // A customer name is typed only at the retail till; the wholesale one comes from the customer
    // table and is cut (wholesaleCustomerTextsCutToTheHeader).
    SaleDocument d = customer.isEmpty() ? wholesaleSale(QStringLiteral("10")) : retailSale(QStringLiteral("100"));
    d.lines.first().code = code;
    if (!customer.isEmpty())
        d.customerName = customer;
    const SaveResult r = saveSale(*shop.db, shop.dm, d);
    QCOMPARE(int(r.status), int(SaveStatus::TooWide));
    QCOMPARE(saveMessage(r), message);
    for (const QString &table : {"SYYSKB", "XSB", "XSMXB", "XSCBB", "KHJSWLB"})
        QCOMPARE(shop.count(table), 0);
}

// A customer entered in the customer table with a name and an address of 40 bytes (its columns'
// width) buys on account: the sale header keeps the first 12 and 30 bytes, cut by whole GBK
// characters (a half character is never stored), instead of refusing every sale to him.
void TestSaleSave::wholesaleCustomerTextsCutToTheHeader()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    const QString name = QStringLiteral("A育才中学实验小学附属幼儿园第二分部教学1");
    const QString address = QStringLiteral("B北京市海淀区中关村南大街甲一号院教学楼C");
    QCOMPARE(gbk::width(name), 40);
    QCOMPARE(gbk::width(address), 40);
    shop.db->exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME, LXDH, LXDZ) VALUES ('K40', ?, '5550140', ?)"),
                  {name, address});
    SaleDocument d = wholesaleSale(QStringLiteral("100"));
    d.customerNo = QStringLiteral("K40");
    d.customerName = name;
    d.address = address;
    d.phone = QStringLiteral("5550140");
    const SaveResult r = saveSale(*shop.db, shop.dm, d);
    QCOMPARE(int(r.status), int(SaveStatus::Saved));
    // 12 bytes: "A" and five characters (11; the sixth would make 13). 30 bytes: "B" and 14.
    QCOMPARE(shop.rows(QStringLiteral("SELECT KHNO, KHNAME, KHDZ, LXDH FROM XSB")),
             QStringList({QStringLiteral("K40|A育才中学实|B北京市海淀区中关村南大街甲一|5550140")}));
    // The sale and the part paid: both account entries of the customer.
    QCOMPARE(shop.count(QStringLiteral("KHJSWLB"), QStringLiteral("KHNO = 'K40'")), 2);
}

void TestSaleSave::refusedStockRollsBack()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    SaleDocument d = retailSale(QStringLiteral("100"));
    d.lines.append(line("P2", "钢笔", "21", "5")); // with the other P2 line: 6 of the 5 in stock
    const SaveResult r = saveSale(*shop.db, shop.dm, d);
    // A shortage is no busy database: the message names the product and what is left.
    QCOMPARE(int(r.status), int(SaveStatus::Shortage));
    QCOMPARE(saveMessage(r), QStringLiteral("商品P2（钢笔）库存不足，仅剩5，请修改数量！"));
    for (const QString &table : {"SYYSKB", "XSB", "XSMXB", "XSCBB"})
        QCOMPARE(shop.count(table), 0);
    QCOMPARE(shop.count(QStringLiteral("QTJHDMXB")), 4);
    QCOMPARE(shop.stock(QStringLiteral("P2")), 5.0);
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT SUM(XSSL) FROM JHDMXB")).toDouble(), 0.0);
    QVERIFY(!shop.db->inTransaction());

    // Pressed again after the refusal, with the sale corrected, it takes new numbers and saves.
    const SaveResult again = saveSale(*shop.db, shop.dm, retailSale(QStringLiteral("100")));
    QCOMPARE(int(again.status), int(SaveStatus::Saved));
    // The refused sale's numbers were taken inside its transaction and rolled back with it: no gap.
    QCOMPARE(again.saleNo, r.saleNo);
    QVERIFY(again.saleNo.endsWith(QStringLiteral("001")));
    QCOMPARE(shop.count(QStringLiteral("XSB")), 1);
}

void TestSaleSave::wholesalePartPayment_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QStringList>("ledger");
    const QStringList engines = testdb::engines();
    for (const QString &e : engines) {
        QTest::newRow(qPrintable(testdb::rowName(e, "partPayment"))) << e << "60" << "600000"
            << QStringList({"1000000||贷|1000000", "|600000|借|400000"});
        QTest::newRow(qPrintable(testdb::rowName(e, "nothingHanded"))) << e << "0" << "0"
            << QStringList({"1000000||贷|1000000"});
        QTest::newRow(qPrintable(testdb::rowName(e, "overpaid"))) << e << "120" << "1000000"
            << QStringList({"1000000||贷|1000000", "|1000000|借|0"});
    }
}

void TestSaleSave::wholesalePartPayment()
{
    QFETCH(QString, engine);
    QFETCH(QString, handed);
    QFETCH(QString, received);
    QFETCH(QStringList, ledger);
    Shop shop(engine);
    const SaveResult r = saveSale(*shop.db, shop.dm, wholesaleSale(handed));
    QCOMPARE(int(r.status), int(SaveStatus::Saved));
    QCOMPARE(shop.rows(QStringLiteral("SELECT %1, %2, KHNO, KHNAME, KHDZ, LXDH, KHLX FROM XSB")
                           .arg(money("SPZE"), money("SKZE"))),
             QStringList({"1000000|" + received + "|K01|批发客户甲|北街1号|5550101|P"}));
    QCOMPARE(shop.rows(QStringLiteral("SELECT %1 FROM SYYSKB").arg(money("SKMONEY"))), QStringList({received}));
    // A line without a salesperson stores no staff number.
    QCOMPARE(shop.rows(QStringLiteral("SELECT SPNO, ZYNO FROM XSMXB")), QStringList({"P2|"}));
    QVERIFY(shop.db->scalar(QStringLiteral("SELECT ZYNO FROM XSMXB")).isNull());
    // The side not taken is NULL on both engines.
    QCOMPARE(shop.rows(QStringLiteral("SELECT %1, %2, JD, %3 FROM KHJSWLB WHERE KHNO = 'K01' AND DJBH = ? ORDER BY XH")
                           .arg(money("DF"), money("JF"), money("YE")),
                       {r.saleNo}),
             ledger);
}

void TestSaleSave::failingAccountEntryRollsBack()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    // The ledger table is out of reach: the account entry fails after every sale row was written.
    shop.db->exec(QStringLiteral("ALTER TABLE KHJSWLB RENAME TO KHJSWLB_AWAY"));
    const SaveResult r = saveSale(*shop.db, shop.dm, wholesaleSale(QStringLiteral("60")));
    QCOMPARE(int(r.status), int(SaveStatus::AccountFailed));
    QCOMPARE(saveMessage(r.status), QStringLiteral("网络忙，请稍后重新操作！"));
    for (const QString &table : {"SYYSKB", "XSB", "XSMXB", "XSCBB"})
        QCOMPARE(shop.count(table), 0);
    QCOMPARE(shop.count(QStringLiteral("QTJHDMXB"), QStringLiteral("WLTYPE = '销售'")), 0);
    QCOMPARE(shop.stock(QStringLiteral("P2")), 5.0);
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT SUM(XSSL) FROM JHDMXB")).toDouble(), 0.0);
    QVERIFY(!shop.db->inTransaction());
}

void TestSaleSave::dayEndMarksOnlyTheSummedTakings()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    shop.setVariable(QStringLiteral("isCheckStore"), QStringLiteral("0"));
    const QDate today = QDate::currentDate();
    const SaveResult first = saveSale(*shop.db, shop.dm, retailSale(QStringLiteral("100")));
    QCOMPARE(int(first.status), int(SaveStatus::Saved));

    // The day-end window shows the amount due ...
    const CashierTakings shown = shop.dm.ReadCashierTakings(QStringLiteral("001"), today);
    QCOMPARE(shown.text(), QStringLiteral("72.10"));
    // ... while the till saves another sale ...
    const SaveResult second = saveSale(*shop.db, shop.dm, retailSale(QStringLiteral("72.1")));
    QCOMPARE(int(second.status), int(SaveStatus::Saved));
    // ... and "缴款" hands in only what was shown.
    const HandInStatus s = handIn(shop.dm, QStringLiteral("001"), shown, QDateTime::currentDateTime(),
                                  QStringLiteral("系统管理员"), QStringLiteral("70"));
    QCOMPARE(int(s), int(HandInStatus::Saved));
    QCOMPARE(handInMessage(s), QStringLiteral("数据已保存！"));
    QCOMPARE(shop.rows(QStringLiteral("SELECT XSNO, JKFLAG FROM SYYSKB ORDER BY XSNO")),
             QStringList({first.saleNo + "|1", second.saleNo + "|0"}));
    QCOMPARE(shop.rows(QStringLiteral("SELECT SYYNO, SYYNAME, %1, %2, BNNO FROM SYYJKB").arg(money("SJJE"), money("YJJE"))),
             QStringList({"001|系统管理员|700000|721000|001"}));

    // The next hand-in finds the sale saved meanwhile, and after it nothing is left.
    const CashierTakings next = shop.dm.ReadCashierTakings(QStringLiteral("001"), today);
    QCOMPARE(next.text(), QStringLiteral("72.10"));
    QCOMPARE(int(handIn(shop.dm, QStringLiteral("001"), next, QDateTime::currentDateTime(), QStringLiteral("系统管理员"),
                        QStringLiteral("72.10"))),
             int(HandInStatus::Saved));
    QCOMPARE(shop.dm.ReadCashierTakings(QStringLiteral("001"), today).text(), QStringLiteral("0.00"));
    QCOMPARE(shop.count(QStringLiteral("SYYJKB")), 2);

    // A hand-in of takings already handed in is refused and records nothing.
    QCOMPARE(int(handIn(shop.dm, QStringLiteral("001"), next, QDateTime::currentDateTime(), QStringLiteral("系统管理员"),
                        QStringLiteral("72.10"))),
             int(HandInStatus::Failed));
    QCOMPARE(shop.count(QStringLiteral("SYYJKB")), 2);
}

// Today's takings summed, then the date picker moved to another day before "缴款": the hand-in
// is dated on the day whose takings it marks.
void TestSaleSave::dayEndRecordsTheSummedDay()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    shop.setVariable(QStringLiteral("isCheckStore"), QStringLiteral("0"));
    QCOMPARE(int(saveSale(*shop.db, shop.dm, retailSale(QStringLiteral("100"))).status), int(SaveStatus::Saved));
    const QDate today = QDate::currentDate();
    const CashierTakings shown = shop.dm.ReadCashierTakings(QStringLiteral("001"), today);
    QCOMPARE(shown.text(), QStringLiteral("72.10"));
    const QDateTime moved(today.addDays(3), QTime(15, 30));
    QCOMPARE(int(handIn(shop.dm, QStringLiteral("001"), shown, moved, QStringLiteral("系统管理员"), QStringLiteral("72.10"))),
             int(HandInStatus::Saved));
    QCOMPARE(shop.rows(QStringLiteral("SELECT %1, %2 FROM SYYJKB").arg(shop.db->dateTextExpr("JKDATE"), money("YJJE"))),
             QStringList({today.toString(Qt::ISODate) + "|721000"}));
}

void TestSaleSave::dayEndRefusesAmountNotANumber()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    QCOMPARE(int(saveSale(*shop.db, shop.dm, retailSale(QStringLiteral("100"))).status), int(SaveStatus::Saved));
    const CashierTakings shown = shop.dm.ReadCashierTakings(QStringLiteral("001"), QDate::currentDate());
    // Pasted past the key filter: a negative or sub-cent hand-in is refused like a non-number.
    for (const QString &handed : {QString(), QStringLiteral("7..2"), QStringLiteral("-7.21"), QStringLiteral("7.215")}) {
        const HandInStatus s = handIn(shop.dm, QStringLiteral("001"), shown, QDateTime::currentDateTime(),
                                      QStringLiteral("系统管理员"), handed);
        QCOMPARE(int(s), int(HandInStatus::NotANumber));
    }
    QCOMPARE(handInMessage(HandInStatus::NotANumber), QStringLiteral("实缴款额不是有效的金额，请重新输入！"));
    QCOMPARE(shop.count(QStringLiteral("SYYJKB")), 0);
    QCOMPARE(shop.count(QStringLiteral("SYYSKB"), QStringLiteral("JKFLAG = 1")), 0);
    QCOMPARE(shop.count(QStringLiteral("SERIALNO"), QStringLiteral("STYPE = 'j'")), 0);
}

QTEST_GUILESS_MAIN(TestSaleSave)
#include "tst_salesave.moc"
