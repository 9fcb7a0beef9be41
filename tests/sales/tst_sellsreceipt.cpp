/*
 * Checks the fixed-width lines of a till receipt, the labels of a sales bill and the wording of
 * the tenders that paid a sale. Small builders supply grid entries, a merged three-line grid and a
 * filled receipt; the tests pass these to the functions under test and compare whole strings, so
 * one space out of place fails. One test goes on to render the lines as a print job, first to
 * plain text and then to a recording device, to show that each line reaches the paper on its own.
 * The amounts in the receipt are given as texts and are not summed from the grid.
 */
#include "reports/engine/Printing.h"
#include "reports/engine/TextDevice.h"
#include "sales/SellsReceipt.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTest>

using namespace sales;

namespace {

// Price and count stay text, as a till field would hold them. Store and salesperson are the same
// in each entry, so the two P1 entries of threeLines differ in their count alone and can merge
// into one line.
SellsGrid::Entry entry(const QString &code, const QString &price, const QString &count)
{
    SellsGrid::Entry e;
    e.productNo = code;
    e.productName = QStringLiteral("名称");
    e.price = price;
    e.count = count;
    e.store = QStringLiteral("总仓库");
    e.offName = QStringLiteral("张三");
    e.offNo = QStringLiteral("Z01");
    return e;
}

// The till of the receipt tests: P1 entered twice (merged to 3), then P2 and P3 on top of it.
SellsGrid threeLines()
{
    // The order of entry shows in the result: the newest product stands first, so the receipt
    // lists P3, P2, P1. The second P1 raises the existing line from 1 to 3 and leaves it in its
    // place.
    SellsGrid g;
    g.addLine(entry("P1", "12.5", "1"));
    g.addLine(entry("P2", "20", "1"));
    g.addLine(entry("P1", "12.5", "2"));
    g.addLine(entry("P3", "7.3", "2"));
    return g;
}

// The amounts fit threeLines: 14.60 + 20.00 + 37.50 = 72.10, and 100 handed over leaves 27.90.
// They are printed from here whatever grid goes with them, so tests with other lines still carry
// these figures.
TextReceipt receipt(TillKind kind, const QString &customer)
{
    TextReceipt r;
    r.kind = kind;
    r.shopName = QStringLiteral("好又多商店");
    r.shopTel = QStringLiteral("010-5550100");
    r.customerName = customer;
    r.operatorName = QStringLiteral("系统管理员");
    r.saleNo = QStringLiteral("X20261215001001");
    r.dateText = QStringLiteral("2026-12-15");
    r.dueText = QStringLiteral("72.10");
    r.handedText = QStringLiteral("100");
    r.changeText = QStringLiteral("27.90");
    return r;
}

} // namespace

// Qt Test runs initTestCase once before the first test, and a slot ending in _data fills the rows
// for the test whose name it extends.
class TestSellsReceipt : public QObject
{
    Q_OBJECT
private slots:
    // The comparisons are exact, so the decimal and grouping signs of the machine's own locale
    // must not reach the formatted numbers.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void retailReceiptLines();
    void wholesaleReceiptDiffers();
    void padding_data();
    void padding();
    void longFieldsShiftTheLine();
    void receiptPrintsEveryLineApart();
    void billLabels_data();
    void billLabels();
    void receiptColumnsLineUpInItsFace_data();
    void receiptColumnsLineUpInItsFace();
    void tenderTextsFromTheStoredRows_data();
    void tenderTextsFromTheStoredRows();
};

void TestSellsReceipt::retailReceiptLines()
{
    // The customer field is padded to 15 columns and one space follows. 王先生 takes 6 columns, so 9
    // + 1 spaces come after it, and the 15-character sale number below gets just the one; that is
    // what puts the two right-hand labels under each other. Prices print as entered (12.5),
    // amounts with two decimals (37.50).
    const QStringList lines = sellsTextLines(receipt(TillKind::Retail, QStringLiteral("王先生")), threeLines());
    const QString sep = QStringLiteral("        --------------------------------------------------");
    const QStringList expected = {
        "         ",
        "                好又多商店",
        "         ",
        "        单位：王先生          收银员：系统管理员",
        "        编号：X20261215001001 日  期：2026-12-15",
        sep,
        "        商品                 │ 单价 │数量│扣率│  金额 ",
        sep,
        "        P3                  7.3     2  100%    14.60",
        "        P2                   20     1  100%    20.00",
        "        P1                 12.5     3  100%    37.50",
        sep,
        "  ",
        "        合计金额：72.10",
        "        收款金额：100.00",
        "        找    零：27.90",
        "         ",
        "          联系电话: 010-5550100",
        "  "};
    QCOMPARE(lines, expected);
    // Sixteen lines are fixed and each product adds one: 16 + 3 = 19. The wholesale receipt with a
    // single product comes to 17 by the same count.
    QCOMPARE(lines.size(), 19);
}

