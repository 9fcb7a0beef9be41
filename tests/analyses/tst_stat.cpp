/*
 * Runs the statistics windows through their own handlers over a shop whose sales are laid out so
 * that expected bars and totals can be worked out by hand. A chart run leaves its rows in the data
 * module's StatRows and its points in the chart, read here as text; the other windows fill result
 * models. The cancel tests run a window once, hold the worker of a second run, cancel it and
 * expect the first result to stand, then run again for the new one. The plan test asks SQLite how
 * it would run the chart queries. Windows are deleted before their shop.
 */
#include "core/Settings.h"
#include "core/Ui.h"
#include "data/dm/uDM.h"
#include "data/procs/StatProcs.h"
#include "reports/engine/Printing.h"
#include "reports/stat/ResultGrid.h"
#include "reports/stat/StatChart.h"
#include "reports/stat/uQYcsxsfx.h"
#include "reports/stat/uQyChecked.h"
#include "reports/stat/uQyDaySell.h"
#include "reports/stat/uSellsStat.h"
#include "reports/stat/uStatChecked.h"
#include "reports/stat/uStatProductSellOfDay.h"
#include "reports/stat/uStatProductSellOfMonth.h"
#include "reports/stat/uStatSellOfDay.h"
#include "reports/stat/uStatSellOfMonth.h"
#include "reports/stat/ucykccx.h"
#include "tests/analyses/HeldWorker.h"
#include "tests/period/Fixture.h"
#include "tests/support/GridChecks.h"
#include "tests/support/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using namespace fixture;

namespace {

// Looks the control up by object name at any depth. A missing one ends the program through qFatal,
// so callers use the result unchecked.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Chooses by the key stored as the item's data, not by the name on show. A missing key marks the
// test failed but returns from this helper alone, so the caller goes on with the list as it was.
void chooseKey(QWidget *w, const char *list, const QString &key)
{
    auto *combo = child<QComboBox>(w, list);
    const int i = combo->findData(key);
    QVERIFY2(i >= 0, qPrintable(key));
    combo->setCurrentIndex(i);
}

// The index is the button's id in the group, numbered from 0. setChecked() moves the choice
// without emitting clicked(), so a handler tied to that signal would not run.
void chooseItem(QWidget *w, const char *group, int index)
{
    auto *box = child<QGroupBox>(w, group);
    box->findChild<QButtonGroup *>()->button(index)->setChecked(true);
}

QString drawn(TfrmBaseStat *w)
{
    return w->chartView()->text();
}

// The small shop of the tests plus P4 果汁 (饮料) and sales spread over days and months.
struct Shop
{
    std::unique_ptr<testdb::TestDatabase> database;
    std::unique_ptr<Db> db;
    std::unique_ptr<TfrmDM> dm;
};

Shop openShop(const QString &engine)
{
    Shop s;
    s.database = std::make_unique<testdb::TestDatabase>(engine);
    s.db = s.database->connect(QStringLiteral("stat"));
    s.dm = std::make_unique<TfrmDM>(*s.db, [] { return QStringLiteral("001"); });
    Db &db = *s.db;
    masterData(db);
    // The cost is a raw money value, 20000 for 2.00 yuan, the same cost the sale of P4 below is
    // given.
    db.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPLB, CBJG, QSGYS, XSFS, BMNO) VALUES ('P4', '果汁', '02', 20000, 'S02', 1, 'D2')"));
    // Enough stock for the sales of P1 below: 9 + 78 over the twelve days + 78 over the twelve
    // months = 165 of 500.
    receipt(db, QStringLiteral("J1"), QStringLiteral("S01"), QStringLiteral("P1"), 500, yuan("8"), at("2026-01-05 09:00:00"));
    // 2026-11-11, category 饮料: 矿泉水 5, 可乐 3, 果汁 1 (three products, three bars); 食品 方便面 9.
    sale(db, QStringLiteral("X1"), QString(), QStringLiteral("P2"), 5, yuan("5"), yuan("3"), at("2026-11-11 09:00:00"));
    sale(db, QStringLiteral("X1"), QString(), QStringLiteral("P3"), 3, yuan("4"), yuan("2"), at("2026-11-11 10:00:00"));
    // The last second of the day: a range that ends before 23:59:59 would lose this bar.
    sale(db, QStringLiteral("X2"), QString(), QStringLiteral("P4"), 1, yuan("6"), yuan("2"), at("2026-11-11 23:59:59"));
    sale(db, QStringLiteral("X2"), QStringLiteral("J1"), QStringLiteral("P1"), 9, yuan("12.5"), yuan("8"), at("2026-11-11 12:00:00"));
    // 方便面 every day from 2026-09-24 to 2026-10-05: n units on day n of the run.
    for (int i = 0; i < 12; ++i)
        sale(db, QStringLiteral("D%1").arg(i), QStringLiteral("J1"), QStringLiteral("P1"), i + 1, yuan("12.5"), yuan("8"),
             QDateTime(QDate(2026, 9, 24).addDays(i), QTime(15, 0)));
    // 方便面 in months 1 to 12 of 2025: m units in month m (one sale of 98.76 in December).
    for (int m = 1; m <= 12; ++m)
        sale(db, QStringLiteral("M%1").arg(m), QStringLiteral("J1"), QStringLiteral("P1"), m, yuan("12.5"), yuan("8"),
             QDateTime(QDate(2025, m, 10), QTime(11, 0)));
    // If the price were rounded to 12.35 first, the amount would be 1235.00 and not 1234.50. This
    // is the one sale of 2026-11-12.
    sale(db, QStringLiteral("Y1"), QStringLiteral("J1"), QStringLiteral("P3"), 100, yuan("12.345"), yuan("2"),
         at("2026-11-12 08:00:00"));
    return s;
}

