#include "core/Money.h"
#include "reports/query/LazyQueryModel.h"
#include "reports/query/SheetExport.h"
#include "tests/query/XlsxReader.h"
#include "tests/support/TestDb.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using query::Column;
using query::FieldKind;
using query::LazyQueryModel;

namespace {

QList<Column> saleLineColumns()
{
    return {{QStringLiteral("XSNO"), QStringLiteral("销售编号"), FieldKind::Text, {}},
            {QStringLiteral("SPNO"), QStringLiteral("商品编码"), FieldKind::Text, {}},
            {QStringLiteral("SPSL"), QStringLiteral("数量"), FieldKind::Float, {}},
            {QStringLiteral("SPDJ"), QStringLiteral("单价"), FieldKind::Money, {}},
            {QStringLiteral("BNNAME"), QStringLiteral("操作员名称"), FieldKind::Text, QStringLiteral("操作员姓名")}};
}

// n sale lines X0001..: quantity 1.5 for odd lines, 2 for even ones, price 12.5.
void addLines(Db &db, int n)
{
    db.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME) VALUES ('001', 'p')"));
    db.exec(QStringLiteral("INSERT INTO XSB (XSNO) VALUES ('X')"));
    Transaction t(db);
    for (int i = 1; i <= n; ++i) {
        db.exec(QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPSL, SPDJ) VALUES ('X', '001', ?, ?)"),
                {i % 2 ? 1.5 : 2.0, Money::parse(u"12.5")->toDb()});
    }
    t.commit();
}

const QString kLines = QStringLiteral(
    "Select XSMXB.*, 'n' || SPNO as BNNAME from XSMXB Where SPSL > ? Order by SPSL");

} // namespace

class TestQueryModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void readsAsTheGridScrolls_data() { testdb::addEngineRows(); }
    void readsAsTheGridScrolls();
    void keepsABoundedWindowAndReadsLetGoRowsAgain_data() { testdb::addEngineRows(); }
    void keepsABoundedWindowAndReadsLetGoRowsAgain();
    void refusesStatementOrMissingColumn_data() { testdb::addEngineRows(); }
    void refusesStatementOrMissingColumn();
    void displayTexts_data();
    void displayTexts();
    void sheetHasTitleTimeTitlesAndRows();
    void failedSheetLeavesNoFile();
    void sheetWritesDatesAsDates_data();
    void sheetWritesDatesAsDates();
    void sheetNames_data();
    void sheetNames();
    void sheetFollowsTheUmask_data();
    void sheetFollowsTheUmask();
};

void TestQueryModel::readsAsTheGridScrolls()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    addLines(*db, 600);

    LazyQueryModel model;
    model.setColumns(saleLineColumns());
    model.open(*db, {kLines, {1.0}});
    QVERIFY(model.isOpen());
    QCOMPARE(model.rowCount(), LazyQueryModel::BatchSize);
    QVERIFY(model.canFetchMore());
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("操作员姓名"));

    // Other statements on the program's connection (a count, a print) leave the rest of the
    // result readable.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM XSMXB")).toInt(), 600);
    {
        // The tester fetches on its own; it is attached between resets, which it cannot follow
        // while fetching.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        while (model.canFetchMore())
            model.fetchMore();
    }
    QCOMPARE(model.rowCount(), 600);
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("1.5"));
    QCOMPARE(model.index(599, 2).data().toString(), QStringLiteral("2"));
    QCOMPARE(model.index(599, 3).data().toString(), QStringLiteral("12.50"));
    QCOMPARE(model.rawValue(599, 3).toLongLong(), 125000);

    // Reopening with a condition that selects nothing empties the grid.
    model.open(*db, {kLines, {5.0}});
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.canFetchMore());
    QVERIFY(model.isOpen());
}

