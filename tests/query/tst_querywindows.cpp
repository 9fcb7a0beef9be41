/*
 * Drives the query windows against a test database and checks what a user would meet: grid cells,
 * the row count, message boxes, the printed report and the exported workbook. A test fills in the
 * condition controls through the helpers, calls the window's handlers directly, and reads the
 * results back from its child widgets or from the unzipped workbook. Message boxes, the export
 * path and the opening of the finished file go through hooks, so nothing waits for a person. Those
 * hooks are shared by the whole process, so a test that installs its own has to put things back
 * before the next one runs.
 */
#include "core/Db.h"
#include "core/Money.h"
#include "core/Ui.h"
#include "reports/engine/Printing.h"
#include "reports/query/SheetExport.h"
#include "reports/query/uQueryChecked.h"
#include "reports/query/uQueryFamily.h"
#include "reports/query/uQueryProductInfo.h"
#include "tests/query/XlsxReader.h"
#include "tests/support/GridChecks.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QPointer>
#include <QTimer>

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <memory>

namespace {

using Factory = std::function<TfrmBaseQuery *(Db *)>;

// Records each message box and answers it in place of the user. The hook captures this object, so
// it has to be created before the window under test and outlive it; the tests get that by
// declaring it first. The destructor takes the hook away again.
struct Messages
{
    QList<ui::MessageRequest> shown;
    // Replies for the coming messages, used from the front. An entry that no message consumed
    // stays queued, which is why tests assign the whole list instead of appending.
    std::deque<ui::Answer> answers;