struct Messages
{
    // The hook captures this object, so it must stay where it was made while windows may speak;
    // the destructor clears the hook before texts goes.
    QStringList texts;
    Messages()
    {
        ui::setMessageHook([this](const ui::MessageRequest &r) {
            texts << r.caption + u'|' + r.text;
            return ui::Answer::Ok;
        });
    }
    ~Messages() { ui::setMessageHook({}); }
};

} // namespace

// The chart points, the chart windows, the performance table and the four analysis windows.
class TestStat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // Replaces a value the caller's environment may hold, before a window is made.
        qputenv("TW_EXPORT_DIR", QByteArray());
    }

    void points_data();
    void points();

    void rankingByDay_data() { testdb::addEngineRows(); }
    void rankingByDay();
    void rankingByMonthAndFigures_data() { testdb::addEngineRows(); }
    void rankingByMonthAndFigures();
    void productTraces_data() { testdb::addEngineRows(); }
    void productTraces();
    void stockRanking_data() { testdb::addEngineRows(); }
    void stockRanking();
    void chartPrintedAndSavedAsPng_data() { testdb::addEngineRows(); }
    void chartPrintedAndSavedAsPng();
    // Qt Test finds a data slot by its name, so this one need not stand next to sellsStat(); tests
    // run in the order they are declared.
    void sellsStat_data() { testdb::addEngineRows(); }
    void resultGridFitsItsFigures_data() { testdb::addEngineRows(); }
    void resultGridFitsItsFigures();
    void sellsStatOnWorkerCancelled_data() { testdb::addEngineRows(); }
    void sellsStatOnWorkerCancelled();
    void sellsStat();
    void analyses_data() { testdb::addEngineRows(); }
    void analyses();
    void chartStatementPlans();
    void everyAnalysisCancelled_data();
    void everyAnalysisCancelled();
};

// The figure is a stat::Figure as a number: 0 the count, 1 the sales amount, 2 the profit. Profit
// is read from CostMoney as it stands, so the last case gives 234.5 and not 1234.50 less 234.50.
// Seven found rows still give five points.
void TestStat::points_data()
{
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("figure");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three rows: three points") << 3 << 0 << "a 10|b 9|c 8";
    QTest::newRow("seven rows: the first five") << 7 << 0 << "a 10|b 9|c 8|d 7|e 6";
    QTest::newRow("none") << 0 << 0 << "";
    QTest::newRow("sales amount in yuan") << 2 << 1 << "a 1234.5|b 0.01";
    QTest::newRow("profit") << 2 << 2 << "a 234.5|b -1";
}

void TestStat::points()
{
    QFETCH(int, found);
    QFETCH(int, figure);
    QFETCH(QString, expected);
    std::array<StatRow, 10> rows{};
    // Ten rows are filled whatever found says, so reading past found would show up as extra
    // points.
    for (int i = 0; i < 10; ++i)
        rows[size_t(i)] = StatRow{QString(QChar(u'a' + i)), 10 - i, Money::fromRaw(0), Money::fromRaw(0)};
    rows[0].Money = *Money::parse(u"1234.50");
    rows[0].CostMoney = *Money::parse(u"234.50");
    rows[1].Money = *Money::parse(u"0.01");
    rows[1].CostMoney = *Money::parse(u"-1");
    QStringList got;
    // Fifteen significant digits in 'g' form leave no trailing zeros, so 1234.50 yuan reads
    // 1234.5.
    for (const TStatData &p : stat::statPoints(rows, found, stat::Figure(figure)))
        got << p.Label + u' ' + QString::number(p.Value, 'g', 15);
    QCOMPARE(got.join(u'|'), expected);
}

