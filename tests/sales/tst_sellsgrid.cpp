/*
 * Checks the arithmetic and the line handling of a till's sales grid, and the small decisions
 * around it: whether an entry is accepted, whether a price is low, what change is due. Grid tests
 * feed entries through a shared builder, then read back cell texts, counts and totals, and some go
 * on to the lines derived for saving. The order of calls matters there, because a member set on
 * the grid reprices lines already present and those added later, until the grid is cleared.
 * Table-driven tests take their cases from a companion function. No grid outlives its test.
 */
#include "sales/SaleSave.h"
#include "sales/SellsGrid.h"
#include "sales/TillLogic.h"

#include <QLocale>
#include <QTest>

using sales::SellsGrid;

namespace {

// Builds a complete entry from the few values a test cares about. The store comes before the
// member price, so a test that sets a member price must spell out the store too. The label amount
// and list price are not set here; tests that need them assign them afterwards.
SellsGrid::Entry entry(const QString &code, const QString &price, const QString &count,
                       const QString &store = QStringLiteral("门市"), const QString &mem = QString(),
                       const QString &off = QStringLiteral("张三"), const QString &offNo = QStringLiteral("Z01"))
{
    SellsGrid::Entry e;
    e.productNo = code;
    e.productName = QStringLiteral("名称") + code;
    e.price = price;
    e.count = count;
    e.memPrice = mem;
    e.store = store;
    e.unit = QStringLiteral("个");
    e.offName = off;
    e.offNo = offNo;
    return e;
}

// Row texts of column 1 from row 1 to the last row, so the order and the trailing empty row show.
QStringList codes(const SellsGrid &g)
{
    // With three lines the grid has five rows, so rows 1 to 4 yield four texts, the last of them
    // empty. The result is thus one longer than the number of lines, even for an empty grid.
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.cell(r, SellsGrid::ColCode);
    return out;
}

} // namespace

// QTest runs the private slots in order of declaration and calls the slot with the same name plus
// _data first to fill the table. A new test must be declared here as a slot, or it will not run.
class TestSellsGrid : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. It fixes the default locale for the whole process, so code that
    // formats through a default QLocale gives a decimal point on every machine, as the expected
    // texts require.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void startsWithHeadingAndOneEmptyRow();
    void newLineGoesOnTop();
    void memberPrices();
    void memberLinesMergeAtTheMemberPrice();
    void memberPriceIsNoCashierDiscount();
    void insertedLineCells();
    void merge_data();
    void merge();
    void mergeKeepsFirstEntryColumns();
    void scaleLabelLineKeepsItsAmount();
    void deleteLine_data();
    void deleteLine();
    void clearEmptiesEverything();
    void soldQuantityCountsOnlyThatProduct();
    void total_data();
    void total();
    void distinctOffNames();
    void formatQuantity_data();
    void formatQuantity();

    // The slots from here on build no grid. They pass plain values to free functions and to
    // Payment, so a failure here points to the decision logic and not to the handling of rows.
    void checkPrice_data();
    void checkPrice();
    void checkEntry_data();
    void checkEntry();
    void printCheck_data();
    void printCheck();
    void change_data();
    void change();
    void amounts_data();
    void amounts();
};

void TestSellsGrid::startsWithHeadingAndOneEmptyRow()
{
    SellsGrid g(sales::TillKind::Wholesale);
    // An empty grid still has two rows: the heading in row 0 and the empty row below it. Neither
    // counts as a line.
    QCOMPARE(g.rowCount(), 2);
    QCOMPARE(g.lineCount(), 0);
    QCOMPARE(g.lineRows(), 0);
    QCOMPARE(g.cell(0, 1), QStringLiteral("商品编号"));
    QCOMPARE(g.cell(0, 11), QStringLiteral("销售员"));
    // Only the till kind differs here: the same column 11 is headed differently for retail and
    // wholesale.
    QCOMPARE(SellsGrid(sales::TillKind::Retail).cell(0, 11), QStringLiteral("促销员"));
    QCOMPARE(SellsGrid::headings(sales::TillKind::Retail).size(), 13);
    // Width 0 hides a column, but its cells are still filled. These are the discount rate, the
    // member price and member amount, the unit and the salesperson's number, as the full row in
    // insertedLineCells shows.
    const QList<int> hidden = {4, 7, 8, 10, 12};
    for (int c : hidden)
        QCOMPARE(SellsGrid::widths(sales::TillKind::Retail).at(c), 0);
    QCOMPARE(SellsGrid::widths(sales::TillKind::Wholesale).at(2), 114);
}

