/*
 * Prints reports to PDF in temporary directories and compares page count, orientation, title and
 * text with what is expected. Some tests hand over rows built in memory and need no database; the
 * others fill a test database on each engine and mostly let the report run its statement. A PDF
 * comes about either through printPdf, which names the file itself, or through print() and
 * preview() with a redirect directory set. The printing module holds shared state: text keeping is
 * switched on once at the start, lastText() must be read before the next print, and the redirect
 * is cleared after each test.
 */
#include "reports/engine/Printing.h"
#include "reports/engine/Renderer.h"
#include "reports/rep/Reports.h"
#include "tests/reports/PdfCheck.h"
#include "tests/support/TestDb.h"

#include "core/Db.h"
#include "core/Money.h"
#include "data/procs/ReportProcs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using reports::DataSet;

// The printed report family: every layout's title and captions, the once and per-document
// layouts, captions per page, the sale bill and the designed statements on both engines,
// failures. Checked through the PDF each writes and its text rendition.
class TestReports : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Amounts and quantities are compared as text below, so their formatting must not follow
        // the machine's locale.
        QLocale::setDefault(QLocale::c());
        // The tests read what was printed.
        printing::setKeepText(true);
    }
    // Runs after each test function and data row. The redirect directory is a temporary one local
    // to the test and is gone by then, so it must not stay set for the next print.
    void cleanup() { printing::setRedirectDir({}); }

    void familyIsComplete();
    void emptyResultShowsTitleAndCaptions_data();
    void emptyResultShowsTitleAndCaptions();
    void onceHeaderShowsFirstDocumentAndOneTotal();
    void documentLayoutHeaderAndTotalPerDocument();
    void captionsRepeatPerPageOnlyWhereTheLayoutSays_data();
    void captionsRepeatPerPageOnlyWhereTheLayoutSays();
    void callerLabelsAndTitle();

    // The engine tests share this table: it supplies the "engine" column that each of them
    // fetches, so the same body runs once per database engine.
    void sellBillPrintsOneSale_data() { testdb::addEngineRows(); }
    void sellBillPrintsOneSale();
    void settlementVouchersRunTheirOwnStatement_data() { testdb::addEngineRows(); }
    void settlementVouchersRunTheirOwnStatement();
    void queryWindowStatementKeepsItsValues_data() { testdb::addEngineRows(); }
    void queryWindowStatementKeepsItsValues();
    void documentPreviewSelectsOneDocumentThroughItsView_data() { testdb::addEngineRows(); }
    void documentPreviewSelectsOneDocumentThroughItsView();
    void supplierSalesSumWholeDaysBothEndsIncluded_data() { testdb::addEngineRows(); }
    void supplierSalesSumWholeDaysBothEndsIncluded();
    void stockReportsPrintProcedureRows_data() { testdb::addEngineRows(); }
    void stockReportsPrintProcedureRows();
    void refusedOrMissingStatementThrowsAndPrintsNothing_data() { testdb::addEngineRows(); }
    void refusedOrMissingStatementThrowsAndPrintsNothing();
};

