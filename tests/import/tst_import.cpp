/*
 * Runs the importers against a database on each engine. A delimited or xlsx file becomes a Sheet,
 * its headings are mapped to fields, check judges the rows, and write stores what check produced.
 * The steps must keep that order, since write takes the CheckResult and not the sheet, and the
 * database may change in between. Each engine test builds its own Shop with a few known rows and
 * compares table contents after the import. Two tests come from the outside instead: one runs the
 * import through wickset's command line, the other reads the menu rights.
 */
#include "core/Ui.h"
#include "data/AuditLog.h"
#include "data/dm/uDM.h"
#include "data/import/Import.h"
#include "data/procs/Period.h"
#include "reports/query/uQueryProductInfo.h"
#include "setup/Wickset.h"
#include "stock/StockImport.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace importing;

namespace {

// A fresh database with the lookup rows that the test files refer to, by code or by name: category
// 01 is also 文具, supplier S01 is also 晨光文具, department B1 is also 百货部. Values such as 99, S09 or
// 家电部 are left out on purpose, so they must be reported as unknown.
struct Shop
{
    explicit Shop(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("imp"))), dm(*db, [] { return QStringLiteral("001"); })
    {
        db->exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个'), ('02', '盒')"));
        db->exec(QStringLiteral("INSERT INTO SPFLB (FLNO, FLNAME) VALUES ('01', '文具')"));
        db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '晨光文具')"));
        db->exec(QStringLiteral("INSERT INTO DEPT (BMNO, BMNAME) VALUES ('B1', '百货部')"));
        db->exec(QStringLiteral("INSERT INTO BSHOP (BSPNO, BSPNAME, BSPFLAG) VALUES ('01', '总店', 1)"));
        // Money is kept as a whole number with four implied decimals, so 5000 stands for 0.5. This
        // product is the one row that SPB holds before a test adds its own, and the counts below
        // include it.
        db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPLB, SPDW, BZJG) VALUES ('0001', '橡皮', '01', '个', 5000)"));
    }
    // Returns one string per row, with | between the cells. A null cell is written as ∅, so it can
    // be told from an empty string: '' followed by NULL gives |∅.
    QStringList rows(const QString &sql) const
    {
        QStringList out;
        QSqlQuery q = db->exec(sql);
        while (q.next()) {
            QStringList cells;
            // The column count comes from the result itself, so this also works for SELECT *.
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("∅") : q.value(i).toString());
            out << cells.join(u'|');
        }
        return out;
    }
    // The order of these members matters. db is opened from tdb and dm is built on *db, and they
    // are destroyed in reverse, so the connection closes before its database goes away.
    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
};

Sheet csv(const QString &text)
{
    return readDelimited(text.toUtf8(), ',');
}

// Sorting by the key makes two snapshots comparable as plain text. Names of tables and columns
// cannot be bound as parameters, so they are put into the SQL directly; pass constants, not input.
QString tableSnapshot(const Shop &shop, const QString &table, const QString &key)
{
    return shop.rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key)).join(u'\n');
}

} // namespace

// Apart from the first test, which crosses the engines with a table of faulty files, the _data
// slots add one row per engine.
class tst_Import : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the default locale so that numbers and dates do not depend on the settings of the
    // machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void problemsAreShownAndNothingIsWritten_data();
    void problemsAreShownAndNothingIsWritten();
    void unknownUnitsAndCategoriesAreCreatedOnce_data() { testdb::addEngineRows(); }
    void unknownUnitsAndCategoriesAreCreatedOnce();
    void productQueryExportImportsBackUnchanged_data() { testdb::addEngineRows(); }
    void productQueryExportImportsBackUnchanged();
    void cancelledImportWritesNothing_data() { testdb::addEngineRows(); }
    void cancelledImportWritesNothing();
    void rowRefusedByTheDatabaseIsNamed_data() { testdb::addEngineRows(); }
    void rowRefusedByTheDatabaseIsNamed();
    void stocktakeCountsGoIntoTheOpenStocktake_data() { testdb::addEngineRows(); }
    void stocktakeCountsGoIntoTheOpenStocktake();
    void stockImportsAreLoggedWithTheirWrite_data() { testdb::addEngineRows(); }
    void stockImportsAreLoggedWithTheirWrite();
    void wicksetImportExitsNonZeroWhenNothingIsWritten_data() { testdb::addEngineRows(); }
    void wicksetImportExitsNonZeroWhenNothingIsWritten();
    void importCommandsHaveRightsOfTheirOwn_data() { testdb::addEngineRows(); }
    void importCommandsHaveRightsOfTheirOwn();
};

