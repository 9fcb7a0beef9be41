#include "core/Money.h"
#include "data/ScaleCode.h"
#include "tests/support/TestDb.h"

#include <QMap>
#include <QTest>

using scale::Format;
using scale::Outcome;
using scale::ValueKind;

Q_DECLARE_METATYPE(scale::Outcome)
Q_DECLARE_METATYPE(scale::Format)

namespace {

Format format(int no, const QString &prefix, int length, int pluStart, ValueKind kind, int valueStart, int valueLength,
              int unit, bool innerCheck)
{
    Format f;
    f.no = no;
    f.prefix = prefix;
    f.length = length;
    f.pluStart = pluStart;
    f.pluLength = 5;
    f.kind = kind;
    f.valueStart = valueStart;
    f.valueLength = valueLength;
    f.valueUnit = unit;
    f.innerCheck = innerCheck;
    return f;
}

// The common price code, a 13-digit weight code in grams with a check digit of the weight, and
// two 18-digit codes (weight in 10 g, then a price) whose last five digits before the check
// digit are a price the weight format does not read.
QList<Format> fixtureFormats(bool withCommon)
{
    QList<Format> f;
    if (withCommon)
        f << scale::commonFormat();
    f << format(2, QStringLiteral("21"), 13, 3, ValueKind::Weight, 9, 4, 1, true)
      << format(3, QStringLiteral("28"), 18, 3, ValueKind::Weight, 8, 5, 10, false)
      << format(4, QStringLiteral("29"), 18, 3, ValueKind::Price, 13, 5, 1, false);
    return f;
}

// The catalogue: scale numbers as the shop typed them, with and without leading zeros.
std::optional<scale::Product> catalogue(const QString &plu)
{
    static const QMap<QString, scale::Product> byPlu = {
        {QStringLiteral("00123"), {QStringLiteral("A01"), QStringLiteral("苹果"), QStringLiteral("kg"), Money::parse(u"12.80").value(), {}}},
        {QStringLiteral("456"), {QStringLiteral("B02"), QStringLiteral("猪肉"), QStringLiteral("kg"), Money::fromYuan(28), {}}},
        {QStringLiteral("777"), {QStringLiteral("C03"), QStringLiteral("散装糖"), QStringLiteral("kg"), Money(), {}}},
    };
    QString bare = plu;
    while (bare.size() > 1 && bare.startsWith(u'0'))
        bare.remove(0, 1);
    for (const QString &key : {plu, bare})
        if (byPlu.contains(key))
            return byPlu.value(key);
    return std::nullopt;
}

} // namespace

class TestScaleCode : public QObject
{
    Q_OBJECT
private slots:
    void valueCheckDigit_data();
    void valueCheckDigit();
    void decodes_data();
    void decodes();
    void encodeReadsBack_data();
    void encodeReadsBack();
    void printedLabelReadsBack_data();
    void printedLabelReadsBack();
    void formatProblems_data();
    void formatProblems();
    void newDatabaseReadsCommonFormat_data() { testdb::addEngineRows(); }
    void newDatabaseReadsCommonFormat();
};

void TestScaleCode::valueCheckDigit_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("check");
    // The worked examples of the price/weight check digit for four and five digits.
    QTest::newRow("fourDigits") << QStringLiteral("2875") << 9;
    QTest::newRow("fiveDigits") << QStringLiteral("14685") << 6;
    QTest::newRow("fourZeros") << QStringLiteral("0000") << 0;
    QTest::newRow("threeDigitsHaveNone") << QStringLiteral("123") << -1;
    QTest::newRow("notDigits") << QStringLiteral("12a4") << -1;
}

void TestScaleCode::valueCheckDigit()
{
    QFETCH(QString, value);
    QFETCH(int, check);
    QCOMPARE(scale::valueCheckDigit(value), check);
}

