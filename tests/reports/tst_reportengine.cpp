#include "reports/engine/Fonts.h"
#include "reports/engine/Format.h"
#include "reports/engine/Paginator.h"
#include "reports/engine/Printing.h"
#include "reports/engine/Renderer.h"
#include "reports/engine/TextDevice.h"
#include "tests/reports/PdfCheck.h"

#include <QDateTime>
#include <QFontInfo>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>

using namespace reports;

// The banded engine on small hand-made layouts: formatting, sums, page breaks, page numbers,
// repeated column headers, groups; checked on the laid-out pages, the PDF and its text.
class TestReportEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // The tests read what was printed.
        printing::setKeepText(true);
    }

    void formatValue_data();
    void formatValue();
    void pageBreaksAndPageNumbers_data();
    void pageBreaksAndPageNumbers();
    void groupHeaderMovesWithItsFirstLine();
    void groupSumsStartAgainPerGroupReportSumsDoNot();
    void moneySumIsExactNotSumOfRoundedLines();
    void emptyResultPrintsTitleAndCaptionsOnly();
    void namedLabelsTakeTheCallersText();
    void longTextIsCutAtItsColumn();
    void keysPrintWholeCondensed_data();
    void keysPrintWholeCondensed();
    void windowsFacesPrintChinese_data();
    void windowsFacesPrintChinese();
    void measuredAdvancesAreTheShapedOnes_data();
    void measuredAdvancesAreTheShapedOnes();
    void textsKeepToTheirColumns();
};

namespace {

Item label(const QString &text, double x, double w)
{
    Item i;
    i.text = text;
    i.rect = QRectF(x, 0, w, 8);
    return i;
}

Item field(const QString &column, double x, double w, Format format = Format::Auto)
{
    Item i;
    i.kind = Item::Kind::Field;
    i.field = column;
    i.format = format;
    i.rect = QRectF(x, 0, w, 8);
    return i;
}

Item sum(const QString &column, double x, SumScope scope, Format format = Format::Money, const QString &factor = {})
{
    Item i;
    i.kind = Item::Kind::Sum;
    i.field = column;
    i.factor = factor;
    i.format = format;
    i.scope = scope;
    i.rect = QRectF(x, 0, 40, 8);
    return i;
}

// A4 portrait with 10 mm margins: 277 mm of height. Title 20 and column header 10 leave 240 mm
// (24 lines of 10 mm) above the 7 mm page footer on page 1, 260 mm (26 lines) on later pages.
Layout listLayout(bool withSummary)
{
    Layout l;
    l.name = QStringLiteral("list");
    Item title = label(QStringLiteral("测试清单"), 0, 190);
    title.rect.setHeight(18);
    Item pageNo;
    pageNo.kind = Item::Kind::PageNumber;
    pageNo.text = QStringLiteral("第 %1 页 共 %2 页");
    pageNo.rect = QRectF(0, 0, 190, 7);
    l.bands = {
        Band{BandKind::Title, QStringLiteral("title"), 20, {title}, {}, true},
        Band{BandKind::ColumnHeader, QStringLiteral("columns"), 10,
             {label(QStringLiteral("编号"), 0, 40), label(QStringLiteral("金额"), 50, 40)}, {}, true},
        Band{BandKind::Detail, QStringLiteral("detail"), 10,
             {field(QStringLiteral("NO"), 0, 40), field(QStringLiteral("JE"), 50, 40, Format::Money)}, {}, true},
        Band{BandKind::PageFooter, QStringLiteral("footer"), 7, {pageNo}, {}, true},
    };
    if (withSummary)
        l.bands.push_back(Band{BandKind::Summary, QStringLiteral("summary"), 10,
                               {label(QStringLiteral("合计"), 0, 40), sum(QStringLiteral("JE"), 50, SumScope::Report)},
                               {}, true});
    return l;
}

DataSet numberedRows(int n)
{
    DataSet d({QStringLiteral("NO"), QStringLiteral("JE")});
    for (int i = 1; i <= n; ++i)
        d.addRow({QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), qlonglong(10000) * i});
    return d;
}