// Runs three days in one window in turn: one with sales, one without, and one with fewer products
// than the first, since what is left over from an earlier run matters as much as the result
// itself.
void TestStat::rankingByDay()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    Messages messages;
    auto *w = new TfrmStatSellOfDay;
    QCOMPARE(w->chartView()->chart()->title(), QStringLiteral("产品销售排行榜"));
    QCOMPARE(w->chartView()->kind(), 0);
    child<QDateEdit>(w, "dtDate")->setDate(QDate(2026, 11, 11));
    chooseKey(w, "lcbType", QStringLiteral("02"));
    w->bitYesClick();
    QCOMPARE(drawn(w), QStringLiteral("矿泉水 5 | 可乐 3 | 果汁 1"));

    // A day without sales: the message, and the chart keeps its bars.
    child<QDateEdit>(w, "dtDate")->setDate(QDate(2026, 11, 13));
    w->bitYesClick();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("信息提示|没有该时间段信息！")});
    QCOMPARE(drawn(w), QStringLiteral("矿泉水 5 | 可乐 3 | 果汁 1"));

    // A shorter result after a longer one shows only its own bars.
    child<QDateEdit>(w, "dtDate")->setDate(QDate(2026, 11, 12));
    w->bitYesClick();
    QCOMPARE(drawn(w), QStringLiteral("可乐 100"));
    // The rows of the data module outlive a run, so the ones beyond a shorter result have to be
    // blanked: row 1 held 可乐 after the first day.
    QCOMPARE(shop.dm->StatRows[1].Name, QString());
    delete w;
}

void TestStat::rankingByMonthAndFigures()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    auto *w = new TfrmStatSellOfMonth;
    child<QSpinBox>(w, "seMonth")->setValue(11);
    chooseKey(w, "lcbType", QStringLiteral("02"));
    w->bitYesClick();
    QCOMPARE(drawn(w), QStringLiteral("可乐 103 | 矿泉水 5 | 果汁 1"));
    chooseItem(w, "rgStatType", 1); // 销售额: 可乐 3 × 4 + 100 × 12.345 = 1246.50
    w->bitYesClick();
    QCOMPARE(drawn(w), QStringLiteral("可乐 1246.5 | 矿泉水 25 | 果汁 6"));
    chooseItem(w, "rgStatType", 2); // 利润
    w->bitYesClick();
    // Profit is amount less cost: 可乐 1246.50 − 103 × 2 = 1040.50, 矿泉水 25 − 5 × 3 = 10, 果汁 6 − 2 =
    // 4.
    QCOMPARE(drawn(w), QStringLiteral("可乐 1040.5 | 矿泉水 10 | 果汁 4"));
    delete w;
}

void TestStat::productTraces()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    Messages messages;
    auto *day = new TfrmStatProductSellOfDay;
    // Traces are drawn as kind 1, where the ranking by day uses kind 0.
    QCOMPARE(day->chartView()->kind(), 1);
    auto *no = child<QLineEdit>(day, "edProductNo");
    // An unknown product: the message, the box's text selected for typing again.
    no->setText(QStringLiteral("ZZ9"));
    day->edProductNoExit();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("信息提示|没有该商品信息！")});
    QCOMPARE(no->selectedText(), QStringLiteral("ZZ9"));
    no->setText(QStringLiteral("P1"));
    day->edProductNoExit();
    QCOMPARE(child<QLineEdit>(day, "edProductName")->text(), QStringLiteral("方便面"));
    // 5 October: 25 September to 5 October; as text 10-1 .. 10-5 come first.
    child<QDateEdit>(day, "dtDate")->setDate(QDate(2026, 10, 5));
    day->bitYesClick();
    // The run of sales starts on 24 September with 1 unit, so 1 October is its eighth day with 8
    // units and 5 October its twelfth with 12.
    QCOMPARE(drawn(day), QStringLiteral("10-1 8 | 10-2 9 | 10-3 10 | 10-4 11 | 10-5 12"));
    delete day;

    auto *month = new TfrmStatProductSellOfMonth;
    // Here the number is just typed, with no edProductNoExit(), and the run has to read it from
    // the box.
    child<QLineEdit>(month, "edProductNo")->setText(QStringLiteral("P1"));
    child<QSpinBox>(month, "seMonth")->setValue(12);
    // September 2026 holds 1 + ... + 7 = 28 units and September 2025 holds 9, which makes the 37
    // of the first bar.
    month->bitYesClick();
    // Months 2 to 12 as text, descending: 9, 8, 7, 6, 5 are the first five; month 9 of any year
    // counts, so September 2026 (1 + ... + 7) joins September 2025.
    QCOMPARE(drawn(month), QStringLiteral("9 37 | 8 8 | 7 7 | 6 6 | 5 5"));
    delete month;
}

