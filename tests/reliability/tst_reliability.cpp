#include "Relay.h"
#include "core/DocumentSave.h"
#include "core/FileDialogs.h"
#include "core/FileLocks.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "data/Schema.h"
#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "sales/SaleSave.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace sales;

namespace {

// A shop with P1 and P2 in stock (1000 each in store 001), stock checking on, and one connection.
struct Shop
{
    explicit Shop(const QString &engine, const QString &connection = QStringLiteral("shop"))
        : tdb(engine), db(tdb.connect(connection)), dm(*db, [] { return QStringLiteral("001"); })
    {
        shop::seed(*db);
        shop::receive(*db, QStringLiteral("S01"), {{QStringLiteral("P1"), 1000, QStringLiteral("1.5")},
                                                   {QStringLiteral("P2"), 1000, QStringLiteral("4")}});
        db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
    }
    int count(const QString &table, const QString &where = {}, const QVariantList &values = {})
    {
        return shop::count(*db, table, where, values);
    }
    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
};

SaleDocument sale(const QStringList &products = {QStringLiteral("P1"), QStringLiteral("P2")})
{
    SaleDocument d;
    d.kind = TillKind::Retail;
    d.operatorNo = QStringLiteral("001");
    d.customerNo = QStringLiteral("000");
    d.storeNo = QStringLiteral("001");
    for (const QString &p : products)
        d.lines.append({p, p, Money::fromYuan(2), Money::fromYuan(100), 1.0, QStringLiteral("个"), QString()});
    d.due = Money::fromYuan(2 * products.size());
    d.handed = d.due;
    return d;
}

// Ends the server session of a connection from another connection, as a server restart would, and
// waits until the server has ended it. False (the test failed) when it did not.
[[nodiscard]] bool terminate(Db &other, qint64 pid)
{
    if (pid <= 0) {
        QTest::qFail("the connection has no server session to end", __FILE__, __LINE__);
        return false;
    }
    if (!other.scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool()) {
        QTest::qFail("the server refused to end the session", __FILE__, __LINE__);
        return false;
    }
    // The server has ended the session once it no longer lists it.
    if (!QTest::qWaitFor([&] { return !other.scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ?"), {pid}).isValid(); },
                         60000)) {
        QTest::qFail("the server still lists the ended session after 60 s", __FILE__, __LINE__);
        return false;
    }
    return true;
}

// The invariants every fault must leave intact.
void checkInvariants(Db &db)
{
    QCOMPARE(shop::stockMismatches(db), QStringList());
    QCOMPARE(shop::overusedLines(db), QStringList());
    QCOMPARE(shop::receiptUseMismatches(db), QStringList());
    // No half-written sale: every sale has its takings, two lines, cost rows and movements.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM XSB X WHERE NOT EXISTS (SELECT 1 FROM SYYSKB S WHERE S.XSNO = X.XSNO) "
                                      "OR (SELECT COUNT(*) FROM XSMXB M WHERE M.XSNO = X.XSNO) = 0 "
                                      "OR NOT EXISTS (SELECT 1 FROM QTJHDMXB Q WHERE Q.JHDNO = X.XSNO) "
                                      "OR NOT EXISTS (SELECT 1 FROM XSCBB C WHERE C.XSNO = X.XSNO)"))
                 .toInt(),
             0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SYYSKB S WHERE NOT EXISTS (SELECT 1 FROM XSB X WHERE X.XSNO = S.XSNO)"))
                 .toInt(),
             0);
}

QStringList savedNumbers(const QByteArray &output)
{
    QStringList saved;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("SAVED "))
            saved << QString::fromLatin1(line.mid(6)).trimmed();
    }
    return saved;
}

// POSIX locks this process holds (from /proc/locks).
int locksHeld()
{
    QFile f(QStringLiteral("/proc/locks"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    int n = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() > 4 && parts.at(1) == "POSIX" && parts.at(4) == pid)
            ++n;
    }
    return n;
}

} // namespace