void tst_Import::problemsAreShownAndNothingIsWritten_data()
{
    QTest::addColumn<QString>("engine");
    // The enum travels as an int, a type QFETCH knows without registration, and is cast back with
    // Table(table).
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("report");
    const QString wideName = QString(21, QChar(u'笔')); // 42 GBK bytes for a column of 40
    const struct
    {
        const char *name;
        Table table;
        QString file;
        // The expected lines in file order. A missing heading belongs to the file as a whole, so
        // keyColumnMissing expects entries without a line number.
        QStringList report;
    } cases[] = {
        {"products", Table::Products,
         QStringLiteral("商品编码,商品名称规格,商品分类,商品单位,标准价格,库存上限,缺省供应商,销售方式,部门\n"
                        "P1,%1,01,个,1,,,,\n"
                        "P2,钢笔,99,个,-1,1.5,S09,也许,百货部\n"
                        ",无码,01,个,1,,,,\n"
                        "P3,直尺,文具,个,1.00001,3,晨光文具,代销,B1\n")
             .arg(wideName),
         {QStringLiteral("第2行：商品名称规格“%1”超过40个字节（汉字算2个）").arg(wideName),
          QStringLiteral("第3行：标准价格“-1”不能为负数；库存上限“1.5”不是整数；销售方式“也许”应为 1/0、是/否 或 代销/包销"),
          QStringLiteral("第4行：商品编码为空"),
          QStringLiteral("第5行：标准价格“1.00001”超过4位小数，不能精确保存")}},
        {"productsLookups", Table::Products,
         QStringLiteral("商品编码,商品名称规格,商品分类,商品单位,缺省供应商,部门\nP2,钢笔,99,支,S09,家电部\n"),
         {QStringLiteral("第2行：商品分类“99”不存在；商品单位“支”不存在；缺省供应商“S09”不存在；部门“家电部”不存在")}},
        {"suppliers", Table::Suppliers,
         QStringLiteral("厂商编号,厂商名称,联系电话\nS001,宽编号,\nS02,,\nS03,好,021-12345678901234567\n"),
         {QStringLiteral("第2行：厂商编号“S001”超过3个字节（汉字算2个）"), QStringLiteral("第3行：厂商名称为空"),
          QStringLiteral("第4行：联系电话“021-12345678901234567”超过20个字节（汉字算2个）")}},
        {"customers", Table::Customers, QStringLiteral("客户编号,客户名称\n000,散客\nK01,甲\nK01,乙\n"),
         {QStringLiteral("第2行：客户编号000是零售客户，不能导入"), QStringLiteral("第4行：与第3行重复")}},
        {"members", Table::Members,
         QStringLiteral("卡号,姓名,性别,身份证号,生日,分店编号\nM1,张三,M,110101199001011234,1990-13-01,01\nM2,李四,女,,1990/2/3,02\n"),
         {QStringLiteral("第2行：性别“M”应为“男”或“女”；生日“1990-13-01”不是日期（应为 2024-05-01 这样的格式）"),
          QStringLiteral("第3行：分店“02”不存在")}},
        {"keyColumnMissing", Table::Products, QStringLiteral("名称,价格\n铅笔,1\n"),
         {QStringLiteral("文件中没有“商品编码”列"), QStringLiteral("文件中没有“商品名称规格”列")}},
    };
    // Six cases per engine. The engine goes into the row name, so a failure tells which database
    // it happened on.
    for (const QString &engine : testdb::engines()) {
        for (const auto &c : cases)
            QTest::newRow(qPrintable(testdb::rowName(engine, QString::fromLatin1(c.name))))
                << engine << int(c.table) << c.file << c.report;
    }
}