// Documents: a group header per DH, its lines, a footer with the document's total.
Layout documentLayout(double groupHeaderHeight = 10)
{
    Layout l;
    l.name = QStringLiteral("docs");
    Band header{BandKind::GroupHeader, QStringLiteral("group"), groupHeaderHeight,
                {label(QStringLiteral("单号："), 0, 20), field(QStringLiteral("DH"), 20, 40)}, QStringLiteral("DH"), true};
    l.bands = {
        Band{BandKind::Title, QStringLiteral("title"), 10, {label(QStringLiteral("单据"), 0, 100)}, {}, true},
        header,
        Band{BandKind::Detail, QStringLiteral("detail"), 10,
             {field(QStringLiteral("SP"), 0, 40), field(QStringLiteral("SL"), 50, 30, Format::Quantity),
              field(QStringLiteral("DJ"), 90, 40, Format::Money)},
             {}, true},
        Band{BandKind::GroupFooter, QStringLiteral("footer"), 10,
             {label(QStringLiteral("小计"), 0, 20), sum(QStringLiteral("DJ"), 90, SumScope::Group, Format::Money,
                                                         QStringLiteral("SL")),
              sum(QStringLiteral("SL"), 140, SumScope::Group, Format::Quantity)},
             {}, true},
        Band{BandKind::Summary, QStringLiteral("summary"), 10,
             {label(QStringLiteral("总计"), 0, 20), sum(QStringLiteral("DJ"), 90, SumScope::Report, Format::Money,
                                                         QStringLiteral("SL"))},
             {}, true},
    };
    return l;
}

QString textOf(const Document &doc)
{
    return printing::renderToText(makeJob(std::make_shared<const Document>(doc)));
}

} // namespace

void TestReportEngine::formatValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    const int M = int(Format::Money), Q = int(Format::Quantity), A = int(Format::Auto), D = int(Format::Date),
              DT = int(Format::DateTime);
    QTest::newRow("moneyRawTwoDecimals") << QVariant(qlonglong(25000)) << M << QStringLiteral("2.50");
    QTest::newRow("moneyRoundsHalfUp") << QVariant(qlonglong(123450)) << M << QStringLiteral("12.35");
    QTest::newRow("moneyNegative") << QVariant(qlonglong(-1234500)) << M << QStringLiteral("-123.45");
    QTest::newRow("moneyZero") << QVariant(qlonglong(0)) << M << QStringLiteral("0.00");
    QTest::newRow("moneyValue") << QVariant::fromValue(Money::fromRaw(70000)) << M << QStringLiteral("7.00");
    QTest::newRow("moneyNullIsBlank") << QVariant(QMetaType::fromType<qlonglong>()) << M << QString();
    QTest::newRow("quantityWhole") << QVariant(3.0) << Q << QStringLiteral("3");
    QTest::newRow("quantityHalf") << QVariant(2.5) << Q << QStringLiteral("2.5");
    QTest::newRow("quantityBinaryNoise") << QVariant(0.1 + 0.2) << Q << QStringLiteral("0.3");
    QTest::newRow("quantityNegative") << QVariant(-0.125) << Q << QStringLiteral("-0.125");
    QTest::newRow("quantityFromInteger") << QVariant(12) << Q << QStringLiteral("12");
    QTest::newRow("autoDoubleShortest") << QVariant(4.0) << A << QStringLiteral("4");
    QTest::newRow("autoTextAsIs") << QVariant(QStringLiteral("2026-12-01")) << A << QStringLiteral("2026-12-01");
    QTest::newRow("autoDateTime") << QVariant(QDateTime(QDate(2026, 12, 1), QTime(8, 5, 9))) << A
                                  << QStringLiteral("2026-12-01 08:05:09");
    QTest::newRow("dateOfDateTime") << QVariant(QDateTime(QDate(2026, 12, 1), QTime(8, 5, 9))) << D
                                    << QStringLiteral("2026-12-01");
    QTest::newRow("dateTimeTextAsIs") << QVariant(QStringLiteral("2026-12-01 08:05:09")) << DT
                                      << QStringLiteral("2026-12-01 08:05:09");
}