void TestSellsReceipt::wholesaleReceiptDiffers()
{
    // The kind is given twice, to the grid and to the receipt, and both must agree. What differs
    // from retail is checked by line index: the rule of 46 dashes at 5 and the column heading at
    // 6.
    SellsGrid g(TillKind::Wholesale);
    g.addLine(entry("P2", "20", "5"));
    const QStringList lines = sellsTextLines(receipt(TillKind::Wholesale, QStringLiteral("批发客户甲")), g);
    QCOMPARE(lines.size(), 17);
    QCOMPARE(lines.at(5), QStringLiteral("        ") + QString(46, u'-'));
    QCOMPARE(lines.at(6), QStringLiteral("        商品编码       │ 单价 │数量│扣率│  金额 "));
    QCOMPARE(lines.at(3), QStringLiteral("        单位：批发客户甲      收银员：系统管理员"));
}

void TestSellsReceipt::padding_data()
{
    // Each row holds a text, a width and the results of padding on the right and on the left.
    // Width counts a Chinese character as two, so 王 padded to 5 gets three spaces. The last text
    // is 18 wide against 15 and must come back whole, neither cut nor padded.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("left");
    QTest::newRow("ascii") << "ab" << 5 << "ab   " << "   ab";
    QTest::newRow("chineseCountsTwo") << "王" << 5 << "王   " << "   王";
    QTest::newRow("exact") << "abcde" << 5 << "abcde" << "abcde";
    QTest::newRow("longerIsKept") << "王先生王先生王先生" << 15 << "王先生王先生王先生" << "王先生王先生王先生";
}

void TestSellsReceipt::padding()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, right);
    QFETCH(QString, left);
    QCOMPARE(padRight(text, width), right);
    QCOMPARE(padLeft(text, width), left);
}

void TestSellsReceipt::longFieldsShiftTheLine()
{
    SellsGrid g;
    // Each value fills or overruns its column. Nothing may be cut, because a shortened code or
    // amount would be a wrong one: the fields run together and the rest of the line moves right.
    // The amount is 123456.78 x 1234567 = 152415666514.26.
    g.addLine(entry("6901234567890123", "123456.78", "1234567"));
    const QStringList lines = sellsTextLines(receipt(TillKind::Retail, QStringLiteral("王先生王先生王先生")), g);
    // The name is 18 columns wide in a field of 15, so no padding is added, but the single space
    // after the field still keeps it apart from the next label.
    QCOMPARE(lines.at(3), QStringLiteral("        单位：王先生王先生王先生 收银员：系统管理员"));
    QCOMPARE(lines.at(8), QStringLiteral("        6901234567890123123456.781234567  100%152415666514.26"));
}

void TestSellsReceipt::receiptPrintsEveryLineApart()
{
    const QStringList lines = sellsTextLines(receipt(TillKind::Retail, QStringLiteral("王先生")), threeLines());
    printing::Job job;
    job.name = QStringLiteral("receipt");
    // With no page margins, the indent on paper comes from the spaces at the start of the lines
    // alone.
    job.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    job.render = sellsTextRenderer(lines, TillKind::Retail);
    const QStringList printed = printing::renderToText(job).split(u'\n');
    // Blank lines and outer spaces are dropped on both sides before comparing. What remains must
    // agree in text, number and order, so two lines printed at one height or a line lost at the
    // page end would show.
    QStringList nonEmpty;
    for (const QString &l : printed)
        if (!l.trimmed().isEmpty())
            nonEmpty << l.trimmed();
    QStringList expected;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty())
            expected << l.trimmed();
    QCOMPARE(nonEmpty, expected);

    // Only the shop name is drawn in the larger size.
    printing::TextDevice device(QSize(9921, 14031), 1200);
    {
        // The inner block ends the painter before the recorded items are read. The page of 9921 x
        // 14031 dots is A4 at 1200 dots per inch, and newPage returns false, so the whole receipt
        // has to do with one page.
        QPainter p(&device);
        struct Target : printing::PrintTarget
        {
            QPainter &p;
            explicit Target(QPainter &painter) : p(painter) {}
            QPainter &painter() override { return p; }
            bool newPage() override { return false; }
            QRect pageRect() const override { return QRect(0, 0, 9921, 14031); }
            int resolution() const override { return 1200; }
        } target(p);
        job.render(target);
    }
    // Items of one printed line share a baseline; the shop name's is the only one in 14 points.
    double nameAscent = 0;
    for (const auto &item : device.items())
        if (item.text.contains(QStringLiteral("好又多商店")))
            nameAscent = item.ascent;
    QVERIFY(nameAscent > 0);
    // The name itself passes the test of being at least as tall, so a count of 1 means that no
    // other item was drawn in its size.
    int larger = 0;
    for (const auto &item : device.items()) {
        if (item.ascent >= nameAscent)
            ++larger;
    }
    QCOMPARE(larger, 1);
}

