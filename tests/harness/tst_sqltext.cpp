// The text form expect-sql compares with: the same data reads the same on both engines.

#include "app/script/SqlText.h"
#include "tests/support/TestDb.h"

#include <QDateTime>
#include <QTest>

// Pins down the text that database values are turned into before they are compared. It works in
// three layers: a decimal string cut to its shortest form, one QVariant turned into text, and a
// whole query result with | between cells and a line break between rows. The first two run on
// literal values without a database. The last fills a table on each engine supplied by
// addEngineRows and expects identical text from each.
class tst_SqlText : public QObject
{
    Q_OBJECT

private slots:
    void shortestDecimal_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailingZeros") << "12.5000" << "12.5";
        QTest::newRow("wholeNumber") << "3.000" << "3";
        QTest::newRow("zero") << "0.0000" << "0";
        // The sign goes when nothing but zeros remain, otherwise -0.00 and 0.0000 would compare as
        // different.
        QTest::newRow("negativeZero") << "-0.00" << "0";
        QTest::newRow("negative") << "-12.50" << "-12.5";
        QTest::newRow("leadingZeros") << "007" << "7";
        QTest::newRow("noWholePart") << ".5" << "0.5";
        QTest::newRow("notANumber") << "abc" << "abc";
        QTest::newRow("exponentLeftAlone") << "1e5" << "1e5";
        QTest::newRow("empty") << "" << "";
    }

    void shortestDecimal()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QCOMPARE(script::shortestDecimal(number), text);
    }

    void valueText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // This is a typed null, not the number 0. It gives empty text, so a null and an empty
        // string read the same.
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::Int)) << "";
        QTest::newRow("doubleWhole") << QVariant(3.0) << "3";
        // The sum of these two doubles is not exactly 0.3. The 17 digits are the shortest text
        // that reads back as the same double.
        QTest::newRow("doubleShortest") << QVariant(0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("doubleLargeNoExponent") << QVariant(1e20) << "100000000000000000000";
        QTest::newRow("doubleNegativeZero") << QVariant(-0.0) << "0";
        QTest::newRow("bigint") << QVariant(qlonglong(-1234567890123)) << "-1234567890123";
        QTest::newRow("bool") << QVariant(true) << "1";
        QTest::newRow("dateTime") << QVariant(QDateTime(QDate(2026, 12, 15), QTime(8, 5, 9))) << "2026-12-15 08:05:09";
        QTest::newRow("date") << QVariant(QDate(2026, 1, 2)) << "2026-01-02";
        // Shortening depends on the type of the value: a string keeps its zeros even when it looks
        // like a number.
        QTest::newRow("textKeepsZeros") << QVariant(QStringLiteral("12.50")) << "12.50";
    }

    void valueText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(script::valueText(value), text);
    }

    void sameTextOnBothEngines_data()
    {
        testdb::addEngineRows();
    }

    void sameTextOnBothEngines()
    {
        QFETCH(QString, engine);
        testdb::TestDatabase tdb(engine);
        auto db = tdb.connect(QStringLiteral("sqltext"));
        const bool lite = db->isSqlite();
        // SQLite has no timestamp type, so D is TEXT there and TIMESTAMP(0), with whole seconds,
        // on the other engine. The expected text below must not show that difference.
        db->exec(QStringLiteral("CREATE TABLE QT (I INTEGER, M BIGINT, F %1, S VARCHAR(20), D %2, R SMALLINT)")
                     .arg(lite ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION"),
                          lite ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMP(0)")));
        db->exec(QStringLiteral("INSERT INTO QT VALUES (?, ?, ?, ?, ?, ?)"),
                 {3, qlonglong(125000), 12.5, QString::fromUtf8("苹果"), QDateTime(QDate(2026, 12, 15), QTime(8, 30)), 1});
        // Zeros must print as 0 while the null string and null date print as nothing, which gives
        // 0|-5000|0|||0.
        db->exec(QStringLiteral("INSERT INTO QT VALUES (?, ?, ?, ?, ?, ?)"),
                 {0, qlonglong(-5000), 0.0, QString(), QVariant(), 0});
        // The other five columns stay null, so the row reads as 7 followed by five bars.
        db->exec(QStringLiteral("INSERT INTO QT (I) VALUES (7)"));

        const QSqlDatabase h = db->handle();
        QCOMPARE(script::queryText(h, QStringLiteral("SELECT I, M, F, S, D, R FROM QT ORDER BY I")),
                 QString::fromUtf8("0|-5000|0|||0\n3|125000|12.5|苹果|2026-12-15 08:30:00|1\n7|||||"));
        // Sums, quotients and counts come back as different types on the two engines.
        QCOMPARE(script::queryText(h, QStringLiteral("SELECT SUM(M), SUM(F), COUNT(*), SUM(M) / 10000.0 FROM QT")),
                 QStringLiteral("120000|12.5|3|12"));
        // 125000 / 10000.0 is 12.5 and 12.5 * 3 is 37.5. The .0 matters: with two integers the
        // division would drop the fraction and give 12.
        QCOMPARE(script::queryText(h, QStringLiteral("SELECT M / 10000.0, F * 3 FROM QT WHERE I = 3")),
                 QStringLiteral("12.5|37.5"));
        QCOMPARE(script::queryText(h, QStringLiteral("SELECT I FROM QT WHERE I > 100")), QString());
        // A failing query throws, so a mistyped column cannot pass for the empty result that the
        // line above accepts.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, script::queryText(h, QStringLiteral("SELECT NOPE FROM QT")));
    }
};

QTEST_GUILESS_MAIN(tst_SqlText)
#include "tst_sqltext.moc"