void tst_Import::problemsAreShownAndNothingIsWritten()
{
    QFETCH(QString, engine);
    QFETCH(int, table);
    QFETCH(QString, file);
    QFETCH(QStringList, report);
    Shop shop(engine);
    TableImporter importer(*shop.db, Table(table));
    const QString name = importer.tableName();
    // The first field of a table is taken as its key, here for sorting the snapshots. Putting
    // another field first in fieldsOf would change that order.
    const QString key = TableImporter::fieldsOf(Table(table)).constFirst().column;
    const QString before = tableSnapshot(shop, name, key);
    const Sheet sheet = csv(file);
    const CheckResult checked = importer.check(sheet, mapHeadings(importer.fields(), sheet), Options{});
    QCOMPARE(checked.report(), report);
    QVERIFY(!checked.ok());
    // The failed check is handed to write on purpose. write has to refuse it by itself and must
    // not rely on the caller having looked at ok().
    const WriteResult written = importer.write(checked, Options{});
    QVERIFY(!written.ok);
    QCOMPARE(tableSnapshot(shop, name, key), before);
}

void tst_Import::unknownUnitsAndCategoriesAreCreatedOnce()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    TableImporter importer(*shop.db, Table::Products);
    // P1 and P2 share the unknown category 饮料 and the unknown unit 瓶. P3 has a known category but
    // the unknown unit 本.
    const Sheet sheet = csv(QStringLiteral("商品编码,商品名称规格,商品分类,商品单位\nP1,可乐,饮料,瓶\nP2,雪碧,饮料,瓶\nP3,本子,文具,本\n"));
    Options options;
    // Without createLookups each of the three rows has at least one unknown name, so all three are
    // problems.
    QCOMPARE(importer.check(sheet, mapHeadings(importer.fields(), sheet), options).problemRows(), 3);
    options.createLookups = true;
    // Unknown names are judged during the check, so it has to run again with the changed option;
    // the earlier result stays a refusal.
    const CheckResult checked = importer.check(sheet, mapHeadings(importer.fields(), sheet), options);
    QVERIFY2(checked.ok(), qPrintable(checked.report().join(u'\n')));
    QVERIFY(importer.write(checked, options).ok);
    // 饮料 occurs twice in the file but is created once, with the next number after 01.
    QCOMPARE(shop.rows(QStringLiteral("SELECT FLNO, FLNAME FROM SPFLB ORDER BY FLNO")),
             (QStringList{QStringLiteral("01|文具"), QStringLiteral("02|饮料")}));
    // The two seeded units plus 瓶 and 本 make four.
    QCOMPARE(shop.rows(QStringLiteral("SELECT DWBH, DWMC FROM SPDWB ORDER BY DWBH")).size(), 4);
    // The category is stored as its code but the unit as its name, so P1 reads 02 and 瓶. The LIKE
    // leaves out the seeded product 0001.
    QCOMPARE(shop.rows(QStringLiteral("SELECT SPNO, SPLB, SPDW FROM SPB WHERE SPNO LIKE 'P%' ORDER BY SPNO")),
             (QStringList{QStringLiteral("P1|02|瓶"), QStringLiteral("P2|02|瓶"), QStringLiteral("P3|01|本")}));
}