void TestReportEngine::formatValue()
{
    QFETCH(QVariant, value);
    QFETCH(int, format);
    QFETCH(QString, expected);
    QCOMPARE(reports::formatValue(value, Format(format)), expected);
}

void TestReportEngine::pageBreaksAndPageNumbers_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("withSummary");
    QTest::addColumn<QList<int>>("linesPerPage");
    QTest::newRow("fillsFirstPage") << 24 << false << QList<int>{24};
    QTest::newRow("oneMoreBreaks") << 25 << false << QList<int>{24, 1};
    QTest::newRow("laterPagesHoldMore") << 50 << false << QList<int>{24, 26};
    QTest::newRow("thirdPage") << 51 << false << QList<int>{24, 26, 1};
    QTest::newRow("summaryFits") << 23 << true << QList<int>{23};
    QTest::newRow("summaryGoesToNextPage") << 24 << true << QList<int>{24, 0};
}

void TestReportEngine::pageBreaksAndPageNumbers()
{
    QFETCH(int, rows);
    QFETCH(bool, withSummary);
    QFETCH(QList<int>, linesPerPage);
    const Document doc = paginate(listLayout(withSummary), numberedRows(rows));
    QCOMPARE(doc.pageCount(), linesPerPage.size());

    QTemporaryDir dir;
    printing::Job job = makeJob(std::make_shared<const Document>(doc));
    job.pdfPath = dir.filePath(QStringLiteral("list.pdf"));
    printing::run(nullptr, printing::Mode::Pdf, job);
    QCOMPARE(pdfcheck::pageCount(job.pdfPath), linesPerPage.size());

    const QStringList pages = printing::lastText().split(QLatin1Char('\f'));
    QCOMPARE(pages.size(), linesPerPage.size());
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        QStringList lines = pages[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (p == 0)
            QCOMPARE(lines.takeFirst(), QStringLiteral("测试清单"));
        // The column header heads every page; the page number closes it.
        QCOMPARE(lines.takeFirst(), QStringLiteral("编号 金额"));
        QCOMPARE(lines.takeLast(), QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(pages.size()));
        if (withSummary && p == pages.size() - 1) {
            // 1 + 2 + ... + rows yuan.
            QCOMPARE(lines.takeLast(), QStringLiteral("合计 %1.00").arg(rows * (rows + 1) / 2));
        }
        QCOMPARE(lines.size(), linesPerPage[p]);
        for (const QString &line : lines) {
            QCOMPARE(line, QStringLiteral("N%1 %2.00").arg(next, 3, 10, QLatin1Char('0')).arg(next));
            ++next;
        }
    }
    QCOMPARE(next, rows + 1);
}

void TestReportEngine::groupHeaderMovesWithItsFirstLine()
{
    // 277 mm: title 10, document A with 23 lines takes 10 + 230 + 10, ending at 260. B's header
    // alone would fit (270) but not with its first line (280): both go to page 2.
    DataSet d({QStringLiteral("DH"), QStringLiteral("SP"), QStringLiteral("SL"), QStringLiteral("DJ")});
    for (int i = 0; i < 23; ++i)
        d.addRow({QStringLiteral("A"), QStringLiteral("a%1").arg(i), 1.0, qlonglong(10000)});
    d.addRow({QStringLiteral("B"), QStringLiteral("b0"), 1.0, qlonglong(10000)});
    const Document doc = paginate(documentLayout(), d);
    QCOMPARE(doc.pageCount(), 2);
    QVERIFY(!doc.texts(0).contains(QStringLiteral("B")));
    const QStringList page2 = doc.texts(1);
    QCOMPARE(page2.mid(0, 3), (QStringList{QStringLiteral("单号："), QStringLiteral("B"), QStringLiteral("b0")}));
}

