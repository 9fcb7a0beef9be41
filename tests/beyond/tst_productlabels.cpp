#include "masterdata/ProductLabels.h"

#include <QDir>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace labels;

namespace {

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return QStringLiteral("<%1 did not finish>").arg(program);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A 300 dpi device, as a label printer or the PDF's raster would be.
QImage device300()
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return image;
}

} // namespace

class TestProductLabels : public QObject
{
    Q_OBJECT

private slots:
    void symbology_data();
    void symbology();
    void textIsFittedWithoutCuttingACharacter_data();
    void textIsFittedWithoutCuttingACharacter();
    void sheetBarcodesDecode();
};

void TestProductLabels::symbology_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("expected");
    QTest::newRow("ean-13") << QStringLiteral("6901234567892") << int(Symbology::Ean13);
    QTest::newRow("ean-13 wrong check digit") << QStringLiteral("6901234567893") << int(Symbology::Code128);
    QTest::newRow("twelve digits") << QStringLiteral("690123456789") << int(Symbology::Code128);
    QTest::newRow("letters") << QStringLiteral("SP-00042") << int(Symbology::Code128);
    QTest::newRow("fullwidth digits") << QStringLiteral("６９０１２３４５６７８９２") << int(Symbology::None);
    QTest::newRow("chinese") << QStringLiteral("笔001") << int(Symbology::None);
    QTest::newRow("empty") << QString() << int(Symbology::None);
}

void TestProductLabels::symbology()
{
    QFETCH(QString, code);
    QFETCH(int, expected);
    QCOMPARE(int(symbologyFor(code)), expected);
    const Bars bars = encodeBarcode(code, symbologyFor(code));
    QCOMPARE(bars.error.isEmpty(), expected != int(Symbology::None));
    QCOMPARE(bars.bars.isEmpty(), expected == int(Symbology::None));
}

void TestProductLabels::textIsFittedWithoutCuttingACharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expectedLines");
    QTest::addColumn<bool>("shrunk");
    QTest::addColumn<bool>("complete");
    QTest::newRow("short stays large") << QStringLiteral("中性笔") << 1 << false << true;
    QTest::newRow("long shrinks") << QStringLiteral("康乐牌纯净矿泉水特大家庭装五升桶装饮用水") << 1 << true << true;
    QTest::newRow("longer wraps")
        << QStringLiteral("康乐牌纯净矿泉水特大家庭装五升桶装饮用水买一送一限时特惠装康乐牌") << 2 << false << true;
    QTest::newRow("far too long ends with an ellipsis")
        << QStringLiteral("康乐牌纯净矿泉水特大家庭装五升桶装饮用水买一送一限时特惠装康乐牌纯净矿泉水特大家庭装五升桶装饮用水"
                          "买一送一限时特惠装康乐牌纯净矿泉水特大家庭装")
        << 2 << true << false;
    QTest::newRow("emoji and combining marks stay whole")
        << QStringLiteral("笔😀😀😀😀😀😀😀😀😀😀😀😀e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"
                          "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"
                          "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301")
        << 2 << true << false;
}

void TestProductLabels::textIsFittedWithoutCuttingACharacter()
{
    QFETCH(QString, text);
    QFETCH(int, expectedLines);
    QFETCH(bool, shrunk);
    QFETCH(bool, complete);
    const QImage device = device300();
    const QFont font(QStringLiteral("黑体"));
    const qreal width = 64.0 / 25.4 * 300; // a 70 mm label less its margins
    const FittedText fitted = fitText(text, font, width, &device, 10, 6, 2);
    QCOMPARE(fitted.lines.size(), expectedLines);
    QCOMPARE(fitted.points < 10, shrunk);
    QVERIFY(fitted.points >= 6);
    QFont used = font;
    used.setPointSizeF(fitted.points);
    const QFontMetricsF fm(used, &device);
    for (const QString &line : fitted.lines) {
        QVERIFY2(fm.horizontalAdvance(line) <= width, qPrintable(line));
        QVERIFY(!line.isEmpty());
        QVERIFY(!line.back().isHighSurrogate());
        QVERIFY(!line.front().isLowSurrogate() && line.front().category() != QChar::Mark_NonSpacing);
    }
    const QString joined = fitted.lines.join(QString());
    if (complete) {
        QCOMPARE(joined, text);
    } else {
        QVERIFY(joined.endsWith(u'…'));
        QVERIFY(text.startsWith(joined.chopped(1)));
        const QString rest = text.mid(joined.size() - 1);
        // Nothing left half printed: what follows the kept part starts a character.
        QVERIFY(!rest.front().isLowSurrogate() && rest.front().category() != QChar::Mark_NonSpacing);
    }
}

void TestProductLabels::sheetBarcodesDecode()
{
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("TW_KEEP_LABELS"));
    const QList<LabelProduct> products = {
        {QStringLiteral("6901234567892"), QStringLiteral("康乐牌纯净矿泉水特大家庭装五升桶装饮用水"), Money::fromRaw(125000)},
        {QStringLiteral("SP-00042"), QStringLiteral("中性笔"), Money::fromYuan(2)},
        {QStringLiteral("6921004000015"), QStringLiteral("笔记本"), Money::fromRaw(45000)},
    };
    // 3 products x 9 copies = 27 labels: a full sheet of 24 and 3 on a second page.
    printing::Job job = labelSheetJob(repeatCopies(products, 9));
    job.pdfPath = dir.filePath(QStringLiteral("labels.pdf"));
    printing::run(nullptr, printing::Mode::Pdf, job);
    QVERIFY(run(QStringLiteral("pdfinfo"), {job.pdfPath}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));

    int rc = -1;
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-png"),
                                     job.pdfPath, dir.filePath(QStringLiteral("page"))},
        &rc);
    QCOMPARE(rc, 0);
    // zbar reports equal symbols of one image once, so every label is cut out and read on its own.
    QStringList decoded;
    QStringList expected;
    const QList<LabelProduct> labels = repeatCopies(products, 9);
    for (int page = 1; page <= 2; ++page) {
        const QImage image(dir.filePath(QStringLiteral("page-%1.png").arg(page)));
        QVERIFY(!image.isNull());
        const int cellW = image.width() / 3;
        const int cellH = image.height() / 8;
        for (int cell = 0; cell < 24; ++cell) {
            const QString file = dir.filePath(QStringLiteral("cell-%1-%2.png").arg(page).arg(cell));
            QVERIFY(image.copy((cell % 3) * cellW, (cell / 3) * cellH, cellW, cellH).save(file));
            decoded << run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), file}).trimmed();
            const qsizetype index = (page - 1) * 24 + cell;
            expected << (index < labels.size() ? labels.at(index).code : QString());
        }
    }
    QCOMPARE(decoded, expected);
    // The price and the name are printed as text beside the bars.
    const QString text = run(QStringLiteral("pdftotext"), {job.pdfPath, QStringLiteral("-")});
    QCOMPARE(text.count(QStringLiteral("￥12.50")), 9);
    QCOMPARE(text.count(QStringLiteral("中性笔")), 9);
}

QTEST_MAIN(TestProductLabels)
#include "tst_productlabels.moc"