    Messages()
    {
        ui::setMessageHook([this](const ui::MessageRequest &r) {
            shown.append(r);
            // Without a queued reply the user agrees: Yes to a yes/no question, Ok to anything
            // else. A refusal therefore has to be queued.
            if (answers.empty())
                return r.buttons == ui::Buttons::YesNo ? ui::Answer::Yes : ui::Answer::Ok;
            const ui::Answer a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~Messages() { ui::setMessageHook({}); }
    // Gives caption and text joined by a bar. The list is never cleared, so an empty string means
    // that no message has appeared since this object was made, not just since the last step.
    QString last() const { return shown.isEmpty() ? QString() : shown.constLast().caption + u'|' + shown.constLast().text; }
};

// Finds a control by its object name. A missing one ends the whole run through qFatal, so callers
// use the result without a null check.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Picks a column and a comparison from their lists and types the value, as a person would.
void enterCondition(QWidget *w, const QString &item, const QString &compare, const QString &value)
{
    auto *items = child<QComboBox>(w, "cbSelectItem");
    auto *compares = child<QComboBox>(w, "cbSelectCompare");
    auto *content = child<QComboBox>(w, "cbSelectContent");
    // findText gives -1 for an unknown item, which clears the selection; the text is then typed
    // into the box instead.
    items->setCurrentIndex(items->findText(item));
    if (items->currentText() != item)
        items->setEditText(item);
    compares->setCurrentIndex(compares->findText(compare));
    content->setFocus();
    // Text left from an earlier condition would otherwise become part of the new value, as
    // keyClicks only adds at the cursor.
    content->lineEdit()->clear();
    QTest::keyClicks(content->lineEdit(), value);
}

// Joins the condition just entered to the next one. Setting the index from code does not emit
// activated, which Qt keeps for the user's own choice, so it is emitted by hand. A failed QVERIFY
// leaves only this helper; the calling test goes on.
void chooseLogic(QWidget *w, int index)
{
    auto *logic = child<QComboBox>(w, "cbSelectLogic");
    QVERIFY(logic->isEnabled());
    logic->setCurrentIndex(index);
    emit logic->activated(index);
}

// The key goes to the value box, where enterCondition leaves the focus.
void pressF8(QWidget *w)
{
    QTest::keyClick(child<QComboBox>(w, "cbSelectContent"), Qt::Key_F8);
}

// Reads the model's display text, so money arrives formatted, such as "3.00". Going through the
// model also reaches columns that the view hides.
QString cell(QWidget *w, int row, int column)
{
    return child<QTableView>(w, "dgDisplayData")->model()->index(row, column).data().toString();
}

// Counts the rows the model has loaded, which can be fewer than the result holds; the full number
// is in lbCount.
int gridRows(QWidget *w)
{
    return child<QTableView>(w, "dgDisplayData")->model()->rowCount();
}

// Sets up the figures the tests calculate with. P1 has 5, 7 and 11 in stores 001, 002 and 003; P2
// has 1 in store 001 only. Store 001 is used but not inserted here, so the database has to bring
// it. P2's name holds a quote to exercise quoting, and the two differ in XSFS so that both sale
// modes show up.
void addProducts(Db &db)
{
    db.exec(QStringLiteral("INSERT INTO STORE (CKNO, CKNAME, CKTYPE) VALUES ('002', '样品库', '1'), ('003', '门市部', '2')"));
    const QString product = QStringLiteral(
        "INSERT INTO SPB (SPNO, SPNAME, BZJG, CBJG, KCMAX, XSFS) VALUES (?, ?, ?, ?, ?, ?)");
    // The parse result is dereferenced unchecked, so these literals must stay valid amounts.
    db.exec(product, {"P1", QStringLiteral("绿茶"), Money::parse(u"12.5")->toDb(), Money::parse(u"8")->toDb(), 50, 1});
    db.exec(product, {"P2", QStringLiteral("O'Neil饼干"), Money::parse(u"3")->toDb(), Money::parse(u"2.1")->toDb(), 10, 0});
    const QString stock = QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) VALUES (?, ?, ?)");
    db.exec(stock, {"001", "P1", 5.0});
    db.exec(stock, {"002", "P1", 7.0});
    db.exec(stock, {"003", "P1", 11.0});
    db.exec(stock, {"001", "P2", 1.0});
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data runs before its namesake and
// fills a table, and the test is then repeated for each row. The one-line _data slots provide the
// engine value that their tests fetch, so a new test needs such a partner too.
class TestQueryWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWindowRunsPrintsAndExports_data();
    void everyWindowRunsPrintsAndExports();
    void conditionThroughTheLists_data() { testdb::addEngineRows(); }
    void countComesAfterTheRowsAndBelongsToTheLastRun_data() { testdb::addEngineRows(); }
    void countComesAfterTheRowsAndBelongsToTheLastRun();
    void conditionThroughTheLists();
    void productInfoHidesCostFromTills_data() { testdb::addEngineRows(); }
    void productInfoHidesCostFromTills();
    void productSearchReturnsTheChosenProduct_data() { testdb::addEngineRows(); }
    void productSearchReturnsTheChosenProduct();
    void stockTotalsAcrossMatchingStores_data() { testdb::addEngineRows(); }
    void stockTotalsAcrossMatchingStores();
    void tiedRowsFollowTheKey_data() { testdb::addEngineRows(); }
    void tiedRowsFollowTheKey();
    void exportOfEmptyResultAsksFirst_data() { testdb::addEngineRows(); }
    void exportOfEmptyResultAsksFirst();
    void printBeforeAnyRunIsAnError_data() { testdb::addEngineRows(); }
    void printBeforeAnyRunIsAnError();
    void gridColumnsFitCodesNamesAndMoney_data() { testdb::addEngineRows(); }
    void gridColumnsFitCodesNamesAndMoney();

private:
    // Shared by all tests and deleted with the object. Exports from different rows would meet here
    // under one name, so most file names start with the engine.
    QTemporaryDir m_dir;
};

void TestQueryWindows::initTestCase()
{
    // Keeps number and date texts independent of the machine's regional settings.
    QLocale::setDefault(QLocale::c());
    printing::setRedirectDir(m_dir.filePath(QStringLiteral("print")));
    // Pretends that an application opened the exported file. Returning false makes the window show
    // a message with the path, which would upset the tests that expect no message.
    TfrmBaseQuery::setOpenFileHook([](const QString &) { return true; });
}

// Crosses the engines with the 13 windows, so a failure names both the engine and the window.
void TestQueryWindows::everyWindowRunsPrintsAndExports_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("reportTitle");
    QTest::addColumn<int>("columns");

    // One window and what is expected of it. The caption and title hold Chinese text and are read
    // as UTF-8; name and view are plain ASCII. The columns figure is checked against the item
    // list, the grid and the sheet, so adding a column to a window means changing it here too.
    struct W
    {
        const char *name;
        Factory factory;
        const char *caption;
        const char *view;
        const char *title;
        int columns;
    };
    const W all[] = {
        {"productInfo", [](Db *db) { return new TfrmQueryProductInfo(nullptr, db); }, "商品信息查询", "vwSPXXCX", "商品目录", 15},
        {"supply", [](Db *db) { return new TfrmQuerySupply(nullptr, db); }, "厂商信息查询", "VWCSXXCX", "供应商列表", 5},
        {"productSell", [](Db *db) { return new TfrmQueryProductSell(nullptr, db); }, "商品销售明细查询", "vwSPXSMXCX", "销售明细表", 14},
        {"operatorBalance", [](Db *db) { return new TfrmQueryOperatorBalance(nullptr, db); }, "收银员缴款查询", "vwMANBALANCE", "收银员缴款单", 9},
        {"receive", [](Db *db) { return new TfrmQueryReceive(nullptr, db); }, "入库单查询", "vwRKDCX", "商品入库单", 16},
        {"transfer", [](Db *db) { return new TfrmQyDP(nullptr, db); }, "调拨查询", "vwDBCL", "调拨明细表", 10},
        {"out", [](Db *db) { return new TfrmQueryOut(nullptr, db); }, "出库查询", "vwCKCX", "出样单", 8},
        {"goodsWithdraw", [](Db *db) { return new TfrmQueryGoodsWithdraw(nullptr, db); }, "货架退货单查询", "vwHJTHCX", "出样退货表", 7},
        {"customerReturn", [](Db *db) { return new TfrmQuerykhth(nullptr, db); }, "客户退货查询", "vwKHTHCX", "客户退货单", 11},
        {"supplierReturn", [](Db *db) { return new TfrmQuerySupplyUndread(nullptr, db); }, "对供应商退货查询", "vwGYSTHCX", "供应商退货单", 12},
        {"stock", [](Db *db) { return new TfrmQueryChecked(nullptr, db); }, "库存查询", "vwKCCX", "库存单", 9},
        {"loss", [](Db *db) { return new TfrmQueryBS(nullptr, db); }, "报损查询", "vwBSCX", "报损单", 10},
        {"offlineShortfall", [](Db *db) { return new TfrmQueryOfflineShortfall(nullptr, db); }, "脱机销售库存不足",
         "vwTJQHCX", "脱机销售库存不足", 11},
    };
    for (const QString &e : testdb::engines()) {
        for (const W &w : all) {
            QTest::newRow(qPrintable(testdb::rowName(e, QLatin1String(w.name))))
                << e << w.factory << QString::fromUtf8(w.caption) << QString::fromLatin1(w.view)
                << QString::fromUtf8(w.title) << w.columns;
        }
    }
}

// Each window over the demo shop: its columns are all in its view, a run shows every row
// with the database's count, the print previews its report and the export writes the rows.
void TestQueryWindows::everyWindowRunsPrintsAndExports()
{
    QFETCH(QString, engine);
    QFETCH(Factory, factory);
    QFETCH(QString, caption);
    QFETCH(QString, view);
    QFETCH(QString, reportTitle);
    QFETCH(int, columns);

    testdb::TestDatabase tdb(engine, true);
    auto db = tdb.connect(QStringLiteral("main"));
    Messages messages;
    std::unique_ptr<TfrmBaseQuery> w(factory(db.get()));
    QCOMPARE(w->windowTitle(), caption);
    auto *items = child<QComboBox>(w.get(), "cbSelectItem");
    QCOMPARE(items->count(), columns);
    QCOMPARE(child<QTableView>(w.get(), "dgDisplayData")->model()->columnCount(), columns);
    QVERIFY(!child<QPushButton>(w.get(), "bitExcel")->isHidden());
    // There is nothing to join yet, so the logic box starts out disabled.
    QVERIFY(!child<QComboBox>(w.get(), "cbSelectLogic")->isEnabled());

    // No row is expected to hold this value, so "not equal" selects everything and the count can
    // be compared with the bare view. SQL drops NULL from such a comparison, so the first column
    // has to be filled in every row.
    enterCondition(w.get(), items->itemText(0), QStringLiteral("不等于"), QStringLiteral("~none~"));
    w->bitSelectClick();
    QCOMPARE(messages.last(), QString());
    const int expected = db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + view).toInt();
    // The count arrives after the rows, so this waits for it, while the grid can be checked at
    // once.
    QTRY_COMPARE(child<QLabel>(w.get(), "lbCount")->text(), QString::number(expected));
    // The grid starts with one batch at most; a longer result shows BatchSize rows here.
    QCOMPARE(gridRows(w.get()), std::min(expected, int(query::LazyQueryModel::BatchSize)));
    QCOMPARE(child<QLineEdit>(w.get(), "edRemark")->text(), u'(' + items->itemText(0) + QStringLiteral(" 不等于 ~none~)"));
    // A run empties the entry controls while edRemark keeps the description of what was run.
    QCOMPARE(child<QComboBox>(w.get(), "cbSelectItem")->currentText(), QString());