void TestQueryModel::keepsABoundedWindowAndReadsLetGoRowsAgain()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME) VALUES ('001', 'p')"));
    db->exec(QStringLiteral("INSERT INTO XSB (XSNO) VALUES ('X')"));
    {
        Transaction t(*db);
        for (int i = 1; i <= 700; ++i) {
            db->exec(QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPSL, ZKL) VALUES ('X', '001', ?, ?)"),
                     {double(i % 3), i});
        }
        t.commit();
    }
    // Ordered by a quantity with many ties: a page read again must hold the same lines as the
    // first reading did, line number for line number.
    LazyQueryModel model;
    model.setColumns({{QStringLiteral("ZKL"), QStringLiteral("行号"), FieldKind::Integer, {}},
                      {QStringLiteral("SPSL"), QStringLiteral("数量"), FieldKind::Float, {}}});
    model.setKeptPages(2);
    model.open(*db, {QStringLiteral("Select * from XSMXB Where ZKL > ? Order by SPSL"), {0}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<int> firstReading;
    for (int r = 0; r < model.rowCount(); ++r)
        firstReading << model.rawValue(r, 0).toInt();
    while (model.canFetchMore()) {
        const int from = model.rowCount();
        model.fetchMore();
        for (int r = from; r < model.rowCount(); ++r)
            firstReading << model.rawValue(r, 0).toInt();
        QVERIFY(model.rowsInMemory() <= 2 * LazyQueryModel::BatchSize);
    }
    QCOMPARE(model.rowCount(), 700);
    QCOMPARE(firstReading.size(), 700);
    QCOMPARE(QSet<int>(firstReading.begin(), firstReading.end()).size(), 700);

    // Back to the top, then down again: every row as first read, memory still bounded.
    for (int r : {0, 300, 699, 1, 257, 512}) {
        QCOMPARE(model.rawValue(r, 0).toInt(), firstReading.at(r));
        QCOMPARE(model.index(r, 1).data().toString(), QString::number(firstReading.at(r) % 3));
        QVERIFY(model.rowsInMemory() <= 2 * LazyQueryModel::BatchSize);
    }
    for (int r = 699; r >= 0; --r)
        QCOMPARE(model.rawValue(r, 0).toInt(), firstReading.at(r));
    QVERIFY(model.rowsInMemory() <= 2 * LazyQueryModel::BatchSize);
}

void TestQueryModel::refusesStatementOrMissingColumn()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("main"));
    addLines(*db, 3);

    LazyQueryModel model;
    model.setColumns(saleLineColumns());
    model.open(*db, {kLines, {1.0}});
    QCOMPARE(model.rowCount(), 3);

    try {
        model.open(*db, {QStringLiteral("Select * from XSMXB Where NOSUCH = ?"), {1}});
        QFAIL("the database took a statement on a column that does not exist");
    } catch (const DbError &e) {
        // The engine's words (and the statement) are for the log; the error box gets the short text.
        QVERIFY2(e.text().contains(QStringLiteral("NOSUCH"), Qt::CaseInsensitive), qPrintable(e.text()));
        QCOMPARE(e.userText(), QStringLiteral("数据库操作失败，原因已记入日志！"));
    }
    QVERIFY(!model.isOpen());
    QCOMPARE(model.rowCount(), 0);

    // The grid's columns must all be in the result.
    QVERIFY_THROWS_EXCEPTION(DbError, model.open(*db, {QStringLiteral("Select XSNO, SPNO from XSMXB Where SPSL > ?"), {1}}));
    QVERIFY(!model.isOpen());
}

void TestQueryModel::displayTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("moneyTwoDecimals") << int(FieldKind::Money) << QVariant(qlonglong(125000)) << QStringLiteral("12.50");
    QTest::newRow("moneyRoundsHalfUp") << int(FieldKind::Money) << QVariant(qlonglong(1255)) << QStringLiteral("0.13");
    QTest::newRow("moneyZero") << int(FieldKind::Money) << QVariant(qlonglong(0)) << QStringLiteral("0.00");
    QTest::newRow("quantityWhole") << int(FieldKind::Float) << QVariant(3.0) << QStringLiteral("3");
    QTest::newRow("quantityPart") << int(FieldKind::Float) << QVariant(0.25) << QStringLiteral("0.25");
    QTest::newRow("null") << int(FieldKind::Money) << QVariant() << QString();
    QTest::newRow("text") << int(FieldKind::Text) << QVariant(QStringLiteral("2026-01-05")) << QStringLiteral("2026-01-05");
}

void TestQueryModel::displayTexts()
{
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(LazyQueryModel::defaultText(FieldKind(kind), value), text);
}

