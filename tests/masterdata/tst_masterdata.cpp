#include "core/Money.h"
#include "core/Password.h"
#include "data/PosDat.h"
#include "data/procs/Backup.h"
#include "data/procs/Period.h"
#include "masterdata/EditorModel.h"
#include "masterdata/ProductNoGenerator.h"
#include "menu/RightsData.h"
#include "menu/SysVarsData.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

// The plain parts behind the master-data and administration windows, on both engines: the
// editor's table model, the product number generator, the rights and variable writes, and the
// backup taken before an initialisation.
class tst_MasterData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void editorModelShowsAndStoresScreenForms_data() { testdb::addEngineRows(); }
    void editorModelShowsAndStoresScreenForms();
    void operatorPasswordStaysHashed_data() { testdb::addEngineRows(); }
    void operatorPasswordStaysHashed();
    void databaseRefusesBadRows_data() { testdb::addEngineRows(); }
    void databaseRefusesBadRows();
    void productNumberGenerator_data();
    void productNumberGenerator();
    void rightsSaveInsertsUpdatesAndKeeps_data() { testdb::addEngineRows(); }
    void rightsSaveInsertsUpdatesAndKeeps();
    void sysVarsUpsertCreatesMissingRows_data() { testdb::addEngineRows(); }
    void sysVarsUpsertCreatesMissingRows();
    void backupOpensWithEveryRow_data() { testdb::addEngineRows(); }
    void backupOpensWithEveryRow();
};

namespace {

int count(Db &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

} // namespace

void tst_MasterData::editorModelShowsAndStoresScreenForms()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("m"));
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, BZJG, XSFS) VALUES ('P1', '铅笔', ?, 1)"), {Money::parse(u"12.5")->toDb()});

    EditorModel model(db->handle());
    model.setSource(QStringLiteral("SPB"), QString(), QStringLiteral("SPLB, SPNO"));
    model.setKind(QStringLiteral("BZJG"), EditorModel::Kind::Money);
    model.setKind(QStringLiteral("XSFS"), EditorModel::Kind::Flag);
    model.setCodeLabels(QStringLiteral("XSFS"), {{QStringLiteral("1"), QStringLiteral("代销")}});
    QVERIFY(model.selectAll());
    QCOMPARE(model.rowCount(), 1);
    const int price = model.columnOf(QStringLiteral("bzjg"));
    const int name = model.columnOf(QStringLiteral("SPNAME"));
    const int flag = model.columnOf(QStringLiteral("XSFS"));
    QCOMPARE(model.data(model.index(0, price)).toString(), QStringLiteral("12.50"));
    QCOMPARE(model.data(model.index(0, flag), Qt::DisplayRole).toString(), QStringLiteral("代销"));

    // Writing what is shown changes nothing; a text that is no amount is refused, never zero.
    QVERIFY(model.setData(model.index(0, price), QStringLiteral("12.50")));
    QVERIFY(model.setData(model.index(0, name), QStringLiteral("铅笔")));
    QVERIFY(!model.isDirty());
    QVERIFY(!model.setData(model.index(0, price), QStringLiteral("12,5元")));
    QVERIFY(!model.isDirty());

    QVERIFY(model.setData(model.index(0, price), QStringLiteral("3.456")));
    QVERIFY(model.setData(model.index(0, flag), false));
    QVERIFY(model.submitAll());
    QCOMPARE(db->scalar(QStringLiteral("SELECT BZJG FROM SPB WHERE SPNO = 'P1'")).toLongLong(), 34560LL);
    QCOMPARE(db->scalar(QStringLiteral("SELECT XSFS FROM SPB WHERE SPNO = 'P1'")).toInt(), 0);

    // A new row's untouched columns take the database's defaults.
    QVERIFY(model.insertRow(0));
    QVERIFY(model.setData(model.index(0, model.columnOf(QStringLiteral("SPNO"))), QStringLiteral("P2")));
    QVERIFY(model.submitAll());
    QCOMPARE(db->scalar(QStringLiteral("SELECT BZJG FROM SPB WHERE SPNO = 'P2'")).toLongLong(), 0LL);
}