    w->bitPrintClick();
    QCOMPARE(messages.last(), QString());
    QVERIFY2(printing::lastText().contains(reportTitle), qPrintable(printing::lastText().left(300)));

    const QString path = m_dir.filePath(w->defaultExportName());
    // Gives the real path only if the window suggests its default file name, so a wrong suggestion
    // gets an empty path. The hook refers to locals of this test and has to be cleared before they
    // go. No check stands between setting and clearing it, as a failing one would return early.
    TfrmBaseQuery::setExportPathHook([&](QWidget *, const QString &suggested) {
        return QFileInfo(suggested).fileName() == w->defaultExportName() ? path : QString();
    });
    // Meant for the question that an empty result raises; with rows in the result it stays unused.
    messages.answers = {ui::Answer::Ok};
    w->bitExcelClick();
    TfrmBaseQuery::setExportPathHook({});
    // Only an empty result may have raised a message, namely the question answered above.
    if (expected > 0)
        QCOMPARE(messages.last(), QString());
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The workbook must have the rights of an ordinary new file: with a umask of 022 that is 0666
    // & ~022 = 0644. A file left with a private mode such as 0600 fails here.
    QCOMPARE(mode_t(st.st_mode & 0777), mode_t(0666 & ~query::sheet::currentUmask()));
    const auto zip = xlsxread::unzip(path);
    const QByteArray sheet = zip.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    const auto cells = xlsxread::cells(sheet);
    // Removed as soon as it is read, so that a leftover cannot pass for the next row's export if
    // the default name comes up again.
    QFile::remove(path);
    // The sheet has the title in row 1, the condition in row 2, the headers in row 3 and data from
    // row 4 on. The cell addresses in all the export tests rest on this layout.
    QCOMPARE(cells.value(QStringLiteral("A1")).text, reportTitle);
    QVERIFY(zip.value(QStringLiteral("xl/workbook.xml")).contains("name=\"" + reportTitle.toUtf8() + '"'));
    const auto widths = xlsxread::columnWidths(sheet);
    QCOMPARE(widths.size(), columns);
    // The first row's dates are real dates in the date or date-time format.
    int dates = 0;
    // One letter per column works up to 26 columns; the widest window has 16. An empty result has
    // no row 4 to look at, so the loop is skipped.
    for (int c = 0; c < columns && expected > 0; ++c) {
        const QString column(QChar(u'A' + c));
        // A Chinese character takes about two width units, so a header of four characters needs a
        // width of at least 8.
        QVERIFY(widths.value(c) >= cells.value(column + u'3').text.size() * 2);
        const xlsxread::Cell first = cells.value(column + u'4');
        // Only columns whose header ends in the word for date are checked, and only if the first
        // row has a value there.
        if (!cells.value(column + u'3').text.endsWith(QStringLiteral("日期")) || first.text.isEmpty())
            continue;
        QVERIFY2(xlsxread::numberFormat(zip.value(QStringLiteral("xl/styles.xml")), first.style).startsWith(QStringLiteral("yyyy-mm-dd")),
                 qPrintable(column + u' ' + first.text));
        // A real date is stored as a day number. One written as text, such as "2026-12-15", would
        // convert to 0 and fail.
        QVERIFY2(first.text.toDouble() > 40000, qPrintable(first.text));
        ++dates;
    }
    // The loop passes silently if it finds no date at all, so the sales view, which must have one,
    // is checked for it.
    if (view == QStringLiteral("vwSPXSMXCX") && expected > 0)
        QVERIFY(dates > 0);
    QVERIFY(cells.value(QStringLiteral("A2")).text.endsWith(child<QLineEdit>(w.get(), "edRemark")->text()));
    QCOMPARE(cells.value(QStringLiteral("A3")).text, items->itemText(0));
    // With 5 rows, A8 has to exist and A9 must not. The limit is the database's count and not the
    // grid's, so the export must also write rows that the grid has not loaded yet.
    const QString lastRow = QStringLiteral("A%1").arg(3 + expected);
    QVERIFY(expected == 0 || cells.contains(lastRow));
    QVERIFY(!cells.contains(QStringLiteral("A%1").arg(4 + expected)));
}

void TestQueryWindows::countComesAfterTheRowsAndBelongsToTheLastRun()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    addProducts(*db);
    Messages messages;
    auto w = std::make_unique<TfrmQueryProductInfo>(nullptr, db.get());
    auto *count = child<QLabel>(w.get(), "lbCount");

