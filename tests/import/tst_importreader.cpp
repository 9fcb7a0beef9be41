#include "core/Gbk.h"
#include "data/import/SheetReader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>

using namespace importing;

Q_DECLARE_METATYPE(importing::Encoding)

namespace {

// Every non-empty row's cell texts, rows joined by " | " and cells by ";".
QString shape(const Sheet &s)
{
    QStringList rows;
    for (const SheetRow &r : s.rows) {
        QStringList cells;
        for (const Cell &c : r.cells)
            cells << c.text;
        rows << QString::number(r.line) + QStringLiteral(":") + cells.join(u';');
    }
    return rows.join(QStringLiteral(" | "));
}

} // namespace

class tst_ImportReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void delimitedText_data();
    void delimitedText();
    void encodingIsDetectedAndCanBeOverridden();
    void libxlsxwriterWorkbook_data();
    void libxlsxwriterWorkbook();
    void libreOfficeWorkbook();
    void chosenSheetAndBrokenFiles();
    void hundredThousandRows();
};

void tst_ImportReader::delimitedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("encoding"); // the one detected: 0 UTF-8, 1 GBK

    const QByteArray utf8 = QStringLiteral("商品编码,商品名称规格,标准价格\r\n"
                                           "00123,\"铅笔, HB\",1.50\r\n"
                                           "6920000000001,\"笔记本\r\n大号\",12.35\r\n"
                                           ",,\r\n"
                                           "110101199001011234,\"说\"\"明\"\"书\",0\r\n")
                                .toUtf8();
    const QString expected = QStringLiteral("1:商品编码;商品名称规格;标准价格 | 2:00123;铅笔, HB;1.50 | "
                                            "3:6920000000001;笔记本\n大号;12.35 | 5:110101199001011234;说\"明\"书;0");
    QTest::newRow("utf8QuotesCommasNewlines") << utf8 << ',' << expected << 0;
    QTest::newRow("utf8WithByteOrderMark") << QByteArray("\xEF\xBB\xBF") + utf8 << ',' << expected << 0;
    QTest::newRow("gbkSameFile") << gbk::encode(QString::fromUtf8(utf8)) << ',' << expected << 1;
    QTest::newRow("tabSeparatedLfOnly") << QStringLiteral("商品编码\t商品名称规格\n007\t橡皮, 大\n\n\t\n008\t\"a\tb\"").toUtf8()
                                        << '\t' << QStringLiteral("1:商品编码;商品名称规格 | 2:007;橡皮, 大 | 5:008;a\tb") << 0;
    QTest::newRow("lastLineWithoutBreak") << QByteArray("a,b\n1,\"\"") << ','
                                          << QStringLiteral("1:a;b | 2:1;") << 0;
}

void tst_ImportReader::delimitedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(char, separator);
    QFETCH(QString, expected);
    QFETCH(int, encoding);
    const Sheet s = readDelimited(bytes, separator);
    QVERIFY2(s.ok(), qPrintable(s.error));
    QCOMPARE(shape(s), expected);
    QCOMPARE(int(s.encoding), encoding == 0 ? int(Encoding::Utf8) : int(Encoding::Gbk));
}

void tst_ImportReader::encodingIsDetectedAndCanBeOverridden()
{
    const QByteArray gbkBytes = gbk::encode(QStringLiteral("名称\n铅笔\n"));
    QCOMPARE(readDelimited(gbkBytes, ',').rows.at(1).cellText(0), QStringLiteral("铅笔"));
    // Forced to UTF-8 the GBK bytes do not read as the words; forced to GBK they do.
    QVERIFY(readDelimited(gbkBytes, ',', Encoding::Utf8).rows.at(1).cellText(0) != QStringLiteral("铅笔"));
    QCOMPARE(readDelimited(gbkBytes, ',', Encoding::Gbk).rows.at(1).cellText(0), QStringLiteral("铅笔"));
    // ASCII alone reads the same either way.
    QCOMPARE(readDelimited("001,abc\n", ',', Encoding::Gbk).rows.at(0).cellText(1), QStringLiteral("abc"));
    QCOMPARE(detectEncoding(QByteArray("\xE4\xB8")), Encoding::Gbk); // a UTF-8 sequence cut short
    // An unterminated quote is an error, not a silently merged file.
    QVERIFY(!readDelimited("a,\"b\n1,2\n", ',').ok());
}

void tst_ImportReader::libxlsxwriterWorkbook_data()
{
    QTest::addColumn<bool>("constantMemory"); // inline strings instead of the shared table
    QTest::newRow("sharedStrings") << false;
    QTest::newRow("inlineStrings") << true;
}