void TestReportEngine::groupSumsStartAgainPerGroupReportSumsDoNot()
{
    DataSet d({QStringLiteral("DH"), QStringLiteral("SP"), QStringLiteral("SL"), QStringLiteral("DJ")});
    // Statement order, not sorted: Z before A; a repeated number later is a new document.
    d.addRow({QStringLiteral("Z9"), QStringLiteral("p1"), 2.0, qlonglong(15000)});   // 3.00
    d.addRow({QStringLiteral("Z9"), QStringLiteral("p2"), 0.5, qlonglong(33333)});   // 1.6667
    d.addRow({QStringLiteral("A1"), QStringLiteral("p3"), 3.0, qlonglong(10000)});   // 3.00
    const Document doc = paginate(documentLayout(), d);
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(textOf(doc), QStringLiteral("单据\n"
                                         "单号： Z9\n"
                                         "p1 2 1.50\n"
                                         "p2 0.5 3.33\n"
                                         "小计 4.67 2.5\n"
                                         "单号： A1\n"
                                         "p3 3 1.00\n"
                                         "小计 3.00 3\n"
                                         "总计 7.67\n"));
}

void TestReportEngine::moneySumIsExactNotSumOfRoundedLines()
{
    // Three lines of 0.005 print as 0.01 each; their exact sum 0.015 prints as 0.02, not 0.03.
    DataSet d({QStringLiteral("NO"), QStringLiteral("JE")});
    for (int i = 0; i < 3; ++i)
        d.addRow({QStringLiteral("x"), qlonglong(50)});
    const Document doc = paginate(listLayout(true), d);
    const QStringList texts = doc.texts(0);
    QCOMPARE(texts.count(QStringLiteral("0.01")), 3);
    QVERIFY(texts.contains(QStringLiteral("0.02")));
}

void TestReportEngine::emptyResultPrintsTitleAndCaptionsOnly()
{
    Layout l = documentLayout();
    l.bands.push_back(Band{BandKind::ColumnHeader, QStringLiteral("columns"), 10,
                           {label(QStringLiteral("商品"), 0, 40), label(QStringLiteral("数量"), 50, 40)}, {}, true});
    const Document doc = paginate(l, DataSet({QStringLiteral("DH"), QStringLiteral("SP"), QStringLiteral("SL"),
                                              QStringLiteral("DJ")}));
    QCOMPARE(doc.pageCount(), 1);
    // The group header's caption prints, its field is blank; no lines, no totals.
    QCOMPARE(textOf(doc), QStringLiteral("单据\n商品 数量\n单号：\n"));
}

void TestReportEngine::namedLabelsTakeTheCallersText()
{
    Layout l = listLayout(false);
    Item unit = label(QStringLiteral("默认"), 100, 80);
    unit.name = QStringLiteral("lbUnit");
    l.band(BandKind::Title)->items.push_back(unit);
    Labels labels;
    QCOMPARE(paginate(l, numberedRows(1), labels).texts(0).at(1), QStringLiteral("默认"));
    labels.set(QStringLiteral("LBUNIT"), QStringLiteral("华联超市"));
    QCOMPARE(paginate(l, numberedRows(1), labels).texts(0).at(1), QStringLiteral("华联超市"));
}

void TestReportEngine::longTextIsCutAtItsColumn()
{
    Layout l = listLayout(false);
    DataSet d({QStringLiteral("NO"), QStringLiteral("JE")});
    d.addRow({QStringLiteral("一个非常非常长的商品名称不会跑进下一列里去"), qlonglong(10000)});
    const QString text = textOf(paginate(l, d));
    QVERIFY2(text.contains(QStringLiteral("一个非常") ) && text.contains(QStringLiteral("… 1.00")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("下一列里去")));
}