void TestSellsReceipt::billLabels_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<QString>("capitals");
    QTest::addColumn<QString>("remark");
    // The remark appears at a wholesale till when the amount handed over differs from the amount
    // due, and the rest is due less handed: 100.00 - 60 = 40.00, or -20.50 for 120.5. The
    // comparison is by value, so "100" equals "100.00" and leaves the remark empty. The handed
    // amount is repeated as typed, the rest gets two decimals, and the capitals follow the amount
    // due.
    const int w = int(TillKind::Wholesale);
    QTest::newRow("wholesalePartPayment") << w << "100.00" << "60" << "<大写：>壹佰元整" << "实收：60元;挂帐：40.00元";
    QTest::newRow("wholesaleEqual") << w << "100.00" << "100" << "<大写：>壹佰元整" << "";
    QTest::newRow("wholesaleOverpaid") << w << "100.00" << "120.5" << "<大写：>壹佰元整" << "实收：120.5元;挂帐：-20.50元";
    QTest::newRow("wholesaleNothingHanded") << w << "12.34" << "0" << "<大写：>壹拾贰元叁角肆分" << "实收：0元;挂帐：12.34元";
    QTest::newRow("retailNeverHasRemark") << int(TillKind::Retail) << "100.00" << "60" << "<大写：>壹佰元整" << "";
}

void TestSellsReceipt::billLabels()
{
    QFETCH(int, kind);
    QFETCH(QString, due);
    QFETCH(QString, handed);
    QFETCH(QString, capitals);
    QFETCH(QString, remark);
    SellBillInput in;
    // The data table carries the kind as an int, and it becomes the enum again here.
    in.kind = TillKind(kind);
    in.shopName = QStringLiteral("好又多商店");
    in.shopOther = QStringLiteral("北京路1号");
    in.shopTel = QStringLiteral("010-5550100");
    in.customerName = QStringLiteral("批发客户甲");
    in.saleNo = QStringLiteral("X20261215001001");
    in.dateText = QStringLiteral("2026-12-15");
    in.dueText = due;
    in.handedText = handed;
    in.storeName = QStringLiteral("总仓库");
    in.salespeople = {QStringLiteral("张三"), QStringLiteral("李四")};
    in.operatorName = QStringLiteral("系统管理员");
    const SellBillLabels l = sellBillLabels(in);
    // The title is the shop name with 销售单 appended; most other labels are plain copies. The
    // salespeople are joined with "、", which is why two of them are given.
    QCOMPARE(l.lbTitle, QStringLiteral("好又多商店销售单"));
    QCOMPARE(l.lbOther, QStringLiteral("北京路1号"));
    QCOMPARE(l.lbDw, QStringLiteral("批发客户甲"));
    QCOMPARE(l.lbDH, QStringLiteral("X20261215001001"));
    QCOMPARE(l.lbDate, QStringLiteral("2026-12-15"));
    QCOMPARE(l.lbTel, QStringLiteral("010-5550100"));
    QCOMPARE(l.lbUpCaseMoney, capitals);
    QCOMPARE(l.lbMoney, due);
    QCOMPARE(l.lbRemark, remark);
    QCOMPARE(l.lbStore, QStringLiteral("总仓库"));
    QCOMPARE(l.lbOff, QStringLiteral("张三、李四"));
    QCOMPARE(l.lbOper, QStringLiteral("系统管理员"));
}

void TestSellsReceipt::receiptColumnsLineUpInItsFace_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("retail") << int(TillKind::Retail);
    QTest::newRow("wholesale") << int(TillKind::Wholesale);
}