namespace {

// Pages in the kept text are separated by form feeds. A page number past the end gives an empty
// list, because value() returns an empty string there, and blank lines are dropped.
QStringList linesOfPage(const QString &text, int page)
{
    return text.split(QLatin1Char('\f')).value(page).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Prints the report to a PDF in dir; returns the page count the file holds.
// The document title a PDF's information dictionary names (Qt writes it as UTF-16 with a BOM).
QString pdfTitle(const QByteArray &pdf)
{
    // Takes the first title entry found in the raw bytes; the 8 added below is the length of the
    // search text, which leaves i on the first byte of the value.
    const int at = pdf.indexOf("/Title (");
    if (at < 0)
        return {};
    QByteArray raw;
    // The value ends at the first bare closing bracket. A byte of UTF-16 text can itself equal a
    // bracket or a backslash and is then written with a backslash before it; the backslash is
    // skipped and the next byte taken as it is.
    for (int i = at + 8; i < pdf.size() && pdf.at(i) != ')'; ++i) {
        if (pdf.at(i) == '\\')
            ++i;
        if (i < pdf.size())
            raw.append(pdf.at(i));
    }
    // Without the byte order mark the bytes are read as Latin-1, one character each.
    if (!raw.startsWith("\xfe\xff"))
        return QString::fromLatin1(raw);
    QString out;
    // Joins two bytes, high one first, starting after the mark: 0x62 and 0xA5 give 0x62A5, the
    // character 报. The casts to uchar matter because 0xA5 in a signed char would be negative and
    // spoil the result.
    for (int i = 2; i + 1 < raw.size(); i += 2)
        out.append(QChar(char16_t((uchar(raw.at(i)) << 8) | uchar(raw.at(i + 1)))));
    return out;
}

int printPdf(TfrmBaseReport &report, const QTemporaryDir &dir)
{
    // The file takes the layout's name, which familyIsComplete checks to be the class name; a test
    // that opens the PDF again relies on that.
    const QString path = dir.filePath(report.layout().name + QStringLiteral(".pdf"));
    report.printToPdf(path);
    return pdfcheck::pageCount(path);
}

// Two rows from two different loss documents, to show what a layout with a single header does with
// them. Money is given in raw units of a ten-thousandth, so 15000 prints as 1.50, while quantities
// are plain doubles.
DataSet lossRows()
{
    DataSet d({QStringLiteral("BSDNO"), QStringLiteral("BNNAME"), QStringLiteral("CZRQ"), QStringLiteral("SPNO"),
               QStringLiteral("SPNAME"), QStringLiteral("JLDW"), QStringLiteral("SL"), QStringLiteral("DJ"),
               QStringLiteral("JE")});
    d.addRow({QStringLiteral("B001"), QStringLiteral("张三"), QStringLiteral("2026-12-01"), QStringLiteral("P01"),
              QStringLiteral("矿泉水"), QStringLiteral("瓶"), 2.0, qlonglong(15000), qlonglong(30000)});
    d.addRow({QStringLiteral("B002"), QStringLiteral("李四"), QStringLiteral("2026-12-02"), QStringLiteral("P02"),
              QStringLiteral("面包"), QStringLiteral("个"), 1.5, qlonglong(40000), qlonglong(60000)});
    return d;
}

} // namespace

// Guards the list of names against the factory: each listed name must create a report whose layout
// and class carry that very name.
void TestReports::familyIsComplete()
{
    const QStringList names = reports::reportClassNames();
    // The count has to be changed along with the family when a report is added or removed.
    QCOMPARE(names.size(), 26);
    for (const QString &name : names) {
        auto report = reports::createReport(name, nullptr);
        QVERIFY2(report, qPrintable(name));
        QCOMPARE(report->layout().name, name);
        // The meta-object gives the derived name only if the class has its own Q_OBJECT; without
        // it the base class would be named here.
        QCOMPARE(QString::fromLatin1(report->metaObject()->className()), name);
    }
    // An unknown name yields a null pointer, not an exception.
    QVERIFY(!reports::createReport(QStringLiteral("TfrmRepNone"), nullptr));
}

void TestReports::emptyResultShowsTitleAndCaptions_data()
{
    // One row per report class: what it prints when there is nothing to print but its fixed texts.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QString>("headerLine"); // document fields with blank values, or empty
    QTest::addColumn<QString>("captions");
    // The literals hold Chinese text in UTF-8, hence fromUtf8 for the texts; the class name also
    // serves as the name of the data row.
    auto row = [](const char *cls, const char *title, bool landscape, const char *header, const char *captions) {
        QTest::newRow(cls) << QString::fromUtf8(cls) << QString::fromUtf8(title) << landscape << QString::fromUtf8(header)
                           << QString::fromUtf8(captions);
    };
    row("TfrmRepdbcl", "调拨明细表", false, "", "仓库名称 调拨单号 商品代码 商品名称 单位 数量 方式 操作日期");
    // Captions on one line are joined by single spaces in the kept text. A field without a value
    // adds nothing, so only its caption remains.
    row("TfrmRepkhth", "客户退货单", false, "退货单编号： 客户编号： 操作员名称： 操作日期：",
        "商品编码 商品名称 计算单位 数量 单价 金额");
    row("TfrmRepSpml", "商品目录", false, "", "商品编号 商品名称 单位 单价 备注");
    row("TfrmRepStore", "标题", false, "", "编号 名称 单位 数量 单价 总金额");
    row("TfrmRepyjbb", "业绩表", false, "", "编号 名称 数量 金额 销售成本 利润");
    // Both dates are labels the caller fills in; left blank, only the words around them remain.
    row("TfrmRepcsxscx", "厂商销售表", false, "销售日期： 至", "厂商名称 销售金额");
    row("TfrmRepkckscx", "库存表", false, "", "商品编号 商品名称 库存数量 厂家 备注");
    row("TfrmRepcycl", "出样单", false, "出库单号： 操作员： 操作日期：", "商品编码 商品名称 数量 出库方式");
    row("TfrmRepBS", "报损单", false, "报损单编号： 员工姓名： 操作日期：", "商品编码 商品名称规格 单位 数量 单价 金额");
    row("TfrmReprxsfx", "日销售分析表", false, "", "日期 类别 销售额 成本 毛利润");
    row("TfrmRepkhwl", "客户往来明细表", true, "单位： 起期： 止期：",
        "编号 摘要 凭证号码 单据号码 借方 贷方 借/贷 余额 操作日期");
    row("TfrmRepkhsj", "客户数据明细表", true, "单位： 起期： 止期：",
        "编号 商品编号 商品名称 单位 数量 单价 金额 操作日期");
    row("TfrmRepcswl", "往来帐明细表", true, "单位： 起期： 止期：",
        "编号 凭证号 单据编号 摘要 借方 贷方 借贷 余额 操作日期");
    row("TfrmRepsjmx", "数据明细表", true, "单位： 起期： 止期：",
        "编号 单据号 单据日期 单位 数量 单价 总金额 经办人 操作日期 备注");
    row("TfrmRepkhjs", "客户结算往来表", false, "结算编号： 单据编号： 操作员： 操作日期：",
        "客户 摘要 借方 贷方 借贷 余额");
    row("TfrmRepgysjs", "供应商结算往来表", false, "结算编号： 凭证编号： 单据编号： 操作员：",
        "厂商 摘要 借方 贷方 借贷 余额");
    row("TfrmRephjth", "出样退货表", false, "退货单号： 操作员： 操作日期：", "商品编码 商品名称 数量");
    // The caption "编  号" contains two spaces of its own, which the text keeps.
    row("TfrmRepSell", "标题", false, "销售单位： 单号：", "编  号 品名规格 单位 数量 单价 货款");
    row("TfrmRepOperBala", "收银员缴款单", false, "",
        "缴款流水号 缴款日期 收银员工号 收银员姓名 应缴款 实缴款");
    row("TfrmRepXSMX", "销售明细表", false, "", "销售流水号 编号 名称 单价 数量 金额 日期");
    row("TfrmRepkccx", "库存单", false, "",
        "商品编码 商品名称 库存数量 盘点数量 更新库存数量 盘点日期 仓库更新库存标志");
    row("TfrmRepgysth", "供应商退货单", false, "退货单编号： 操作员： 操作日期： 厂商：",
        "商品编码 商品名称 计算单位 数量 单价 金额");
    row("TfrmRepInStore", "商品入库单", false, "进货单号： 操作日期： 操作员： 厂商：",
        "商品编号 商品名称 单位 单价 数量 金额");
    row("TfrmRepSupply", "供应商列表", false, "", "编号 名称 联系人 联系电话 联系地址");
}

void TestReports::emptyResultShowsTitleAndCaptions()
{
    QFETCH(QString, className);
    QFETCH(QString, title);
    QFETCH(bool, landscape);
    QFETCH(QString, headerLine);
    QFETCH(QString, captions);
    auto report = reports::createReport(className, nullptr);
    // Rows handed over, even none at all and without columns, spare the report its statement; that
    // is why a null database is enough.
    report->setRows(DataSet());
    QTemporaryDir dir;
    // An empty result still gives one page and not an empty file.
    QCOMPARE(printPdf(*report, dir), 1);
    QCOMPARE(report->layout().pageLayout().orientation(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The print job is named after the report's title, the class name staying for file names only.
    const printing::Job job = reports::makeJob(std::make_shared<const reports::Document>(report->build()));
    QCOMPARE(job.title, title);
    QCOMPARE(job.name, className);
    QFile pdf(dir.filePath(className + QStringLiteral(".pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY2(pdfTitle(pdf.readAll()) == title, qPrintable(className));

    // The lines are taken off from both ends as they are checked. What is left at the end must be
    // nothing, which proves that no detail line and no total is printed for an empty result.
    QStringList lines = linesOfPage(printing::lastText(), 0);
    QCOMPARE(lines.takeFirst(), title);
    QCOMPARE(lines.takeLast(), QStringLiteral("第 1 页 共 1 页"));
    if (!headerLine.isEmpty())
        QCOMPARE(lines.takeFirst(), headerLine);
    // This layout's header takes two rows, and the table holds only the first.
    if (className == QStringLiteral("TfrmRepSell"))
        QCOMPARE(lines.takeFirst(), QStringLiteral("制单日期： 电话："));
    // The header of this one also runs over two rows, with the date alone on the second.
    if (className == QStringLiteral("TfrmRepgysjs"))
        QCOMPARE(lines.takeFirst(), QStringLiteral("操作日期："));
    QCOMPARE(lines.takeFirst(), captions);
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('|'))));
}

void TestReports::onceHeaderShowsFirstDocumentAndOneTotal()
{
    QTemporaryDir dir;
    // With a redirect directory set, preview() leaves a numbered PDF and a text file of the same
    // name there.
    printing::setRedirectDir(dir.path());
    TfrmRepBS report(nullptr);
    report.setRows(lossRows());
    report.preview();

    // The number in front counts the printed jobs, and this is the first in the directory.
    QCOMPARE(pdfcheck::pageCount(dir.filePath(QStringLiteral("0001-TfrmRepBS.pdf"))), 1);
    QFile text(dir.filePath(QStringLiteral("0001-TfrmRepBS.txt")));
    QVERIFY(text.open(QIODevice::ReadOnly));
    // Header fields come from the first row, B001, although the second row belongs to B002. The
    // single total covers both: 3.00 + 6.00 = 9.00. The unit touches the figure, so no space
    // stands between them.
    QCOMPARE(QString::fromUtf8(text.readAll()),
             QStringLiteral("报损单\n"
                            "报损单编号：B001 员工姓名：张三 操作日期：2026-12-01\n"
                            "商品编码 商品名称规格 单位 数量 单价 金额\n"
                            "P01 矿泉水 瓶 2 1.50 3.00\n"
                            "P02 面包 个 1.5 4.00 6.00\n"
                            "合计 9.00元\n"
                            "第 1 页 共 1 页\n"));
}

void TestReports::documentLayoutHeaderAndTotalPerDocument()
{
    // Statement order is kept: J003 before J001; the amount is DJ × SL rounded to four decimals.
    DataSet d({QStringLiteral("JHDNO"), QStringLiteral("CZDATE"), QStringLiteral("BNNAME"), QStringLiteral("CSNAME"),
               QStringLiteral("SPNO"), QStringLiteral("SPNAME"), QStringLiteral("JSDW"), QStringLiteral("DJ"),
               QStringLiteral("SL")});
    d.addRow({QStringLiteral("J003"), QStringLiteral("2026-12-03"), QStringLiteral("王五"), QStringLiteral("华联"),
              QStringLiteral("P01"), QStringLiteral("可乐"), QStringLiteral("瓶"), qlonglong(25000), 3.0});
    // The price 23333 is 2.3333 and prints as 2.33, but the amount uses all its digits: 2.3333 ×
    // 2.5 prints as 5.83, and with 7.50 the document's total is 13.33.
    d.addRow({QStringLiteral("J003"), QStringLiteral("2026-12-03"), QStringLiteral("王五"), QStringLiteral("华联"),
              QStringLiteral("P02"), QStringLiteral("雪碧"), QStringLiteral("瓶"), qlonglong(23333), 2.5});
    // A new document number closes the group: the total of J003 is printed, then header and
    // captions start again for J001 on the same page.
    d.addRow({QStringLiteral("J001"), QStringLiteral("2026-12-01"), QStringLiteral("张三"), QStringLiteral("统一"),
              QStringLiteral("P03"), QStringLiteral("方便面"), QStringLiteral("包"), qlonglong(35000), 10.0});
    TfrmRepInStore report(nullptr);
    report.setRows(d);
    QTemporaryDir dir;
    QCOMPARE(printPdf(report, dir), 1);
    QCOMPARE(printing::lastText(),
             QStringLiteral("商品入库单\n"
                            "进货单号：J003 操作日期：2026-12-03 操作员：王五 厂商：华联\n"
                            "商品编号 商品名称 单位 单价 数量 金额\n"
                            "P01 可乐 瓶 2.50 3 7.50\n"
                            "P02 雪碧 瓶 2.33 2.5 5.83\n"
                            "合计： 13.33\n"
                            "进货单号：J001 操作日期：2026-12-01 操作员：张三 厂商：统一\n"
                            "商品编号 商品名称 单位 单价 数量 金额\n"
                            "P03 方便面 包 3.50 10 35.00\n"
                            "合计： 35.00\n"
                            "第 1 页 共 1 页\n"));
}

void TestReports::captionsRepeatPerPageOnlyWhereTheLayoutSays_data()
{
    // One layout of each sort: the first repeats its captions on each page, the second prints them
    // on the first page only.
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("everyPage");
    QTest::addColumn<QString>("captions");
    QTest::newRow("saleLinesEveryPage") << QStringLiteral("TfrmRepXSMX") << true
                                        << QStringLiteral("销售流水号 编号 名称 单价 数量 金额 日期");
    QTest::newRow("onceGroupFirstPageOnly") << QStringLiteral("TfrmRepOperBala") << false
                                            << QStringLiteral("缴款流水号 缴款日期 收银员工号 收银员姓名 应缴款 实缴款");
}

void TestReports::captionsRepeatPerPageOnlyWhereTheLayoutSays()
{
    QFETCH(QString, className);
    QFETCH(bool, everyPage);
    QFETCH(QString, captions);
    // Both layouts read these columns; each takes the ones it prints.
    DataSet d({QStringLiteral("XSNO"), QStringLiteral("SPNO"), QStringLiteral("SPNAME"), QStringLiteral("SPDJ"),
               QStringLiteral("SPSL"), QStringLiteral("ZJE"), QStringLiteral("XSDATE"), QStringLiteral("JKLSNO"),
               QStringLiteral("JKDATE"), QStringLiteral("SYYNO"), QStringLiteral("SYYNAME"), QStringLiteral("YJJE"),
               QStringLiteral("SJJE")});
    // Enough lines to fill at least three pages, so that there is a middle page which is neither
    // first nor last.
    const int rows = 120;
    // Each row serves both layouts. The sale number starts with a capital X and the payment number
    // with a small j, which the line count below uses to tell them apart.
    for (int i = 1; i <= rows; ++i)
        d.addRow({QStringLiteral("X%1").arg(i), QStringLiteral("P%1").arg(i), QStringLiteral("商品"), qlonglong(10000),
                  0.5, qlonglong(5000), QStringLiteral("2026-12-01"), QStringLiteral("j%1").arg(i),
                  QStringLiteral("2026-12-01"), QStringLiteral("001"), QStringLiteral("收银"), qlonglong(10000),
                  qlonglong(20000)});
    auto report = reports::createReport(className, nullptr);
    report->setRows(d);
    QTemporaryDir dir;
    const int pages = printPdf(*report, dir);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    const QString text = printing::lastText();
    // The kept text and the PDF must agree on the number of pages; form feeds stand between pages,
    // so the pieces are as many as the pages.
    QCOMPARE(text.split(QLatin1Char('\f')).size(), pages);
    int lines = 0;
    for (int p = 0; p < pages; ++p) {
        QStringList page = linesOfPage(text, p);
        // Only the first page starts with the title. Removing it puts the captions, where present,
        // first on each page.
        if (p == 0)
            page.removeFirst(); // the title
        // Compares two truth values, so captions that appear where they should not fail just as
        // missing ones do.
        QCOMPARE(page.first() == captions, everyPage || p == 0);
        QCOMPARE(page.last(), QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(pages));
        // Sale lines end in the date, payment lines start with a small j. Captions, totals and
        // page numbers do neither, so only detail lines are counted.
        for (const QString &line : page)
            lines += line.endsWith(QStringLiteral(" 2026-12-01")) || line.startsWith(QLatin1Char('j')) ? 1 : 0;
    }
    // The sum over all pages shows that no line got lost or was printed twice at a page break.
    QCOMPARE(lines, rows);
    // One total, after the last line.
    const QString total = everyPage ? QStringLiteral("合计： 60 60.00元") : QStringLiteral("合计： 120.00 240.00");
    QCOMPARE(text.count(QStringLiteral("合计")), 1);
    // The last line of the last page is the page number, so the total is the one before it.
    QCOMPARE(linesOfPage(text, pages - 1).at(linesOfPage(text, pages - 1).size() - 2), total);
}

void TestReports::callerLabelsAndTitle()
{
    TfrmRepkhwl ledger(nullptr);
    // Label names are matched without regard to case, as the three spellings show. A name the
    // layout does not have is refused with an exception and not ignored.
    ledger.setLabel(QStringLiteral("lbUnit"), QStringLiteral("华联超市"));
    ledger.setLabel(QStringLiteral("LBBEGDATE"), QStringLiteral("2026-12-01"));
    ledger.setLabel(QStringLiteral("lbenddate"), QStringLiteral("2026-12-31"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ledger.setLabel(QStringLiteral("lbNoSuch"), QStringLiteral("x")));
    ledger.setRows(DataSet());
    QTemporaryDir dir;
    printPdf(ledger, dir);
    QCOMPARE(linesOfPage(printing::lastText(), 0).at(1), QStringLiteral("单位：华联超市 起期：2026-12-01 止期：2026-12-31"));

    TfrmRepStore store(nullptr);
    // setTitle is a shorthand for the label lbTitle, as reading that label back shows.
    store.setTitle(QStringLiteral("总仓库库存表"));
    QCOMPARE(store.label(QStringLiteral("lbTitle")), QStringLiteral("总仓库库存表"));
    // Column names in mixed case must still find the layout's fields.
    DataSet d({QStringLiteral("spno"), QStringLiteral("spname"), QStringLiteral("SPDW"), QStringLiteral("sl"),
               QStringLiteral("CBJG"), QStringLiteral("zje")});
    // Money may arrive as a raw integer or as a Money value: 21000 prints as 2.10 and the Money of
    // 252000 as 25.20.
    d.addRow({QStringLiteral("P01"), QStringLiteral("可乐"), QStringLiteral("瓶"), 12.0, qlonglong(21000),
              QVariant::fromValue(Money::fromRaw(252000))});
    store.setRows(d);
    printPdf(store, dir);
    QCOMPARE(linesOfPage(printing::lastText(), 0).mid(0, 3),
             (QStringList{QStringLiteral("总仓库库存表"), QStringLiteral("编号 名称 单位 数量 单价 总金额"),
                          QStringLiteral("P01 可乐 瓶 12 2.10 25.20")}));
}

void TestReports::sellBillPrintsOneSale()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("rep"));
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME) VALUES ('P01', '可乐'), ('P02', '雪碧')"));
    // Two sales are stored, so a statement that ignored its parameter would print the line of X2
    // as well.
    for (const QString &no : {QStringLiteral("X1"), QStringLiteral("X2")})
        db->exec(QStringLiteral("INSERT INTO XSB (XSNO, BNNO, KHNO) VALUES (?, '001', '000')"), {no});
    const QString line = QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPNAME, JLDW, SPSL, SPDJ, ZKL, ZJE) "
                                        "VALUES (?, ?, ?, ?, ?, ?, 100, ?)");
    db->exec(line, {QStringLiteral("X1"), QStringLiteral("P01"), QStringLiteral("可乐"), QStringLiteral("瓶"), 2.0,
                    Money::fromRaw(30000).toDb(), Money::fromRaw(60000).toDb()});
    db->exec(line, {QStringLiteral("X2"), QStringLiteral("P02"), QStringLiteral("雪碧"), QStringLiteral("瓶"), 1.0,
                    Money::fromRaw(25000).toDb(), Money::fromRaw(25000).toDb()});

    QTemporaryDir dir;
    printing::setRedirectDir(dir.path());
    // No statement is set here: the bill brings its own and needs only the sale number, given
    // below as a parameter.
    TfrmRepSell bill(db.get());
    bill.setLabel(QStringLiteral("lbTitle"), QStringLiteral("测试商店销售单"));
    bill.setLabel(QStringLiteral("lbOther"), QStringLiteral("地址一行"));
    bill.setLabel(QStringLiteral("lbDw"), QStringLiteral("张三"));
    bill.setLabel(QStringLiteral("lbDH"), QStringLiteral("X1"));
    // The amount in words and the figure beside it are labels from the caller. The layout has no
    // sum of its own, so the caller must pass values that agree with the printed lines.
    bill.setLabel(QStringLiteral("lbUpCaseMoney"), QStringLiteral("<大写：>陆元整"));
    bill.setLabel(QStringLiteral("lbMoney"), QStringLiteral("6.00"));
    bill.setLabel(QStringLiteral("lbStore"), QStringLiteral("总仓库"));
    bill.setLabel(QStringLiteral("lbOper"), QStringLiteral("管理员"));
    // This parameter selects the rows, whereas the label lbDH above only prints the number; both
    // have to be set.
    bill.setParam(QStringLiteral("xsno"), QStringLiteral("X1"));
    bill.print();

    QCOMPARE(pdfcheck::pageCount(dir.filePath(QStringLiteral("0001-TfrmRepSell.pdf"))), 1);
    // Labels that were not set, such as date and telephone, leave just their captions.
    QCOMPARE(printing::lastText(), QStringLiteral("测试商店销售单\n"
                                                  "地址一行\n"
                                                  "销售单位：张三 单号： X1\n"
                                                  "制单日期： 电话：\n"
                                                  "编  号 品名规格 单位 数量 单价 货款\n"
                                                  "P01 可乐 瓶 2 3.00 6.00\n"
                                                  "合  计 <大写：>陆元整 6.00\n"
                                                  "备  注\n"
                                                  "货物请当面点清，出库概不负责；\n"
                                                  "出货仓：总仓库 业务员： 开单人：管理员\n"
                                                  "第 1 页 共 1 页\n"));
}