void tst_MasterData::operatorPasswordStaysHashed()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("m"));
    EditorModel model(db->handle());
    model.setAuditDb(db.get()); // as the window does: a password is stored only on the program's connection
    model.setSource(QStringLiteral("BMAN"), QString(), QString());
    model.setKind(QStringLiteral("BNPASSWORD"), EditorModel::Kind::Password);
    QVERIFY(model.selectAll());
    const int pw = model.columnOf(QStringLiteral("BNPASSWORD"));
    const int row = model.findRow(model.columnOf(QStringLiteral("BNNO")), QStringLiteral("001"));
    QVERIFY(row >= 0);
    const QString storedHash = db->scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString();

    // The screen sees a mask in the grid and nothing in the edit box.
    QCOMPARE(model.data(model.index(row, pw), Qt::DisplayRole).toString(), QStringLiteral("******"));
    QCOMPARE(model.data(model.index(row, pw), Qt::EditRole).toString(), QString());

    // An empty box keeps the hash; a typed password is stored as a hash the login accepts.
    QVERIFY(model.setData(model.index(row, pw), QString()));
    QVERIFY(model.setData(model.index(row, model.columnOf(QStringLiteral("BNPOST"))), QStringLiteral("店长")));
    QVERIFY(model.submitAll());
    QCOMPARE(db->scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString(), storedHash);

    QVERIFY(model.setData(model.index(row, pw), QStringLiteral("777")));
    QVERIFY(model.submitAll());
    const QString newHash = db->scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString();
    QVERIFY(newHash != QStringLiteral("777"));
    QVERIFY(password::verify(newHash, QStringLiteral("777")));
    QVERIFY(!password::verify(newHash, QStringLiteral("582")));
}

void tst_MasterData::databaseRefusesBadRows()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("m"));
    db->exec(QStringLiteral("INSERT INTO SPFLB (FLNO, FLNAME) VALUES ('01', '文具')"));
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPLB) VALUES ('P1', '铅笔', '01')"));
    EditorModel model(db->handle());
    model.setSource(QStringLiteral("SPFLB"), QString(), QStringLiteral("FLNO"));
    QVERIFY(model.selectAll());
    const int key = model.columnOf(QStringLiteral("FLNO"));

    // Duplicate key and empty key: refused, the row stays pending, nothing written.
    QVERIFY(model.insertRow(0));
    QVERIFY(model.setData(model.index(0, key), QStringLiteral("01")));
    QVERIFY(!model.submitAll());
    QVERIFY(model.isDirty());
    QVERIFY(model.setData(model.index(0, key), QString()));
    QVERIFY(!model.submitAll());
    QCOMPARE(count(*db, QStringLiteral("SPFLB")), 1);
    model.revertAll();

    // A category that a product uses cannot be deleted.
    QVERIFY(model.selectAll());
    QVERIFY(model.removeRow(0));
    QVERIFY(!model.submitAll());
    model.revertAll();
    QCOMPARE(count(*db, QStringLiteral("SPFLB")), 1);
}

void tst_MasterData::productNumberGenerator_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected"); // empty: the prefix is full
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("noNumberYet"))))
            << engine << QStringList{QStringLiteral("ABCDE"), QStringLiteral("ABCDF001")} << QStringLiteral("ABCDE001");
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("continuesFromHighest"))))
            << engine << QStringList{QStringLiteral("ABCDE123"), QStringLiteral("ABCDE007"), QStringLiteral("ABCDE0123")}
            << QStringLiteral("ABCDE124");
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("gapsAreNotReused"))))
            << engine << QStringList{QStringLiteral("ABCDE001"), QStringLiteral("ABCDE003")} << QStringLiteral("ABCDE004");
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("tailNotDigitsIgnored"))))
            << engine << QStringList{QStringLiteral("ABCDEXYZ"), QStringLiteral("ABCDE010")} << QStringLiteral("ABCDE011");
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("nineNineNineTaken"))))
            << engine << QStringList{QStringLiteral("ABCDE998"), QStringLiteral("ABCDE999")} << QString();
    }
}