void tst_ImportReader::libxlsxwriterWorkbook()
{
    QFETCH(bool, constantMemory);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.xlsx"));
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(book, "商品");
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format *textFormat = workbook_add_format(book);
    format_set_num_format(textFormat, "@");
    const char *heads[] = {"商品编码", "名称", "价格", "日期"};
    for (int c = 0; c < 4; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), heads[c], nullptr);
    worksheet_write_string(ws, 1, 0, "00123", textFormat);       // code as text, leading zeros
    worksheet_write_string(ws, 1, 1, "铅笔\n2B", nullptr);
    worksheet_write_number(ws, 1, 2, 12.35, nullptr);            // money as a number
    lxw_datetime d{2024, 5, 1, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 3, &d, dateFormat);
    worksheet_write_number(ws, 2, 0, 6920000000001.0, nullptr);  // 13-digit code stored as a number
    worksheet_write_string(ws, 2, 2, "1.50", nullptr);           // money stored as text
    // row 4 left empty
    worksheet_write_string(ws, 4, 0, "110101199001011234", nullptr); // 18 digits as text: exact
    worksheet_write_number(ws, 5, 0, 110101199001011234.0, nullptr); // 18 digits as a number: not exact
    worksheet_write_number(ws, 5, 2, 0.1 + 0.2, nullptr);              // written as 0.3 (16 digits)
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    const Sheet s = readFile(path);
    QVERIFY2(s.ok(), qPrintable(s.error));
    QCOMPARE(s.sheetNames, QStringList{QStringLiteral("商品")});
    QCOMPARE(shape(s), QStringLiteral("1:商品编码;名称;价格;日期 | 2:00123;铅笔\n2B;12.35;2024-05-01 | 3:6920000000001;;1.50 | "
                                      "5:110101199001011234 | 6:110101199001011200;;0.3"));
    QVERIFY(!s.rows.at(1).cells.at(0).number);
    QVERIFY(s.rows.at(2).cells.at(0).number);
    QVERIFY(!s.rows.at(2).cells.at(0).inexact);
    QVERIFY(!s.rows.at(3).cells.at(0).inexact);
    QVERIFY(s.rows.at(4).cells.at(0).inexact);
}

void tst_ImportReader::libreOfficeWorkbook()
{
    // Made once by LibreOffice Calc from libreoffice-source.csv, codes typed as text, the barcode
    // column as numbers and the dates as dates.
    const Sheet s = readFile(QStringLiteral(TW_IMPORT_FIXTURES "/libreoffice.xlsx"));
    QVERIFY2(s.ok(), qPrintable(s.error));
    QCOMPARE(s.rows.size(), 4);
    QCOMPARE(shape(s), QStringLiteral("1:商品编码;商品名称规格;商品单位;标准价格;条码;日期 | "
                                      "2:00123;铅笔, HB;支;1.5;6920000000001;2024-05-01 | "
                                      "3:0000000000000000001;笔记本\n大号;本;12.35;110101199001011000;2024-12-31 | "
                                      "5:007;橡皮;块;0.8;6921234567890;2025-01-02"));
    QVERIFY(!s.rows.at(2).cells.at(0).inexact);
    QVERIFY(s.rows.at(2).cells.at(4).inexact);
    QVERIFY(!s.rows.at(3).cells.at(4).inexact);
}

void tst_ImportReader::chosenSheetAndBrokenFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.xlsx"));
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    worksheet_write_string(workbook_add_worksheet(book, "first"), 0, 0, "one", nullptr);
    worksheet_write_string(workbook_add_worksheet(book, "second"), 2, 1, "two", nullptr);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    QCOMPARE(shape(readFile(path)), QStringLiteral("1:one"));
    const Sheet second = readFile(path, Encoding::Auto, QStringLiteral("second"));
    QCOMPARE(shape(second), QStringLiteral("3:;two"));
    QCOMPARE(second.sheetNames, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QVERIFY(!readFile(path, Encoding::Auto, QStringLiteral("third")).ok());

    const QString notZip = dir.filePath(QStringLiteral("bad.xlsx"));
    QFile f(notZip);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("商品编码,名称\n");
    f.close();
    QVERIFY(!readFile(notZip).ok());
    QVERIFY(!readFile(dir.filePath(QStringLiteral("missing.csv"))).ok());
}

void tst_ImportReader::hundredThousandRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(ws, 0, 0, "商品编码", nullptr);
    worksheet_write_string(ws, 0, 1, "标准价格", nullptr);
    constexpr int Rows = 100000;
    for (int r = 1; r <= Rows; ++r) {
        worksheet_write_string(ws, lxw_row_t(r), 0, QStringLiteral("%1").arg(r, 13, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 1, r / 100.0, nullptr);
    }
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    const Sheet s = readFile(path);
    QVERIFY2(s.ok(), qPrintable(s.error));
    QCOMPARE(s.rows.size(), Rows + 1);
    QCOMPARE(s.rows.at(1).cellText(0), QStringLiteral("0000000000001"));
    QCOMPARE(s.rows.at(12345).cellText(1), QStringLiteral("123.45"));
    QCOMPARE(s.rows.last().cellText(0), QStringLiteral("0000000100000"));
    QCOMPARE(s.rows.last().line, Rows + 1);
}

QTEST_GUILESS_MAIN(tst_ImportReader)
#include "tst_importreader.moc"