    // The rows are in the grid when F8's handler returns; the count is made afterwards.
    enterCondition(w.get(), QStringLiteral("商品编码"), QStringLiteral("不等于"), QStringLiteral("~"));
    w->bitSelectClick();
    QCOMPARE(messages.last(), QString());
    QCOMPARE(gridRows(w.get()), 2);
    QCOMPARE(count->text(), QString());

    // A second run before the first count was shown: only the second run's count is shown,
    // however late the first one finishes.
    enterCondition(w.get(), QStringLiteral("商品编码"), QStringLiteral("等于"), QStringLiteral("P1"));
    w->bitSelectClick();
    QCOMPARE(gridRows(w.get()), 1);
    QCOMPARE(count->text(), QString());
    // The label must be filled when this returns, so a plain comparison follows instead of a
    // waiting one.
    w->settleCount();
    QCOMPARE(count->text(), QStringLiteral("1"));
    // Every count has finished (the first one included), and what its end queued has run.
    auto *counts = w->findChild<QThreadPool *>();
    QVERIFY(counts);
    QVERIFY2(counts->waitForDone(60000), "a count was still running after 60 s");
    // Delivers whatever a late first count has posted. That run matched two rows, so if its result
    // were still accepted the label would change from 1 to 2.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(count->text(), QStringLiteral("1"));
}