void TestReports::settlementVouchersRunTheirOwnStatement()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("rep"));
    db->exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME) VALUES ('901', '会计甲')"));
    db->exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME) VALUES ('K01', '大客户')"));
    db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '供货商')"));
    // The two voucher tables differ only in their name and in the column of the customer or
    // supplier. Both are put into the text with arg(), while the values stay bound.
    const QString entry = QStringLiteral("INSERT INTO %1 (JSNO, %2, ZY, PZHM, DJBH, JF, DF, JD, YE, BNNO, CZRQ) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '901', ?)");
    // The time of day is stored with the entry, but the report prints the date alone.
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 30));
    db->exec(entry.arg(QStringLiteral("KHJSWLB"), QStringLiteral("KHNO")),
             {QStringLiteral("K1"), QStringLiteral("K01"), QStringLiteral("收款"), QStringLiteral("PZ1"),
              QStringLiteral("D1"), Money::fromRaw(0).toDb(), Money::fromRaw(1000000).toDb(), QStringLiteral("借"),
              Money::fromRaw(2500000).toDb(), when});
    // A second entry for the same customer, which must not show up when K1 is asked for.
    db->exec(entry.arg(QStringLiteral("KHJSWLB"), QStringLiteral("KHNO")),
             {QStringLiteral("K2"), QStringLiteral("K01"), QStringLiteral("另一笔"), QString(), QString(),
              Money::fromRaw(0).toDb(), Money::fromRaw(1).toDb(), QStringLiteral("借"), Money::fromRaw(0).toDb(), when});
    // A negative balance: -123400 prints as -12.34, beside a debit of 5000000 printed as 500.00.
    db->exec(entry.arg(QStringLiteral("GYSJSWLB"), QStringLiteral("CSNO")),
             {QStringLiteral("F1"), QStringLiteral("S01"), QStringLiteral("付款"), QStringLiteral("PZ2"),
              QStringLiteral("D2"), Money::fromRaw(5000000).toDb(), Money::fromRaw(0).toDb(), QStringLiteral("贷"),
              Money::fromRaw(-123400).toDb(), when});

    QTemporaryDir dir;
    TfrmRepkhjs customer(db.get());
    // The parameter name is accepted in capitals here and with a leading colon below, so neither
    // case nor colon matters.
    customer.setParam(QStringLiteral("NO"), QStringLiteral("K1"));
    QCOMPARE(printPdf(customer, dir), 1);
    QCOMPARE(printing::lastText(), QStringLiteral("客户结算往来表\n"
                                                  "结算编号：K1 单据编号：D1 操作员：会计甲 操作日期：2026-12-01\n"
                                                  "客户 摘要 借方 贷方 借贷 余额\n"
                                                  "大客户 收款 0.00 100.00 借 250.00\n"
                                                  "第 1 页 共 1 页\n"));

    TfrmRepgysjs supplier(db.get());
    supplier.setParam(QStringLiteral(":no"), QStringLiteral("F1"));
    QCOMPARE(printPdf(supplier, dir), 1);
    QCOMPARE(printing::lastText(), QStringLiteral("供应商结算往来表\n"
                                                  "结算编号：F1 凭证编号：PZ2 单据编号：D2 操作员：会计甲\n"
                                                  "操作日期：2026-12-01\n"
                                                  "厂商 摘要 借方 贷方 借贷 余额\n"
                                                  "供货商 付款 500.00 0.00 贷 -12.34\n"
                                                  "第 1 页 共 1 页\n"));
}