class TestReliability : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void logWritesCauseWithoutPassword();
    void settingsTypos_data();
    void settingsTypos();
    void programRefusesBadSettings();
    void schemaVersionStamps_data();
    void schemaVersionStamps();
    void fileDialogKeepsDatabaseLocks();
    void lostFileLocksRefuseTheSave_data();
    void lostFileLocksRefuseTheSave();
    void reconnectsAfterServerEndsSession_data();
    void reconnectsAfterServerEndsSession();
    void connectionLostBeforeCommitStoresNothing_data();
    void connectionLostBeforeCommitStoresNothing();
    void commitCutByRelay_data();
    void commitCutByRelay();
    void unreachableOutcomeRefusesSecondSave();
    void readsKeptInATransactionEndWithIt_data() { testdb::addEngineRows(); }
    void readsKeptInATransactionEndWithIt();
    void oppositeOrderSalesAllSucceed_data();
    void oppositeOrderSalesAllSucceed();
    void saleLocksInCanonicalOrder_data();
    void saleLocksInCanonicalOrder();
    void sqliteConnectionSettings_data();
    void sqliteConnectionSettings();
    void savedSaleIsSyncedFirst();

private:
    QTemporaryDir m_dir;
};

void TestReliability::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("TALLYWICK_LOG", m_dir.filePath(QStringLiteral("tallywick.log")).toUtf8());
    applog::setEchoToStderr(false);
    Db::setReconnectDelays({0, 100, 200});
    Db::setExpectedSchemaVersion(0);
}

void TestReliability::logWritesCauseWithoutPassword()
{
    QFile::remove(applog::path());
    applog::error(QStringLiteral("db"), QStringLiteral("cannot open host=db password=secret1 user=sa"));
    applog::error(QStringLiteral("db"), QStringLiteral("Password: 'two words' rejected"));
    QFile f(applog::path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("cannot open host=db password=*** user=sa")));
    QVERIFY(!text.contains(QStringLiteral("secret1")));
    QVERIFY(!text.contains(QStringLiteral("two words")));
    f.close();

    // A refused save and a database error land in the log with their cause.
    Shop s(QStringLiteral("sqlite"));
    SaleDocument d = sale({QStringLiteral("P1")});
    d.lines[0].count = 5000;
    d.due = Money::fromYuan(10000);
    d.handed = d.due;
    const SaveResult r = saveSale(*s.db, s.dm, d);
    QCOMPARE(int(r.status), int(SaveStatus::Shortage));
    QVERIFY_THROWS_EXCEPTION(DbError, s.db->exec(QStringLiteral("SELECT * FROM NO_SUCH_TABLE")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString after = QString::fromUtf8(f.readAll());
    QVERIFY2(after.contains(QStringLiteral("库存不足：仓库001商品P1")), qPrintable(after));
    QVERIFY(after.contains(QStringLiteral("NO_SUCH_TABLE"), Qt::CaseInsensitive));
    f.close();

    // It rotates: one old file is kept.
    applog::setRotateBytes(200);
    for (int i = 0; i < 10; ++i)
        applog::info(QStringLiteral("test"), QStringLiteral("line %1 ").arg(i).repeated(5));
    applog::setRotateBytes(1024 * 1024);
    QVERIFY(QFile::exists(applog::path() + QStringLiteral(".1")));
    QVERIFY(QFileInfo(applog::path()).size() < 400);
}

void TestReliability::settingsTypos_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("problem"); // empty: accepted
    QTest::newRow("engine typo") << "Engine=postgre" << "DATABASE/Engine=\"postgre\"";
    QTest::newRow("unknown engine") << "Engine=mysql" << "DATABASE/Engine=\"mysql\"";
    QTest::newRow("port with a letter") << "Engine=postgresql\nPort=5447x" << "DATABASE/Port=\"5447x\"";
    QTest::newRow("port out of range") << "Port=70000" << "DATABASE/Port=\"70000\"";
    QTest::newRow("port zero") << "Port=0" << "DATABASE/Port=\"0\"";
    QTest::newRow("postgresql") << "Engine=PostgreSQL\nPort=5447" << "";
    QTest::newRow("sqlite") << "Engine=sqlite" << "";
    QTest::newRow("nothing set") << "" << "";
}

void TestReliability::settingsTypos()
{
    QFETCH(QString, lines);
    QFETCH(QString, problem);
    const QString ini = m_dir.filePath(QStringLiteral("typo.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[DATABASE]\n%1\n").arg(lines).toUtf8());
    f.close();
    settings::setIniPath(ini);
    const QString found = settings::dbSettingsProblem();
    settings::setIniPath(QString());
    if (problem.isEmpty()) {
        QCOMPARE(found, QString());
    } else {
        QVERIFY2(found.contains(problem), qPrintable(found));
        QVERIFY(found.contains(ini));
    }
}

