/*
 * Runs the connection data module and the login, rights and system variable routines against real
 * test databases. A test first points the settings at an ini file, then builds a
 * TfrmBaseDataModule and calls DataModuleConnect; appDb(), HasRight and GetSysVariable then work
 * on that connection. Tests that write take a new database through openDatabase, while the login
 * checks share one for each engine. Connect failures come back as text on standard error, which
 * StderrCapture collects, and IsConnected() stays false.
 */
#include "core/Password.h"
#include "core/Settings.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// Collects what is written to standard error while it lives.
class StderrCapture final
{
public:
    // Redirects the file descriptor rather than a stream object, so output is caught whether it
    // comes from Qt or from the C library.
    StderrCapture()
    {
        // The file has to be open first, since an unopened one has no descriptor to hand to dup2.
        m_file.open();
        // Text still buffered from before belongs to the old target and is pushed out before the
        // switch.
        std::fflush(stderr);
        m_saved = dup(fileno(stderr));
        dup2(m_file.handle(), fileno(stderr));
    }
    // Gives standard error back even when a failed check leaves the test before text() was called.
    ~StderrCapture() { restore(); }
    // Ends the capture as well as returning its text; what is written to standard error afterwards
    // is not collected.
    QString text()
    {
        restore();
        // The redirected descriptor shares its position with m_file, and the writes have left that
        // position at the end.
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void restore()
    {
        // m_saved is -1 once the old target is back, so the destructor does nothing after text()
        // has run.
        if (m_saved < 0)
            return;
        // Flushed while the descriptor still points at the file, so that the last buffered message
        // is part of the capture.
        std::fflush(stderr);
        dup2(m_saved, fileno(stderr));
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// The connection data module and the routines that read through it, on both engines.
class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void checkLogin_data();
    void checkLogin();
    void failedLoginKeepsPreviousOperator_data() { testdb::addEngineRows(); }
    void failedLoginKeepsPreviousOperator();
    void updatePassword_data() { testdb::addEngineRows(); }
    void updatePassword();
    void rightsAndSystemVariables_data() { testdb::addEngineRows(); }
    void rightsAndSystemVariables();
    void connectAgainReopens_data() { testdb::addEngineRows(); }
    void connectAgainReopens();
    void connectFailureTellsWhatToFix_data();
    void connectFailureTellsWhatToFix();
    void readOnlyDatabaseFileIsRefused();

private:
    // Keyed by engine name and filled by checkLogin when an engine first comes up.
    std::map<QString, std::unique_ptr<testdb::TestDatabase>> m_shared; // read-only checks
    std::unique_ptr<testdb::TestDatabase> m_tdb;
    std::unique_ptr<QTemporaryDir> m_dir;
    void openDatabase(const QString &engine);
};

// Qt Test calls this before each test row. The login state and the database override are
// process-wide, so without the reset an accepted login would show up in the next row's check for
// an empty operator.
void TestDataModule::init()
{
    ClearLoginState();
    settings::clearDbOverride();
}

// Must run before DataModuleConnect, which takes its target from the ini path set here. The
// database and the folder are members, so both outlive the data module that a test keeps on its
// stack.
void TestDataModule::openDatabase(const QString &engine)
{
    m_tdb = std::make_unique<testdb::TestDatabase>(engine);
    m_dir = std::make_unique<QTemporaryDir>();
    settings::setIniPath(m_tdb->writeIni(m_dir->path()));
}

void TestDataModule::checkLogin_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("operatorNo");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    for (const QString &e : testdb::engines()) {
        // Returns the row by reference so that the values can be streamed into it. The engine is
        // part of the row name, which keeps the names distinct when several engines run.
        const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(testdb::rowName(e, QLatin1String(name)))); };
        row("initialOperator") << e << "001" << "582" << true;
        row("wrongPassword") << e << "001" << "583" << false;
        row("passwordPrefix") << e << "001" << "58" << false;
        row("emptyPassword") << e << "001" << "" << false;
        row("emptyInput") << e << "" << "" << false;
        row("unknownOperator") << e << "999" << "582" << false;
        // The number has to match exactly; a comparison that ignores trailing blanks would let
        // this row in.
        row("trailingBlank") << e << "001 " << "582" << false;
        // Pasted into the SQL text this would make the condition true for all operators; as a
        // bound value it is just an unknown number.
        row("quoteInNumber") << e << "001' OR '1'='1" << "582" << false;
        row("storedHashAsPassword") << e << "001" << "$argon2id$" << false;
    }
}