void TestSellsGrid::newLineGoesOnTop()
{
    SellsGrid g;
    g.addLine(entry("A", "10", "1"));
    g.addLine(entry("B", "20", "1"));
    g.addLine(entry("C", "30", "2"));
    // The newest line takes row 1 and pushes the others down, so row numbers taken before an
    // addLine that inserts no longer fit afterwards. Three lines plus the heading and the empty
    // row make five rows.
    QCOMPARE(codes(g), QStringList({"C", "B", "A", ""}));
    QCOMPARE(g.rowCount(), 5);
    QCOMPARE(g.lineCount(), 3);
}

void TestSellsGrid::insertedLineCells()
{
    SellsGrid g;
    QCOMPARE(g.addLine(entry("P1", "12.5", "3", "门市", "11")), SellsGrid::AddResult::Inserted);
    // The price is kept as it was typed, while amounts are written with two decimals: 12.5 × 3 =
    // 37.50 at the price and 11 × 3 = 33.00 at the member price.
    const QStringList expected = {"", "P1", "名称P1", "12.5", "100", "3", "37.50", "11", "33.00", "门市", "个", "张三", "Z01"};
    QCOMPARE(g.row(1), expected);
    // Without a lowest price the line's price stands in for it.
    g.addLine(entry("P2", "2.25", "2"));
    QCOMPARE(g.cell(1, SellsGrid::ColMemPrice), QStringLiteral("2.25"));
    QCOMPARE(g.cell(1, SellsGrid::ColMemAmount), QStringLiteral("4.50"));
    // Zero is a quantity like any other.
    g.addLine(entry("P3", "9", "0"));
    QCOMPARE(g.cell(1, SellsGrid::ColAmount), QStringLiteral("0.00"));
}

void TestSellsGrid::merge_data()
{
    QTest::addColumn<QString>("price2");
    QTest::addColumn<QString>("store2");
    QTest::addColumn<QString>("count2");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("topCount");
    QTest::addColumn<QString>("topAmount");
    // An entry merges when product, price and store all match. Quantities then add up and the
    // amount follows: 1 + 2 = 3, and 12.5 × 3 = 37.50.
    QTest::newRow("samePriceSameStore") << "12.5" << "门市" << "2" << 1 << "3" << "37.50";
    QTest::newRow("fractionalQuantities") << "12.5" << "门市" << "0.2" << 1 << "1.2" << "15.00";
    QTest::newRow("otherPrice") << "13" << "门市" << "2" << 2 << "2" << "26.00";
    // Prices have to match as written: 12.50 equals 12.5 in value, yet it opens a second line,
    // with 12.50 × 2 = 25.00 on top.
    QTest::newRow("samePriceWrittenDifferently") << "12.50" << "门市" << "2" << 2 << "2" << "25.00";
    QTest::newRow("otherStore") << "12.5" << "仓库" << "2" << 2 << "2" << "25.00";
}

void TestSellsGrid::merge()
{
    QFETCH(QString, price2);
    QFETCH(QString, store2);
    QFETCH(QString, count2);
    QFETCH(int, lines);
    QFETCH(QString, topCount);
    QFETCH(QString, topAmount);
    SellsGrid g;
    g.addLine(entry("P1", "12.5", "1"));
    g.addLine(entry("P1", price2, count2, store2));
    QCOMPARE(g.lineCount(), lines);
    QCOMPARE(g.lineRows(), lines);
    // Row 1 holds the merged line if the entries merged, and otherwise the second entry alone. The
    // expected count is therefore 3 in the first case of the table but 2 where a new line was
    // made.
    QCOMPARE(g.cell(1, SellsGrid::ColCount), topCount);
    QCOMPARE(g.cell(1, SellsGrid::ColAmount), topAmount);
}