void TestReliability::programRefusesBadSettings()
{
#ifndef TW_PROGRAM
    QSKIP("the program is not part of this build");
#else
    const QString ini = m_dir.filePath(QStringLiteral("bad.ini"));
    for (const QString &line : {QStringLiteral("Engine=postgre"), QStringLiteral("Port=5447x")}) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[DATABASE]\n%1\n").arg(line).toUtf8());
        f.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TW_PROGRAM), {QStringLiteral("--ini"), ini});
        QVERIFY2(p.waitForStarted(30000), qPrintable(p.errorString()));
        QVERIFY2(p.waitForFinished(30000), qPrintable(p.errorString()));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(line.section(u'=', 0, 0).prepend(QStringLiteral("DATABASE/"))), qPrintable(err));
    }
#endif
}

void TestReliability::schemaVersionStamps_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("expected");
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(":newer"))) << engine << 1 << "newer than this program";
        QTest::newRow(qPrintable(engine + QStringLiteral(":older"))) << engine << -1 << "run wickset to upgrade";
        QTest::newRow(qPrintable(engine + QStringLiteral(":same"))) << engine << 0 << "";
    }
}

void TestReliability::schemaVersionStamps()
{
    QFETCH(QString, engine);
    QFETCH(int, shift);
    QFETCH(QString, expected);
    testdb::TestDatabase tdb(engine);
    const int version = schema::currentVersion();
    {
        auto db = tdb.connect(QStringLiteral("stamp"));
        db->exec(QStringLiteral("DELETE FROM SCHEMA_VERSION WHERE VERSION > ?"), {version + shift});
        if (shift > 0)
            db->exec(QStringLiteral("INSERT INTO SCHEMA_VERSION (VERSION, COMMENT) VALUES (?, 'later')"), {version + shift});
    }
    Db::setExpectedSchemaVersion(version);
    Db db(QStringLiteral("versioned"));
    QString error;
    const bool opened = db.open(tdb.config(), &error);
    Db::setExpectedSchemaVersion(0);
    if (expected.isEmpty()) {
        QVERIFY2(opened, qPrintable(error));
    } else {
        QVERIFY(!opened);
        QVERIFY2(error.contains(expected), qPrintable(error));
        QVERIFY(!db.isOpen());
    }
}