// Exports the catalogue through the real query window and imports the file twice, first over the
// existing rows and then into an empty table. Export and import must agree on headings, number
// formats and codes, so a change to one side alone shows up here.
void tst_Import::productQueryExportImportsBackUnchanged()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    // Every column filled in some row, codes that look like numbers, four-decimal money, an empty remark.
    shop.db->exec(QStringLiteral(
        "INSERT INTO SPB (SPNO, SPNAME, SPLB, SPDW, BZJG, ZDJG, PFJG, KCMAX, KCMIN, CBJG, BZ, QSGYS, XSFS, BMNO) VALUES "
        "('000123', '铅笔, HB', '01', '盒', 12345, 10000, 11000, 100, 5, 8000, '两行\n备注', 'S01', 1, 'B1'), "
        "('6920000000001', '笔记本', '01', '个', 123500, 0, 0, 0, 0, 0, NULL, NULL, 0, NULL), "
        "('110101199001011234', '十八位', NULL, NULL, 1, 2, 3, 0, 0, 4, '', NULL, 0, NULL)"));
    // Taken before the export, and it covers the seeded product as well as the three rows just
    // added.
    const QString before = tableSnapshot(shop, QStringLiteral("SPB"), QStringLiteral("SPNO"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("products.xlsx"));
    {
        std::unique_ptr<TfrmQueryProductInfo> w(new TfrmQueryProductInfo(nullptr, shop.db.get()));
        auto *items = w->findChild<QComboBox *>(QStringLiteral("cbSelectItem"));
        auto *compares = w->findChild<QComboBox *>(QStringLiteral("cbSelectCompare"));
        auto *content = w->findChild<QComboBox *>(QStringLiteral("cbSelectContent"));
        items->setCurrentIndex(items->findText(QStringLiteral("商品编码")));
        compares->setCurrentIndex(compares->findText(QStringLiteral("不等于")));
        // No product has this code, so the condition "not equal" selects the whole catalogue.
        content->lineEdit()->setText(QStringLiteral("~none~"));
        w->bitSelectClick();
        // The hooks stand in for choosing a file name and for opening the finished file, which
        // would otherwise need a user or another program.
        TfrmBaseQuery::setExportPathHook([&](QWidget *, const QString &) { return path; });
        TfrmBaseQuery::setOpenFileHook([](const QString &) { return true; });
        w->bitExcelClick();
        // The hooks are set on the class, not on this window, and the first one holds a reference
        // to the local path. They are cleared here so that no later export calls a lambda whose
        // variable is gone.
        TfrmBaseQuery::setExportPathHook({});
        TfrmBaseQuery::setOpenFileHook({});
    }
    const Sheet sheet = readFile(path);
    QVERIFY2(sheet.ok(), qPrintable(sheet.error));

    // Into the same shop, insert and update: nothing changes.
    TableImporter importer(*shop.db, Table::Products);
    // The products are still in the table, so the import has to be allowed to update them.
    Options update;
    update.mode = Mode::InsertOrUpdate;
    CheckResult checked = importer.check(sheet, mapHeadings(importer.fields(), sheet), update);
    QVERIFY2(checked.ok(), qPrintable(checked.report().join(u'\n')));
    // The three products added above and the seeded 0001.
    QCOMPARE(checked.count(CheckedRow::Action::Update), 4);
    QVERIFY(importer.write(checked, update).ok);
    // An empty remark comes back as no remark: the export does not tell them apart.
    const QString unchanged = QString(before).replace(QStringLiteral("|0|0|4||∅|"), QStringLiteral("|0|0|4|∅|∅|"));
    // The replacement is aimed at product 110101199001011234, the row with CBJG 4 and an empty
    // remark. Its pattern relies on the column order of SPB, so a column added between these would
    // need a new pattern.
    QCOMPARE(tableSnapshot(shop, QStringLiteral("SPB"), QStringLiteral("SPNO")), unchanged);

    // Into an empty catalogue: the same rows again.
    shop.db->exec(QStringLiteral("DELETE FROM SPB"));
    // Checked again because the earlier result planned updates for rows that have now been
    // deleted. With the table empty the same sheet gives four inserts.
    checked = importer.check(sheet, mapHeadings(importer.fields(), sheet), Options{});
    QCOMPARE(checked.count(CheckedRow::Action::Insert), 4);
    QVERIFY(importer.write(checked, Options{}).ok);
    // This holds just if codes travel as text. As numbers 000123 would lose its zeros, and an
    // 18-digit code is longer than a double can hold exactly.
    QCOMPARE(tableSnapshot(shop, QStringLiteral("SPB"), QStringLiteral("SPNO")), unchanged);
}

