#include "core/Gbk.h"
#include "sales/EscPosReceipt.h"
#include "tests/beyond/EscPosDecode.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

using namespace sales;
using escposcheck::decodeEscPos;
using escposcheck::sampleReceipt;

class TestEscPosReceipt : public QObject
{
    Q_OBJECT

private slots:
    void goldenReceipt_data();
    void goldenReceipt();
    void everyPrintedLineFitsThePaper_data();
    void everyPrintedLineFitsThePaper();
    void wrapNeverSplitsACharacter_data();
    void wrapNeverSplitsACharacter();
    void receiptLinesFromTheGrid();
    void memberLinesFollowTheChange();
};

void TestEscPosReceipt::goldenReceipt_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<QStringList>("tenders");
    QTest::addColumn<QString>("golden");
    // A sale in cash alone prints no tender line: its receipts are the ones printed before tenders existed.
    QTest::newRow("58mm") << int(RollPaper::Mm58) << false << QStringList() << QStringLiteral("receipt-58.txt");
    QTest::newRow("80mm") << int(RollPaper::Mm80) << false << QStringList() << QStringLiteral("receipt-80.txt");
    QTest::newRow("58mm reprint") << int(RollPaper::Mm58) << true << QStringList() << QStringLiteral("receipt-58-reprint.txt");
    // A split payment lists its tenders right under the change, each amount flush right like the totals.
    const QStringList split{QStringLiteral("银行卡 12.00 6222"), QStringLiteral("现金 18.00")};
    QTest::newRow("58mm split") << int(RollPaper::Mm58) << false << split << QStringLiteral("receipt-58-split.txt");
    QTest::newRow("80mm split reprint") << int(RollPaper::Mm80) << true << split
                                        << QStringLiteral("receipt-80-split-reprint.txt");
}

void TestEscPosReceipt::goldenReceipt()
{
    QFETCH(int, paper);
    QFETCH(bool, reprint);
    QFETCH(QStringList, tenders);
    QFETCH(QString, golden);
    RollReceipt r = sampleReceipt();
    r.reprint = reprint;
    r.tenderTexts = tenders;
    const QByteArray bytes = rollReceiptBytes(r, RollPaper(paper));
    QString error;
    const QString decoded = decodeEscPos(bytes, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QString path = QStringLiteral(TW_BEYOND_DATA "/") + golden;
    if (qEnvironmentVariableIsSet("TW_WRITE_GOLDEN")) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(decoded.toUtf8());
    }
    QFile in(path);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(path));
    QCOMPARE(decoded, QString::fromUtf8(in.readAll()));
    // The receipt starts from a reset printer and ends with the cut; it never opens the drawer.
    QVERIFY(bytes.startsWith(escpos::initialise()));
    QVERIFY(bytes.endsWith(escpos::cut()));
    QVERIFY(!bytes.contains(escpos::drawerPulse()));
}

void TestEscPosReceipt::everyPrintedLineFitsThePaper_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("columns");
    QTest::newRow("58mm") << int(RollPaper::Mm58) << 32;
    QTest::newRow("80mm") << int(RollPaper::Mm80) << 48;
}