void TestReliability::fileDialogKeepsDatabaseLocks()
{
    // SQLite only: the fault is in the file locks of the database's own files.
    Shop s(QStringLiteral("sqlite"));
    const QString path = s.tdb.config().path;
    // A checkpoint would move the sales out of the WAL; keep them there, where a deleted WAL loses them.
    s.db->exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    QVERIFY(saveSale(*s.db, s.dm, sale()).saved());
    const int locksBefore = locksHeld();
    QVERIFY2(locksBefore > 0, "the open database holds POSIX locks");

    QFileDialog *dialog = fileDialogs::saveDialog(nullptr, QStringLiteral("输出到Excel"),
                                                  QFileInfo(path).absolutePath() + QStringLiteral("/out.xlsx"),
                                                  QStringLiteral("Excel 工作簿 (*.xlsx)"));
    // Show every file of the folder, the database's among them (as typing * in the name box does).
    dialog->setNameFilter(QStringLiteral("所有文件 (*)"));
    dialog->setDirectory(QFileInfo(path).absolutePath());
    auto *model = dialog->findChild<QFileSystemModel *>();
    QVERIFY(model);
    dialog->show();
    const QString folderPath = QFileInfo(path).absolutePath();
    // Ask for every row's icon and type, as the view does while painting, until the database and its
    // -wal and -shm files have all been listed and looked at.
    const auto lookAtRows = [&] {
        const QModelIndex folder = model->index(folderPath);
        while (model->canFetchMore(folder))
            model->fetchMore(folder);
        int seen = 0;
        for (int r = 0; r < model->rowCount(folder); ++r) {
            const QModelIndex name = model->index(r, 0, folder);
            model->data(name, Qt::DecorationRole);
            model->data(model->index(r, 2, folder), Qt::DisplayRole);
            if (name.data().toString().startsWith(QFileInfo(path).fileName()))
                ++seen;
        }
        return seen;
    };
    QTRY_VERIFY_WITH_TIMEOUT(lookAtRows() >= 3, 20000);
    // The dialog's background work on those files is done once their type, which it works out
    // there together with the icon, has reached the model.
    const auto typesKnown = [&] {
        const QModelIndex folder = model->index(folderPath);
        int known = 0;
        for (int r = 0; r < model->rowCount(folder); ++r) {
            if (model->index(r, 0, folder).data().toString().startsWith(QFileInfo(path).fileName())
                && !model->index(r, 2, folder).data().toString().isEmpty())
                ++known;
        }
        return known;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(typesKnown() >= 3, "the dialog never finished looking at the database's files", 60000);
    delete dialog;
    QCOMPARE(locksHeld(), locksBefore);

    // Another process opens and closes the database; then this one saves more.
    auto otherProcessCount = [&] {
        QProcess p;
        p.start(QStringLiteral(TW_TILL_WORKER), {QStringLiteral("sqlite"), path, QStringLiteral("P1"), QStringLiteral("1")});
        p.waitForFinished(30000);
        return p.exitCode() == 0 ? savedNumbers(p.readAllStandardOutput()).size() : -1;
    };
    QCOMPARE(otherProcessCount(), 1);
    QVERIFY(saveSale(*s.db, s.dm, sale()).saved());
    QVERIFY(saveSale(*s.db, s.dm, sale()).saved());
    // Every committed sale is seen from a fresh connection of another process... and from here.
    QCOMPARE(otherProcessCount(), 1);
    QCOMPARE(s.count(QStringLiteral("XSB")), 5);
    Db fresh(QStringLiteral("fresh"));
    QVERIFY(fresh.open(s.tdb.config()));
    QCOMPARE(fresh.scalar(QStringLiteral("SELECT COUNT(*) FROM XSB")).toInt(), 5);
}

void TestReliability::lostFileLocksRefuseTheSave_data()
{
    QTest::addColumn<QString>("file");
    // Any descriptor of the database file or of its -shm file, opened and closed in this process.
    QTest::newRow("database") << QString();
    QTest::newRow("shm") << QStringLiteral("-shm");
}

void TestReliability::lostFileLocksRefuseTheSave()
{
    QFETCH(QString, file);
    Shop s(QStringLiteral("sqlite"));
    const QString path = s.tdb.config().path;
    s.db->exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    QVERIFY(saveSale(*s.db, s.dm, sale()).saved());
    QVERIFY(dbfiles::locksHeld(path));
    const int locksBefore = locksHeld();

    // Drop the locks on purpose, as a dialog looking into the file would.
    {
        QFile f(path + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
    }
    QVERIFY(locksHeld() < locksBefore);
    QString missing;
    QVERIFY(!dbfiles::locksHeld(path, &missing));
    QCOMPARE(missing, path + file);

    QFile::remove(applog::path());
    const SaveResult refused = saveSale(*s.db, s.dm, sale());
    QVERIFY(!refused.saved());
    QCOMPARE(refused.status, SaveStatus::ConnectionLost);
    QFile log(applog::path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("no longer holds its locks on ") + path + file));

    // Nothing of the refused sale is stored, the connection holds its locks again, and every sale
    // reported saved survives another process opening and closing the database.
    QVERIFY(dbfiles::locksHeld(path));
    QCOMPARE(locksHeld(), locksBefore);
    QCOMPARE(s.count(QStringLiteral("XSB")), 1);
    QVERIFY(saveSale(*s.db, s.dm, sale()).saved());
    QProcess p;
    p.start(QStringLiteral(TW_TILL_WORKER), {QStringLiteral("sqlite"), path, QStringLiteral("P1"), QStringLiteral("1")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(saveSale(*s.db, s.dm, sale()).saved());
    Db fresh(QStringLiteral("fresh"));
    QVERIFY(fresh.open(s.tdb.config()));
    QCOMPARE(fresh.scalar(QStringLiteral("SELECT COUNT(*) FROM XSB")).toInt(), 4);
    checkInvariants(fresh);
}

void TestReliability::reconnectsAfterServerEndsSession_data()
{
    testdb::addEngineRows();
}

void TestReliability::reconnectsAfterServerEndsSession()
{
    QFETCH(QString, engine);
    Shop s(engine);
    QVERIFY(saveSale(*s.db, s.dm, sale()).saved());
    int reconnects = 0;
    Db::setReconnectListener([&](Db::ReconnectState state, int) {
        if (state == Db::ReconnectState::Succeeded)
            ++reconnects;
    });
    if (engine == u"postgresql") {
        auto other = s.tdb.connect(QStringLiteral("admin"));
        QVERIFY(terminate(*other, s.db->backendPid()));
    } else {
        s.db->handle().close(); // the file's connection went away under the program
    }
    // The next statement, a look-up, re-opens the connection and answers.
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT SPNAME FROM SPB WHERE SPNO = ?"), {QStringLiteral("P1")}).isValid(), true);
    QCOMPARE(reconnects, 1);
    // Login works again, and so does a sale.
    QVERIFY(s.db->scalar(QStringLiteral("SELECT BNNAME FROM BMAN WHERE BNNO = ?"), {QStringLiteral("001")}).isValid());
    QVERIFY(saveSale(*s.db, s.dm, sale()).saved());
    Db::setReconnectListener({});
    QCOMPARE(s.count(QStringLiteral("XSB")), 2);
    checkInvariants(*s.db);
}

void TestReliability::connectionLostBeforeCommitStoresNothing_data()
{
    testdb::addEngineRows();
}

void TestReliability::connectionLostBeforeCommitStoresNothing()
{
    QFETCH(QString, engine);
    Shop s(engine);
    auto other = s.tdb.connect(QStringLiteral("admin"));
    DocumentSave saver = makeSaleSaver();
    QString taken;
    // A document save whose connection goes in the middle: nothing of it stays, no number is used up,
    // and the error says the connection was lost (not a refused statement).
    try {
        saver.run(*s.db, [&] {
            taken = procs::spGetSerialNo(*s.db, QStringLiteral("001"), QStringLiteral("X"));
            s.db->exec(QStringLiteral("INSERT INTO SYYSKB (XSNO, SKDATE, SKMONEY, BNNO, JKFLAG) VALUES (?, %1, 1, '001', 0)")
                           .arg(s.db->nowExpr()),
                       {taken});
            if (engine == u"postgresql") {
                if (!terminate(*other, s.db->backendPid()))
                    return taken; // the test has failed already
            } else
                s.db->handle().close();
            s.db->exec(QStringLiteral("INSERT INTO XSB (XSNO, SPZE, SKZE, BNNO, XSDATE, KHNO, KHLX) VALUES (?, 1, 1, '001', %1, '000', 'L')")
                           .arg(s.db->nowExpr()),
                       {taken});
            return taken;
        });
        QFAIL("the save went through without its connection");
    } catch (const DbError &e) {
        QCOMPARE(int(e.kind()), int(DbError::Kind::ConnectionLost));
        QVERIFY(!e.userText().contains(QStringLiteral("server"), Qt::CaseInsensitive));
    }
    QVERIFY(!saver.unsettled());
    QVERIFY(!s.db->inTransaction());
    QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM SYYSKB")).toInt(), 0);
    // The next save re-opens the connection and takes the same number: no gap.
    const SaveResult r = saveSale(*s.db, s.dm, sale(), saver);
    QVERIFY2(r.saved(), qPrintable(r.error));
    QCOMPARE(r.saleNo, taken);
    checkInvariants(*s.db);
}

void TestReliability::commitCutByRelay_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("stored");
    QTest::newRow("cut before the server got COMMIT") << int(Relay::Mode::CutBeforeCommit) << false;
    QTest::newRow("cut after the server got COMMIT") << int(Relay::Mode::CutAfterCommit) << true;
}

void TestReliability::commitCutByRelay()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not under test");
    QFETCH(int, mode);
    QFETCH(bool, stored);
    Shop s(QStringLiteral("postgresql"));
    Relay relay(s.tdb.config().port);
    DbConfig via = s.tdb.config();
    via.host = QStringLiteral("127.0.0.1");
    via.port = relay.port();
    Db till(QStringLiteral("till"));
    QVERIFY(till.open(via));
    TfrmDM dm(till, [] { return QStringLiteral("001"); });
    DocumentSave saver = makeSaleSaver();

    relay.setMode(Relay::Mode(mode));
    const SaveResult r = saveSale(till, dm, sale(), saver);
    QCOMPARE(relay.cuts(), 1);
    // The outcome is settled by looking the sale up: stored takes the success path, not stored the failure path.
    QCOMPARE(r.saved(), stored);
    if (!stored)
        QCOMPARE(int(r.status), int(SaveStatus::ConnectionLost));
    QVERIFY(!saver.unsettled());
    QCOMPARE(s.count(QStringLiteral("XSB")), stored ? 1 : 0);
    if (stored)
        QCOMPARE(s.count(QStringLiteral("XSB"), QStringLiteral("XSNO = ?"), {r.saleNo}), 1);
    // The cashier presses again after a failure: the sale is stored once.
    if (!stored) {
        const SaveResult again = saveSale(till, dm, sale(), saver);
        QVERIFY(again.saved());
        QCOMPARE(s.count(QStringLiteral("XSB")), 1);
    }
    checkInvariants(*s.db);
}

void TestReliability::unreachableOutcomeRefusesSecondSave()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not under test");
    Shop s(QStringLiteral("postgresql"));
    Relay relay(s.tdb.config().port);
    DbConfig via = s.tdb.config();
    via.host = QStringLiteral("127.0.0.1");
    via.port = relay.port();
    Db till(QStringLiteral("till"));
    QVERIFY(till.open(via));
    TfrmDM dm(till, [] { return QStringLiteral("001"); });
    DocumentSave saver = makeSaleSaver();

    relay.setMode(Relay::Mode::CutAfterCommit);
    relay.setRefusing(false);
    // The server commits, the connection goes, and the server stays out of reach.
    std::thread refuse([&] {
        while (relay.cuts() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        relay.setRefusing(true);
    });
    const SaveResult r = saveSale(till, dm, sale(), saver);
    refuse.join();
    QCOMPARE(int(r.status), int(SaveStatus::Unknown));
    QVERIFY(!r.saleNo.isEmpty());
    QVERIFY2(saveMessage(r).contains(r.saleNo), qPrintable(saveMessage(r)));
    QVERIFY(saver.unsettled());

    // Pressed again while still unreachable: still unknown, nothing saved a second time.
    const SaveResult second = saveSale(till, dm, sale(), saver);
    QCOMPARE(int(second.status), int(SaveStatus::Unknown));
    QCOMPARE(second.saleNo, r.saleNo);
    QCOMPARE(s.count(QStringLiteral("XSB")), 1);

    // Back online: the press settles the first sale as stored, without storing it again.
    relay.setRefusing(false);
    const SaveResult third = saveSale(till, dm, sale(), saver);
    QVERIFY(third.saved());
    QCOMPARE(third.saleNo, r.saleNo);
    QVERIFY(!saver.unsettled());
    QCOMPARE(s.count(QStringLiteral("XSB")), 1);
    QCOMPARE(s.count(QStringLiteral("SYYSKB")), 1);
    checkInvariants(*s.db);
}

// The reads of a transaction are kept prepared for the next document, but none of them outlives
// its transaction: one left half-read would hold an old snapshot, and the connection would go on
// reading data another till has since changed.
void TestReliability::readsKeptInATransactionEndWithIt()
{
    QFETCH(QString, engine);
    Shop s(engine);
    auto other = s.tdb.connect(QStringLiteral("other"));
    const QString list = QStringLiteral("SELECT SPNO FROM SPB WHERE SPNO >= ? ORDER BY SPNO");
    qint64 preparedAfterFirst = 0;
    for (int round = 0; round < 2; ++round) {
        Transaction tx(*s.db);
        QSqlQuery q = s.db->exec(list, {QStringLiteral("P")});
        QVERIFY(q.next()); // only the first of several rows is read
        tx.commit();
        if (round == 0)
            preparedAfterFirst = s.db->counts().prepared;
    }
    // The half-read statement was ended with its transaction, so the second round reused it.
    QCOMPARE(s.db->counts().prepared, preparedAfterFirst);
    const int kept = s.db->cachedStatements();
    QVERIFY(kept > 0);
    other->exec(QStringLiteral("UPDATE SPB SET SPNAME = ? WHERE SPNO = ?"), {QStringLiteral("新名"), QStringLiteral("P1")});
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT SPNAME FROM SPB WHERE SPNO = ?"), {QStringLiteral("P1")}).toString(),
             QStringLiteral("新名"));
    // And a sale after it still saves.
    QVERIFY(saveSale(*s.db, s.dm, sale()).saved());
}