void TestReports::queryWindowStatementKeepsItsValues()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("rep"));
    // S01 is there to be left out, as the statement below asks for the other two only. The doubled
    // quote is SQL's way to write O'Neil in a literal.
    db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME, LXR) VALUES ('S01', '华联', '甲'), ('S02', 'O''Neil', '乙'), "
                            "('S03', '统一', '丙')"));
    TfrmRepSupply report(db.get());
    // A value with a quote is a bound value, matched literally.
    report.setStatement({QStringLiteral("Select * from CSB Where CSNAME = ? or CSNO = ? Order By CSNO"),
                         {QStringLiteral("O'Neil"), QStringLiteral("S03")}, {}});
    QTemporaryDir dir;
    printPdf(report, dir);
    // Skips title and captions. Telephone and address were never filled in, and empty fields leave
    // no trace in the text.
    QCOMPARE(linesOfPage(printing::lastText(), 0).mid(2, 2),
             (QStringList{QStringLiteral("S02 O'Neil 乙"), QStringLiteral("S03 统一 丙")}));
    // Title, captions, two rows and the page number: a third supplier would make it six.
    QCOMPARE(linesOfPage(printing::lastText(), 0).size(), 5);
}

void TestReports::documentPreviewSelectsOneDocumentThroughItsView()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("rep"));
    db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '华联')"));
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME) VALUES ('P01', '可乐'), ('P02', '雪碧')"));
    const QString header = QStringLiteral("INSERT INTO JHDSJB (JHDNO, JHNO, CSNO, BNNO, CZDATE) VALUES (?, 'N1', 'S01', '001', ?)");
    // J1 is the document that must not be printed; it differs from J2 in its date and its lines.
    db->exec(header, {QStringLiteral("J1"), QDateTime(QDate(2026, 12, 14), QTime(16, 0))});
    db->exec(header, {QStringLiteral("J2"), QDateTime(QDate(2026, 12, 15), QTime(9, 0))});
    // The stored amount ZJE is zero for each line, so the amounts in the expected text can only
    // come from price times quantity.
    const QString line = QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SPNAME, JSDW, SL, DJ, ZJE) VALUES (?, ?, ?, '瓶', ?, ?, 0)");
    // Stored with P02 before P01, so the printed order shows that the statement's sorting is kept.
    db->exec(line, {QStringLiteral("J2"), QStringLiteral("P02"), QStringLiteral("雪碧"), 4.0, Money::fromRaw(22500).toDb()});
    db->exec(line, {QStringLiteral("J2"), QStringLiteral("P01"), QStringLiteral("可乐"), 0.5, Money::fromRaw(30001).toDb()});
    db->exec(line, {QStringLiteral("J1"), QStringLiteral("P01"), QStringLiteral("可乐"), 1.0, Money::fromRaw(10000).toDb()});
    // The operator 001 is already in the database and not inserted here, so the name is read from
    // it and put into the expected text.
    const QString bnname = db->scalar(QStringLiteral("SELECT BNNAME FROM BMAN WHERE BNNO = '001'")).toString();

    TfrmRepInStore report(db.get());
    // This statement takes the place of the report's own, and its named parameter is filled by
    // setParam.
    report.setSql(QStringLiteral("Select * from vwRKDCX Where JHDNO = :no Order by spno"));
    report.setParam(QStringLiteral("no"), QStringLiteral("J2"));
    QTemporaryDir dir;
    QCOMPARE(printPdf(report, dir), 1);
    // 0.5 × 3.0001 = 1.50005 rounds to 1.5001 and prints 1.50; the total is 9.00 + 1.5001.
    QCOMPARE(printing::lastText(),
             QStringLiteral("商品入库单\n"
                            "进货单号：J2 操作日期：2026-12-15 操作员：%1 厂商：华联\n"
                            "商品编号 商品名称 单位 单价 数量 金额\n"
                            "P01 可乐 瓶 3.00 0.5 1.50\n"
                            "P02 雪碧 瓶 2.25 4 9.00\n"
                            "合计： 10.50\n"
                            "第 1 页 共 1 页\n").arg(bnname));
}