void tst_Import::cancelledImportWritesNothing()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    QString file = QStringLiteral("商品编码,商品名称规格\n");
    // The codes run from C00000 to C02999, padded to five digits so that they stay unique and
    // equally long.
    for (int i = 0; i < 3000; ++i)
        file += QStringLiteral("C%1,名称%1\n").arg(i, 5, 10, QLatin1Char('0'));
    TableImporter importer(*shop.db, Table::Products);
    const Sheet sheet = csv(file);
    const CheckResult checked = importer.check(sheet, mapHeadings(importer.fields(), sheet), Options{});
    QVERIFY(checked.ok());
    qint64 seen = 0;
    // write reports its progress through this callback and stops when it returns false, which
    // happens once done reaches half of total.
    const WriteResult written = importer.write(checked, Options{}, [&](qint64 done, qint64 total) {
        seen = done;
        return done < total / 2; // the user presses 取消 half-way
    });
    QVERIFY(written.cancelled);
    QVERIFY(!written.ok);
    // Shows that the import had made progress before it was cancelled. Without this, the count
    // below could be right simply because nothing had started.
    QVERIFY(seen > 0);
    // The one row left is the seeded product, so whatever was sent before the cancel has been
    // rolled back.
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM SPB")).toInt(), 1);
    // And the same check written without cancelling goes in whole.
    QVERIFY(importer.write(checked, Options{}).ok);
    // A cancelled write does not use up the CheckResult: the same object is written again and its
    // 3000 rows join the seeded one.
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM SPB")).toInt(), 1 + 3000);
}

// Covers the gap between check and write, where a row that was free when checked is taken by the
// time it is inserted.
void tst_Import::rowRefusedByTheDatabaseIsNamed()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    TableImporter importer(*shop.db, Table::Suppliers);
    const Sheet sheet = csv(QStringLiteral("厂商编号,厂商名称\nS02,甲\nS03,乙\nS04,丙\n"));
    const CheckResult checked = importer.check(sheet, mapHeadings(importer.fields(), sheet), Options{});
    QVERIFY(checked.ok());
    // Another till adds S03 between the check and the write.
    shop.db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S03', '别处')"));
    const WriteResult written = importer.write(checked, Options{});
    QVERIFY(!written.ok);
    QCOMPARE(written.failedLine, 3);
    QVERIFY2(written.error.startsWith(QStringLiteral("第3行被数据库拒绝，没有写入任何数据")), qPrintable(written.error));
    // S02 stands before the refused row in the file, yet it is missing here: the rows that went in
    // first are rolled back too. S01 is the seeded supplier and S03 the one added from elsewhere.
    QCOMPARE(shop.rows(QStringLiteral("SELECT CSNO FROM CSB ORDER BY CSNO")),
             (QStringList{QStringLiteral("S01"), QStringLiteral("S03")}));
}

