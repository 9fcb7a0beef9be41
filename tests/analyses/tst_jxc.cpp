/*
 * Checks the summary at two levels: as pages built from made-up rows without a database, and
 * through the real window on a small shop for each engine row. Page tests send rows through
 * runJxcPages and compare the texts and boxes copied from the pages; window tests type a period,
 * click, and read back the result model, the grid or the printed text. Removed columns and widths
 * pass from grid to print through the shared layout behind jxcLayout(). Message hook, print
 * redirect, progress delay and worker hook are global as well, so a test resets them at its end
 * and deletes its window before the shop goes.
 */
#include "core/Money.h"
#include "core/Ui.h"
#include "data/dm/uDM.h"
#include "reports/engine/Printing.h"
#include "reports/stat/JxcLayout.h"
#include "reports/stat/ResultGrid.h"
#include "reports/stat/StatRun.h"
#include "reports/stat/uJXC.h"
#include "reports/stat/uRepJXCList.h"
#include "tests/analyses/HeldWorker.h"
#include "tests/period/Fixture.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QTimer>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace fixture;

namespace {

// Layout widths are pixels at 96 to the inch and placed items are in millimetres: 67 px becomes 67
// × 25.4 / 96, about 17.73 mm.
constexpr double kMmPerPx = 25.4 / 96.0;

// A summary of n products P001..Pnnn with distinct figures.
procs::ResultRows summaryRows(int n)
{
    procs::ResultRows rows(jxc::columnNames());
    for (int i = 1; i <= n; ++i) {
        QVariantList r{QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i)};
        // Money goes in as raw integers, 10000 to the yuan, and quantities as doubles. P001 gets
        // 10000 + 2 × 2500 = 15000 in column 2, printed 1.50, and 1 + 3 × 0.5 = 2.5 in column 3.
        // Other cells can repeat a value, but 1.50 comes up once, which the removed-column test
        // needs.
        for (int c = 2; c < JxcLayout::Columns; ++c)
            r << (jxc::isMoneyColumn(c) ? QVariant(qlonglong(i * 10000 + c * 2500)) : QVariant(i + c * 0.5));
        rows.append(r);
    }
    return rows;
}

std::array<int, JxcLayout::Columns> design()
{
    return jxc::designWidths();
}

struct PrintedPage
{
    QStringList texts;
    std::vector<reports::PlacedItem> items;
};

std::vector<PrintedPage> printAll(JxcLayout &layout, const procs::ResultRows &rows,
                                  const std::array<int, JxcLayout::Columns> &widths, bool preview)
{
    std::vector<PrintedPage> pages;
    // The callback gets one report per page. A failed QCOMPARE returns from the lambda alone, so
    // that page is missing from the result and the run goes on; with no rows the result is empty.
    runJxcPages(layout, rows, widths, preview, nullptr, [&pages](TfrmRepJXCList &rep) {
        QCOMPARE(rep.document().pageCount(), 1);
        pages.push_back({rep.document().texts(0), rep.document().pages.at(0).items});
    });
    return pages;
}

// Product numbers printed on a page, in order.
QStringList productsOn(const PrintedPage &page)
{
    // Goes by shape: four characters starting with P, as summaryRows pads them (P001). The shop's
    // P1 would not match.
    QStringList out;
    for (const QString &t : page.texts)
        if (t.size() == 4 && t.startsWith(u'P'))
            out << t;
    return out;
}

// The page's "页数：" and "共计：" numbers as "n/m".
QString pageOf(const PrintedPage &page)
{
    // Each number is taken as the text placed right after its label, so this depends on the order
    // in which the page places its texts. A missing label gives an empty string, which matches no
    // expected n/m.
    const int at = int(page.texts.indexOf(QStringLiteral("页数：")));
    const int total = int(page.texts.indexOf(QStringLiteral("共计：")));
    if (at < 0 || total < 0)
        return {};
    return page.texts.at(at + 1) + u'/' + page.texts.at(total + 1);
}