void TestStat::stockRanking()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    Messages messages;
    auto *w = new TfrmStatChecked;
    QCOMPARE(w->chartView()->chart()->title(), QStringLiteral("滞销产品排行榜"));
    stock(*shop.db, QStringLiteral("001"), QStringLiteral("P1"), 40);
    stock(*shop.db, QStringLiteral("002"), QStringLiteral("P1"), 5);
    stock(*shop.db, QStringLiteral("001"), QStringLiteral("P2"), 12);
    // As the window opens, the ranking adds the two stores together, 40 + 5 = 45 for P1.
    w->bitYesClick();
    QVERIFY(messages.texts.isEmpty());
    QVERIFY2(drawn(w).startsWith(QStringLiteral("方便面 45 | 矿泉水 12")), qPrintable(drawn(w)));
    // In stores and on display the two parts of the same stock; the figure is always the count.
    const auto countOf = [&](int kind) {
        // Gives the product's bar for one kind of stock, or 0 when it has none there, so the sum
        // below holds however the 45 is split between stores and display.
        chooseItem(w, "rgStatType", kind);
        w->bitYesClick();
        for (const TStatData &p : w->chartData().at(0))
            if (p.Label == QStringLiteral("方便面"))
                return p.Value;
        return 0.0;
    };
    QCOMPARE(countOf(1) + countOf(2), 45.0);
    QVERIFY(messages.texts.isEmpty());
    delete w;
}

void TestStat::chartPrintedAndSavedAsPng()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    QTemporaryDir out;
    printing::setRedirectDir(out.path());
    auto *w = new TfrmStatSellOfDay;
    w->resize(800, 560);
    w->show();
    child<QDateEdit>(w, "dtDate")->setDate(QDate(2026, 11, 11));
    chooseKey(w, "lcbType", QStringLiteral("02"));
    w->bitYesClick();
    w->bitPrintClick();
    const QString text = printing::lastText();
    QVERIFY2(text.contains(QStringLiteral("产品销售排行榜")) && text.contains(QStringLiteral("矿泉水")), qPrintable(text));
    QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.pdf")}).size(), 1);

    w->bitSaveClick();
    const QStringList pngs = QDir(out.path()).entryList({QStringLiteral("*.png")});
    QCOMPARE(pngs.size(), 1);
    // Loading the file back shows that it is a real picture, not just a name in the folder.
    const QImage image(QDir(out.path()).filePath(pngs.first()));
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 300);

    // A file that cannot be written: the warning says so.
    Messages messages;
    // The hook stands in for the choice of a file name and names a folder that does not exist, so
    // the write fails.
    stat::setPngPathHook([](QWidget *, const QString &) { return QStringLiteral("/nonexistent/dir/chart.png"); });
    w->bitSaveClick();
    stat::setPngPathHook({});
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts.first().startsWith(QStringLiteral("警告|保存图片失败：")));
    delete w;
    printing::setRedirectDir({});
}

void TestStat::sellsStat()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    QTemporaryDir out;
    printing::setRedirectDir(out.path());
    Messages messages;
    auto *w = new TfrmSellsStat(nullptr, shop.db.get());
    // Opens on choice 1, by salesperson; choice 0 groups by department.
    QCOMPARE(child<QGroupBox>(w, "rgType")->findChild<QButtonGroup *>()->checkedId(), 1);
    w->bitPrintClick();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("信息提示|没有数据，请检查后再操作！")});

    child<QDateEdit>(w, "dtBegDate")->setDate(QDate(2026, 11, 11));
    child<QDateEdit>(w, "dtEndDate")->setDate(QDate(2026, 11, 11));
    w->bitYesClick();
    // The window refills this same model on later runs, so the pointer is kept across them.
    ResultGridModel *m = w->resultModel();
    QCOMPARE(m->rowCount(), 1); // everything was sold by Z01
    QCOMPARE(m->text(0, 0), QStringLiteral("Z01"));
    // From one day's four sales: 5 + 3 + 1 + 9 = 18 units, and 25 + 12 + 6 + 112.50 = 155.50 yuan.
    // Begin and end may be the same day, which then counts whole, up to 23:59:59.
    QCOMPARE(m->text(0, 2), QStringLiteral("18"));
    QCOMPARE(m->text(0, 3), QStringLiteral("155.50"));
    QCOMPARE(m->text(0, 5), QStringLiteral("60.50")); // less 15 + 6 + 2 + 72 of cost

    chooseItem(w, "rgType", 0);
    w->bitYesClick();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->text(0, 0) + u'|' + m->text(1, 0), QStringLiteral("D1|D2"));
    w->bitPrintClick();
    QVERIFY(printing::lastText().contains(QStringLiteral("业绩表")));
    QVERIFY(printing::lastText().contains(QStringLiteral("食品部")));
    // Still the one refusal from the start: neither the runs nor the later print spoke.
    QCOMPARE(messages.texts.size(), 1);
    delete w;
    printing::setRedirectDir({});
}