void TestReliability::oppositeOrderSalesAllSucceed_data()
{
    testdb::addEngineRows();
}

void TestReliability::oppositeOrderSalesAllSucceed()
{
    QFETCH(QString, engine);
    Shop s(engine);
    const QString target = engine == u"sqlite" ? s.tdb.config().path : s.tdb.config().name;
    constexpr int kSales = 20;
    QProcess a;
    QProcess b;
    // Two operators: each till has its own number series, so only the stock rows are shared.
    a.start(QStringLiteral(TW_TILL_WORKER),
            {engine, target, QStringLiteral("P1,P2"), QString::number(kSales), QStringLiteral("001")});
    b.start(QStringLiteral(TW_TILL_WORKER),
            {engine, target, QStringLiteral("P2,P1"), QString::number(kSales), QStringLiteral("002")});
    QVERIFY(a.waitForFinished(120000));
    QVERIFY(b.waitForFinished(120000));
    const QByteArray outA = a.readAllStandardOutput();
    const QByteArray outB = b.readAllStandardOutput();
    QVERIFY2(!outA.contains("REFUSED") && !outB.contains("REFUSED"), (outA + outB).constData());
    QCOMPARE(savedNumbers(outA).size(), kSales);
    QCOMPARE(savedNumbers(outB).size(), kSales);
    QCOMPARE(s.count(QStringLiteral("XSB")), 2 * kSales);
    QCOMPARE(shop::stock(*s.db, QStringLiteral("P1")), 1000.0 - 2 * kSales);
    QCOMPARE(shop::stock(*s.db, QStringLiteral("P2")), 1000.0 - 2 * kSales);
    checkInvariants(*s.db);
}