// Bold and unboxed tells a column heading from a cell with the same text. The pointer leads into
// the page's own items, so the page must outlive it; null means the heading was not printed.
const reports::PlacedItem *heading(const PrintedPage &page, const QString &text)
{
    for (const reports::PlacedItem &item : page.items)
        if (item.text == text && item.font.bold && !item.box)
            return &item;
    return nullptr;
}

} // namespace

// The purchase-sale-stock summary: its pages as data, and the window over a small shop on both engines.
class TestJxc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void paging_data();
    void paging();
    void removedColumnPrintsNothingAndMovesOthersLeft();
    void widenedColumnPrintsWider();
    void cellTexts();

    void window_data() { testdb::addEngineRows(); }
    void window();
    void nonexistentDayRefusedBeforeAnyStatement_data() { testdb::addEngineRows(); }
    void nonexistentDayRefusedBeforeAnyStatement();
    void yearBoxesFollowTheShopsData_data() { testdb::addEngineRows(); }
    void yearBoxesFollowTheShopsData();
    void workerRunCancelledLeavesGridAsItWas_data() { testdb::addEngineRows(); }
    void workerRunCancelledLeavesGridAsItWas();
    void closingDuringRunCancelsIt_data() { testdb::addEngineRows(); }
    void closingDuringRunCancelsIt();
};

// Twenty rows fill a page, so 45 rows give 20 + 20 + 5 and 40 rows give two full pages with no
// empty third. A preview stops after the first page and counts itself as 1 of 1 even when more
// rows wait.
void TestJxc::paging_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QList<int>>("pageRows");
    QTest::addColumn<QStringList>("pageNumbers");
    QTest::newRow("45 printed") << 45 << false << QList<int>{20, 20, 5} << QStringList{"1/3", "2/3", "3/3"};
    QTest::newRow("40 printed: second page full") << 40 << false << QList<int>{20, 20} << QStringList{"1/2", "2/2"};
    QTest::newRow("one row") << 1 << false << QList<int>{1} << QStringList{"1/1"};
    QTest::newRow("45 previewed: first page only, 1 of 1") << 45 << true << QList<int>{20} << QStringList{"1/1"};
    QTest::newRow("no rows: nothing") << 0 << false << QList<int>{} << QStringList{};
    QTest::newRow("no rows previewed: nothing") << 0 << true << QList<int>{} << QStringList{};
}

void TestJxc::paging()
{
    QFETCH(int, rows);
    QFETCH(bool, preview);
    QFETCH(QList<int>, pageRows);
    QFETCH(QStringList, pageNumbers);
    JxcLayout layout;
    layout.reset();
    const std::vector<PrintedPage> pages = printAll(layout, summaryRows(rows), design(), preview);
    QCOMPARE(int(pages.size()), int(pageRows.size()));
    // Number of the first product expected on the coming page: for 45 rows it goes 1, 21, 41.
    int next = 1;
    for (size_t p = 0; p < pages.size(); ++p) {
        QCOMPARE(pageOf(pages[p]), pageNumbers.at(qsizetype(p)));
        const QStringList products = productsOn(pages[p]);
        // The expected counts are at least 1 wherever a page exists, so passing this also makes
        // products.first() below valid.
        QCOMPARE(int(products.size()), pageRows.at(qsizetype(p)));
        // The rows follow on from page to page in the result's order.
        QCOMPARE(products.first(), QStringLiteral("P%1").arg(next, 3, 10, QLatin1Char('0')));
        next += int(products.size());
        QVERIFY(pages[p].texts.contains(QStringLiteral("进销存报表")));
    }
}