void TestDataModule::checkLogin()
{
    QFETCH(QString, engine);
    QFETCH(QString, operatorNo);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    // For a new key operator[] inserts an empty pointer, so the database is built on the engine's
    // first row and reused by the later ones.
    auto &shared = m_shared[engine];
    if (!shared)
        shared = std::make_unique<testdb::TestDatabase>(engine);
    m_dir = std::make_unique<QTemporaryDir>();
    settings::setIniPath(shared->writeIni(m_dir->path()));
    TfrmBaseDataModule dm;
    dm.DataModuleConnect();
    QVERIFY(dm.IsConnected());

    // Known operator or not, every login runs exactly one password-hash check, so the time a
    // refusal takes does not tell which operator numbers exist.
    const long long checksBefore = password::verifications();
    QCOMPARE(dm.CheckLogin(operatorNo, password), accepted);
    // The counter is a running total for the process, so only the difference across this one call
    // is meaningful.
    QCOMPARE(password::verifications() - checksBefore, 1LL);
    if (accepted) {
        QCOMPARE(CurrentOperatorNo, operatorNo);
        QCOMPARE(CurrentOperatorName, QStringLiteral("系统管理员"));
        QCOMPARE(CurrentOperatorPost, QStringLiteral("管理员"));
        // The login state keeps the stored hash, never the typed password.
        QVERIFY(!CurrentOperatorPassword.contains(password));
        QVERIFY(CurrentOperatorPasswordIs(password));
        QVERIFY(!CurrentOperatorPasswordIs(password + u'x'));
    } else {
        // init() emptied the state, so a refused login must have left it untouched.
        QCOMPARE(CurrentOperatorNo, QString());
        QCOMPARE(CurrentOperatorPassword, QString());
    }
}

void TestDataModule::failedLoginKeepsPreviousOperator()
{
    QFETCH(QString, engine);
    openDatabase(engine);
    TfrmBaseDataModule dm;
    dm.DataModuleConnect();
    // Runs through appDb(), hence after the connect. The column takes a hash, because CheckLogin
    // verifies the typed password against one.
    appDb().exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPOST, BNPASSWORD) VALUES ('002', ?, ?, ?)"),
                 {QStringLiteral("收银员甲"), QStringLiteral("收银"), password::hash(QStringLiteral("abc"))});

    QVERIFY(dm.CheckLogin(QStringLiteral("001"), QStringLiteral("582")));
    const QString hash001 = CurrentOperatorPassword;
    // The password belongs to operator 001: it must not open 002, and the attempt must not replace
    // any part of the state that 001 left.
    QVERIFY(!dm.CheckLogin(QStringLiteral("002"), QStringLiteral("582")));
    QCOMPARE(CurrentOperatorNo, QStringLiteral("001"));
    QCOMPARE(CurrentOperatorName, QStringLiteral("系统管理员"));
    QCOMPARE(CurrentOperatorPassword, hash001);

    QVERIFY(dm.CheckLogin(QStringLiteral("002"), QStringLiteral("abc")));
    QCOMPARE(CurrentOperatorNo, QStringLiteral("002"));
    QCOMPARE(CurrentOperatorName, QStringLiteral("收银员甲"));
    QCOMPARE(CurrentOperatorPost, QStringLiteral("收银"));
}