void tst_Import::stocktakeCountsGoIntoTheOpenStocktake()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    stockimport::StocktakeCountImporter importer(*shop.db, shop.dm);
    // The first row leaves the warehouse blank, which is filled from options.storeNo. It therefore
    // means warehouse 001, and the third row repeats it.
    const Sheet sheet = csv(QStringLiteral("商品编码,仓库编码,仓库盘点数量\n0001,,7.5\n0009,001,1\n0001,001,2\n0001,002,-1\n"));
    Options options;
    options.storeNo = QStringLiteral("001");
    CheckResult checked = importer.check(sheet, mapHeadings(importer.fields(), sheet), options);
    // With no stocktake open, one message replaces the row by row problems, since none of the rows
    // could be matched.
    QCOMPARE(checked.report(), QStringList{QStringLiteral("没有待录入的盘点数据，请先初始化盘点数据")});

    // Opens the stocktake by creating the records that the counts go into. The sheet has to be
    // checked again afterwards, because the first result was made without them.
    procs::spInitCheckedData(*shop.db, QDate(2026, 1, 1), QDate(2026, 1, 31));
    checked = importer.check(sheet, mapHeadings(importer.fields(), sheet), options);
    QCOMPARE(checked.report(), (QStringList{QStringLiteral("第3行：仓库“001”没有商品“0009”待录入的盘点记录"),
                                            QStringLiteral("第4行：与第2行重复"),
                                            QStringLiteral("第5行：仓库“002”没有商品“0001”待录入的盘点记录；盘点数量不能小于0")}));
    QVERIFY(!importer.write(checked, options).ok);
    // Even the valid first row of the file is not stored while other rows have problems.
    QCOMPARE(shop.rows(QStringLiteral("SELECT CKPDSL FROM YPDSJB WHERE SPNO = '0001'")), QStringList{QStringLiteral("0")});

    const Sheet fixed = csv(QStringLiteral("商品编码,仓库编码,仓库盘点数量\n0001,,7.5\n"));
    checked = importer.check(fixed, mapHeadings(importer.fields(), fixed), options);
    QVERIFY(checked.ok());
    QVERIFY(importer.write(checked, options).ok);
    // The count lands in the record for 001 although the file left the warehouse blank. CKGXKCBZ
    // must read 0 after the import.
    QCOMPARE(shop.rows(QStringLiteral("SELECT CKNO, CKPDSL, CKGXKCBZ FROM YPDSJB WHERE SPNO = '0001'")),
             QStringList{QStringLiteral("001|7.5|0")});
}