void TestReports::supplierSalesSumWholeDaysBothEndsIncluded()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("rep"));
    db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '华联'), ('S02', '统一')"));
    // QSGYS ties each product to its supplier. Sales are stored per product, so the report has to
    // go through it to add up per supplier.
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, QSGYS) VALUES ('P01', '可乐', 'S01'), ('P02', '面', 'S02')"));
    const QString cost = QStringLiteral("INSERT INTO XSCBB (XSNO, SPNO, XSJE, CZDATE) VALUES ('X', ?, ?, ?)");
    // Shortens the dates below to day and time, all in December 2026.
    auto at = [](int day, int h, int m, int s) { return QDateTime(QDate(2026, 12, day), QTime(h, m, s)); };
    // The two sales of P01 lie on the very edges of the period, the first second of day 1 and the
    // last second of day 3. Both count: 10.00 + 5.00 = 15.00.
    db->exec(cost, {QStringLiteral("P01"), Money::fromRaw(100000).toDb(), at(1, 0, 0, 0)});
    db->exec(cost, {QStringLiteral("P01"), Money::fromRaw(50000).toDb(), at(3, 23, 59, 59)});
    db->exec(cost, {QStringLiteral("P02"), Money::fromRaw(75000).toDb(), at(2, 12, 0, 0)});
    // Midnight of day 4 is the first moment outside. The amount is large, so counting it by
    // mistake would show at once.
    db->exec(cost, {QStringLiteral("P01"), Money::fromRaw(1000000).toDb(), at(4, 0, 0, 0)});
    // One month before 30 December is 30 November, an hour short of the start of the period.
    db->exec(cost, {QStringLiteral("P02"), Money::fromRaw(1000000).toDb(), at(30, 23, 0, 0).addMonths(-1)});

    TfrmRepcsxscx report(db.get());
    // The labels are only printed, the parameters below do the selecting; the report does not
    // derive one from the other here.
    report.setLabel(QStringLiteral("lbBegDate"), QStringLiteral("2026-12-01"));
    report.setLabel(QStringLiteral("lbEndDate"), QStringLiteral("2026-12-03"));
    report.setParam(QStringLiteral("begdate1"), QDate(2026, 12, 1));
    // The end is given as a bare date, and still the whole of that day must be included.
    report.setParam(QStringLiteral("enddate1"), QDate(2026, 12, 3));
    QTemporaryDir dir;
    QCOMPARE(printPdf(report, dir), 1);
    QCOMPARE(printing::lastText(), QStringLiteral("厂商销售表\n"
                                                  "销售日期：2026-12-01 至2026-12-03\n"
                                                  "厂商名称 销售金额\n"
                                                  "华联 15.00\n"
                                                  "统一 7.50\n"
                                                  "合计 22.50\n"
                                                  "第 1 页 共 1 页\n"));
}