void TestJxc::removedColumnPrintsNothingAndMovesOthersLeft()
{
    JxcLayout layout;
    layout.reset();
    const procs::ResultRows rows = summaryRows(3);
    const PrintedPage before = printAll(layout, rows, design(), false).at(0);
    layout.ColRemoved[2] = true; // 结转单价
    const PrintedPage after = printAll(layout, rows, design(), false).at(0);

    QVERIFY(heading(before, QStringLiteral("结转单价")));
    QVERIFY(!heading(after, QStringLiteral("结转单价")));
    // Its cells print nothing: the price of P001 (2 × 0.25 + 1 = 1.50) is gone.
    QVERIFY(before.texts.contains(QStringLiteral("1.50")));
    QVERIFY(!after.texts.contains(QStringLiteral("1.50")));
    // The columns to its right move left by its width; those before it stay.
    QCOMPARE(heading(after, QStringLiteral("商品名称"))->rect.left(), heading(before, QStringLiteral("商品名称"))->rect.left());
    for (const char *right : {"结转数量", "入库金额", "结存金额"}) {
        const double moved = heading(before, QString::fromUtf8(right))->rect.left()
                             - heading(after, QString::fromUtf8(right))->rect.left();
        QVERIFY2(qAbs(moved - 67 * kMmPerPx) < 1e-6, right);
    }
    // The ruled cells of the removed column are gone too: one box fewer per line and in the header.
    const auto boxes = [](const PrintedPage &p) {
        return std::count_if(p.items.begin(), p.items.end(), [](const reports::PlacedItem &i) { return i.box; });
    };
    // Three product lines and one header line: 3 + 1 = 4 boxes.
    QCOMPARE(boxes(before) - boxes(after), 4);
}

void TestJxc::widenedColumnPrintsWider()
{
    JxcLayout layout;
    layout.reset();
    std::array<int, JxcLayout::Columns> widths = design();
    widths[1] = 200; // 商品名称 dragged wider in the grid
    const PrintedPage page = printAll(layout, summaryRows(2), widths, false).at(0);
    // 200 px is about 52.92 mm, and the next heading is expected at 68 + 200 = 268 px, about 70.91
    // mm.
    QCOMPARE(heading(page, QStringLiteral("商品名称"))->rect.width(), 200 * kMmPerPx);
    // The next column starts where the wider one ends, less the shared border line.
    QCOMPARE(heading(page, QStringLiteral("结转单价"))->rect.left(), (68 + 200 - 2 + 2) * kMmPerPx);
    // Printing writes the widths it was given back into the layout, so the layout passed in is
    // changed by a print.
    QCOMPARE(layout.ColWidth[1], 200);
}

// Money is rounded to two decimals from its four (41667 is 4.1667, shown 4.17) and keeps them at
// zero, 0.00; quantities drop needless decimals, so 3.0 shows as 3. A removed column gives an
// empty text though its value is still in the rows, and dates get no leading zeros.
void TestJxc::cellTexts()
{
    JxcLayout layout;
    layout.reset();
    procs::ResultRows rows(jxc::columnNames());
    rows.append({QStringLiteral("6901"), QStringLiteral("方便面"), qlonglong(83333), 2.5, qlonglong(208333), 3.0,
                 qlonglong(240000), 0.0, qlonglong(0), 1.0, qlonglong(80000), 0.5, qlonglong(41667), 4.0,
                 qlonglong(326666)});
    const QStringList expected{"6901", "方便面", "8.33", "2.5", "20.83", "3", "24.00", "0", "0.00",
                               "1",    "8.00",   "0.5",  "4.17", "4",     "32.67"};
    for (int c = 0; c < JxcLayout::Columns; ++c)
        QCOMPARE(jxc::cellText(layout, rows, 0, c), expected.at(c));
    layout.ColRemoved[4] = true;
    QCOMPARE(jxc::cellText(layout, rows, 0, 4), QString());
    QCOMPARE(jxc::periodText(2004, 3, 1), QStringLiteral("2004-3-1"));
}