void TestQueryWindows::conditionThroughTheLists()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    addProducts(*db);
    Messages messages;
    auto *w = new TfrmQueryProductInfo(nullptr, db.get());
    std::unique_ptr<TfrmQueryProductInfo> owner(w);
    // Typing and F8 depend on focus, so the window has to be shown and active before the first
    // key.
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));

    // 包含 on a money column: the message, and what was gathered is gone.
    enterCondition(w, QStringLiteral("商品编码"), QStringLiteral("等于"), QStringLiteral("P1"));
    chooseLogic(w, 1);
    QCOMPARE(child<QLineEdit>(w, "edRemark")->text(), QStringLiteral("(商品编码 等于 P1) 并且"));
    QCOMPARE(child<QComboBox>(w, "cbSelectItem")->currentText(), QString());
    QCOMPARE(child<QComboBox>(w, "cbSelectLogic")->currentText(), QStringLiteral("并且"));
    enterCondition(w, QStringLiteral("标准价格"), QStringLiteral("包含"), QStringLiteral("12"));
    // Joining is what has the condition checked here; no run is needed to bring up the message.
    chooseLogic(w, 1);
    QCOMPARE(messages.last(), QStringLiteral("信息提示|比较类型匹配错误！请重新输入条件"));
    // The accepted P1 condition goes together with the refused one.
    QCOMPARE(w->filter().whereText(), QString());

    // A value that is not a number: the error, and the description starts again.
    enterCondition(w, QStringLiteral("库存上限"), QStringLiteral("大于"), QStringLiteral("many"));
    pressF8(w);
    QCOMPARE(messages.last(), QStringLiteral("错误|查询条件不规范，请重新输入！"));
    QCOMPARE(child<QLineEdit>(w, "edRemark")->text(), QString());

    // Then a good condition through F8: money typed in yuan, a quote in a name.
    enterCondition(w, QStringLiteral("标准价格"), QStringLiteral("小于"), QStringLiteral("12.5"));
    chooseLogic(w, 1);
    enterCondition(w, QStringLiteral("商品名称规格"), QStringLiteral("包含"), QStringLiteral("O'N"));
    // Earlier steps have already left messages, so last() cannot show that nothing new appeared;
    // the number of messages can.
    const int shown = int(messages.shown.size());
    pressF8(w);
    QCOMPARE(int(messages.shown.size()), shown);
    QCOMPARE(child<QLineEdit>(w, "edRemark")->text(), QStringLiteral("(标准价格 小于 12.5) 并且(商品名称规格 包含 O'N)"));
    // Only P2 fits: it costs 3.00, while P1 at exactly 12.5 is not below 12.5.
    QTRY_COMPARE(child<QLabel>(w, "lbCount")->text(), QStringLiteral("1"));
    QCOMPARE(cell(w, 0, 0), QStringLiteral("P2"));
    QCOMPARE(cell(w, 0, 4), QStringLiteral("3.00"));
    // P2 was stored with XSFS 0, and the grid shows the wording for it, not the digit.
    QCOMPARE(cell(w, 0, 11), QStringLiteral("包销"));
    QVERIFY(!child<QComboBox>(w, "cbSelectLogic")->isEnabled());

    // The export writes money as a number and the sale mode as the grid shows it.
    const QString path = m_dir.filePath(engine + QStringLiteral("-products.xlsx"));
    TfrmBaseQuery::setExportPathHook([&](QWidget *, const QString &) { return path; });
    w->bitExcelClick();
    TfrmBaseQuery::setExportPathHook({});
    const auto cells = xlsxread::cells(xlsxread::unzip(path).value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QCOMPARE(cells.value(QStringLiteral("A4")).text, QStringLiteral("P2"));
    // Column E is the grid's column 4. The cell holds the bare number 3 where the grid shows
    // "3.00", so it can be calculated with.
    QCOMPARE(cells.value(QStringLiteral("E4")).text, QStringLiteral("3"));
    QCOMPARE(cells.value(QStringLiteral("L4")).text, QStringLiteral("包销"));
    QVERIFY(cells.value(QStringLiteral("A2")).text.endsWith(QStringLiteral("(标准价格 小于 12.5) 并且(商品名称规格 包含 O'N)")));

    // Nothing entered: the message, the result stays.
    pressF8(w);
    QCOMPARE(messages.last(), QStringLiteral("信息提示|请输入查询条件!"));
    QCOMPARE(gridRows(w), 1);
}