void TestSellsGrid::mergeKeepsFirstEntryColumns()
{
    SellsGrid g;
    g.addLine(entry("P1", "10", "1", "门市", "8", "张三", "Z01"));
    g.addLine(entry("Q", "1", "1"));
    g.addLine(entry("P1", "10", "0.1", "门市", "9", "李四", "Z02"));
    // The merged line stays where it was, below the later line.
    QCOMPARE(codes(g), QStringList({"Q", "P1", ""}));
    // Quantity and amount are recomputed on a merge: 1 + 0.1 = 1.1 and 10 × 1.1 = 11.00. The
    // member price, member amount and salesperson stay as the first entry left them, so the member
    // amount remains 8.00.
    QCOMPARE(g.cell(2, SellsGrid::ColCount), QStringLiteral("1.1"));
    QCOMPARE(g.cell(2, SellsGrid::ColAmount), QStringLiteral("11.00"));
    QCOMPARE(g.cell(2, SellsGrid::ColMemPrice), QStringLiteral("8"));
    QCOMPARE(g.cell(2, SellsGrid::ColMemAmount), QStringLiteral("8.00"));
    QCOMPARE(g.cell(2, SellsGrid::ColOffName), QStringLiteral("张三"));
    QCOMPARE(g.cell(2, SellsGrid::ColOffNo), QStringLiteral("Z01"));
    QCOMPARE(g.lineCount(), 2);
}

void TestSellsGrid::deleteLine_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("top") << 1 << true << QStringList({"B", "A", ""});
    QTest::newRow("middle") << 2 << true << QStringList({"C", "A", ""});
    QTest::newRow("last") << 3 << true << QStringList({"C", "B", ""});
    // Three lines fill rows 1 to 3, which makes row 4 the trailing empty row. That row, the
    // heading and a row outside the grid are all refused, and the lines must come through
    // unchanged.
    QTest::newRow("emptyRow") << 4 << false << QStringList({"C", "B", "A", ""});
    QTest::newRow("headingRow") << 0 << false << QStringList({"C", "B", "A", ""});
    QTest::newRow("beyond") << 9 << false << QStringList({"C", "B", "A", ""});
}

void TestSellsGrid::deleteLine()
{
    QFETCH(int, row);
    QFETCH(bool, deleted);
    QFETCH(QStringList, after);
    SellsGrid g;
    g.addLine(entry("A", "1", "1"));
    g.addLine(entry("B", "2", "1"));
    g.addLine(entry("C", "3", "1"));
    QCOMPARE(g.deleteLine(row), deleted);
    QCOMPARE(codes(g), after);
    // The expected list includes the empty row's text, hence the minus one.
    QCOMPARE(g.lineCount(), after.size() - 1);
    QCOMPARE(g.cell(0, 1), QStringLiteral("商品编号"));
}

void TestSellsGrid::clearEmptiesEverything()
{
    SellsGrid g;
    g.addLine(entry("A", "1", "1"));
    g.addLine(entry("B", "2", "1"));
    g.clear();
    QCOMPARE(g.rowCount(), 2);
    QCOMPARE(g.lineCount(), 0);
    // After clearing, row 1 is the empty row again, with 13 blank cells. Deleting it must fail and
    // must not push the line count below zero.
    QCOMPARE(g.row(1), QStringList(13, QString()));
    QVERIFY(!g.deleteLine(1));
    QCOMPARE(g.lineCount(), 0);
    QCOMPARE(g.cell(0, 2), QStringLiteral("商品名称"));
}

void TestSellsGrid::soldQuantityCountsOnlyThatProduct()
{
    SellsGrid g;
    g.addLine(entry("A", "1", "2"));
    // The different price keeps this as a second line of A, so the sum has to run over several
    // lines: 2 + 0.5 = 2.5. Product AB guards against matching by the start of the code.
    g.addLine(entry("A", "1.5", "0.5"));
    g.addLine(entry("AB", "1", "7"));
    QCOMPARE(g.soldQuantity("A"), 2.5);
    QCOMPARE(g.soldQuantity("AB"), 7.0);
    QCOMPARE(g.soldQuantity("Z"), 0.0);
}