// The lock order itself, without relying on two tills happening to collide (PostgreSQL: on SQLite a
// writer holds the whole file). Another session holds a row the sale needs first in the canonical
// order; the sale, whose own order is the other way round, is saved in a thread and must wait there
// without having locked anything that comes later in that order: a third session can still lock it.
void TestReliability::saleLocksInCanonicalOrder_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("free");
    QTest::addColumn<QStringList>("products");
    // Lines P2 then P1: stock rows are locked by store and product, P1 first.
    QTest::newRow("stock rows") << QStringLiteral("SELECT SPNO FROM YPDSJB WHERE CKNO = '001' AND SPNO = 'P1'")
                                << QStringLiteral("SELECT SPNO FROM YPDSJB WHERE CKNO = '001' AND SPNO = 'P2'")
                                << QStringList{QStringLiteral("P2"), QStringLiteral("P1")};
    // The sale asks for its number "X", then its movement's "W": the series are taken by letter, W first.
    QTest::newRow("number series") << QStringLiteral("SELECT LASTNO FROM SERIALNO WHERE STYPE = 'W' AND BNNO = '001'")
                                   << QStringLiteral("SELECT LASTNO FROM SERIALNO WHERE STYPE = 'X' AND BNNO = '001'")
                                   << QStringList{QStringLiteral("P1")};
}

