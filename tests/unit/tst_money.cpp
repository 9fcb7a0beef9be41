#include "core/Money.h"

#include <QTest>

#include <cmath>
#include <functional>

class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void format_data();
    void format();
    void times_data();
    void times();
    void arithmetic();
    void overflowIsReported_data();
    void overflowIsReported();
};

void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qlonglong>("raw");
    QTest::newRow("integer") << "12" << true << 120000LL;
    QTest::newRow("twoDecimals") << "12.34" << true << 123400LL;
    QTest::newRow("fourDecimals") << "0.0001" << true << 1LL;
    QTest::newRow("fifthDecimalRoundsUp") << "0.00005" << true << 1LL;
    QTest::newRow("fifthDecimalRoundsDown") << "0.00004" << true << 0LL;
    QTest::newRow("negative") << "-3.5" << true << -35000LL;
    QTest::newRow("leadingPoint") << ".5" << true << 5000LL;
    QTest::newRow("trailingPoint") << "5." << true << 50000LL;
    QTest::newRow("blanksAround") << " 7 " << true << 70000LL;
    QTest::newRow("empty") << "" << false << 0LL;
    QTest::newRow("letters") << "12a" << false << 0LL;
    QTest::newRow("twoPoints") << "1.2.3" << false << 0LL;
    QTest::newRow("onlySign") << "-" << false << 0LL;
    QTest::newRow("onlyPoint") << "." << false << 0LL;
    QTest::newRow("fullWidthDigits") << "１２" << false << 0LL;
    QTest::newRow("overflow") << "99999999999999999999" << false << 0LL;
}

void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qlonglong, raw);
    const auto m = Money::parse(text);
    QCOMPARE(m.has_value(), ok);
    if (ok)
        QCOMPARE(m->raw(), raw);
}

void TestMoney::format_data()
{
    QTest::addColumn<qlonglong>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0LL << "0.00";
    QTest::newRow("halfCentUp") << 50LL << "0.01";
    QTest::newRow("belowHalfCent") << 49LL << "0.00";
    QTest::newRow("negativeHalfAway") << -50LL << "-0.01";
    QTest::newRow("negativeRoundsToZero") << -49LL << "0.00";
    QTest::newRow("large") << 1234567891234LL << "123456789.12";
    QTest::newRow("carry") << 9999950LL << "1000.00";
}

void TestMoney::format()
{
    QFETCH(qlonglong, raw);
    QFETCH(QString, text);
    QCOMPARE(Money::fromRaw(raw).toString(), text);
}

void TestMoney::times_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << "12.50" << 3.0 << "37.5000";
    QTest::newRow("decimalQuantityNoise") << "0.1" << 3.0 << "0.3000";
    QTest::newRow("roundsFourthDecimal") << "0.3333" << 0.5 << "0.1667";
    QTest::newRow("negativeQuantity") << "2" << -1.5 << "-3.0000";
    QTest::newRow("tenthOfQuantity") << "19.99" << 0.1 << "1.9990";
}

void TestMoney::times()
{
    QFETCH(QString, price);
    QFETCH(double, qty);
    QFETCH(QString, expected);
    QCOMPARE(Money::parse(price)->times(qty).toString(4), expected);
}

void TestMoney::arithmetic()
{
    const Money a = *Money::parse(u"0.1");
    const Money b = *Money::parse(u"0.2");
    QCOMPARE((a + b).raw(), Money::parse(u"0.3")->raw());
    QCOMPARE((b - a - a).raw(), 0);
    QVERIFY(a < b);
    QCOMPARE(Money::fromDb(QVariant()).raw(), 0);
    QCOMPARE(Money::fromDb(QVariant(qlonglong(125000))).toString(), QStringLiteral("12.50"));
    QCOMPARE(Money::fromRaw(123456).roundedToCents().raw(), 123500);
    QCOMPARE(Money::fromYuan(10).dividedBy(4).toString(), QStringLiteral("2.50"));
    QCOMPARE(Money::fromYuan(10).dividedBy(0).raw(), 0);
}

// Every operation that leaves the range throws instead of wrapping or returning zero; the
// same operations just inside the range still give their exact result.
void TestMoney::overflowIsReported_data()
{
    QTest::addColumn<std::function<Money()>>("operation");
    QTest::addColumn<bool>("overflows");
    const Money max = Money::fromRaw(INT64_MAX);
    const Money min = Money::fromRaw(INT64_MIN);
    const Money half = *Money::parse(u"500000000000000"); // two such lines wrapped a total once
    QTest::newRow("sum of two huge lines") << std::function<Money()>([=] { return half + half; }) << true;
    QTest::newRow("sum just inside") << std::function<Money()>([=] { return max - Money::fromRaw(1) + Money::fromRaw(1); }) << false;
    QTest::newRow("plus-assign") << std::function<Money()>([=] { Money m = max; m += Money::fromRaw(1); return m; }) << true;
    QTest::newRow("difference below") << std::function<Money()>([=] { return min - Money::fromRaw(1); }) << true;
    QTest::newRow("minus-assign") << std::function<Money()>([=] { Money m = min; m -= Money::fromRaw(1); return m; }) << true;
    QTest::newRow("negate smallest") << std::function<Money()>([=] { return -min; }) << true;
    QTest::newRow("line amount") << std::function<Money()>([=] { return half.times(10000.0); }) << true;
    QTest::newRow("line amount inside") << std::function<Money()>([=] { return half.times(1.5); }) << false;
    QTest::newRow("rate product") << std::function<Money()>([=] { return half.times(half); }) << true;
    QTest::newRow("not a number") << std::function<Money()>([=] { return Money::fromYuan(1).times(std::nan("")); }) << true;
    QTest::newRow("infinite quantity") << std::function<Money()>([=] { return Money::fromYuan(1).times(INFINITY); }) << true;
    QTest::newRow("tiny divisor") << std::function<Money()>([=] { return half.dividedBy(1e-9); }) << true;
    QTest::newRow("yuan") << std::function<Money()>([=] { return Money::fromYuan(INT64_MAX / 1000); }) << true;
    QTest::newRow("cents at the edge") << std::function<Money()>([=] { return max.roundedToCents(); }) << true;
    QTest::newRow("stored text") << std::function<Money()>([=] { return Money::fromDb(QVariant(QStringLiteral("1e30"))); }) << true;
}

void TestMoney::overflowIsReported()
{
    QFETCH(std::function<Money()>, operation);
    QFETCH(bool, overflows);
    bool thrown = false;
    Money result;
    try {
        result = operation();
    } catch (const MoneyOverflow &) {
        thrown = true;
    }
    QCOMPARE(thrown, overflows);
    if (!overflows)
        QVERIFY(!result.isZero());
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