void TestEscPosReceipt::everyPrintedLineFitsThePaper()
{
    QFETCH(int, paper);
    QFETCH(int, columns);
    RollReceipt r = sampleReceipt();
    r.shopName = QStringLiteral("城东新区康乐牌连锁超市第一百零八号分店");
    r.lines[0].code = QStringLiteral("ABCDEFGHIJKLMNOPQR");
    r.lines[0].quantityText = QStringLiteral("123456.789");
    r.lines[0].amount = Money::fromYuan(123456789);
    // A tender whose reference alone is wider than the paper, and one that fits only without its label.
    r.tenderTexts = {QStringLiteral("微信支付 100.00 ") + QString(36, u'*') + QStringLiteral("4321"),
                     QStringLiteral("银行卡 123456789.00 *****6222")};
    const QByteArray bytes = rollReceiptBytes(r, RollPaper(paper));
    QString error;
    const QString decoded = decodeEscPos(bytes, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    bool big = false;
    for (QString line : decoded.split(u'\n')) {
        // Printed width: commands take no room, but the double size set by GS ! 0x11 doubles it.
        if (line.contains(QStringLiteral("<GS ! 0x11>")))
            big = true;
        if (line.contains(QStringLiteral("<GS ! 0x00>")))
            big = false;
        line.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        const int width = gbk::width(line) * (big ? 2 : 1);
        QVERIFY2(width <= columns, qPrintable(QStringLiteral("%1 wider than %2: %3").arg(width).arg(columns).arg(line)));
    }
    // Nothing of the long texts is lost on the way.
    QString flat = decoded;
    flat.remove(QRegularExpression(QStringLiteral("<[^>]*>|\\n")));
    QVERIFY(flat.contains(QStringLiteral("康乐牌纯净矿泉水特大家庭装五升桶装饮用水")));
    QVERIFY(flat.contains(r.shopName));
    QVERIFY(decoded.contains(QStringLiteral("123456789.00")));
    // A wrapped tender is whole once the padding of its flush-right parts is taken out.
    const QString unpadded = QString(flat).remove(u' ');
    for (const QString &tender : std::as_const(r.tenderTexts))
        QVERIFY2(unpadded.contains(QString(tender).remove(u' ')), qPrintable(tender));
}

void TestEscPosReceipt::wrapNeverSplitsACharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("fits exactly") << QStringLiteral("中性笔ab") << 8 << QStringList{QStringLiteral("中性笔ab")};
    QTest::newRow("chinese across the edge")
        << QStringLiteral("a中性笔") << 4 << QStringList{QStringLiteral("a中"), QStringLiteral("性笔")};
    QTest::newRow("odd width") << QStringLiteral("康乐牌") << 3 << QStringList{QStringLiteral("康"), QStringLiteral("乐"), QStringLiteral("牌")};
    QTest::newRow("ascii") << QStringLiteral("abcdefg") << 3 << QStringList{QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("g")};
    QTest::newRow("empty") << QString() << 5 << QStringList{QString()};
    QTest::newRow("wider than the line") << QStringLiteral("康a") << 1 << QStringList{QStringLiteral("康"), QStringLiteral("a")};
}

void TestEscPosReceipt::wrapNeverSplitsACharacter()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(QStringList, expected);
    QCOMPARE(wrapByWidth(text, columns), expected);
}

void TestEscPosReceipt::receiptLinesFromTheGrid()
{
    SellsGrid grid;
    SellsGrid::Entry e;
    e.productNo = QStringLiteral("6921004000015");
    e.productName = QStringLiteral("中性笔");
    e.price = QStringLiteral("2");
    e.count = QStringLiteral("3");
    e.store = QStringLiteral("总仓库");
    grid.addLine(e);
    e.productNo = QStringLiteral("6921004000022");
    e.productName = QStringLiteral("铅笔");
    e.price = QStringLiteral("0.5");
    e.count = QStringLiteral("4");
    grid.addLine(e);
    const QList<RollReceiptLine> lines = rollReceiptLines(grid);
    QCOMPARE(lines.size(), 2);
    // New lines go on top, as the grid shows them.
    QCOMPARE(lines[0].name, QStringLiteral("铅笔"));
    QCOMPARE(lines[0].quantityText, QStringLiteral("4"));
    QCOMPARE(lines[0].amount, Money::fromYuan(2));
    QCOMPARE(lines[1].code, QStringLiteral("6921004000015"));
    QCOMPARE(lines[1].amount, Money::fromYuan(6));
}

// A member's sale names the masked card and the saving right under the change, on both papers; a
// sale without a member prints neither.
void TestEscPosReceipt::memberLinesFollowTheChange()
{
    RollReceipt r = sampleReceipt();
    for (RollPaper paper : {RollPaper::Mm58, RollPaper::Mm80}) {
        QString error;
        QVERIFY(!decodeEscPos(rollReceiptBytes(r, paper), &error).contains(QStringLiteral("会员")));
    }
    r.memberCardNo = QStringLiteral("******1234");
    r.memberSaving = *Money::parse(u"1.50");
    for (RollPaper paper : {RollPaper::Mm58, RollPaper::Mm80}) {
        QString error;
        const QStringList lines = decodeEscPos(rollReceiptBytes(r, paper), &error).split(u'\n');
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const qsizetype change = lines.indexOf(QRegularExpression(QStringLiteral("找    零：.*")));
        QVERIFY(change >= 0);
        const QString gap(rollColumns(paper) - 10 - 10, u' ');
        QCOMPARE(lines.value(change + 1), QStringLiteral("会员卡号：") + gap + QStringLiteral("******1234"));
        QCOMPARE(lines.value(change + 2).simplified(), QStringLiteral("会员优惠： 1.50"));
    }
}

QTEST_GUILESS_MAIN(TestEscPosReceipt)
#include "tst_escposreceipt.moc"