void TestSellsGrid::total_data()
{
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QString>("total");
    QTest::newRow("empty") << QStringList() << QStringList() << "0.0000";
    // 12.5 × 2 + 3 × 1 + 0.99 × 10 = 25 + 3 + 9.90 = 37.90, shown with four decimals.
    QTest::newRow("threeLines") << QStringList({"12.5", "3", "0.99"}) << QStringList({"2", "1", "10"}) << "37.9000";
    QTest::newRow("fourDecimalPrices") << QStringList({"0.3333"}) << QStringList({"3"}) << "0.9999";
    // Each line is brought to four decimals before adding: 0.00015 becomes 0.0002, and twice that
    // is 0.0004. Rounding only the sum would give 0.0003.
    QTest::newRow("roundingPerLine") << QStringList({"0.00015", "0.00015"}) << QStringList({"1", "1"}) << "0.0004";
}

void TestSellsGrid::total()
{
    QFETCH(QStringList, prices);
    QFETCH(QStringList, counts);
    QFETCH(QString, total);
    SellsGrid g;
    // The index serves as the product code, so no two entries can merge and each price keeps its
    // own line. Both lists must have the same length, since they are read in step.
    for (int i = 0; i < prices.size(); ++i)
        g.addLine(entry(QString::number(i), prices.at(i), counts.at(i)));
    QCOMPARE(g.total().toString(4), total);
}

void TestSellsGrid::distinctOffNames()
{
    SellsGrid g(sales::TillKind::Wholesale);
    g.addLine(entry("A", "1", "1", "s", "", "张三", "Z01"));
    g.addLine(entry("B", "1", "1", "s", "", "", ""));
    g.addLine(entry("C", "1", "1", "s", "", "李四", "Z02"));
    g.addLine(entry("D", "1", "1", "s", "", "张三", "Z01"));
    // The line without a name adds nothing and the repeated name is listed once. Read from the top
    // or from the bottom, the expected order is the same.
    QCOMPARE(g.distinctOffNames(), QStringList({"张三", "李四"}));
}

void TestSellsGrid::formatQuantity_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 3.0 << "3";
    QTest::newRow("zero") << 0.0 << "0";
    // In binary doubles 0.1 + 0.2 comes out slightly above 0.3. Adding up quantities produces such
    // remainders, and they must not reach the text in the grid.
    QTest::newRow("binaryNoise") << 0.1 + 0.2 << "0.3";
    QTest::newRow("fraction") << 2.5 << "2.5";
    QTest::newRow("negative") << -1.25 << "-1.25";
}

void TestSellsGrid::formatQuantity()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(sales::formatQuantity(value), text);
}

void TestSellsGrid::checkPrice_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("lowest");
    QTest::addColumn<int>("verdict");
    QTest::newRow("above") << "12" << "10" << int(sales::PriceVerdict::Ok);
    // The lowest price itself is still allowed, and the comparison is by value, so 10.00 equals
    // 10. The next case shows that a difference in the fourth decimal is enough to fall below.
    QTest::newRow("equal") << "10.00" << "10" << int(sales::PriceVerdict::Ok);
    QTest::newRow("belowByOneTenThousandth") << "9.9999" << "10" << int(sales::PriceVerdict::BelowLowest);
    QTest::newRow("priceNotANumber") << "1x" << "10" << int(sales::PriceVerdict::Incomplete);
    QTest::newRow("lowestEmpty") << "12" << "" << int(sales::PriceVerdict::Incomplete);
}

void TestSellsGrid::checkPrice()
{
    QFETCH(QString, price);
    QFETCH(QString, lowest);
    QFETCH(int, verdict);
    // Verdicts travel through the table as int, so both sides are compared as numbers. A failure
    // message therefore shows the number of the verdict.
    QCOMPARE(int(sales::checkPrice(price, lowest)), verdict);
}