void TestQueryModel::sheetHasTitleTimeTitlesAndRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("商品信息查询-2026-12-15.xlsx"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older export");
    old.close();

    query::sheet::Content c;
    c.title = QStringLiteral("商品目录");
    c.sheetName = c.title;
    c.secondRow = query::sheet::secondRowText(QDate(2026, 12, 15), QStringLiteral("(商品编码 等于 001)"));
    c.headers = {QStringLiteral("商品编码"), QStringLiteral("数量"), QStringLiteral("单价")};
    c.kinds = {FieldKind::Text, FieldKind::Float, FieldKind::Money};
    int n = 0;
    c.nextRow = [&](QVariantList &row) {
        if (n == 2)
            return false;
        ++n;
        row = {QStringLiteral("00%1").arg(n), 1.5 * n, qlonglong(125000 * n)};
        if (n == 2)
            row[0] = QStringLiteral("6921002000017");
        return true;
    };
    QCOMPARE(query::sheet::write(path, c), QString());

    const auto zip = xlsxread::unzip(path);
    QVERIFY(zip.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY(zip.value(QStringLiteral("xl/workbook.xml")).contains("name=\"商品目录\""));
    const auto cells = xlsxread::cells(zip.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QCOMPARE(cells.value(QStringLiteral("A1")).text, QStringLiteral("商品目录"));
    QCOMPARE(cells.value(QStringLiteral("A2")).text, QStringLiteral("打印时间:2026-12-15  (商品编码 等于 001)"));
    QCOMPARE(cells.value(QStringLiteral("A3")).text, QStringLiteral("商品编码"));
    QCOMPARE(cells.value(QStringLiteral("C3")).text, QStringLiteral("单价"));
    QCOMPARE(cells.value(QStringLiteral("A4")).text, QStringLiteral("001"));
    QCOMPARE(cells.value(QStringLiteral("A5")).text, QStringLiteral("6921002000017"));
    QCOMPARE(cells.value(QStringLiteral("B4")).text, QStringLiteral("1.5"));
    QCOMPARE(cells.value(QStringLiteral("C5")).text, QStringLiteral("25"));
    QVERIFY(!cells.contains(QStringLiteral("A6")));

    // Row 1 in 楷体 18 and row 2 in 宋体 12, both bold and blue; the titles in the default font.
    const QByteArray styles = zip.value(QStringLiteral("xl/styles.xml"));
    QVERIFY(styles.contains("<sz val=\"18\"/><color rgb=\"FF0000FF\"/><name val=\"楷体\"/>"));
    QVERIFY(styles.contains("<sz val=\"12\"/><color rgb=\"FF0000FF\"/><name val=\"宋体\"/>"));
    QVERIFY(cells.value(QStringLiteral("A1")).style != cells.value(QStringLiteral("A2")).style);
    QCOMPARE(cells.value(QStringLiteral("A3")).style, 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Each column as wide as its widest text plus a margin: the 13-digit code, the heading
    // 数量 (two characters of two units) over the quantities 1.5 and 3, the money 25.00 over 单价.
    const auto widths = xlsxread::columnWidths(zip.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QCOMPARE(widths.size(), 3);
    QCOMPARE(int(widths.value(0)), 15);
    QCOMPARE(int(widths.value(1)), 6);
    QCOMPARE(int(widths.value(2)), 7);
}

void TestQueryModel::sheetWritesDatesAsDates_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("format");

    // Serial day numbers count from 1899-12-30.
    const QString day = QString::number(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 15)));
    const QString noon = day + QStringLiteral(".5");
    QTest::newRow("dateText") << int(FieldKind::Text) << QVariant(QStringLiteral("2026-12-15")) << day
                              << QStringLiteral("yyyy-mm-dd");
    QTest::newRow("dateTimeText") << int(FieldKind::Text) << QVariant(QStringLiteral("2026-12-15 12:00:00")) << noon
                                  << QStringLiteral("yyyy-mm-dd hh:mm:ss");
    QTest::newRow("dateTimeTextWithFraction") << int(FieldKind::DateTime)
                                              << QVariant(QStringLiteral("2026-12-15T12:00:00.000")) << noon
                                              << QStringLiteral("yyyy-mm-dd hh:mm:ss");
    QTest::newRow("dateType") << int(FieldKind::DateTime) << QVariant(QDate(2026, 12, 15)) << day
                              << QStringLiteral("yyyy-mm-dd");
    QTest::newRow("dateTimeType") << int(FieldKind::Text) << QVariant(QDateTime(QDate(2026, 12, 15), QTime(12, 0)))
                                  << noon << QStringLiteral("yyyy-mm-dd hh:mm:ss");
    QTest::newRow("noSuchDay") << int(FieldKind::Text) << QVariant(QStringLiteral("2026-02-30"))
                               << QStringLiteral("2026-02-30") << QStringLiteral("General");
    QTest::newRow("before1900") << int(FieldKind::Text) << QVariant(QStringLiteral("1899-12-31"))
                                << QStringLiteral("1899-12-31") << QStringLiteral("General");
    QTest::newRow("digitsOnly") << int(FieldKind::Text) << QVariant(QStringLiteral("20261215"))
                                << QStringLiteral("20261215") << QStringLiteral("General");
    QTest::newRow("dateInText") << int(FieldKind::Text) << QVariant(QStringLiteral("2026-12-15 盘点"))
                                << QStringLiteral("2026-12-15 盘点") << QStringLiteral("General");
}

void TestQueryModel::sheetWritesDatesAsDates()
{
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, written);
    QFETCH(QString, format);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.xlsx"));
    query::sheet::Content c;
    c.headers = {QStringLiteral("操作日期")};
    c.kinds = {FieldKind(kind)};
    bool done = false;
    c.nextRow = [&](QVariantList &row) {
        if (std::exchange(done, true))
            return false;
        row = {value};
        return true;
    };
    QCOMPARE(query::sheet::write(path, c), QString());
    const auto zip = xlsxread::unzip(path);
    const auto cells = xlsxread::cells(zip.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QCOMPARE(cells.value(QStringLiteral("A4")).text, written);
    QCOMPARE(xlsxread::numberFormat(zip.value(QStringLiteral("xl/styles.xml")), cells.value(QStringLiteral("A4")).style),
             format);
    // A date-time column is wide enough for all of yyyy-mm-dd hh:mm:ss.
    if (format.contains(u'h'))
        QCOMPARE(int(xlsxread::columnWidths(zip.value(QStringLiteral("xl/worksheets/sheet1.xml"))).value(0)), 21);
}

void TestQueryModel::sheetNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("商品目录") << QStringLiteral("商品目录");
    QTest::newRow("forbiddenCharacters") << QStringLiteral("出入库[A/B]:*?\\") << QStringLiteral("出入库_A_B_____");
    QTest::newRow("empty") << QString() << QStringLiteral("Sheet1");
    QTest::newRow("over31") << QString(40, u'表') << QString(31, u'表');
}

