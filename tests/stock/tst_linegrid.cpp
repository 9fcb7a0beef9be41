#include "core/LineGrid.h"

#include <QLocale>
#include <QTest>

namespace {

const QStringList kHeadings = {"序号", "商品代码", "商品名称", "数量", "金额"};

// One command per step of a table row: "+CODE:QTY:AMOUNT" adds (merging into the line of the same
// code), "-ROW" deletes the row, "cancel" clears.
void apply(LineGrid &g, const QString &step)
{
    if (step == QLatin1String("cancel")) {
        g.clear();
        return;
    }
    if (step.startsWith(u'-')) {
        g.deleteLine(step.mid(1).toInt());
        return;
    }
    const QStringList p = step.mid(1).split(u':');
    const int r = g.findLine([&](const QStringList &line) { return line.at(1) == p.at(0); });
    if (r > 0) {
        g.setCell(r, 3, formatQuantity(g.cell(r, 3).toDouble() + p.at(1).toDouble()));
        return;
    }
    g.insertTopLine({QString(), p.at(0), QStringLiteral("名") + p.at(0), p.at(1), p.value(2)});
}

// Column 0 and 1 of every row below the heading, "number/code", so numbering and the free row show.
QStringList rows(const LineGrid &g)
{
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.cell(r, 0) + u'/' + g.cell(r, 1);
    return out;
}

} // namespace

class TestLineGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void mechanics_data();
    void mechanics();
    void sumColumn_data();
    void sumColumn();
    void sumQuantityOfMatchingLines();
    void unnumberedGridLeavesColumnZero();
    void formats_data();
    void formats();
};

void TestLineGrid::mechanics_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("quantityOfA");
    QTest::newRow("empty") << QStringList() << QStringList({"/"}) << "";
    QTest::newRow("insertOnTop") << QStringList({"+A:1", "+B:2", "+C:3"})
                                 << QStringList({"1/C", "2/B", "3/A", "/"}) << "1";
    QTest::newRow("mergeKeepsPlace") << QStringList({"+A:1", "+B:2", "+A:2.5"})
                                     << QStringList({"1/B", "2/A", "/"}) << "3.5";
    QTest::newRow("deleteThirdOfFive") << QStringList({"+A:1", "+B:1", "+C:1", "+D:1", "+E:1", "-3"})
                                       << QStringList({"1/E", "2/D", "3/B", "4/A", "/"}) << "1";
    QTest::newRow("deleteFreeRowDoesNothing") << QStringList({"+A:1", "+B:1", "-3"})
                                              << QStringList({"1/B", "2/A", "/"}) << "1";
    QTest::newRow("deleteHeadingDoesNothing") << QStringList({"+A:1", "-0"}) << QStringList({"1/A", "/"}) << "1";
    QTest::newRow("deleteOnlyLine") << QStringList({"+A:1", "-1"}) << QStringList({"/"}) << "";
    QTest::newRow("cancel") << QStringList({"+A:1", "+B:1", "cancel"}) << QStringList({"/"}) << "";
    QTest::newRow("addAfterCancel") << QStringList({"+A:1", "cancel", "+B:4"}) << QStringList({"1/B", "/"}) << "";
}

void TestLineGrid::mechanics()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(QString, quantityOfA);
    LineGrid g(kHeadings);
    for (const QString &s : steps)
        apply(g, s);
    QCOMPARE(rows(g), expected);
    QCOMPARE(g.lineRows(), expected.size() - 1);
    QCOMPARE(g.cell(0, 1), QStringLiteral("商品代码"));
    const int a = g.findLine([](const QStringList &l) { return l.at(1) == QLatin1String("A"); });
    QCOMPARE(a > 0 ? g.cell(a, 3) : QString(), quantityOfA);
    // The free row is wholly empty, whatever was there before.
    QCOMPARE(g.row(g.rowCount() - 1), QStringList(kHeadings.size(), QString()));
}

void TestLineGrid::sumColumn_data()
{
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("sum");
    QTest::newRow("none") << QStringList() << "0.00";
    QTest::newRow("exact") << QStringList({"31", "37.2", "0.0001"}) << "68.20";
    QTest::newRow("fourDecimals") << QStringList({"0.3333", "0.3333", "0.3334"}) << "1.00";
    QTest::newRow("oneBadCellGivesZero") << QStringList({"10", "x", "5"}) << "0.00";
    QTest::newRow("oneEmptyCellGivesZero") << QStringList({"10", "", "5"}) << "0.00";
}

void TestLineGrid::sumColumn()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, sum);
    LineGrid g(kHeadings);
    for (int i = 0; i < amounts.size(); ++i)
        g.insertTopLine({QString(), QString::number(i + 1), QString(), "1", amounts.at(i)});
    QCOMPARE(g.sumColumn(4).toString(), sum);
    // Cells below the free row are not part of the document.
    g.setCell(g.rowCount() - 1, 4, "1000");
    QCOMPARE(g.sumColumn(4).toString(), sum);
}

void TestLineGrid::sumQuantityOfMatchingLines()
{
    LineGrid g(kHeadings);
    g.insertTopLine({QString(), "A", "", "4", ""});
    g.insertTopLine({QString(), "B", "", "2.5", ""});
    g.insertTopLine({QString(), "A", "", "1.5", ""});
    g.insertTopLine({QString(), "A", "", "bad", ""});
    const auto isA = [](const QStringList &l) { return l.at(1) == QLatin1String("A"); };
    QCOMPARE(g.sumQuantity(3, isA), 5.5);
    QCOMPARE(g.sumQuantity(3, [](const QStringList &) { return false; }), 0.0);
}

void TestLineGrid::unnumberedGridLeavesColumnZero()
{
    LineGrid g(kHeadings, 1, false);
    g.insertTopLine({QString(), "A", "", "1", ""});
    g.insertTopLine({QString(), "B", "", "1", ""});
    QCOMPARE(g.cell(1, 0), QString());
    QCOMPARE(g.cell(2, 0), QString());
    // A key of blanks is a free row and ends the lines.
    LineGrid blanks(kHeadings);
    blanks.insertTopLine({QString(), "A", "", "1", ""});
    blanks.insertTopLine({QString(), "  ", "", "1", ""});
    QCOMPARE(blanks.lineRows(), 0);
}

void TestLineGrid::formats_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("quantityText");
    QTest::addColumn<qlonglong>("raw");
    QTest::addColumn<QString>("moneyText");
    QTest::newRow("whole") << 3.0 << "3" << 310000LL << "31";
    QTest::newRow("fraction") << 2.5 << "2.5" << 372000LL << "37.2";
    QTest::newRow("noise") << 0.1 + 0.2 << "0.3" << 3333LL << "0.3333";
    QTest::newRow("zero") << 0.0 << "0" << 0LL << "0";
    QTest::newRow("negative") << -1.25 << "-1.25" << -5000LL << "-0.5";
}

void TestLineGrid::formats()
{
    QFETCH(double, quantity);
    QFETCH(QString, quantityText);
    QFETCH(qlonglong, raw);
    QFETCH(QString, moneyText);
    QCOMPARE(formatQuantity(quantity), quantityText);
    QCOMPARE(shortMoneyText(Money::fromRaw(raw)), moneyText);
}

QTEST_GUILESS_MAIN(TestLineGrid)
#include "tst_linegrid.moc"