// The result grid's columns fit their headings and figures as a query grid's do: a day of one
// sale of a hundred million units at 99,999.99 gives figures wider than a column's default width.
void TestStat::resultGridFitsItsFigures()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    // 100,000,000 × 99,999.99 = 9,999,999,000,000.00 yuan. In raw units that is about 1.0 × 10^17,
    // still within a signed 64-bit integer, whose limit is about 9.2 × 10^18.
    sale(*shop.db, QStringLiteral("BIG"), QString(), QStringLiteral("P2"), 100000000, yuan("99999.99"), yuan("1"),
         at("2026-11-20 10:00:00"));
    Messages messages;
    auto *w = new TfrmSellsStat(nullptr, shop.db.get());
    w->resize(700, 500);
    w->show();
    child<QDateEdit>(w, "dtBegDate")->setDate(QDate(2026, 11, 20));
    child<QDateEdit>(w, "dtEndDate")->setDate(QDate(2026, 11, 20));
    w->bitYesClick();
    ResultGridModel *m = w->resultModel();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->text(0, 3), QStringLiteral("9999999000000.00"));
    const QList<QTableView *> grids = w->findChildren<QTableView *>();
    QCOMPARE(grids.size(), 1);
    QCOMPARE(grids.first()->model(), m);
    QCOMPARE(gridcheck::cutColumns(grids.first()), QStringList());
    QCOMPARE(messages.texts, QStringList());
    delete w;
}

// Z01 stands for the grouping by salesperson and D1|D2 for the one by department, so the first
// cell tells which run the grid shows.
void TestStat::sellsStatOnWorkerCancelled()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    printing::setRedirectDir({});
    stat::StatRun::setProgressDelay(0);
    auto *w = new TfrmSellsStat(nullptr, shop.db.get());
    w->show();
    ResultGridModel *m = w->resultModel();
    child<QDateEdit>(w, "dtBegDate")->setDate(QDate(2026, 11, 11));
    child<QDateEdit>(w, "dtEndDate")->setDate(QDate(2026, 11, 11));
    w->bitYesClick();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->text(0, 0) + u'|' + m->text(0, 3), QStringLiteral("Z01|155.50"));

    {
        HeldWorker held;
        held.install();
        bool cancelled = false;
        whenHeld(w, held, [w, &cancelled]() { cancelled = clickCancel(w); });
        chooseItem(w, "rgType", 0);
        w->bitYesClick();
        QVERIFY(cancelled);
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->text(0, 0), QStringLiteral("Z01"));
        if (engine == u"postgresql")
            QTRY_VERIFY(held.interrupted);
    }
    w->bitYesClick();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->text(0, 0) + u'|' + m->text(1, 0), QStringLiteral("D1|D2"));
    delete w;
    QCOMPARE(statConnections(), QStringList());
    stat::StatRun::setProgressDelay(-1);
}

void TestStat::analyses()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    stock(*shop.db, QStringLiteral("001"), QStringLiteral("P1"), 40);
    stock(*shop.db, QStringLiteral("002"), QStringLiteral("P1"), 5);
    QTemporaryDir out;
    printing::setRedirectDir(out.path());
    Messages messages;

    // Store stock: "全部" is "ZZZ"; the print's title follows the list as it shows at print time.
    auto *store = new Tfrmcykccx(nullptr, shop.db.get());
    QCOMPARE(child<QComboBox>(store, "lcbStore")->currentData().toString(), QStringLiteral("ZZZ"));
    store->BitBtn1Click();
    QCOMPARE(store->resultModel()->rowCount(), 1);
    // One row for P1, with both stores added: 40 + 5.
    QCOMPARE(store->resultModel()->text(0, 3), QStringLiteral("45"));
    chooseKey(store, "lcbStore", QStringLiteral("002"));
    store->BitBtn3Click();
    QVERIFY(printing::lastText().contains(QStringLiteral("二号库库存表")));
    QVERIFY(printing::lastText().contains(QStringLiteral("45"))); // the rows of the last "确定"
    delete store;

    // Quick stock: both lists on "所有" pass "zzz" twice.
    auto *quick = new TfrmQyChecked(nullptr, shop.db.get());
    QCOMPARE(quick->params(), (QStringList{"zzz", "zzz", "0"}));
    QCOMPARE(child<QComboBox>(quick, "lcbSupply")->itemData(1).toString(), QStringLiteral("S02"));
    chooseItem(quick, "rgtype", 1);
    quick->bitYesClick();
    // Only P3 (lower limit 5, no stock) needs restocking: the mark, no text.
    QCOMPARE(quick->resultModel()->rowCount(), 1);
    QCOMPARE(quick->resultModel()->text(0, 0), QStringLiteral("P3"));
    // Column 5 carries its sign as a picture under DecorationRole; the text stays empty, so a
    // check by text alone would see nothing.
    const QModelIndex mark = quick->resultModel()->index(0, 5);
    QCOMPARE(mark.data().toString(), QString());
    QVERIFY(!mark.data(Qt::DecorationRole).value<QPixmap>().isNull());
    quick->BitBtn1Click();
    QVERIFY(printing::lastText().contains(QStringLiteral("库存表")));
    delete quick;

    // Supplier sales: 包销 passes "0", the report totals every sale of the days.
    auto *supplier = new TfrmQYcsxsfx(nullptr, shop.db.get());
    QCOMPARE(supplier->saleMode(), QStringLiteral("2"));
    chooseItem(supplier, "rgType", 0);
    QCOMPARE(supplier->saleMode(), QStringLiteral("0"));
    child<QDateEdit>(supplier, "begdate1")->setDate(QDate(2026, 11, 11));
    child<QDateEdit>(supplier, "enddate1")->setDate(QDate(2026, 11, 12));
    supplier->bitYesClick();
    QCOMPARE(supplier->supplierModel()->rowCount(), 1);
    QCOMPARE(supplier->supplierModel()->text(0, 0), QStringLiteral("S01"));
    supplier->DBcsxsDblClick(0);
    QStringList products;
    for (int r = 0; r < supplier->productModel()->rowCount(); ++r)
        products << supplier->productModel()->text(r, 0);
    // P3 was sold on both days yet has one row.
    QCOMPARE(products, (QStringList{"P1", "P3"}));
    chooseItem(supplier, "rgType", 1);
    supplier->bitPrintClick();
    QVERIFY(printing::lastText().contains(QStringLiteral("康达公司")));
    delete supplier;

    // Daily sales: 包销 passes "1"; printing before any run is refused.
    auto *daily = new TfrmQyDaySell(nullptr, shop.db.get());
    daily->bitPrintClick();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("信息提示|没有数据，请检查后再操作！")});
    chooseItem(daily, "rgType", 1);
    QCOMPARE(daily->saleMode(), QStringLiteral("1"));
    child<QDateEdit>(daily, "dtBegDate")->setDate(QDate(2026, 11, 11));
    child<QDateEdit>(daily, "dtEndDate")->setDate(QDate(2026, 11, 11));
    daily->bitYesClick();
    QCOMPARE(daily->resultModel()->rowCount(), 2); // 食品 (方便面) and 饮料 (可乐), both bought outright
    daily->bitPrintClick();
    QVERIFY(printing::lastText().contains(QStringLiteral("日销售分析表")));
    QCOMPARE(messages.texts.size(), 1);
    delete daily;
    printing::setRedirectDir({});
}