void TestDataModule::updatePassword()
{
    QFETCH(QString, engine);
    openDatabase(engine);
    TfrmBaseDataModule dm;
    dm.DataModuleConnect();

    // A marker value: when the operator does not exist, the output argument must stay as the
    // caller set it.
    QString stored = QStringLiteral("untouched");
    QCOMPARE(dm.UpdatePassword(QStringLiteral("999"), QStringLiteral("new"), &stored), false);
    QCOMPARE(stored, QStringLiteral("untouched"));

    QVERIFY(dm.UpdatePassword(QStringLiteral("001"), QStringLiteral("n3w"), &stored));
    const QString inTable = appDb().scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString();
    // The output argument receives the very hash that was written, so a caller can refresh its
    // login state without reading the table again.
    QCOMPARE(inTable, stored);
    QVERIFY(inTable != QStringLiteral("n3w"));
    QVERIFY(!dm.CheckLogin(QStringLiteral("001"), QStringLiteral("582")));
    QVERIFY(dm.CheckLogin(QStringLiteral("001"), QStringLiteral("n3w")));

    // A statement that fails reads as failure, not as an error.
    dm.Database().close();
    QCOMPARE(dm.UpdatePassword(QStringLiteral("001"), QStringLiteral("other")), false);
}

// Operator 002 has one right row set to 0 and one set to 1, and 003 does not exist. This keeps a
// refused right, a granted one and an absent row apart.
void TestDataModule::rightsAndSystemVariables()
{
    QFETCH(QString, engine);
    openDatabase(engine);
    TfrmBaseDataModule dm;
    dm.DataModuleConnect();
    appDb().exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME) VALUES ('002', 'b')"));
    appDb().exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT) VALUES ('002', 'miPOS', 'x', 0)"));
    appDb().exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT) VALUES ('002', 'miJobPos', 'x', 1)"));

    QCOMPARE(HasRight(QStringLiteral("001"), QStringLiteral("miPOS")), true);
    QCOMPARE(HasRight(QStringLiteral("001"), QStringLiteral("miNoSuchCommand")), false);
    QCOMPARE(HasRight(QStringLiteral("002"), QStringLiteral("miPOS")), false);
    QCOMPARE(HasRight(QStringLiteral("002"), QStringLiteral("miJobPos")), true);
    QCOMPARE(HasRight(QStringLiteral("003"), QStringLiteral("miJobPos")), false);
    QCOMPARE(HasRight(QStringLiteral("002' OR '1'='1"), QStringLiteral("miPOS")), false);
    QCOMPARE(ReadRight(QStringLiteral("001"), QStringLiteral("miPOS")), true);
    QCOMPARE(ReadRight(QStringLiteral("002"), QStringLiteral("miPOS")), false);
    QCOMPARE(ReadRight(QStringLiteral("003"), QStringLiteral("miJobPos")), false);

    QCOMPARE(GetSysVariable(QStringLiteral("isCheckStore")), QStringLiteral("-1"));
    QCOMPARE(GetSysVariable(QStringLiteral("RetailSaleType")), QStringLiteral("001"));
    QCOMPARE(GetSysVariable(QStringLiteral("NoSuchVariable")), QString());

    // With the connection gone both answer quietly: no right, no value.
    dm.Database().close();
    QCOMPARE(HasRight(QStringLiteral("001"), QStringLiteral("miPOS")), false);
    QCOMPARE(GetSysVariable(QStringLiteral("isCheckStore")), QString());
    // Where a window is opened the failure is told apart from a missing right.
    QVERIFY_THROWS_EXCEPTION(DbError, ReadRight(QStringLiteral("001"), QStringLiteral("miPOS")));
}

void TestDataModule::connectAgainReopens()
{
    QFETCH(QString, engine);
    openDatabase(engine);
    TfrmBaseDataModule dm;
    QCOMPARE(dm.IsConnected(), false);
    // The module built last on the stack is the one that the global accessor returns; nothing has
    // to register it.
    QCOMPARE(&frmBaseDataModule(), &dm);
    dm.DataModuleConnect();
    QVERIFY(dm.IsConnected());
    // Connecting while already connected has to leave a working connection, which the count below
    // proves by using it.
    dm.DataModuleConnect();
    QVERIFY(dm.IsConnected());
    QCOMPARE(appDb().scalar(QStringLiteral("SELECT COUNT(*) FROM BMAN")).toInt(), 1);
}