void TestScaleCode::decodes_data()
{
    QTest::addColumn<bool>("withCommon");
    QTest::addColumn<QString>("code");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("formatNo");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("amount");

    // 12.35 printed for 12.80 a kilogram: 0.96484375 kg, rounded to 0.965; the amount is the print.
    QTest::newRow("price13") << true << QStringLiteral("2000123012353") << Outcome::Ok << 1 << QStringLiteral("A01")
                             << QStringLiteral("0.965") << QStringLiteral("12.3500");
    // "21" is longer than the common "2": its weight format decides. 1500 g at 12.80.
    QTest::newRow("weight13WithValueCheck") << true << QStringLiteral("2100123315000") << Outcome::Ok << 2
                                            << QStringLiteral("A01") << QStringLiteral("1.5") << QStringLiteral("19.2000");
    // 125 × 10 g = 1.25 kg at 28.00; the price printed after the weight is not read.
    QTest::newRow("weight18TenGrams") << true << QStringLiteral("280045600125025002") << Outcome::Ok << 3
                                      << QStringLiteral("B02") << QStringLiteral("1.25") << QStringLiteral("35.0000");
    // 35.12 at 28.00: 1.254285... kg.
    QTest::newRow("price18") << true << QStringLiteral("290045600125035123") << Outcome::Ok << 4 << QStringLiteral("B02")
                             << QStringLiteral("1.254") << QStringLiteral("35.1200");
    QTest::newRow("wrongCheckDigit") << true << QStringLiteral("2000123012347") << Outcome::BadCheckDigit << 1
                                     << QString() << QString() << QString();
    // The code's own check digit is right, the weight's is not.
    QTest::newRow("wrongValueCheckDigit") << true << QStringLiteral("2100123415007") << Outcome::BadCheckDigit << 2
                                          << QString() << QString() << QString();
    // An in-store EAN-13 starting with 2 when no format has its prefix: an ordinary code.
    QTest::newRow("ordinaryEan13StartingWith2") << false << QStringLiteral("2501234567898") << Outcome::NotScale << 0
                                                << QString() << QString() << QString();
    QTest::newRow("ordinaryEan13") << true << QStringLiteral("6901234567892") << Outcome::NotScale << 0 << QString()
                                   << QString() << QString();
    QTest::newRow("prefixButTwelveDigits") << true << QStringLiteral("200012301234") << Outcome::NotScale << 0
                                           << QString() << QString() << QString();
    QTest::newRow("pluNotInCatalogue") << true << QStringLiteral("2099999005002") << Outcome::UnknownPlu << 1
                                       << QString() << QString() << QString();
    // A price code cannot be turned into a quantity without a unit price.
    QTest::newRow("priceCodeOfProductWithoutPrice") << true << QStringLiteral("2000777005008") << Outcome::NoUnitPrice
                                                    << 1 << QString() << QString() << QString();
}

void TestScaleCode::decodes()
{
    QFETCH(bool, withCommon);
    QFETCH(QString, code);
    QFETCH(Outcome, outcome);
    QFETCH(int, formatNo);
    QFETCH(QString, product);
    QFETCH(QString, quantity);
    QFETCH(QString, amount);

    const scale::Line line = scale::resolve(scale::decode(fixtureFormats(withCommon), code), catalogue);
    QCOMPARE(line.outcome, outcome);
    if (outcome != Outcome::NotScale)
        QCOMPARE(line.decoded.format.no, formatNo);
    if (outcome != Outcome::Ok)
        return;
    QCOMPARE(line.product.code, product);
    QCOMPARE(line.quantityText(), quantity);
    QCOMPARE(line.amount.toString(4), amount);
}

void TestScaleCode::encodeReadsBack_data()
{
    QTest::addColumn<int>("formatIndex");
    QTest::addColumn<QString>("plu");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("code");
    QTest::newRow("commonPrice") << 0 << QStringLiteral("123") << qint64(1234) << QStringLiteral("2000123012346");
    QTest::newRow("weightWithValueCheck") << 1 << QStringLiteral("00123") << qint64(1500) << QStringLiteral("2100123315000");
    QTest::newRow("eighteenDigits") << 3 << QStringLiteral("456") << qint64(3512) << QStringLiteral("290045600000035125");
    QTest::newRow("valueTooLong") << 1 << QStringLiteral("1") << qint64(10000) << QString();
    QTest::newRow("pluTooLong") << 0 << QStringLiteral("123456") << qint64(1) << QString();
}

void TestScaleCode::encodeReadsBack()
{
    QFETCH(int, formatIndex);
    QFETCH(QString, plu);
    QFETCH(qint64, value);
    QFETCH(QString, code);
    const Format f = fixtureFormats(true).at(formatIndex);
    const std::optional<QString> encoded = scale::encode(f, plu, value);
    QCOMPARE(encoded.value_or(QString()), code);
    if (code.isEmpty())
        return;
    QVERIFY(scale::checkDigitOk(code));
    const scale::Decoded d = scale::decode({f}, code);
    QCOMPARE(d.status, scale::Status::Decoded);
    QCOMPARE(d.plu.toInt(), plu.toInt());
    QCOMPARE(f.kind == ValueKind::Weight ? d.grams : d.price.raw() / 100, value * f.valueUnit);
}