void TestReliability::saleLocksInCanonicalOrder()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not under test");
    QFETCH(QString, held);
    QFETCH(QString, free);
    QFETCH(QStringList, products);
    Shop s(QStringLiteral("postgresql"));
    // Today's rows of both series exist, so taking a number locks a row another session can see.
    procs::takeSerialNos(*s.db, QStringLiteral("001"), {QStringLiteral("W"), QStringLiteral("X")});
    auto holder = s.tdb.connect(QStringLiteral("holder"));
    auto prober = s.tdb.connect(QStringLiteral("prober"));

    std::atomic<qint64> tillPid{0};
    std::atomic<bool> done{false};
    SaveResult result;
    QString openError;
    const DbConfig config = s.tdb.config();
    const SaleDocument doc = sale(products);
    std::thread till;
    const auto rows = [](QSqlQuery q) {
        int n = 0;
        while (q.next())
            ++n;
        return n;
    };
    {
        holder->begin();
        QCOMPARE(rows(holder->exec(held + QStringLiteral(" FOR UPDATE"))), 1);
        till = std::thread([&] {
            {
                Db db(QStringLiteral("lock-order-till"));
                if (db.open(config, &openError)) {
                    tillPid = db.backendPid();
                    TfrmDM dm(db, [] { return QStringLiteral("001"); });
                    result = saveSale(db, dm, doc);
                }
            }
            done = true;
        });
        // Ends the holder's transaction before the thread is joined, whatever the checks below find.
        struct Join
        {
            Db &holder;
            std::thread &till;
            ~Join()
            {
                try {
                    holder.rollback();
                } catch (const DbError &) {
                }
                till.join();
            }
        } join{*holder, till};

        const auto waitsForLock = [&] {
            return tillPid > 0
                && prober->scalar(QStringLiteral("SELECT wait_event_type FROM pg_stat_activity WHERE pid = ?"), {qint64(tillPid)})
                           .toString()
                       == u"Lock";
        };
        QTRY_VERIFY2_WITH_TIMEOUT(waitsForLock() || done, "the sale never started waiting for the held row", 60000);
        QVERIFY2(!done, qPrintable(QStringLiteral("the sale did not wait for the held row: ") + openError + result.error));
        // The row that comes later in the order is still free while the sale waits for the earlier one.
        try {
            QCOMPARE(rows(prober->exec(free + QStringLiteral(" FOR UPDATE NOWAIT"))), 1);
        } catch (const DbError &e) {
            QFAIL(qPrintable(QStringLiteral("the waiting sale had already locked a row that comes later in the "
                                            "canonical order (%1): %2").arg(free, e.text())));
        }
    }
    QVERIFY2(result.saved(), qPrintable(result.error));
    checkInvariants(*s.db);
}