void TestDataModule::connectFailureTellsWhatToFix_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("iniDatabase");
    QTest::addColumn<QString>("expectedHint");
    QTest::newRow("sqliteMissingFile") << "sqlite" << "Engine=sqlite\nPath=%1/none/pos.db\n" << "DATABASE/Path";
    // Here the path is the temporary folder itself, which exists but cannot be opened as a
    // database.
    QTest::newRow("sqliteNotADatabase") << "sqlite" << "Engine=sqlite\nPath=%1\n" << "DATABASE/Path";
    if (testdb::engines().contains(QStringLiteral("postgresql"))) {
        const DbConfig pg = testdb::postgresServer();
        QTest::newRow("postgresMissingDatabase")
            << "postgresql"
            << QStringLiteral("Engine=postgresql\nHost=%1\nPort=%2\nName=tw_no_such_db\nUser=%3\nPassword=Secret-Pw-77\n")
                   .arg(pg.host)
                   .arg(pg.port)
                   .arg(pg.user)
            << "DATABASE/Host";
        // The database name is one that PostgreSQL servers normally have, so this row fails on the
        // user and not on the database.
        QTest::newRow("postgresRefusedLogin")
            << "postgresql"
            << QStringLiteral("Engine=postgresql\nHost=%1\nPort=%2\nName=postgres\nUser=tw_no_such_user\nPassword=Secret-Pw-77\n")
                   .arg(pg.host)
                   .arg(pg.port)
            << "DATABASE/Host";
    }
}

void TestDataModule::connectFailureTellsWhatToFix()
{
    QFETCH(QString, engine);
    QFETCH(QString, iniDatabase);
    QFETCH(QString, expectedHint);
    Q_UNUSED(engine);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("SysSet.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A directory is no database file.
    const QString section = iniDatabase.contains(QStringLiteral("%1")) ? iniDatabase.arg(dir.path()) : iniDatabase;
    // The rows hold just the body of the section; its header is added here.
    f.write((QStringLiteral("[DATABASE]\n") + section).toUtf8());
    f.close();
    settings::setIniPath(ini);

    TfrmBaseDataModule dm;
    StderrCapture capture;
    dm.DataModuleConnect();
    const QString err = capture.text();
    QCOMPARE(dm.IsConnected(), false);
    // The message has to name the setting to correct and the ini file that holds it, and must not
    // repeat the password from that file.
    QVERIFY2(err.contains(expectedHint), qPrintable(err));
    QVERIFY2(err.contains(ini), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("Secret-Pw-77")), qPrintable(err));
}

void TestDataModule::readOnlyDatabaseFileIsRefused()
{
    if (geteuid() == 0) {
        // File permissions do not bind root (CI runs as root): this test runs again in a child
        // process of the unprivileged user nobody, where they do.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // A temporary folder is created for its owner alone; the child runs as another user and
        // needs to enter it and write there.
        QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                       | QFile::WriteOther | QFile::ExeOther));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("TALLYWICK_LOG"), home.filePath(QStringLiteral("tallywick.log")));
        // A copy of this program in that folder: the checkout may lie where nobody cannot reach (/root).
        const QString program = home.filePath(QStringLiteral("tst_datamodule"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                   | QFile::ExeOther));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setWorkingDirectory(home.path());
        // The user, the group and root's extra groups are all dropped, as a remaining group could
        // still grant access. In the child geteuid() is no longer 0, so it runs the part below and
        // starts no further child.
        child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                QStringLiteral("--clear-groups"), QStringLiteral("--"), program,
                                                QStringLiteral("readOnlyDatabaseFileIsRefused")});
        QVERIFY2(child.waitForStarted(), qPrintable(QStringLiteral("setpriv (util-linux) is needed: ") + child.errorString()));
        QVERIFY2(child.waitForFinished(120000), "the unprivileged run did not finish");
        const QString out = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out));
        // A skipped test also ends with exit code 0, so the PASS line is needed to show that the
        // check really ran.
        QVERIFY2(out.contains(QStringLiteral("PASS   : TestDataModule::readOnlyDatabaseFileIsRefused()")), qPrintable(out));
        return;
    }
    openDatabase(QStringLiteral("sqlite"));
    // Write permission is removed after the database was created, so the file is a valid database
    // and differs from a good one only in being write-protected.
    QFile::setPermissions(m_tdb->config().path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    TfrmBaseDataModule dm;
    StderrCapture capture;
    dm.DataModuleConnect();
    const QString err = capture.text();
    QCOMPARE(dm.IsConnected(), false);
    QVERIFY2(err.contains(QStringLiteral("DATABASE/Path")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