void TestSellsGrid::checkEntry_data()
{
    using V = sales::EntryVerdict;
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("promoter");
    QTest::addColumn<bool>("customer");
    QTest::addColumn<bool>("product");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("checkStore");
    QTest::addColumn<QString>("sellable");
    QTest::addColumn<int>("verdict");
    const int r = int(sales::TillKind::Retail);
    const int w = int(sales::TillKind::Wholesale);
    QTest::newRow("retailNoPromoter") << r << false << true << true << "1" << "5" << false << "0" << int(V::Ignore);
    // The missing promoter is decided before the quantity is looked at, so the unreadable quantity
    // does not turn the result into BadQuantity.
    QTest::newRow("retailNoPromoterBadQuantityStillIgnored") << r << false << true << true << "x" << "5" << false << "0" << int(V::Ignore);
    QTest::newRow("wholesaleNoCustomer") << w << true << false << true << "1" << "5" << false << "0" << int(V::NoCustomer);
    // Each till kind requires its own person: wholesale needs a customer and does without a
    // salesperson, while retail needs a promoter and, as the rows below show, does without a
    // customer.
    QTest::newRow("wholesaleNoSalesperson") << w << false << true << true << "1" << "5" << false << "0" << int(V::Accept);
    QTest::newRow("noProduct") << r << true << false << false << "1" << "5" << false << "0" << int(V::NoProduct);
    QTest::newRow("quantityLetters") << r << true << false << true << "1a" << "5" << false << "0" << int(V::BadQuantity);
    QTest::newRow("quantityEmpty") << r << true << false << true << "" << "5" << false << "0" << int(V::BadQuantity);
    QTest::newRow("negative") << r << true << false << true << "-1" << "5" << false << "0" << int(V::NegativeQuantity);
    // Zero is accepted even with the stock check on and nothing sellable, because 0 is not above
    // 0.
    QTest::newRow("zero") << r << true << false << true << "0" << "5" << true << "0" << int(V::Accept);
    // An unreadable price gives the same verdict as an unreadable quantity; there is no separate
    // one for it in this case.
    QTest::newRow("priceNotMoney") << r << true << false << true << "1" << "5..0" << false << "0" << int(V::BadQuantity);
    QTest::newRow("aboveSellable") << r << true << false << true << "3" << "5" << true << "2" << int(V::AboveSellable);
    QTest::newRow("equalSellable") << r << true << false << true << "2" << "5" << true << "2" << int(V::Accept);
    QTest::newRow("aboveSellableNoCheck") << r << true << false << true << "3" << "5" << false << "2" << int(V::Accept);
    // The sellable quantity may be negative, and 3 is above -1. The stock limit applies to
    // wholesale as well as retail.
    QTest::newRow("wholesaleAboveSellable") << w << false << true << true << "3" << "5" << true << "-1" << int(V::AboveSellable);
}

void TestSellsGrid::checkEntry()
{
    QFETCH(int, kind);
    QFETCH(bool, promoter);
    QFETCH(bool, customer);
    QFETCH(bool, product);
    QFETCH(QString, count);
    QFETCH(QString, price);
    QFETCH(bool, checkStore);
    QFETCH(QString, sellable);
    QFETCH(int, verdict);
    sales::EntryCheck c;
    c.kind = sales::TillKind(kind);
    c.hasPromoter = promoter;
    c.hasCustomer = customer;
    c.productReady = product;
    c.count = count;
    c.price = price;
    c.checkStore = checkStore;
    c.sellable = sellable;
    QCOMPARE(int(sales::checkEntry(c)), verdict);
}

void TestSellsGrid::printCheck_data()
{
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("checked");
    // The answer is checked unless the value clearly says no. A missing row, an empty text and an
    // unreadable word all leave it checked; in this table only 0 and FALSE clear it.
    QTest::newRow("noRow") << false << "" << true;
    QTest::newRow("minusOne") << true << "-1" << true;
    QTest::newRow("zero") << true << "0" << false;
    QTest::newRow("trueMixedCase") << true << "tRuE" << true;
    QTest::newRow("false") << true << "FALSE" << false;
    QTest::newRow("unreadable") << true << "yes" << true;
    QTest::newRow("empty") << true << "" << true;
}

void TestSellsGrid::printCheck()
{
    QFETCH(bool, hasRow);
    QFETCH(QString, value);
    QFETCH(bool, checked);
    // Keeps a missing row apart from a row with empty text, which a plain string could not do.
    const std::optional<QString> v = hasRow ? std::optional<QString>(value) : std::nullopt;
    QCOMPARE(sales::printCheckFromSysVariable(v), checked);
}