void TestQueryWindows::productInfoHidesCostFromTills()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    addProducts(*db);
    Messages messages;
    // The empty mode is the full window; "View" is the till's, which must not show the cost price.
    for (const QString &mode : {QString(), QStringLiteral("View")}) {
        std::unique_ptr<TfrmQueryProductInfo> w(new TfrmQueryProductInfo(nullptr, db.get()));
        w->ViewMode = mode;
        // Both products fit, with upper limits of 50 and 10, and P1 comes first. The checks below
        // read its cost of 8.00.
        enterCondition(w.get(), QStringLiteral("库存上限"), QStringLiteral("大于等于"), QStringLiteral("10"));
        w->bitSelectClick();
        auto *grid = child<QTableView>(w.get(), "dgDisplayData");
        QCOMPARE(grid->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("成本价格"));
        QCOMPARE(grid->isColumnHidden(9), mode == u"View");
        // Holds in both modes: the column is only hidden in the view and the model still has the
        // value. An export that simply copied the model would give the cost away.
        QCOMPARE(cell(w.get(), 0, 9), QStringLiteral("8.00"));
        QCOMPARE(cell(w.get(), 0, 11), QStringLiteral("代销"));

        // The export writes what the grid shows: no cost column, and no cost value, for a till.
        const QString path = m_dir.filePath(engine + mode + QStringLiteral("-cost.xlsx"));
        TfrmBaseQuery::setExportPathHook([&](QWidget *, const QString &) { return path; });
        w->bitExcelClick();
        TfrmBaseQuery::setExportPathHook({});
        const auto cells = xlsxread::cells(xlsxread::unzip(path).value(QStringLiteral("xl/worksheets/sheet1.xml")));
        QStringList headers;
        QStringList firstRow;
        // Sixteen letters for 15 columns. The spare one reads as empty and is taken out below,
        // while an unexpected extra column would change the header count.
        for (const char col : QByteArrayLiteral("ABCDEFGHIJKLMNOP")) {
            headers << cells.value(QLatin1Char(col) + QStringLiteral("3")).text;
            firstRow << cells.value(QLatin1Char(col) + QStringLiteral("4")).text;
        }
        headers.removeAll(QString());
        QCOMPARE(headers.contains(QStringLiteral("成本价格")), mode.isEmpty());
        // All 15 headers in the full window, 14 for a till.
        QCOMPARE(headers.size(), grid->model()->columnCount() - (mode.isEmpty() ? 0 : 1));
        // The list looks for a whole cell equal to "8", so no other value in P1's row may be
        // exactly that.
        QCOMPARE(firstRow.contains(QStringLiteral("8")), mode.isEmpty());
    }
    QCOMPARE(messages.shown.size(), 0);
}

void TestQueryWindows::productSearchReturnsTheChosenProduct()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    addProducts(*db);
    Messages messages;
    bool hidden = false;
    // searchProduct does not return until its window closes, so the user's part is queued first
    // and runs inside the modal loop.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *w = qobject_cast<TfrmQueryProductInfo *>(modal)) {
            enterCondition(w, QStringLiteral("商品编码"), QStringLiteral("大于"), QStringLiteral("P0"));
            w->bitSelectClick();
            auto *grid = child<QTableView>(w, "dgDisplayData");
            // Stored and checked after the loop, because a failing QVERIFY in here would leave
            // only the lambda and not the test.
            hidden = grid->isColumnHidden(9);
            // Lets the grid finish its layout, so that the row's rectangle is right for the mouse.
            QCoreApplication::processEvents();
            // Codes above P0 are P1 and P2, so row 1 is P2. Choosing the second row shows that the
            // clicked row is returned and not simply the first.
            const QRect second = grid->visualRect(grid->model()->index(1, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second.center());
        }
        // Whatever happened, the modal loop must end.
        if (QPointer<QWidget>(modal) && modal->isVisible())
            modal->close();
    });
    QCOMPARE(TfrmQueryProductInfo::searchProduct(nullptr, QStringLiteral("View"), db.get()), QStringLiteral("P2"));
    // Shows that the mode passed to searchProduct reaches the window and hides the cost there too.
    QVERIFY(hidden);

    // Closed without a choice: nothing comes back.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    QCOMPARE(TfrmQueryProductInfo::searchProduct(nullptr, {}, db.get()), QString());
}