// SQLite's plan of each chart statistic: the cost rows are searched through an index (by product
// for the traces and the category's ranking), never read whole, however many years of sales they hold.
void TestStat::chartStatementPlans()
{
    // SQLite alone, since EXPLAIN QUERY PLAN and its wording belong to it.
    Shop shop = openShop(QStringLiteral("sqlite"));
    Db &db = *shop.db;
    QList<std::pair<QString, QVariantList>> statements;
    db.setStatementListener([&](const QString &sql, const QVariantList &values) { statements.append({sql, values}); });
    // Eleven months (2 to 12) and eleven days (25 September to 5 October) have sales of P1, so a
    // count of 10 shows where the two traces stop.
    QCOMPARE(procs::traceProductSalesOfMonth(db, QStringLiteral("P1"), 12).rowCount(), 10);
    QCOMPARE(procs::traceProductSalesOfDay(db, QStringLiteral("P1"), QDate(2026, 10, 5)).rowCount(), 10);
    QCOMPARE(procs::rankSalesOfMonth(db, 11, QStringLiteral("02")).rowCount(), 3);
    QCOMPARE(procs::rankSalesOfDay(db, QDate(2026, 11, 11), QStringLiteral("02")).rowCount(), 3);
    // Has to come off before the EXPLAIN statements run. They go through the same connection and
    // would be appended to statements while the loop holds references into it.
    db.setStatementListener({});
    // One statement per call, so the index in the loop stands for the call in the order above.
    QCOMPARE(statements.size(), 4);
    for (int i = 0; i < statements.size(); ++i) {
        const auto &[sql, values] = statements.at(i);
        QStringList costRows;
        QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
        while (q.next()) {
            // Column 3 holds the readable step, such as a SEARCH or SCAN of a table. Steps with "
            // C " in them are passed over.
            const QString detail = q.value(3).toString();
            if (detail.contains(QStringLiteral("XSCBB")) && !detail.contains(QStringLiteral(" C ")))
                costRows << detail;
        }
        // Without this a plan that did not name XSCBB would pass, as the loop below would have
        // nothing to check.
        QVERIFY2(!costRows.isEmpty(), qPrintable(sql));
        for (const QString &detail : std::as_const(costRows)) {
            QVERIFY2(detail.startsWith(QStringLiteral("SEARCH XSCBB USING INDEX")), qPrintable(detail));
            // Index 3, the ranking of a single day, may use another index but must still be a
            // SEARCH.
            if (i < 3) // the product traces and the month ranking: by product, whatever the year
                QVERIFY2(detail.contains(QStringLiteral("IX_XSCBB_SPNO")), qPrintable(detail));
        }
    }
}