void TestSellsGrid::change_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<QString>("change");
    QTest::newRow("exact") << "85" << "85.00" << "0.00";
    // Change is the money handed over less the amount due, here 100 − 85 = 15. It never drops
    // below zero in this table: too little money, unreadable text and a negative sum all give
    // 0.00.
    QTest::newRow("more") << "85" << "100" << "15.00";
    QTest::newRow("less") << "85" << "60" << "0.00";
    QTest::newRow("empty") << "85" << "" << "0.00";
    QTest::newRow("twoPoints") << "85" << "1.0.0" << "0.00";
    QTest::newRow("negative") << "0" << "-5" << "0.00";
    QTest::newRow("zeroDue") << "0" << "0" << "0.00";
}

void TestSellsGrid::change()
{
    QFETCH(QString, due);
    QFETCH(QString, handed);
    QFETCH(QString, change);
    // The parsed amount is dereferenced without a check, so the due column must hold readable
    // amounts. Only the handed column may hold bad text.
    const sales::Payment p(*Money::parse(due));
    QCOMPARE(p.changeText(handed), change);
}

void TestSellsGrid::amounts_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<bool>("saveable");
    QTest::addColumn<QString>("takings");
    QTest::addColumn<QString>("received");
    // Takings are what stays in the till, at most the amount due: 85 of the 100 handed over, with
    // 15 going back. In a part payment all 60 stay.
    QTest::newRow("changeGiven") << "85" << "100" << true << "85.00" << "85.00";
    QTest::newRow("partPayment") << "100" << "60" << true << "60.00" << "60.00";
    QTest::newRow("nothingHanded") << "100" << "0" << true << "0.00" << "0.00";
    QTest::newRow("dueShownRounded") << "12.3456" << "20" << true << "12.35" << "12.35";
    // Unreadable or empty input yields no amounts at all, unlike a typed 0, which can be saved
    // with takings of 0.00.
    QTest::newRow("empty") << "100" << "" << false << "" << "";
    QTest::newRow("notANumber") << "100" << "6..0" << false << "" << "";
}

void TestSellsGrid::amounts()
{
    QFETCH(QString, total);
    QFETCH(QString, handed);
    QFETCH(bool, saveable);
    QFETCH(QString, takings);
    QFETCH(QString, received);
    const sales::Payment p(*Money::parse(total));
    const auto a = p.amounts(handed);
    QCOMPARE(a.has_value(), saveable);
    // Without amounts there is nothing more to compare, and reading through the empty optional
    // would be undefined.
    if (!a)
        return;
    QCOMPARE(a->takings().toString(), takings);
    QCOMPARE(a->received().toString(), received);
    // Takings and change together must give back exactly the money handed over, such as 85 + 15 =
    // 100 or 60 + 0 = 60.
    QCOMPARE(a->takings() + a->change, a->handed);
}

// A scale label's line stands on its own (two labels of one product at one price are two lines,
// an ordinary entry does not merge into it) and its amount is the label's, in the grid, in the
// total and in the line the save stores, not quantity × price.
void TestSellsGrid::scaleLabelLineKeepsItsAmount()
{
    SellsGrid g;
    SellsGrid::Entry label = entry(QStringLiteral("P1"), QStringLiteral("6"), QStringLiteral("2.058"));
    // Setting this amount is what turns the entry into a label line; product, price and store are
    // the same as in the ordinary entries below.
    label.labelAmount = QStringLiteral("12.35");
    QCOMPARE(g.addLine(label), SellsGrid::AddResult::Inserted);
    QCOMPARE(g.addLine(label), SellsGrid::AddResult::Inserted);
    QCOMPARE(g.addLine(entry(QStringLiteral("P1"), QStringLiteral("6"), QStringLiteral("1"))), SellsGrid::AddResult::Inserted);
    // The second ordinary entry passes over both labels and joins the ordinary line in row 1,
    // giving it quantity 2. The labels are in rows 2 and 3.
    QCOMPARE(g.addLine(entry(QStringLiteral("P1"), QStringLiteral("6"), QStringLiteral("1"))), SellsGrid::AddResult::Merged);
    QCOMPARE(g.lineCount(), 3);
    QCOMPARE(g.cell(2, SellsGrid::ColAmount), QStringLiteral("12.35"));
    QCOMPARE(g.labelAmount(2), Money::parse(u"12.35"));
    QCOMPARE(g.labelAmount(1), std::nullopt);
    // 12.35 + 12.35 + 2 × 6, where 2.058 × 6 would give 12.348 a label.
    QCOMPARE(g.total().toString(4), QStringLiteral("36.7000"));
    const QList<sales::SaleLine> lines = sales::saleLines(g);
    QCOMPARE(lines.size(), 3);
    // Saved lines follow the grid from the top, so index 0 is row 1 with 2 × 6 = 12, and index 1
    // is the label in row 2.
    QCOMPARE(lines.at(0).amount().toString(4), QStringLiteral("12.0000"));
    QCOMPARE(lines.at(1).amount().toString(4), QStringLiteral("12.3500"));
    QCOMPARE(lines.at(1).count, 2.058);
    QVERIFY(g.deleteLine(2));
    // 36.70 − 12.35 = 24.35: the deleted label takes its own amount with it, and the remaining
    // label keeps the one it had.
    QCOMPARE(g.total().toString(4), QStringLiteral("24.3500"));
}