void TestQueryWindows::stockTotalsAcrossMatchingStores()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    addProducts(*db);
    Messages messages;
    std::unique_ptr<TfrmQueryChecked> w(new TfrmQueryChecked(nullptr, db.get()));
    QCOMPARE(w->storeType(), 0);

    // Gathered per store, switched to totals before the run: the condition is kept and the
    // totals statement takes effect.
    enterCondition(w.get(), QStringLiteral("仓库编码"), QStringLiteral("不等于"), QStringLiteral("003"));
    chooseLogic(w.get(), 1);
    child<QRadioButton>(w.get(), "rgStoreType_1")->click();
    QCOMPARE(w->storeType(), 1);
    // The value is kept apart from the text, which has only a placeholder. The trailing "and"
    // waits for the next condition.
    QCOMPARE(w->filter().whereText(), QStringLiteral("(CKNO <>?) and "));
    enterCondition(w.get(), QStringLiteral("商品编码"), QStringLiteral("等于"), QStringLiteral("P1"));
    w->bitSelectClick();
    QCOMPARE(messages.last(), QString());
    QCOMPARE(gridRows(w.get()), 1);
    // In totals mode the store's name gives way to the word for total.
    QCOMPARE(cell(w.get(), 0, 1), QStringLiteral("合计"));
    QCOMPARE(cell(w.get(), 0, 2), QStringLiteral("P1"));
    // 5 from store 001 plus 7 from store 002. The 11 in store 003 is kept out by the condition
    // gathered before the switch.
    QCOMPARE(cell(w.get(), 0, 4), QStringLiteral("12"));
    QTRY_COMPARE(child<QLabel>(w.get(), "lbCount")->text(), QStringLiteral("1"));

    child<QRadioButton>(w.get(), "rgStoreType_0")->click();
    enterCondition(w.get(), QStringLiteral("仓库库存数量"), QStringLiteral("大于"), QStringLiteral("1"));
    w->bitSelectClick();
    // P1's stocks of 5, 7 and 11 are above 1, and P2's single piece is not. Store 003 is back, so
    // the condition of the earlier run no longer applies.
    QCOMPARE(gridRows(w.get()), 3);
    QCOMPARE(cell(w.get(), 2, 0), QStringLiteral("003"));
    QCOMPARE(cell(w.get(), 2, 4), QStringLiteral("11"));
}

// Rows equal in the window's own order (same day, same product) come in the order of their
// key on both engines, not in the order the rows happen to be stored.
void TestQueryWindows::tiedRowsFollowTheKey()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    addProducts(*db);
    // Every sale gets the same time, so the date cannot decide the order.
    const QString sale = QStringLiteral("INSERT INTO XSB (XSNO, BNNO, XSDATE) VALUES (?, '001', '2026-12-15 10:00:00')");
    const QString line = QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPNAME, SPSL, SPDJ, ZJE) VALUES (?, 'P1', 'x', ?, ?, ?)");
    for (const char *no : {"X9", "X1", "X5"})
        db->exec(sale, {QString::fromLatin1(no)});
    // X5 holds two lines of the same product, stored dearer first.
    db->exec(line, {"X9", 1.0, Money::fromYuan(3).toDb(), Money::fromYuan(3).toDb()});
    db->exec(line, {"X5", 1.0, Money::fromYuan(4).toDb(), Money::fromYuan(4).toDb()});
    db->exec(line, {"X1", 1.0, Money::fromYuan(3).toDb(), Money::fromYuan(3).toDb()});
    db->exec(line, {"X5", 2.0, Money::fromYuan(2).toDb(), Money::fromYuan(4).toDb()});
    Messages messages;
    std::unique_ptr<TfrmBaseQuery> w(new TfrmQueryProductSell(nullptr, db.get()));
    enterCondition(w.get(), QStringLiteral("商品编码"), QStringLiteral("等于"), QStringLiteral("P1"));
    w->bitSelectClick();
    QCOMPARE(messages.last(), QString());
    QStringList rows;
    for (int r = 0; r < gridRows(w.get()); ++r)
        rows << cell(w.get(), r, 0) + u'/' + cell(w.get(), r, 4);
    // The sales were stored as X9, X1, X5 and must come back sorted by number. The two lines of X5
    // both total 4 yuan, so the total cannot separate them; the one at 2.00 comes first although
    // it was stored later.
    QCOMPARE(rows, (QStringList{"X1/3.00", "X5/2.00", "X5/4.00", "X9/3.00"}));
}