namespace {

struct Shop
{
    // Members are destroyed from the last up, so the data module goes before the connection it was
    // given, and the connection before its database.
    std::unique_ptr<testdb::TestDatabase> database;
    std::unique_ptr<Db> db;
    std::unique_ptr<TfrmDM> dm;
};

Shop openShop(const QString &engine)
{
    Shop s;
    s.database = std::make_unique<testdb::TestDatabase>(engine);
    s.db = s.database->connect(QStringLiteral("jxc"));
    s.dm = std::make_unique<TfrmDM>(*s.db, [] { return QStringLiteral("001"); });
    masterData(*s.db);
    // J1 falls before November and the other two inside it. A November summary therefore shows P1
    // with 3 sold at a cost of 3 × 8 = 24.00 and P2 with 20 × 3 = 60.00 received, the figures the
    // window test expects.
    receipt(*s.db, QStringLiteral("J1"), QStringLiteral("S01"), QStringLiteral("P1"), 10, yuan("8"), at("2026-10-20 09:00:00"));
    receipt(*s.db, QStringLiteral("J2"), QStringLiteral("S02"), QStringLiteral("P2"), 20, yuan("3"), at("2026-11-02 09:00:00"));
    sale(*s.db, QStringLiteral("X1"), QStringLiteral("J1"), QStringLiteral("P1"), 3, yuan("12.5"), yuan("8"), at("2026-11-10 10:00:00"));
    return s;
}

template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// The boxes take each part by itself and accept days such as 31 February; the period is judged
// when bitYesClick runs, which the nonexistent-day test needs.
void typePeriod(QWidget *w, int y1, int m1, int d1, int y2, int m2, int d2)
{
    child<QSpinBox>(w, "seBegYear")->setValue(y1);
    child<QSpinBox>(w, "seBegMonth")->setValue(m1);
    child<QSpinBox>(w, "seBegDay")->setValue(d1);
    child<QSpinBox>(w, "seEndYear")->setValue(y2);
    child<QSpinBox>(w, "seEndMonth")->setValue(m2);
    child<QSpinBox>(w, "seEndDay")->setValue(d2);
}

} // namespace

void TestJxc::window()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    QTemporaryDir prints;
    printing::setRedirectDir(prints.path());
    QStringList messages;
    // The hook answers for the user, so a message box cannot stop the test waiting.
    ui::setMessageHook([&messages](const ui::MessageRequest &r) {
        messages << r.text;
        return ui::Answer::Ok;
    });

    auto *w = new TfrmJXC(nullptr, shop.db.get());
    QTableView *grid = child<QTableView>(w, "dgJXC");
    // Print and preview before any run: nothing happens.
    w->bitPreviewClick();
    w->bitPrintClick();
    QCOMPARE(QDir(prints.path()).entryList(QDir::Files).size(), 0);

    typePeriod(w, 2026, 11, 1, 2026, 11, 30);
    w->bitYesClick();
    QVERIFY(messages.isEmpty());
    QCOMPARE(w->resultModel()->rowCount(), 2);
    QCOMPARE(w->resultModel()->text(0, 0), QStringLiteral("P1"));
    QCOMPARE(w->resultModel()->text(0, 7), QStringLiteral("3"));
    QCOMPARE(w->resultModel()->text(0, 8), QStringLiteral("24.00"));
    QCOMPARE(w->resultModel()->text(1, 6), QStringLiteral("60.00"));

    // F4 on the chosen column removes it from the grid and from print.
    w->show();
    grid->setCurrentIndex(w->resultModel()->index(0, 2));
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(grid, &f4);
    QVERIFY(grid->isColumnHidden(2));
    QVERIFY(jxcLayout().ColRemoved[2]);
    // Widths are read from the grid when printing starts: this 180 must turn up in ColWidth[1]
    // afterwards, and the hidden column as 0.
    grid->setColumnWidth(1, 180);

    w->bitPrintClick();
    QVERIFY(grid->isVisible());
    const QString printed = printing::lastText();
    QVERIFY2(printed.contains(QStringLiteral("方便面")), qPrintable(printed));
    QVERIFY(!printed.contains(QStringLiteral("结转单价")));
    QVERIFY(printed.contains(QStringLiteral("结转数量")));
    QCOMPARE(jxcLayout().ColWidth[1], 180);
    QCOMPARE(jxcLayout().ColWidth[2], 0);
    QCOMPARE(QDir(prints.path()).entryList({QStringLiteral("*.pdf")}).size(), 1);
    delete w;

    // A new window starts with every column again.
    auto *again = new TfrmJXC(nullptr, shop.db.get());
    // The removal was recorded in the shared layout, so a new window has to reset it or the column
    // would stay off the print.
    QVERIFY(!jxcLayout().ColRemoved[2]);
    QVERIFY(!child<QTableView>(again, "dgJXC")->isColumnHidden(2));
    delete again;
    // The hook holds a reference to the local messages and must be cleared before they go.
    ui::setMessageHook({});
    printing::setRedirectDir({});
}