// A member's card: lines whose member price is lower are sold at it, a line at or below it stays;
// a scale label keeps its amount; lines added later follow; the saving is the difference; clearing ends it.
void TestSellsGrid::memberPrices()
{
    SellsGrid g;
    g.addLine(entry("P1", "2", "3", QStringLiteral("门市"), "1.5"));
    g.addLine(entry("P2", "1", "2", QStringLiteral("门市"), "1"));
    g.addLine(entry("P3", "4", "1", QStringLiteral("门市"), "5")); // typed below the member price: stays
    SellsGrid::Entry label = entry("P4", "9", "1", QStringLiteral("门市"), "1");
    label.labelAmount = QStringLiteral("7.77");
    g.addLine(label);
    // 2 × 3 + 1 × 2 + 4 × 1 + 7.77 = 19.77. The label contributes its printed 7.77, not 9 × 1.
    QCOMPARE(g.total(), *Money::parse(u"19.77"));
    QVERIFY(!g.hasMember());
    QCOMPARE(g.memberSaving(), Money());

    g.setMember(QStringLiteral("8800001234"));
    QCOMPARE(g.memberCardNo(), QStringLiteral("8800001234"));
    // Rows: P4 (label), P3, P2, P1.
    QCOMPARE(g.cell(4, SellsGrid::ColPrice), QStringLiteral("1.5"));
    QCOMPARE(g.cell(4, SellsGrid::ColAmount), QStringLiteral("4.50"));
    QCOMPARE(g.cell(4, SellsGrid::ColMemAmount), QStringLiteral("4.50"));
    QCOMPARE(g.cell(3, SellsGrid::ColPrice), QStringLiteral("1"));
    QCOMPARE(g.cell(3, SellsGrid::ColMemAmount), QStringLiteral("2.00"));
    QCOMPARE(g.cell(2, SellsGrid::ColPrice), QStringLiteral("4"));
    // For a line that stays below its member price, the member amount follows the price as sold, 4
    // × 1, and not 5 × 1.
    QCOMPARE(g.cell(2, SellsGrid::ColMemAmount), QStringLiteral("4.00"));
    QCOMPARE(g.cell(1, SellsGrid::ColAmount), QStringLiteral("7.77"));
    QCOMPARE(g.total(), *Money::parse(u"18.27"));
    // Only P1 got cheaper: (2 − 1.5) × 3 = 1.50, which is also 19.77 − 18.27. The label adds no
    // saving although its member price is lower.
    QCOMPARE(g.memberSaving(), *Money::parse(u"1.50"));
    // Swiping the card again changes nothing more.
    g.setMember(QStringLiteral("8800001234"));
    QCOMPARE(g.memberSaving(), *Money::parse(u"1.50"));

    g.addLine(entry("P5", "10", "0.5", QStringLiteral("门市"), "8.88"));
    QCOMPARE(g.cell(1, SellsGrid::ColPrice), QStringLiteral("8.88"));
    QCOMPARE(g.cell(1, SellsGrid::ColAmount), QStringLiteral("4.44"));
    // The new line saves (10 − 8.88) × 0.5 = 0.56, which added to the earlier 1.50 makes 2.06.
    QCOMPARE(g.memberSaving(), *Money::parse(u"2.06"));
    // The saved lines carry the prices as sold.
    const QList<sales::SaleLine> lines = sales::saleLines(g);
    QCOMPARE(lines.at(0).price, *Money::parse(u"8.88"));
    // P1 was entered first, so with five lines it is last, at index 4: 1.5 × 3 = 4.50.
    QCOMPARE(lines.at(4).amount(), *Money::parse(u"4.50"));

    g.clear();
    QVERIFY(!g.hasMember());
    g.addLine(entry("P1", "2", "1", QStringLiteral("门市"), "1.5"));
    // The entry carries a lower member price, but clearing removed the member, so it is sold at 2
    // again.
    QCOMPARE(g.cell(1, SellsGrid::ColPrice), QStringLiteral("2"));
}