// A text up to two thirds wider than its box prints whole, condensed; only a text far too long
// is cut. Document numbers and date-times are never cut at their columns' widths.
void TestReportEngine::keysPrintWholeCondensed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("widthShare"); // the box's width as a share of the text's own width
    QTest::addColumn<bool>("whole");
    QTest::newRow("fits") << QStringLiteral("W20261215001001") << 1.2 << true;
    QTest::newRow("documentNumberInNarrowColumn") << QStringLiteral("W20261215001001") << 0.8 << true;
    QTest::newRow("dateTimeInNarrowColumn") << QStringLiteral("2026-12-15 10:30:00") << 0.65 << true;
    QTest::newRow("remarkFarTooLong") << QStringLiteral("一个非常非常长的备注不会跑进下一列里去") << 0.3 << false;
}

void TestReportEngine::keysPrintWholeCondensed()
{
    QFETCH(QString, text);
    QFETCH(double, widthShare);
    QFETCH(bool, whole);
    const QFontMetricsF metrics(qtFont(FontSpec{QStringLiteral("宋体"), 9}));
    const double width = metrics.horizontalAdvance(text) * widthShare;
    const TextFit fit = fitText(metrics, text, width);
    QCOMPARE(fit.text == text, whole);
    QVERIFY(fit.advance <= width + 1e-6);
    QVERIFY(fit.condense >= kMinCondense && fit.condense <= 1.0);
    if (!whole)
        QVERIFY(fit.text.endsWith(u'…'));
}

void TestReportEngine::windowsFacesPrintChinese_data()
{
    QTest::addColumn<QString>("face");
    for (const char *face : {"宋体", "黑体", "隶书", "楷体_GB2312", "SimSun"})
        QTest::newRow(face) << QString::fromUtf8(face);
}

void TestReportEngine::windowsFacesPrintChinese()
{
    QFETCH(QString, face);
    installFontSubstitutes();
    const QStringList substitutes = substitutesFor(face);
    QVERIFY(!substitutes.isEmpty());
    const QFont font = qtFont(FontSpec{face, 12});
    // The face resolves to one of its installed substitutes, which has glyphs for the
    // characters the reports print.
    const QString resolved = QFontInfo(font).family();
    QVERIFY2(substitutes.contains(resolved), qPrintable(resolved));
    const QRawFont raw = QRawFont::fromFont(font);
    for (const QChar c : QStringLiteral("销售单合计元："))
        QVERIFY2(raw.supportsCharacter(c), qPrintable(QString(c)));
}

// The renderer measures texts of digits, capitals and signs from their characters and pairs
// and remembers every other text: the advance must be the one Qt shapes for the whole text, in
// every face the reports print, kerning included.
void TestReportEngine::measuredAdvancesAreTheShapedOnes_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::newRow("宋体 9") << QStringLiteral("宋体") << 9.0 << false;
    QTest::newRow("宋体 9 bold") << QStringLiteral("宋体") << 9.0 << true;
    QTest::newRow("隶书 22") << QStringLiteral("隶书") << 22.0 << false;
    QTest::newRow("黑体 12") << QStringLiteral("黑体") << 12.0 << false;
}

void TestReportEngine::measuredAdvancesAreTheShapedOnes()
{
    QFETCH(QString, face);
    QFETCH(double, points);
    QFETCH(bool, bold);
    installFontSubstitutes();
    FontSpec spec{face, points};
    spec.bold = bold;
    printing::TextDevice device(QSize(9000, 13000), 1200);
    const QFontMetricsF metrics(qtFont(spec), &device);
    TextMeasure measure(metrics);
    const QStringList texts{
        QStringLiteral("1234567.89"), QStringLiteral("-0.50"), QStringLiteral("1,234.00"), QStringLiteral("2.5"),
        QStringLiteral("X20261215001001"), QStringLiteral("6900000012345"), QStringLiteral("2026-12-15 10:30:00"),
        QStringLiteral("12:30 2026/12/15 (7%) #9 +1"), QStringLiteral(" "),
        // Measured whole: letters (after a Latin letter the serif face's digits narrow), CJK.
        QStringLiteral("AVATAR TOYOTA LT (7%) #9/10 +1"), QStringLiteral("WAVE"),
        QStringLiteral("商品名称规格12号"), QStringLiteral("合计："), QStringLiteral("office fit"),
        QStringLiteral("第 3 页 共 233 页"), QStringLiteral("AV商"), QString()};
    // Twice: the second time from what the first one remembered.
    for (int round = 0; round < 2; ++round) {
        for (const QString &text : texts)
            QVERIFY2(qAbs(measure.advance(text) - metrics.horizontalAdvance(text)) < 1e-6,
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(text).arg(measure.advance(text))
                                    .arg(metrics.horizontalAdvance(text))));
    }
}

