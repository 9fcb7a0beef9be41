#include "data/Schema.h"
#include "sales/RollPrinter.h"
#include "tests/support/TestDb.h"

#include <QTest>

using namespace sales;

// The roll printer's system variables as a new database holds them and as an upgrade adds them.
class TestRollPrinterSettings : public QObject
{
    Q_OBJECT

private slots:
    void newDatabaseHasNoRollPrinter_data() { testdb::addEngineRows(); }
    void newDatabaseHasNoRollPrinter();
    void settingsAreRead_data() { testdb::addEngineRows(); }
    void settingsAreRead();
    void upgradeKeepsAVariableSetByHand_data() { testdb::addEngineRows(); }
    void upgradeKeepsAVariableSetByHand();
};

void TestRollPrinterSettings::newDatabaseHasNoRollPrinter()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    const RollPrinterSettings s = readRollPrinterSettings(*db);
    // No roll printer: the tills print as they always did.
    QVERIFY(!s.configured());
    QCOMPARE(s.paper, RollPaper::Mm80);
    QVERIFY(s.cashDrawer);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SYSVARIABLE WHERE VRNAME IN "
                                       "('ReceiptPrinter', 'ReceiptPaper', 'isCashDrawer')")).toInt(),
             3);
}

void TestRollPrinterSettings::settingsAreRead()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = 'tcp:10.0.0.7:9101' WHERE VRNAME = 'ReceiptPrinter'"));
    db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '58' WHERE VRNAME = 'ReceiptPaper'"));
    db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '0' WHERE VRNAME = 'isCashDrawer'"));
    const RollPrinterSettings s = readRollPrinterSettings(*db);
    QCOMPARE(s.target.kind, RollPrinterTarget::Kind::Network);
    QCOMPARE(s.target.target, QStringLiteral("10.0.0.7"));
    QCOMPARE(int(s.target.port), 9101);
    QCOMPARE(s.paper, RollPaper::Mm58);
    QVERIFY(!s.cashDrawer);
}

void TestRollPrinterSettings::upgradeKeepsAVariableSetByHand()
{
    QFETCH(QString, engine);
    // A database of the version before the roll printer, where someone had already added one variable.
    const auto tdb = testdb::TestDatabase::atVersion(engine, 3);
    auto db = tdb->connect(QStringLiteral("c"));
    db->exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRNAME, VRVALUE, VRSCRIPT) VALUES ('ReceiptPrinter', '/dev/usb/lp0', '')"));
    QCOMPARE(schema::installedVersion(*db), 3);
    schema::install(*db);
    QCOMPARE(schema::installedVersion(*db), schema::currentVersion());
    const RollPrinterSettings s = readRollPrinterSettings(*db);
    QCOMPARE(s.target.kind, RollPrinterTarget::Kind::Device);
    QCOMPARE(s.target.target, QStringLiteral("/dev/usb/lp0"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = 'isCashDrawer'")).toString(),
             QStringLiteral("-1"));
}

QTEST_GUILESS_MAIN(TestRollPrinterSettings)
#include "tst_rollprintersettings.moc"