// Every SQLite connection the program opens: write-ahead log synced at every commit (a sale reported
// saved survives a power cut), reference checks on, pages read through a memory map.
void TestReliability::sqliteConnectionSettings_data()
{
    QTest::addColumn<QString>("pragma");
    QTest::addColumn<QString>("expected");
    QTest::newRow("journal") << QStringLiteral("journal_mode") << QStringLiteral("wal");
    QTest::newRow("sync at every commit") << QStringLiteral("synchronous") << QStringLiteral("2");
    QTest::newRow("references") << QStringLiteral("foreign_keys") << QStringLiteral("1");
    QTest::newRow("memory map") << QStringLiteral("mmap_size") << QStringLiteral("1073741824");
}

void TestReliability::sqliteConnectionSettings()
{
    QFETCH(QString, pragma);
    QFETCH(QString, expected);
    testdb::TestDatabase tdb(QStringLiteral("sqlite"));
    auto db = tdb.connect(QStringLiteral("settings"));
    QCOMPARE(db->scalar(QStringLiteral("PRAGMA ") + pragma).toString(), expected);
}

// The property behind the setting: a sale is reported saved only once the write-ahead log holding it
// has reached the disk. A till saves sales with a probe preloaded that prints "SYNC <file>" whenever
// the log is synced; the till prints "SAVED <number>" after each save returned.
void TestReliability::savedSaleIsSyncedFirst()
{
    Shop s(QStringLiteral("sqlite"));
    constexpr int kSales = 5;
    QProcess till;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TW_WAL_SYNC_PROBE));
    till.setProcessEnvironment(env);
    till.start(QStringLiteral(TW_TILL_WORKER), {QStringLiteral("sqlite"), s.tdb.config().path, QStringLiteral("P1,P2"),
                                                 QString::number(kSales)});
    QVERIFY2(till.waitForFinished(120000), "the till did not finish");
    QCOMPARE(till.exitCode(), 0);
    const QByteArray out = till.readAllStandardOutput();
    QVERIFY2(out.startsWith("PROBE\n"), "the probe was not preloaded");
    int saved = 0;
    bool syncedSinceLast = false;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("SYNC ")) {
            QVERIFY2(line.endsWith(QFileInfo(s.tdb.config().path).fileName().toUtf8() + "-wal"), line.constData());
            syncedSinceLast = true;
        } else if (line.startsWith("SAVED ")) {
            QVERIFY2(syncedSinceLast, qPrintable(QStringLiteral("%1 was reported saved before the log was synced:\n%2")
                                                     .arg(QString::fromLatin1(line), QString::fromLatin1(out))));
            syncedSinceLast = false;
            ++saved;
        }
    }
    QCOMPARE(saved, kSales);
}

QTEST_MAIN(TestReliability)
#include "tst_reliability.moc"