void TestReports::stockReportsPrintProcedureRows()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("rep"));
    db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '华联')"));
    // P01 has a lower limit of 5 and a stock of 2, so it is short; P02 has 10 in stock and a limit
    // of 0.
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, QSGYS, KCMIN, CBJG, BZ) VALUES "
                            "('P01', '可乐', 'S01', 5, 25000, '缺货'), ('P02', '雪碧', 'S01', 0, 20000, '')"));
    db->exec(QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) VALUES ('001', 'P01', 2), ('001', 'P02', 10)"));
    QTemporaryDir dir;

    // Its own call of spSelChecked: only the product below its lower limit when asked for those.
    TfrmRepkckscx restock(db.get());
    restock.setParams(QStringLiteral("zzz"), QStringLiteral("zzz"), QStringLiteral("1"));
    QCOMPARE(printPdf(restock, dir), 1);
    // The page number follows directly after the line of P01, which proves that P02 was left out.
    QCOMPARE(linesOfPage(printing::lastText(), 0).mid(1, 3),
             (QStringList{QStringLiteral("商品编号 商品名称 库存数量 厂家 备注"), QStringLiteral("P01 可乐 2 华联 缺货"),
                          QStringLiteral("第 1 页 共 1 页")}));

    // The store stock window hands over the rows it holds.
    TfrmRepStore store(db.get());
    store.setTitle(QStringLiteral("总仓库库存表"));
    // Rows set this way are printed as they are, even though the report also has a database it
    // could ask.
    store.setRows(procs::spSelYPStore(*db, QStringLiteral("001")));
    QCOMPARE(printPdf(store, dir), 1);
    // The products have no unit, so that column is missing from the text. Amounts are stock times
    // cost: 2 × 2.50 = 5.00 and 10 × 2.00 = 20.00.
    QCOMPARE(linesOfPage(printing::lastText(), 0).mid(0, 4),
             (QStringList{QStringLiteral("总仓库库存表"), QStringLiteral("编号 名称 单位 数量 单价 总金额"),
                          QStringLiteral("P01 可乐 2 2.50 5.00"), QStringLiteral("P02 雪碧 10 2.00 20.00")}));
}