void TestQueryModel::sheetNames()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(query::sheet::sheetName(title), name);
}

void TestQueryModel::sheetFollowsTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    QTest::newRow("groupAndOthersRead") << 0022 << 0644;
    QTest::newRow("groupOnly") << 0027 << 0640;
    QTest::newRow("private") << 0077 << 0600;
    QTest::newRow("groupWrite") << 0002 << 0664;
}

void TestQueryModel::sheetFollowsTheUmask()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.xlsx"));
    query::sheet::Content c;
    c.headers = {QStringLiteral("商品编码")};
    c.kinds = {FieldKind::Text};
    const mode_t saved = ::umask(mode_t(mask));
    const QString error = query::sheet::write(path, c);
    ::umask(saved);
    QCOMPARE(error, QString());
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
}

void TestQueryModel::failedSheetLeavesNoFile()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("new.xlsx"));
    const QString kept = dir.filePath(QStringLiteral("kept.xlsx"));
    QFile old(kept);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older export");
    old.close();

    query::sheet::Content c;
    c.headers = {QStringLiteral("商品编码")};
    c.kinds = {FieldKind::Text};
    int n = 0;
    c.nextRow = [&](QVariantList &row) -> bool {
        if (++n > 100)
            throw DbError(QStringLiteral("connection lost"));
        row = {QStringLiteral("x")};
        return true;
    };
    QCOMPARE(query::sheet::write(fresh, c), QStringLiteral("connection lost"));
    QVERIFY(!QFile::exists(fresh));
    n = 0;
    QCOMPARE(query::sheet::write(kept, c), QStringLiteral("connection lost"));
    QFile check(kept);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("an older export"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    QVERIFY(!query::sheet::write(dir.filePath(QStringLiteral("no/such/folder/x.xlsx")), c).isEmpty());
}

QTEST_GUILESS_MAIN(TestQueryModel)
#include "tst_querymodel.moc"