void tst_MasterData::productNumberGenerator()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("m"));
    for (const QString &no : existing)
        db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME) VALUES (?, 'x')"), {no});
    const productno::Proposal p = productno::next(*db, QStringLiteral("ABCDE"));
    if (expected.isEmpty()) {
        QCOMPARE(p.outcome, productno::Outcome::Exhausted);
    } else {
        QCOMPARE(p.outcome, productno::Outcome::Proposed);
        QCOMPARE(p.number, expected);
    }
    QVERIFY(productno::prefixHasLength(QStringLiteral("ABCDE")));
    QVERIFY(!productno::prefixHasLength(QStringLiteral("ABCD")));
    QVERIFY(!productno::prefixHasLength(QStringLiteral("ABCDEF")));
}

void tst_MasterData::rightsSaveInsertsUpdatesAndKeeps()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("m"));
    db->exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME) VALUES ('002', '李四')"));
    const QList<rights::Function> sys = rights::functionsOf(*db, QStringLiteral("SysSet"));
    QCOMPARE(sys.size(), 5);
    QCOMPARE(sys.first().code, QStringLiteral("miRightSet"));

    QList<rights::Choice> choices;
    for (const rights::Function &f : sys)
        choices.append({f, f.code == u"miVarSet"});
    QCOMPARE(rights::save(*db, QStringLiteral("002"), choices), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SYSRIGHTSET WHERE BNNO = '002'")).toInt(), 5);
    QCOMPARE(db->scalar(QStringLiteral("SELECT RSFUN FROM SYSRIGHTSET WHERE BNNO = '002' AND RSRIGHT = 1")).toString(),
             QStringLiteral("miVarSet"));

    // An unchanged right keeps its row as it was (its caption is not refreshed); a changed one is updated.
    db->exec(QStringLiteral("UPDATE SYSRIGHTSET SET RSNAME = 'old' WHERE BNNO = '002' AND RSFUN = 'miVarSet'"));
    choices[0].allowed = true;
    QCOMPARE(rights::save(*db, QStringLiteral("002"), choices), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT RSNAME FROM SYSRIGHTSET WHERE BNNO = '002' AND RSFUN = 'miVarSet'")).toString(),
             QStringLiteral("old"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT RSRIGHT FROM SYSRIGHTSET WHERE BNNO = '002' AND RSFUN = 'miRightSet'")).toInt(), 1);

    // An operator that does not exist: every function fails alone, nothing is written.
    QCOMPARE(rights::save(*db, QStringLiteral("999"), choices), 5);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SYSRIGHTSET WHERE BNNO = '999'")).toInt(), 0);
}

void tst_MasterData::sysVarsUpsertCreatesMissingRows()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("m"));
    db->exec(QStringLiteral("DELETE FROM SYSVARIABLE WHERE VRNAME IN ('isPrint', 'BalaBegDate')"));
    QVERIFY(!sysvars::read(*db, QStringLiteral("isPrint")));
    QVERIFY(!sysvars::update(*db, QStringLiteral("BalaBegDate"), QStringLiteral("2000-01-10")));
    QVERIFY(!sysvars::read(*db, QStringLiteral("BalaBegDate")));
    sysvars::upsert(*db, QStringLiteral("isPrint"), QStringLiteral("0"), QStringLiteral("默认打印票据"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT VRVALUE || '|' || VRSCRIPT FROM SYSVARIABLE WHERE VRNAME = 'isPrint'")).toString(),
             QStringLiteral("0|默认打印票据"));
    sysvars::upsert(*db, QStringLiteral("isPrint"), QStringLiteral("-1"), QStringLiteral("ignored"));
    QCOMPARE(*sysvars::read(*db, QStringLiteral("isPrint")), QStringLiteral("-1"));
    QCOMPARE(sysvars::asInteger(QStringLiteral("-1")), std::optional<int>(-1));
    QCOMPARE(sysvars::asInteger(QStringLiteral("abc")), std::optional<int>());
}

void tst_MasterData::backupOpensWithEveryRow()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine, true);
    auto db = tdb.connect(QStringLiteral("m"));
    const QStringList tables = {QStringLiteral("XSB"), QStringLiteral("XSMXB"), QStringLiteral("SPB"), QStringLiteral("BMAN"),
                                QStringLiteral("JHDMXB"), QStringLiteral("SYSRIGHTSET"), QStringLiteral("YPDSJB")};
    db->exec(QStringLiteral("INSERT INTO XSB (XSNO, SPZE, SKZE, BNNO, KHNO, KHLX) VALUES ('X1', 125000, 125000, '001', '000', 'L')"));
    db->exec(QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPNAME, SPSL, SPDJ, ZJE) SELECT 'X1', MIN(SPNO), 'x', 2.5, 50000, 125000 FROM SPB"));
    QHash<QString, int> before;
    for (const QString &t : tables)
        before[t] = count(*db, t);
    QVERIFY(before[QStringLiteral("XSMXB")] > 0);
    QVERIFY(before[QStringLiteral("JHDMXB")] > 0);
    db->exec(QStringLiteral("UPDATE SPB SET SPNAME = ? WHERE SPNO = (SELECT MIN(SPNO) FROM SPB)"), {QStringLiteral("引号'反斜杠\\换行\n完")});
    const QString oddName = QStringLiteral("引号'反斜杠\\换行\n完");
    const qlonglong salesBefore = db->scalar(QStringLiteral("SELECT SUM(ZJE) FROM XSMXB")).toLongLong();

    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 3, 1), QTime(9, 30, 0));
    const procs::BackupResult r = procs::backupDatabase(*db, dir.path(), when);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(QFileInfo(r.path).fileName().startsWith(QStringLiteral("pos-20260301-093000")));
    QVERIFY(r.path.endsWith(QStringLiteral(".dat")));
    // Never over an existing file.
    const procs::BackupResult second = procs::backupDatabase(*db, dir.path(), when);
    QVERIFY2(second.ok, qPrintable(second.error));
    QVERIFY(second.path != r.path);

    procs::spIninDatabase(*db);
    QCOMPARE(count(*db, QStringLiteral("XSMXB")), 0);

    // The backup is a Pos.dat file: loaded into a new database of the same engine, as wickset
    // --restore loads it, it brings back every row.
    testdb::TestDatabase fresh(engine);
    std::unique_ptr<Db> restored = fresh.connect(QStringLiteral("restored"));
    {
        const posdat::Contents contents = posdat::check(r.path);
        Transaction tx(*restored);
        posdat::dropEverything(*restored);
        posdat::load(*restored, r.path, contents);
        tx.commit();
    }
    if (engine == u"postgresql") {
        // The identity counters go on after the restored rows.
        const qlonglong highest = restored->scalar(QStringLiteral("SELECT MAX(MXID) FROM JHDMXB")).toLongLong();
        restored->exec(QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SL) SELECT JHDNO, SPNO, 1 FROM JHDMXB WHERE MXID = ?"), {highest});
        QVERIFY(restored->scalar(QStringLiteral("SELECT MAX(MXID) FROM JHDMXB")).toLongLong() > highest);
        restored->exec(QStringLiteral("DELETE FROM JHDMXB WHERE MXID > ?"), {highest});
    }
    for (const QString &t : tables)
        QCOMPARE(count(*restored, t), before[t]);
    QCOMPARE(restored->scalar(QStringLiteral("SELECT COUNT(*) FROM SPB WHERE SPNAME = ?"), {oddName}).toInt(), 1);
    QCOMPARE(restored->scalar(QStringLiteral("SELECT SUM(ZJE) FROM XSMXB")).toLongLong(), salesBefore);
}

QTEST_MAIN(tst_MasterData)
#include "tst_masterdata.moc"