// Each stock import writes its row of the audit log in its own transaction: with the receipt's number
// for the opening stock, with the count of rows for the stocktake counts. Without the log's chain end
// the row cannot be written, and then the import writes nothing either.
void tst_Import::stockImportsAreLoggedWithTheirWrite()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    // Fetches the log rows for one table as CZLX|DXJ|BNNO|XZ. The checks below match the beginning
    // of that text, so the order of these columns matters.
    const auto logged = [&](const QString &table) {
        return shop.rows(QStringLiteral("SELECT CZLX, DXJ, BNNO, XZ FROM CZRZB WHERE DXB = '%1'").arg(table));
    };
    Options options;
    options.storeNo = QStringLiteral("001");
    options.supplierNo = QStringLiteral("S01");
    options.operatorNo = QStringLiteral("001");

    stockimport::OpeningStockImporter opening(*shop.db, shop.dm);
    const Sheet stock = csv(QStringLiteral("商品编码,数量,单价\n0001,10,1.5\n"));
    const CheckResult stockChecked = opening.check(stock, mapHeadings(opening.fields(), stock), options);
    QVERIFY(stockChecked.ok());
    // Keeps the chain end as one text, number/HX, so that it can be put back after the failed
    // attempt.
    const std::optional<QString> chainEnd = shop.rows(QStringLiteral("SELECT RZNO || '/' || HX FROM CZRZWB")).value(0);
    shop.db->exec(QStringLiteral("DELETE FROM CZRZWB"));
    QVERIFY(!opening.write(stockChecked, options).ok);
    // The receipt is missing too, so it shares a transaction with the log row that could not be
    // written.
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM JHDSJB")).toInt(), 0);
    shop.db->exec(QStringLiteral("INSERT INTO CZRZWB (RZNO, HX) VALUES (?, ?)"),
                  {chainEnd->section(u'/', 0, 0).toLongLong(), chainEnd->section(u'/', 1)});

    // The same check result is written again, now with the chain end restored above, so the log is
    // the one thing that made the difference.
    const WriteResult written = opening.write(stockChecked, options);
    QVERIFY2(written.ok, qPrintable(written.error + written.detail));
    QStringList rows = logged(QStringLiteral("JHDSJB"));
    QCOMPARE(rows.size(), 1);
    // The second cell is the number of the receipt that write returned, which ties the log row to
    // its document.
    QVERIFY2(rows[0].startsWith(QStringLiteral("导入数据|%1|001|").arg(written.documentNo)), qPrintable(rows[0]));
    QVERIFY2(rows[0].contains(QStringLiteral("期初库存导入")), qPrintable(rows[0]));

    procs::spInitCheckedData(*shop.db, QDate(2026, 1, 1), QDate(2026, 1, 31));
    stockimport::StocktakeCountImporter counts(*shop.db, shop.dm);
    // This file has no warehouse column at all; options.storeNo supplies it, as for a blank cell.
    const Sheet counted = csv(QStringLiteral("商品编码,仓库盘点数量\n0001,7\n"));
    const CheckResult countsChecked = counts.check(counted, mapHeadings(counts.fields(), counted), options);
    QVERIFY(countsChecked.ok());
    shop.db->exec(QStringLiteral("DELETE FROM CZRZWB"));
    QVERIFY(!counts.write(countsChecked, options).ok);
    // The count was rolled back along with the failed log row.
    QCOMPARE(shop.rows(QStringLiteral("SELECT CKPDSL FROM YPDSJB WHERE SPNO = '0001'")), QStringList{QStringLiteral("0")});
    QVERIFY(logged(QStringLiteral("YPDSJB")).isEmpty());
    QVERIFY(!audit::verify(*shop.db).intact); // the chain end is gone: the check says so
    // This time the chain end is rebuilt from the newest log row instead of a saved copy. That
    // works because the failed write left no row behind, so the highest RZNO is still the true
    // end.
    const qint64 last = shop.db->scalar(QStringLiteral("SELECT MAX(RZNO) FROM CZRZB")).toLongLong();
    shop.db->exec(QStringLiteral("INSERT INTO CZRZWB (RZNO, HX) SELECT RZNO, HX FROM CZRZB WHERE RZNO = ?"), {last});

    QVERIFY(counts.write(countsChecked, options).ok);
    QCOMPARE(shop.rows(QStringLiteral("SELECT CKPDSL FROM YPDSJB WHERE SPNO = '0001'")), QStringList{QStringLiteral("7")});
    rows = logged(QStringLiteral("YPDSJB"));
    QCOMPARE(rows.size(), 1);
    // The second cell is empty because stocktake counts have no receipt number.
    QVERIFY2(rows[0].startsWith(QStringLiteral("导入数据||001|")) && rows[0].contains(QStringLiteral("盘点数据导入")),
             qPrintable(rows[0]));
    // The rebuilt end matches the log again, and the row just added continues the chain.
    QVERIFY(audit::verify(*shop.db).intact);
}