void TestScaleCode::printedLabelReadsBack_data()
{
    QTest::addColumn<int>("formatIndex");
    QTest::addColumn<qint64>("grams");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("quantity");
    // 1234 g of 苹果 at 12.80: 15.7952, printed 15.80; the till reads 15.80 / 12.80 = 1.234375 kg.
    QTest::newRow("priceLabel") << 0 << qint64(1234) << QStringLiteral("2000123015804") << QStringLiteral("15.80")
                                << QStringLiteral("1.234");
    QTest::newRow("weightLabel") << 1 << qint64(1234) << QStringLiteral("2100123912346") << QStringLiteral("15.80")
                                 << QStringLiteral("1.234");
    // 10 g units: 1234 g is printed as 123, read back as 1.23 kg.
    QTest::newRow("tenGramLabel") << 2 << qint64(1234) << QStringLiteral("280012300123000002") << QStringLiteral("15.80")
                                  << QStringLiteral("1.23");
    QTest::newRow("tooHeavyForTheField") << 1 << qint64(12345) << QString() << QString() << QString();
}

void TestScaleCode::printedLabelReadsBack()
{
    QFETCH(int, formatIndex);
    QFETCH(qint64, grams);
    QFETCH(QString, code);
    QFETCH(QString, amount);
    QFETCH(QString, quantity);
    const QList<Format> formats = fixtureFormats(true);
    const auto label = scale::labelFor(formats.at(formatIndex), QStringLiteral("123"), grams, *Money::parse(u"12.80"));
    QCOMPARE(label.has_value(), !code.isEmpty());
    if (!label)
        return;
    QCOMPARE(label->code, code);
    QCOMPARE(label->amount.toString(), amount);
    const scale::Line line = scale::resolve(scale::decode(formats, label->code), catalogue);
    QCOMPARE(line.outcome, Outcome::Ok);
    QCOMPARE(line.quantityText(), quantity);
}

void TestScaleCode::formatProblems_data()
{
    QTest::addColumn<Format>("f");
    QTest::addColumn<bool>("sound");
    QTest::newRow("common") << scale::commonFormat() << true;
    Format f = scale::commonFormat();
    f.length = 14;
    QTest::newRow("length14") << f << false;
    f = scale::commonFormat();
    f.pluStart = 1;
    QTest::newRow("pluOverPrefix") << f << false;
    f = scale::commonFormat();
    f.valueStart = 7;
    QTest::newRow("valueOverPlu") << f << false;
    f = scale::commonFormat();
    f.valueLength = 6;
    QTest::newRow("valueOverCheckDigit") << f << false;
    f = scale::commonFormat();
    f.innerCheck = true;
    QTest::newRow("valueCheckOverPlu") << f << false;
    f = scale::commonFormat();
    f.kind = ValueKind::Weight;
    f.valueUnit = 5;
    QTest::newRow("weightInFiveGrams") << f << false;
}

void TestScaleCode::formatProblems()
{
    QFETCH(Format, f);
    QFETCH(bool, sound);
    QCOMPARE(f.problem().isEmpty(), sound);
    // A format that cannot be read decodes nothing, rather than reading the wrong digits.
    if (!sound)
        QCOMPARE(scale::decode({f}, QStringLiteral("2000123012346")).status, scale::Status::NotScale);
}

void TestScaleCode::newDatabaseReadsCommonFormat()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    const QList<Format> formats = scale::loadFormats(*db);
    QCOMPARE(formats.size(), 1);
    const Format &f = formats.first();
    const Format common = scale::commonFormat();
    QCOMPARE(f.prefix, common.prefix);
    QCOMPARE(f.length, 13);
    QCOMPARE(f.pluStart, common.pluStart);
    QCOMPARE(f.pluLength, 5);
    QCOMPARE(f.kind, ValueKind::Price);
    QCOMPARE(f.valueStart, common.valueStart);
    QCOMPARE(f.valueLength, 5);
    QCOMPARE(f.innerCheck, false);

    db->exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', 'kg')"));
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, CZBM) VALUES ('A01', '苹果', 'kg', ?, '123')"),
             {Money::parse(u"12.80")->toDb()});
    const scale::Line line = scale::read(*db, QStringLiteral("2000123012346"));
    QCOMPARE(line.outcome, Outcome::Ok);
    QCOMPARE(line.product.code, QStringLiteral("A01"));
    QCOMPARE(line.product.unitPrice.toString(), QStringLiteral("12.80"));
    QCOMPARE(line.quantityText(), QStringLiteral("0.964"));
    QCOMPARE(scale::read(*db, QStringLiteral("2099999005002")).outcome, Outcome::UnknownPlu);
    // Two products cannot share a scale number.
    QVERIFY_THROWS_EXCEPTION(
        DbError, db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, CZBM) VALUES ('A02', 'x', '123')")));
}

QTEST_GUILESS_MAIN(TestScaleCode)
#include "tst_scalecode.moc"