void TestJxc::nonexistentDayRefusedBeforeAnyStatement()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    QStringList messages;
    ui::setMessageHook([&messages](const ui::MessageRequest &r) {
        messages << r.caption + u'|' + r.text;
        return ui::Answer::Ok;
    });
    auto *w = new TfrmJXC(nullptr, shop.db.get());
    typePeriod(w, 2026, 11, 1, 2026, 11, 30);
    w->bitYesClick();
    QCOMPARE(w->resultModel()->rowCount(), 2);

    typePeriod(w, 2026, 2, 31, 2026, 11, 30);
    w->bitYesClick();
    QCOMPARE(messages, QStringList{QStringLiteral("信息提示|结转起期不是有效日期，请重新输入！")});
    // The earlier result is closed: nothing to print for a refused period.
    QVERIFY(!w->resultModel()->isOpen());
    QCOMPARE(w->resultModel()->rowCount(), 0);

    typePeriod(w, 2026, 11, 1, 2026, 4, 31);
    w->bitYesClick();
    QCOMPARE(messages.last(), QStringLiteral("信息提示|结转止期不是有效日期，请重新输入！"));
    QVERIFY(!w->resultModel()->isOpen());
    delete w;
    ui::setMessageHook({});
}

void TestJxc::yearBoxesFollowTheShopsData()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    // The period of the shop: 2026 is beyond the old 2010 bound, and must show as it is.
    setPeriod(*shop.db, QStringLiteral("30"), QStringLiteral("2026-10-01"), QStringLiteral("2026-10-31"));
    // A receipt older than the others pulls the lower bound of the year boxes down to 1998.
    receipt(*shop.db, QStringLiteral("J0"), QStringLiteral("S01"), QStringLiteral("P1"), 1, yuan("8"), at("1998-05-01 09:00:00"));
    auto *w = new TfrmJXC(nullptr, shop.db.get());
    auto *begYear = child<QSpinBox>(w, "seBegYear");
    QCOMPARE(begYear->minimum(), 1998);
    QCOMPARE(begYear->value(), 2026);
    QVERIFY(begYear->maximum() >= std::max(2026, QDate::currentDate().year()));
    QCOMPARE(child<QSpinBox>(w, "seEndYear")->minimum(), 1998);
    delete w;

    // Years outside the boxes' range are clamped to the nearest bound.
    shop.db->exec(QStringLiteral("DELETE FROM JHDMXB WHERE JHDNO = 'J0'"));
    shop.db->exec(QStringLiteral("DELETE FROM JHDSJB WHERE JHDNO = 'J0'"));
    // With the 1998 receipt gone the lower bound is 2003. The period ended on 1990-03-04, so the
    // begin boxes take the next day, 5 March, and just the year is raised, from 1990 to 2003.
    setPeriod(*shop.db, QStringLiteral("31"), QStringLiteral("1990-02-05"), QStringLiteral("1990-03-04"));
    w = new TfrmJXC(nullptr, shop.db.get());
    QCOMPARE(child<QSpinBox>(w, "seBegYear")->value(), 2003);
    QCOMPARE(child<QSpinBox>(w, "seBegMonth")->value(), 3);
    QCOMPARE(child<QSpinBox>(w, "seBegDay")->value(), 5);
    QCOMPARE(child<QSpinBox>(w, "seEndYear")->value(), 2003);
    QCOMPARE(child<QSpinBox>(w, "seEndDay")->value(), 31);
    delete w;
}

// Slots defined below still run, since they are declared in the class.
QTEST_MAIN(TestJxc)
#include "tst_jxc.moc"