namespace {

// One analysis window for the cancel test: how it is made, the inputs of a first run, inputs that
// give other rows, how "确定" (or its double-click) runs it, and what it shows.
struct CancelCase
{
    // The tag of the test row. The functions below take the window as a plain QDialog and may cast
    // it back, so a case must pair them with the class it makes.
    const char *name;
    std::function<QDialog *()> make;
    // Gets the database as well as the window, because some cases change the stock and not a
    // control.
    std::function<void(QDialog *, Db &)> first;
    std::function<void(QDialog *, Db &)> second;
    std::function<void(QDialog *)> run;
    std::function<QString(QDialog *)> shown;
};

// An empty model gives an empty text, which everyAnalysisCancelled() rejects for the first run.
QString gridText(const ResultGridModel *m)
{
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->text(r, c);
        rows << cells.join(u',');
    }
    return rows.join(u'|');
}

// A chart: what it draws and the data module's first row, which a cancelled run must not touch.
QString chartText(QDialog *w)
{
    // With nothing drawn the text would start with the separator, which the test looks for.
    return drawn(static_cast<TfrmBaseStat *>(w)) + QStringLiteral(" / ") + TfrmDM::instance()->StatRows[0].Name;
}

template <typename W>
std::function<QDialog *()> maker()
{
    // Made without a parent, so the test that calls it owns the window and deletes it.
    return [] { return new W; };
}

// Built once and shared by the data slot and the test. The data slot asks for it before a shop is
// opened, so the makers look up TfrmDM::instance() when called, not when the table is built; that
// way a row reaches the data module of its own shop.
const std::vector<CancelCase> &cancelCases()
{
    static const std::vector<CancelCase> cases{
        {"rankingByDay", maker<TfrmStatSellOfDay>(),
         [](QDialog *w, Db &) {
             // 2026-11-11 has three products in the category and 2026-11-12 one, so the two runs
             // draw different bars.
             child<QDateEdit>(w, "dtDate")->setDate(QDate(2026, 11, 11));
             chooseKey(w, "lcbType", QStringLiteral("02"));
         },
         [](QDialog *w, Db &) { child<QDateEdit>(w, "dtDate")->setDate(QDate(2026, 11, 12)); },
         [](QDialog *w) { static_cast<TfrmBaseStat *>(w)->bitYesClick(); }, chartText},
        {"rankingByMonth", maker<TfrmStatSellOfMonth>(),
         [](QDialog *w, Db &) {
             child<QSpinBox>(w, "seMonth")->setValue(11);
             chooseKey(w, "lcbType", QStringLiteral("02"));
         },
         [](QDialog *w, Db &) { chooseKey(w, "lcbType", QStringLiteral("01")); },
         [](QDialog *w) { static_cast<TfrmBaseStat *>(w)->bitYesClick(); }, chartText},
        {"productByDay", maker<TfrmStatProductSellOfDay>(),
         [](QDialog *w, Db &) {
             child<QLineEdit>(w, "edProductNo")->setText(QStringLiteral("P1"));
             child<QDateEdit>(w, "dtDate")->setDate(QDate(2026, 10, 5));
         },
         [](QDialog *w, Db &) { child<QDateEdit>(w, "dtDate")->setDate(QDate(2026, 11, 11)); },
         [](QDialog *w) { static_cast<TfrmBaseStat *>(w)->bitYesClick(); }, chartText},
        {"productByMonth", maker<TfrmStatProductSellOfMonth>(),
         [](QDialog *w, Db &) {
             child<QLineEdit>(w, "edProductNo")->setText(QStringLiteral("P1"));
             child<QSpinBox>(w, "seMonth")->setValue(12);
         },
         [](QDialog *w, Db &) { child<QSpinBox>(w, "seMonth")->setValue(3); },
         [](QDialog *w) { static_cast<TfrmBaseStat *>(w)->bitYesClick(); }, chartText},
        {"stockRanking", maker<TfrmStatChecked>(),
         [](QDialog *, Db &db) { stock(db, QStringLiteral("001"), QStringLiteral("P1"), 40); },
         [](QDialog *, Db &db) { stock(db, QStringLiteral("001"), QStringLiteral("P3"), 99); },
         [](QDialog *w) { static_cast<TfrmBaseStat *>(w)->bitYesClick(); }, chartText},
        {"storeStock", [] { return new Tfrmcykccx(nullptr, &TfrmDM::instance()->database()); },
         [](QDialog *, Db &db) { stock(db, QStringLiteral("001"), QStringLiteral("P1"), 40); },
         [](QDialog *, Db &db) { stock(db, QStringLiteral("002"), QStringLiteral("P2"), 7); },
         [](QDialog *w) { static_cast<Tfrmcykccx *>(w)->BitBtn1Click(); },
         [](QDialog *w) { return gridText(static_cast<Tfrmcykccx *>(w)->resultModel()); }},
        {"quickStock", [] { return new TfrmQyChecked(nullptr, &TfrmDM::instance()->database()); },
         [](QDialog *, Db &) {}, [](QDialog *w, Db &) { chooseItem(w, "rgtype", 1); },
         [](QDialog *w) { static_cast<TfrmQyChecked *>(w)->bitYesClick(); },
         [](QDialog *w) { return gridText(static_cast<TfrmQyChecked *>(w)->resultModel()); }},
        {"supplierSales", [] { return new TfrmQYcsxsfx(nullptr, &TfrmDM::instance()->database()); },
         [](QDialog *w, Db &) {
             child<QDateEdit>(w, "begdate1")->setDate(QDate(2026, 11, 11));
             child<QDateEdit>(w, "enddate1")->setDate(QDate(2026, 11, 12));
         },
         [](QDialog *w, Db &) { chooseItem(w, "rgType", 1); },
         [](QDialog *w) { static_cast<TfrmQYcsxsfx *>(w)->bitYesClick(); },
         [](QDialog *w) { return gridText(static_cast<TfrmQYcsxsfx *>(w)->supplierModel()); }},
        {"supplierProducts", [] { return new TfrmQYcsxsfx(nullptr, &TfrmDM::instance()->database()); },
         [](QDialog *w, Db &) {
             child<QDateEdit>(w, "begdate1")->setDate(QDate(2026, 11, 11));
             child<QDateEdit>(w, "enddate1")->setDate(QDate(2026, 11, 12));
             // A double-click needs a supplier row to act on, so this case fills the supplier grid
             // first. The second step then moves the end date without filling it again, and the
             // double-click has to read the new date itself: P3 drops from 103 units to 3.
             static_cast<TfrmQYcsxsfx *>(w)->bitYesClick();
         },
         [](QDialog *w, Db &) { child<QDateEdit>(w, "enddate1")->setDate(QDate(2026, 11, 11)); },
         [](QDialog *w) { static_cast<TfrmQYcsxsfx *>(w)->DBcsxsDblClick(0); },
         [](QDialog *w) { return gridText(static_cast<TfrmQYcsxsfx *>(w)->productModel()); }},
        {"dailySales", [] { return new TfrmQyDaySell(nullptr, &TfrmDM::instance()->database()); },
         [](QDialog *w, Db &) {
             chooseItem(w, "rgType", 1);
             child<QDateEdit>(w, "dtBegDate")->setDate(QDate(2026, 11, 11));
             child<QDateEdit>(w, "dtEndDate")->setDate(QDate(2026, 11, 11));
         },
         [](QDialog *w, Db &) { chooseItem(w, "rgType", 0); },
         [](QDialog *w) { static_cast<TfrmQyDaySell *>(w)->bitYesClick(); },
         [](QDialog *w) { return gridText(static_cast<TfrmQyDaySell *>(w)->resultModel()); }},
    };
    return cases;
}

} // namespace