// A member's price is the member's own, not a discount the cashier gave: the line's discount (and
// the cashier's limit) is measured from the member price, and the saving from the former price.
void TestSellsGrid::memberPriceIsNoCashierDiscount()
{
    SellsGrid g;
    SellsGrid::Entry e = entry("P1", "2", "3", QStringLiteral("门市"), "1.5");
    e.listPrice = QStringLiteral("2");
    g.addLine(e);
    // Typed below its catalogue price without a member: a discount of 0.50 a piece.
    SellsGrid::Entry typed = entry("P2", "4", "1", QStringLiteral("门市"), "4");
    typed.listPrice = QStringLiteral("5");
    g.addLine(typed);
    g.setMember(QStringLiteral("8800001234"));
    // Rows: P2, P1.
    QCOMPARE(g.cell(2, SellsGrid::ColPrice), QStringLiteral("1.5"));
    // The list price moves down together with the price, which leaves no discount on the line. The
    // former price of 2 is kept in its own column, because the saving needs it.
    QCOMPARE(g.cell(2, SellsGrid::ColListPrice), QStringLiteral("1.5"));
    QCOMPARE(g.cell(2, SellsGrid::ColPreMemberPrice), QStringLiteral("2"));
    const QList<sales::SaleLine> lines = sales::saleLines(g);
    QCOMPARE(lines.at(1).discount(), Money());
    // P2's member price equals its typed price, so the card changes nothing and its list price
    // stays 5: (5 − 4) × 1 = 1.
    QCOMPARE(lines.at(0).discount(), *Money::parse(u"1"));
    // Only the member price counts as the member's saving, not the cashier's discount on P2.
    QCOMPARE(g.memberSaving(), *Money::parse(u"1.50"));
}

// After the card, the same product entered again at its catalogue price joins the line sold at the
// member price, and that line's amount stays at the member price.
void TestSellsGrid::memberLinesMergeAtTheMemberPrice()
{
    SellsGrid g;
    g.addLine(entry("P1", "2", "1", QStringLiteral("门市"), "1.5"));
    g.setMember(QStringLiteral("C1"));
    // The entry arrives at 2 while the line already shows 1.5, so the match cannot rest on the
    // typed price against the price shown. The merged line has 1 + 2 = 3 pieces, 3 × 1.5 = 4.50,
    // and saves 3 × 0.5 = 1.50.
    QCOMPARE(g.addLine(entry("P1", "2", "2", QStringLiteral("门市"), "1.5")), SellsGrid::AddResult::Merged);
    QCOMPARE(g.lineCount(), 1);
    QCOMPARE(g.cell(1, SellsGrid::ColCount), QStringLiteral("3"));
    QCOMPARE(g.cell(1, SellsGrid::ColAmount), QStringLiteral("4.50"));
    QCOMPARE(g.cell(1, SellsGrid::ColMemAmount), QStringLiteral("4.50"));
    QCOMPARE(g.memberSaving(), *Money::parse(u"1.50"));
}

// Supplies a main function with a QCoreApplication and no GUI, so the tests run without a display.
// The moc file has to be included after it because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestSellsGrid)
#include "tst_sellsgrid.moc"