void tst_Import::wicksetImportExitsNonZeroWhenNothingIsWritten()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    QTemporaryDir dir;
    // QVERIFY leaves the function it stands in with a plain return, so this lambda must return
    // nothing, and a failure ends the lambda and not the test.
    const auto write = [&](const QString &name, const QString &text) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    write(QStringLiteral("bad.csv"), QStringLiteral("客户编号,客户名称\nK01,甲\nK01,乙\n"));
    write(QStringLiteral("good.csv"), QStringLiteral("客户编号,客户名称\nK01,甲\nK02,乙\n"));
    const DbConfig &c = shop.tdb.config();
    // These arguments point the command at the database of this Shop, by file path for SQLite and
    // by host, port, user and name otherwise. The counts below then see what the command wrote.
    QStringList base{QStringLiteral("wickset")};
    if (c.engine == DbConfig::Engine::Sqlite)
        base << QStringLiteral("--single") << c.path;
    else
        base << QStringLiteral("--server") << c.host << QStringLiteral("--port") << QString::number(c.port)
             << QStringLiteral("--user") << c.user << QStringLiteral("--name") << c.name;
    // Returns the exit code and hands back the error text; the normal output is dropped.
    const auto run = [&](const QStringList &more, QString *errText) {
        QString outText;
        QTextStream out(&outText);
        QTextStream err(errText);
        return wickset::run(base + more, out, err);
    };
    QString err;
    QCOMPARE(run({QStringLiteral("--import"), QStringLiteral("customers"), dir.filePath(QStringLiteral("bad.csv"))}, &err),
             int(wickset::ExitFailed));
    QVERIFY2(err.contains(QStringLiteral("第3行：与第2行重复")), qPrintable(err));
    // KHB already holds one customer that Shop does not insert, hence 1 here and 3 after the two
    // rows of good.csv.
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM KHB")).toInt(), 1);
    // The text is appended to the same string on each run, so the old messages are cleared first.
    err.clear();
    QCOMPARE(run({QStringLiteral("--import"), QStringLiteral("customers"), dir.filePath(QStringLiteral("good.csv"))}, &err),
             int(wickset::ExitOk));
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM KHB")).toInt(), 3);
    // Everything already there: nothing written, and the exit says so.
    QCOMPARE(run({QStringLiteral("--import"), QStringLiteral("customers"), dir.filePath(QStringLiteral("good.csv"))}, &err),
             int(wickset::ExitFailed));
    // The file itself is fine, but stores is not a table that can be imported. That is a wrong
    // call, not a failed import, and gets its own exit code.
    QCOMPARE(run({QStringLiteral("--import"), QStringLiteral("stores"), dir.filePath(QStringLiteral("good.csv"))}, &err),
             int(wickset::ExitUsage));
}

// Reads what the database setup left in the menu and rights tables; no import runs here.
void tst_Import::importCommandsHaveRightsOfTheirOwn()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    // The join drops a command that has no rights row, so this list fails both when a menu entry
    // is missing and when its right is. A new miImport command has to be added here, in the order
    // of MENUNO.
    QCOMPARE(shop.rows(QStringLiteral("SELECT M.MENUNO, M.MENUTYPE, R.RSRIGHT FROM MENU M JOIN SYSRIGHTSET R ON R.RSFUN = M.MENUNO"
                                      " WHERE R.BNNO = '001' AND M.MENUNO LIKE 'miImport%' ORDER BY M.MENUNO")),
             (QStringList{QStringLiteral("miImportChecked|Operation|1"), QStringLiteral("miImportClient|BaseInfo|1"),
                          QStringLiteral("miImportMember|BaseInfo|1"), QStringLiteral("miImportProduct|BaseInfo|1"),
                          QStringLiteral("miImportStock|Operation|1"), QStringLiteral("miImportSupply|BaseInfo|1")}));
    // Each comes after the commands already in its group (later schema steps append theirs after it).
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM MENU A JOIN MENU B ON A.MENUTYPE = B.MENUTYPE"
                                            " WHERE A.MENUNO LIKE 'miImport%' AND B.MENUNO NOT LIKE 'miImport%' AND B.NO >= A.NO"
                                            " AND B.MENUNO NOT IN ('miTender', 'miShiftReport', 'miDiscount', 'miQyCZRZ', 'miQyTJQH')"))
                 .toInt(),
             0);
}

// The export test opens a widget window, so this needs a full QApplication.
QTEST_MAIN(tst_Import)
#include "tst_import.moc"