// Right-aligned numbers end at their column's right edge and centred texts sit on its middle,
// measured as Qt draws them; a text too wide for its column stays inside it, condensed or cut.
void TestReportEngine::textsKeepToTheirColumns()
{
    installFontSubstitutes();
    Document doc;
    doc.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                 QPageLayout::Millimeter);
    doc.pages.resize(1);
    auto place = [&doc](const QString &text, double x, double y, double w, Qt::Alignment align, bool bold = false) {
        PlacedItem item;
        item.rect = QRectF(x, y, w, 6);
        item.text = text;
        item.align = align;
        item.font.bold = bold;
        doc.pages[0].items.push_back(item);
    };
    const QStringList numbers{QStringLiteral("1.00"), QStringLiteral("12345.67"), QStringLiteral("-0.50"),
                              QStringLiteral("1.00"), QStringLiteral("AVA 77"), QStringLiteral("合计 9.10")};
    for (int i = 0; i < numbers.size(); ++i)
        place(numbers[i], 100, 10 + 6 * i, 30, Qt::AlignRight, i % 2 == 1);
    place(QStringLiteral("第 1 页 共 1 页"), 0, 60, 190, Qt::AlignHCenter);
    const QString tooLong = QStringLiteral("一个非常非常长的备注不会跑进下一列里去");
    const QString condensed = QStringLiteral("X20261215001001");
    place(tooLong, 0, 70, 20, Qt::AlignLeft);
    place(condensed, 0, 80, 20, Qt::AlignLeft);
    place(condensed, 0, 90, 20, Qt::AlignRight);

    class Target final : public printing::PrintTarget
    {
    public:
        explicit Target(printing::TextDevice &device) : m_device(device) { m_painter.begin(&device); }
        ~Target() override { m_painter.end(); }
        QPainter &painter() override { return m_painter; }
        bool newPage() override { m_device.newPage(); return true; }
        QRect pageRect() const override { return QRect(0, 0, 9000, 13000); }
        int resolution() const override { return 1200; }

    private:
        printing::TextDevice &m_device;
        QPainter m_painter;
    };
    printing::TextDevice device(QSize(9000, 13000), 1200);
    {
        Target target(device);
        renderDocument(doc, target);
    }
    const double perMm = 1200 / 25.4;
    const auto &items = device.items();
    QCOMPARE(int(items.size()), int(doc.pages[0].items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto &drawn = items[i];
        const PlacedItem &placed = doc.pages[0].items[i];
        const double left = placed.rect.left() * perMm;
        const double right = placed.rect.right() * perMm;
        const QString what = QStringLiteral("%1: %2 .. %3 in %4 .. %5").arg(drawn.text).arg(drawn.pos.x())
                                 .arg(drawn.pos.x() + drawn.width).arg(left).arg(right);
        QVERIFY2(drawn.pos.x() >= left - 0.1 && drawn.pos.x() + drawn.width <= right + 0.1, qPrintable(what));
        if (placed.align & Qt::AlignRight)
            QVERIFY2(qAbs(drawn.pos.x() + drawn.width - right) < 0.1, qPrintable(what));
        if (placed.align & Qt::AlignHCenter)
            QVERIFY2(qAbs(drawn.pos.x() + drawn.width / 2 - (left + right) / 2) < 0.1, qPrintable(what));
    }
    QVERIFY(items[numbers.size() + 1].text.endsWith(u'…'));
    // 26 mm of text in 20 mm: whole, condensed into the column (the loop above checked its edges).
    QCOMPARE(items[numbers.size() + 2].text, condensed);
    QCOMPARE(items[numbers.size() + 3].text, condensed);
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