void TestSellsReceipt::receiptColumnsLineUpInItsFace()
{
    QFETCH(int, kind);
    // Padding counts GBK bytes: a Chinese character must take exactly two Latin widths, and
    // digits, letters and spaces one each.
    const QFontMetricsF fm(receiptFont(TillKind(kind), 10));
    const qreal one = fm.horizontalAdvance(u'0');
    QVERIFY(one > 0);
    for (const QChar c : QStringLiteral(" aW.%-"))
        QCOMPARE(fm.horizontalAdvance(c), one);
    // Compared without tolerance: four Chinese characters at two widths each make exactly eight. A
    // substitute font with other proportions fails here, and columns padded with spaces would no
    // longer line up in it.
    QCOMPARE(fm.horizontalAdvance(QStringLiteral("合计金额")), 8 * one);
}

void TestSellsReceipt::tenderTextsFromTheStoredRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QStringList>("lines"); // code|amount|reference
    QTest::addColumn<QStringList>("expected");
    // The cash line names what was handed over, not what is left of it after the change.
    QTest::newRow("card and cash with change")
        << int(TillKind::Retail) << QStringLiteral("20") << QStringList{"02|12|6222", "01|10|"}
        << QStringList{QStringLiteral("银行卡 12.00 6222"), QStringLiteral("现金 10.00")};
    // A stored-value card pays by its number alone: the receipt shows its last four characters.
    QTest::newRow("stored-value card masked")
        << int(TillKind::Retail) << QStringLiteral("20") << QStringList{"05|8|8800123", "01|12|"}
        << QStringList{QStringLiteral("储值卡 8.00 ***0123"), QStringLiteral("现金 12.00")};
    // No row is given for the rest, yet 100 - 60 = 40.00 is expected as a 挂账 line, because a
    // wholesale sale may leave an unpaid part on account. The 16-character reference shows as
    // twelve stars and its last four.
    QTest::newRow("wholesale rest on account")
        << int(TillKind::Wholesale) << QStringLiteral("100") << QStringList{"03|60|4200001234567890"}
        << QStringList{QStringLiteral("微信支付 60.00 ************7890"), QStringLiteral("挂账 40.00")};
    // Three characters are fewer than the four that stay readable, so nothing is masked. Code 09
    // is missing from the tender list, and its code then stands where the name would be.
    QTest::newRow("short reference whole, unknown tender by its code")
        << int(TillKind::Retail) << QStringLiteral("20") << QStringList{"09|5|123", "01|15|"}
        << QStringList{QStringLiteral("09 5.00 123"), QStringLiteral("现金 15.00")};
}

void TestSellsReceipt::tenderTextsFromTheStoredRows()
{
    QFETCH(int, kind);
    QFETCH(QString, due);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    const QList<Tender> tenders = {{QStringLiteral("01"), QStringLiteral("现金"), true, true, true, false},
                                   {QStringLiteral("02"), QStringLiteral("银行卡"), false, false, true, false},
                                   {QStringLiteral("03"), QStringLiteral("微信支付"), false, false, true, false},
                                   {QStringLiteral("05"), QStringLiteral("储值卡"), false, false, true, false},
                                   {QStringLiteral("06"), QStringLiteral("挂账"), false, false, true, true}};
    // The parsed amounts are dereferenced directly, so each row of the data table must hold
    // amounts that parse.
    SplitPayment split(TillKind(kind), *Money::parse(due), tenders);
    QList<TenderLine> tenderLines;
    for (const QString &line : std::as_const(lines)) {
        // split keeps empty parts, so "01|10|" still yields three fields and the cash line gets an
        // empty reference.
        const QStringList f = line.split(u'|');
        tenderLines.append({f[0], *Money::parse(f[1]), f[2]});
    }
    split.setLines(tenderLines);
    // The texts are made from what split reports as stored, not from the lines put in; this is how
    // the change and the unpaid rest can be accounted for.
    const QStringList texts = tenderReceiptTexts(split.stored(), tenders);
    QCOMPARE(texts, expected);

    // The text receipt prints them after the change, one "付款方式：" line each.
    TextReceipt r = receipt(TillKind(kind), QStringLiteral("王先生"));
    r.tenderTexts = texts;
    const QStringList printed = sellsTextLines(r, threeLines());
    // The change is the receipt builder's fixed 27.90 whatever the row's amount due, which makes
    // the line a steady anchor. The tender lines must follow it directly and in order, and the
    // total grows from 19 by exactly their number.
    const qsizetype change = printed.indexOf(QStringLiteral("        找    零：27.90"));
    QVERIFY(change > 0);
    for (qsizetype i = 0; i < texts.size(); ++i)
        QCOMPARE(printed.value(change + 1 + i), QStringLiteral("        付款方式：") + texts.at(i));
    QCOMPARE(printed.size(), 19 + texts.size());
}

QTEST_MAIN(TestSellsReceipt)
#include "tst_sellsreceipt.moc"
