#include "core/Money.h"
#include "core/Password.h"
#include "data/Schema.h"
#include "tests/support/TestDb.h"

#include <QSqlQuery>
#include <QTest>

class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void freshDatabaseHoldsBaseData_data() { testdb::addEngineRows(); }
    void freshDatabaseHoldsBaseData();
    void installAgainKeepsData_data() { testdb::addEngineRows(); }
    void installAgainKeepsData();
    void refusesDeletingUsedMasterRows_data() { testdb::addEngineRows(); }
    void refusesDeletingUsedMasterRows();
    void moneyColumnsAreExact_data() { testdb::addEngineRows(); }
    void moneyColumnsAreExact();
};

void TestSchema::freshDatabaseHoldsBaseData()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    QCOMPARE(schema::installedVersion(*db), schema::currentVersion());
    const QString hash = db->scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString();
    QVERIFY(hash != QStringLiteral("582"));
    QVERIFY(password::verify(hash, QStringLiteral("582")));
    QVERIFY(!password::verify(hash, QStringLiteral("583")));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM MENU")).toInt(),
             db->scalar(QStringLiteral("SELECT COUNT(*) FROM SYSRIGHTSET WHERE BNNO = '001' AND RSRIGHT = 1")).toInt());
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM MENU WHERE MENUTYPE NOT IN ('SysSet','BaseInfo','Operation','Query','Stat')")).toInt(), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT KHNO FROM KHB")).toString(), QStringLiteral("000"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT CKTYPE FROM STORE")).toString(), QStringLiteral("0"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = 'isCheckStore'")).toString(), QStringLiteral("-1"));
}

void TestSchema::installAgainKeepsData()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', 'x')"));
    schema::install(*db);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM CSB")).toInt(), 1);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM BMAN")).toInt(), 1);
}

void TestSchema::refusesDeletingUsedMasterRows()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    db->exec(QStringLiteral("INSERT INTO SPFLB (FLNO, FLNAME) VALUES ('01', 'a')"));
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPLB) VALUES ('P1', 'p', '01')"));
    QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("DELETE FROM SPFLB WHERE FLNO = '01'")));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SPFLB")).toInt(), 1);
    db->exec(QStringLiteral("DELETE FROM SPB"));
    db->exec(QStringLiteral("DELETE FROM SPFLB WHERE FLNO = '01'"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SPFLB")).toInt(), 0);
}

void TestSchema::moneyColumnsAreExact()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    db->exec(QStringLiteral("INSERT INTO XSB (XSNO, SPZE, SKZE, KHNO) VALUES ('X1', ?, ?, '000')"),
             {QVariant::fromValue(*Money::parse(u"0.1")), QVariant::fromValue(*Money::parse(u"922337203685.4775"))});
    QSqlQuery q = db->exec(QStringLiteral("SELECT SPZE, SKZE, ZFBZ, XSDATE FROM XSB"));
    QVERIFY(q.next());
    QCOMPARE(Money::fromDb(q.value(0)).toString(4), QStringLiteral("0.1000"));
    QCOMPARE(Money::fromDb(q.value(1)).toString(4), QStringLiteral("922337203685.4775"));
    QCOMPARE(q.value(2).toInt(), 0);
    QVERIFY(!q.value(3).isNull());
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