void TestStat::everyAnalysisCancelled_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("index");
    // Ten cases for each engine. The row carries an index, and the test looks up the case with its
    // functions in cancelCases().
    for (const QString &engine : testdb::engines())
        for (int i = 0; i < int(cancelCases().size()); ++i)
            QTest::newRow(qPrintable(testdb::rowName(engine, QLatin1String(cancelCases().at(size_t(i)).name))))
                << engine << i;
}

// Each analysis runs on a worker: "取消" in its progress dialog returns at once and leaves the window
// showing the rows of the run before (on PostgreSQL the server's statement is stopped); the run after
// shows the new rows.
void TestStat::everyAnalysisCancelled()
{
    QFETCH(QString, engine);
    QFETCH(int, index);
    const CancelCase &c = cancelCases().at(size_t(index));
    Shop shop = openShop(engine);
    printing::setRedirectDir({});
    stat::StatRun::setProgressDelay(0);
    Messages messages;
    QDialog *w = c.make();
    w->show();
    c.first(w, *shop.db);
    c.run(w);
    const QString before = c.shown(w);
    // The first run must have shown something, in a grid or as bars, or a later match with before
    // would prove nothing.
    QVERIFY(!before.isEmpty());
    QVERIFY(!before.startsWith(QStringLiteral(" / ")));

    // New inputs go in before the cancelled run, so rows that slipped through would differ from
    // before.
    c.second(w, *shop.db);
    {
        HeldWorker held;
        held.install();
        bool cancelled = false;
        // Armed ahead of the run, since run does not return until the cancel has been pressed.
        whenHeld(w, held, [w, &cancelled]() { cancelled = clickCancel(w); });
        c.run(w);
        QVERIFY(cancelled);
        QCOMPARE(c.shown(w), before);
        if (engine == u"postgresql")
            QTRY_VERIFY(held.interrupted);
    }
    // The inputs of second are still in place. A result different from before also proves that
    // those inputs change something, and so that the cancelled run was a real test.
    c.run(w);
    const QString after = c.shown(w);
    QVERIFY2(after != before, qPrintable(after));
    // Cancelling is silent: no run here may raise a message.
    QCOMPARE(messages.texts, QStringList());
    delete w;
    // Deleting the window must also take down the connections its workers opened.
    QCOMPARE(statConnections(), QStringList());
    stat::StatRun::setProgressDelay(-1);
}

QTEST_MAIN(TestStat)
#include "tst_stat.moc"