void TestQueryWindows::exportOfEmptyResultAsksFirst()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    Messages messages;
    std::unique_ptr<TfrmQuerySupply> w(new TfrmQuerySupply(nullptr, db.get()));

    // No result yet: refused.
    w->bitExcelClick();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.constLast().caption, QStringLiteral("错误"));

    // No supplier is expected to have this number, so the run succeeds with nothing in it. That
    // differs from the refusal above, where no run had taken place.
    enterCondition(w.get(), QStringLiteral("厂商编号"), QStringLiteral("等于"), QStringLiteral("999"));
    w->bitSelectClick();
    QTRY_COMPARE(child<QLabel>(w.get(), "lbCount")->text(), QStringLiteral("0"));

    const QString path = m_dir.filePath(engine + QStringLiteral("-empty.xlsx"));
    QString saidPath;
    TfrmBaseQuery::setExportPathHook([&](QWidget *, const QString &) { return path; });
    // Notes the path it is given and reports that nothing could open the file.
    TfrmBaseQuery::setOpenFileHook([&](const QString &p) {
        saidPath = p;
        return false;
    });
    // Has to be queued, since the default reply of Ok would go on with the export.
    messages.answers = {ui::Answer::Cancel};
    w->bitExcelClick();
    QCOMPARE(messages.last(), QStringLiteral("提示|不存在符合条件信息,是否打印至Excel?"));
    QVERIFY(!QFile::exists(path));

    messages.answers = {ui::Answer::Ok};
    w->bitExcelClick();
    TfrmBaseQuery::setExportPathHook({});
    // Puts back the hook from initTestCase before the local one's captured string goes out of
    // scope; later tests rely on it.
    TfrmBaseQuery::setOpenFileHook([](const QString &) { return true; });
    // No application opened it: the user is told where it is.
    QCOMPARE(saidPath, path);
    QCOMPARE(messages.last(), QStringLiteral("信息提示|文件已保存到：") + QDir::toNativeSeparators(path));
    const auto cells = xlsxread::cells(xlsxread::unzip(path).value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QCOMPARE(cells.value(QStringLiteral("E3")).text, QStringLiteral("联系地址"));
    // Agreeing to export an empty result gives a sheet with headers and no data row.
    QVERIFY(!cells.contains(QStringLiteral("A4")));
}

void TestQueryWindows::printBeforeAnyRunIsAnError()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    Messages messages;
    std::unique_ptr<TfrmQueryBS> w(new TfrmQueryBS(nullptr, db.get()));
    w->bitPrintClick();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.constLast().caption, QStringLiteral("错误"));

    // A condition refused before it reaches the database leaves no statement to print.
    enterCondition(w.get(), QStringLiteral("数量"), QStringLiteral("大于"), QStringLiteral("x"));
    w->bitSelectClick();
    QCOMPARE(messages.last(), QStringLiteral("错误|查询条件不规范，请重新输入！"));
    // Printing works from the last statement, so a refused run must not leave one behind.
    QVERIFY(w->lastStatement().isEmpty());
}

void TestQueryWindows::gridColumnsFitCodesNamesAndMoney()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    addProducts(*db);
    // A till's 13-digit bar code, a long name and a large price: none of them may be cut.
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, BZJG, CBJG, KCMAX, XSFS) VALUES (?, ?, ?, ?, ?, ?)"),
             {"6921004000046", QStringLiteral("特级东北五常有机稻花香大米礼盒装"), Money::parse(u"1234567.89")->toDb(),
              Money::parse(u"1000000")->toDb(), 10, 0});
    Messages messages;
    std::unique_ptr<TfrmQueryProductInfo> w(new TfrmQueryProductInfo(nullptr, db.get()));
    w->resize(700, 500);
    w->show();
    // An upper limit of 0 or more takes in all three products. The bar code comes first because
    // digits sort before the letter P.
    enterCondition(w.get(), QStringLiteral("库存上限"), QStringLiteral("大于等于"), QStringLiteral("0"));
    w->bitSelectClick();
    QCOMPARE(messages.shown.size(), 0);
    auto *grid = child<QTableView>(w.get(), "dgDisplayData");
    QAbstractItemModel *model = grid->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(cell(w.get(), 0, 0), QStringLiteral("6921004000046"));
    QCOMPARE(cell(w.get(), 0, 4), QStringLiteral("1234567.89"));

    // Comparing with an empty list makes a failure print the columns that were cut.
    QCOMPARE(gridcheck::cutColumns(grid), QStringList());

    // The grid grows with the window, and its last column takes the room that is left over.
    const int narrow = grid->width();
    w->resize(2400, 900);
    QApplication::processEvents();
    // The window gained 1700 pixels and the grid has to take more than 1000 of them.
    QVERIFY(grid->width() > narrow + 1000);
    QHeaderView *header = grid->horizontalHeader();
    // The last column on screen need not be the last in the model, so its position is turned into
    // a logical index first.
    const int last = header->logicalIndex(header->count() - 1);
    QCOMPARE(header->sectionViewportPosition(last) + header->sectionSize(last), grid->viewport()->width());
}

// Creates the QApplication and runs the slots. The moc include below is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestQueryWindows)
#include "tst_querywindows.moc"