namespace {

QList<QVariantList> rowsOf(const procs::ResultRows &rows)
{
    QList<QVariantList> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.row(r);
    return out;
}

// The grid's rows, and whether it shows exactly them.
QList<QVariantList> gridRows(const ResultGridModel *model)
{
    // The marker row equals no real result, so a model out of step with its rows fails the
    // caller's comparison.
    if (model->rowCount() != model->rows().rowCount())
        return {{QStringLiteral("grid and rows disagree")}};
    return rowsOf(model->rows());
}

QList<QVariantList> procedureRows(Db &db, const QDate &begin, const QDate &end)
{
    return rowsOf(procs::spSelYZJZ(db, begin, end));
}

} // namespace

void TestJxc::workerRunCancelledLeavesGridAsItWas()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    printing::setRedirectDir({});
    // whenHeld waits for a visible progress dialog, so it has to show without delay.
    stat::StatRun::setProgressDelay(0);
    auto *w = new TfrmJXC(nullptr, shop.db.get());
    w->show();

    // Run on the worker's own connection, the rows are those of the procedure on the window's.
    typePeriod(w, 2026, 11, 1, 2026, 11, 30);
    w->bitYesClick();
    const QList<QVariantList> november = gridRows(w->resultModel());
    QCOMPARE(november.size(), 2);
    QCOMPARE(november, procedureRows(*shop.db, QDate(2026, 11, 1), QDate(2026, 11, 30)));
    const QList<QVariantList> year = procedureRows(*shop.db, QDate(2026, 1, 1), QDate(2026, 12, 31));
    // If the two periods gave equal rows, a cancelled run that leaked into the grid would go
    // unnoticed.
    QVERIFY(year != november);

    {
        // The block limits the hook to one run: leaving it destroys held and clears the hook, so
        // the later run is not held.
        HeldWorker held;
        held.install();
        bool cancelled = false;
        // This must be armed before the click, because bitYesClick does not return until the run
        // is over; the timer fires inside its wait.
        whenHeld(w, held, [w, &cancelled]() { cancelled = clickCancel(w); });
        typePeriod(w, 2026, 1, 1, 2026, 12, 31);
        w->bitYesClick();
        QVERIFY(held.waiting);
        QVERIFY(cancelled);
        // The cancelled run's rows never reach the grid, which keeps the earlier result.
        QCOMPARE(gridRows(w->resultModel()), november);
        QVERIFY(w->contentPanel()->isEnabled());
        // The flag is set on the worker's thread and may come after the click has returned, so it
        // is polled, and held stays alive meanwhile.
        if (engine == u"postgresql") {
            // The server-side cancel ended the worker's statement.
            QTRY_VERIFY(held.interrupted);
        }
    }

    // A later run works and shows its own rows.
    w->bitYesClick();
    QCOMPARE(gridRows(w->resultModel()), year);
    delete w;
    QCOMPARE(statConnections(), QStringList());
    stat::StatRun::setProgressDelay(-1);
}

void TestJxc::closingDuringRunCancelsIt()
{
    QFETCH(QString, engine);
    Shop shop = openShop(engine);
    printing::setRedirectDir({});
    stat::StatRun::setProgressDelay(0);
    QPointer<TfrmJXC> w = new TfrmJXC(nullptr, shop.db.get());
    w->show();
    {
        HeldWorker held;
        held.install();
        whenHeld(w, held, [w]() { w->close(); });
        typePeriod(w, 2026, 11, 1, 2026, 11, 30);
        w->bitYesClick();
        QVERIFY(held.waiting);
        // bitYesClick is still on the stack when the window is closed, so the object has to last
        // until it has returned.
        QVERIFY(!w.isNull());
        QCOMPARE(w->resultModel()->rowCount(), 0);
        QVERIFY(!w->isVisible());
        // The window deletes itself; its destructor waits for the worker to end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }
    QCOMPARE(statConnections(), QStringList());
    stat::StatRun::setProgressDelay(-1);
}