void TestReports::refusedOrMissingStatementThrowsAndPrintsNothing()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("rep"));
    QTemporaryDir dir;
    // Anything that did get printed would land in this directory, which is checked to be empty at
    // the end.
    printing::setRedirectDir(dir.path());
    // Stands in for the window that owns a report, so that objects left behind as its children can
    // be seen.
    QObject owner;
    QPointer<TfrmBaseReport> report = new TfrmRepXSMX(db.get(), &owner);
    // Before any run a query window has no statement to hand over.
    QVERIFY_THROWS_EXCEPTION(DbError, report->preview());
    // The statement is well formed but names a view that does not exist; the database's refusal
    // has to reach the caller as a DbError.
    report->setSql(QStringLiteral("Select * from NOSUCHVIEW Where XSNO = ?"), {QStringLiteral("1")});
    QVERIFY_THROWS_EXCEPTION(DbError, report->preview());
    // A parameter the statement does not have bound: refused as well.
    TfrmRepkhjs voucher(db.get());
    QVERIFY_THROWS_EXCEPTION(DbError, voucher.print());
    // Covers the three failed attempts above together: none of them may leave even a partial file.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // The report is still alive after the exceptions and is deleted by hand. It takes itself off
    // the owner's list, so any child still there would be something the failed previews left
    // behind.
    delete report;
    QVERIFY(owner.children().isEmpty());
}

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
