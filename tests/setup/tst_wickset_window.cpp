#include "core/Db.h"
#include "core/InstallSettings.h"
#include "core/Password.h"
#include "core/Settings.h"
#include "data/Schema.h"
#include "data/PosDat.h"
#include "setup/uWrite.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// The window with its messages caught instead of shown.
struct Window
{
    explicit Window(const DbConfig &serverDefaults = DbConfig(), const QString &backup = QString()) : form(serverDefaults)
    {
        if (!backup.isEmpty())
            form.setBackupFile(backup);
        form.setMessageHandler([this](const QString &caption, const QString &text) {
            captions << caption;
            texts << text;
        });
    }
    QRadioButton *type(int index)
    {
        return form.findChild<QGroupBox *>(QStringLiteral("rgSetupType"))->findChildren<QRadioButton *>().at(index);
    }
    QLineEdit *edIP() { return form.findChild<QLineEdit *>(QStringLiteral("edIP")); }
    QFrame *pnIP() { return form.findChild<QFrame *>(QStringLiteral("pnIP")); }
    void confirm() { form.findChild<QPushButton *>(QStringLiteral("bitExec"))->click(); }
    bool accepted() const { return form.result() == QDialog::Accepted; }

    TfrmWrite form;
    QStringList captions;
    QStringList texts;
};

// A PostgreSQL database name of this test's own, dropped at the end.
struct ServerDatabase
{
    ServerDatabase()
    {
        config = testdb::postgresServer();
        config.name = QStringLiteral("tw_wsw_%1_%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    }
    ~ServerDatabase()
    {
        DbConfig admin = config;
        admin.name = QStringLiteral("postgres");
        Db db(config.name + QStringLiteral("_drop"));
        if (db.open(admin, nullptr, false)) {
            try {
                db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(config.name));
            } catch (...) {
            }
        }
    }
    DbConfig config;
};

bool postgresUnderTest()
{
    return testdb::engines().contains(QStringLiteral("postgresql"));
}

} // namespace

// Points a variable elsewhere for one scope.
struct EnvOverride
{
    EnvOverride(const char *name, const QString &value) : m_name(name), m_saved(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvOverride()
    {
        if (m_saved.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_saved);
    }
    const char *m_name;
    QByteArray m_saved;
};

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class TestWicksetWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensAsClientWithLocalName();
    void unresolvableNameStaysShort();
    void singleHidesServerPanel();
    void missingServerNameIsRefused_data();
    void missingServerNameIsRefused();
    void clientWritesBothSettingsAndEnds();
    void settingsFallBackToUserFolder();
    void singleRestoresDeliveredDatabaseInDefaultPlace();
    void serverRestoresDeliveredDatabaseAndKeepsItOnRerun();
    void failureIsShownAndWindowStaysOpen_data();
    void failureIsShownAndWindowStaysOpen();

private:
    QTemporaryDir m_dir;
    QString m_backup; // the delivered database: base data and one customer of its own
    std::unique_ptr<EnvOverride> m_sysconf;
    std::unique_ptr<EnvOverride> m_userconf;
};

void TestWicksetWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testdb::TestDatabase delivered(QStringLiteral("sqlite"));
    auto db = delivered.connect(QStringLiteral("delivered"));
    db->exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME) VALUES ('066', '交付数据')"));
    m_backup = m_dir.filePath(QStringLiteral("Pos.dat"));
    posdat::write(*db, m_backup);
}

// Every test starts without install settings, in folders of its own: never /etc or the real home.
void TestWicksetWindow::init()
{
    static int n = 0;
    ++n;
    m_sysconf.reset();
    m_userconf.reset();
    m_sysconf = std::make_unique<EnvOverride>("TALLYWICK_SYSCONF_DIR", m_dir.filePath(QStringLiteral("etc%1").arg(n)));
    m_userconf = std::make_unique<EnvOverride>("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config%1").arg(n)));
    QVERIFY(!installsettings::read());
}

void TestWicksetWindow::opensAsClientWithLocalName()
{
    Window w;
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Brightstock安装"));
    QCOMPARE(w.form.size(), QSize(548, 435));
    QVERIFY(w.type(TfrmWrite::Client)->isChecked());
    QCOMPARE(w.type(TfrmWrite::Client)->text(), QStringLiteral("客 户 端"));
    QVERIFY(w.pnIP()->isVisibleTo(&w.form));
    QCOMPARE(w.edIP()->text(), TfrmWrite::canonicalName(QSysInfo::machineHostName()));
    QVERIFY(!w.edIP()->text().isEmpty());
    const QString note = w.form.findChild<QLabel *>(QStringLiteral("StaticText2"))->text();
    QVERIFY2(note.contains(QStringLiteral("PostgreSQL")) && !note.contains(QStringLiteral("SQL SERVER"))
                 && !note.contains(QStringLiteral("D:/DAT")),
             qPrintable(note));
}

void TestWicksetWindow::unresolvableNameStaysShort()
{
    QCOMPARE(TfrmWrite::canonicalName(QStringLiteral("no-such-host.invalid")), QStringLiteral("no-such-host.invalid"));
    QCOMPARE(TfrmWrite::canonicalName(QString()), QString());
}

void TestWicksetWindow::singleHidesServerPanel()
{
    Window w;
    w.type(TfrmWrite::Single)->click();
    QVERIFY(!w.pnIP()->isVisibleTo(&w.form));
    w.type(TfrmWrite::Server)->click();
    QVERIFY(w.pnIP()->isVisibleTo(&w.form));
    w.type(TfrmWrite::Client)->click();
    QVERIFY(w.pnIP()->isVisibleTo(&w.form));
}

void TestWicksetWindow::missingServerNameIsRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("server") << int(TfrmWrite::Server);
    QTest::newRow("client") << int(TfrmWrite::Client);
}

void TestWicksetWindow::missingServerNameIsRefused()
{
    QFETCH(int, type);
    Window w;
    w.type(type)->click();
    w.edIP()->setText(QStringLiteral("   "));
    w.confirm();
    QCOMPARE(w.captions, QStringList{QStringLiteral("信息提示")});
    QCOMPARE(w.texts, QStringList{QStringLiteral("请输入服务器的机器名或IP地址！否则将无法安装")});
    QVERIFY(!w.accepted());
    QVERIFY(!installsettings::read()); // nothing written
}

void TestWicksetWindow::clientWritesBothSettingsAndEnds()
{
    // The server's port is closed: a client installation must not touch any database.
    DbConfig closed = testdb::postgresServer();
    closed.port = 1;
    Window w(closed);
    w.edIP()->setText(QStringLiteral("192.168.10.10"));
    w.confirm();
    QVERIFY2(w.texts.isEmpty(), qPrintable(w.texts.join(u'\n')));
    QVERIFY(w.accepted());
    QCOMPARE(fileText(installsettings::systemFile()),
             QStringLiteral("[ServerKV]\nKorvelServer=192.168.10.10\nVerType=net\n"));

    // Tallywick on this machine now finds its server, unless its own SysSet.ini says otherwise.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("SysSet.ini"));
    settings::setIniPath(ini);
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[STUDIO]\nNAME=shop\n");
    f.close();
    DbConfig c = settings::readDb();
    QCOMPARE(c.engine, DbConfig::Engine::Postgres);
    QCOMPARE(c.host, QStringLiteral("192.168.10.10"));
    QVERIFY(f.open(QIODevice::Append));
    f.write("[DATABASE]\nEngine=sqlite\nHost=other\n");
    f.close();
    c = settings::readDb();
    QCOMPARE(c.engine, DbConfig::Engine::Sqlite);
    QCOMPARE(c.host, QStringLiteral("other"));
    settings::setIniPath(QString());
}

void TestWicksetWindow::settingsFallBackToUserFolder()
{
    // A system folder that cannot be made (a file is in the way), as /etc is for an ordinary user.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    EnvOverride sysconf("TALLYWICK_SYSCONF_DIR", blocker + QStringLiteral("/tallywick"));
    Window w;
    w.edIP()->setText(QStringLiteral("till-server"));
    w.confirm();
    QVERIFY(w.accepted());
    QVERIFY(fileText(installsettings::userFile()).contains(QStringLiteral("KorvelServer=till-server\n")));
    QCOMPARE(installsettings::read()->verType, QStringLiteral("net"));
}

void TestWicksetWindow::singleRestoresDeliveredDatabaseInDefaultPlace()
{
    QTemporaryDir home;
    EnvOverride data("XDG_DATA_HOME", home.path());
    const QString path = settings::defaultSqlitePath();
    QVERIFY2(path.startsWith(home.path()), qPrintable(path));

    Window w(DbConfig(), m_backup);
    w.type(TfrmWrite::Single)->click();
    w.edIP()->clear(); // no server name is needed for a single machine
    w.confirm();
    QVERIFY2(w.texts.isEmpty(), qPrintable(w.texts.join(u'\n')));
    QVERIFY(w.accepted());
    QCOMPARE(installsettings::read()->verType, QStringLiteral("single"));
    QCOMPARE(installsettings::read()->korvelServer, QString());

    DbConfig config;
    config.path = path;
    Db db(QStringLiteral("single_check"));
    QVERIFY(db.open(config));
    QCOMPARE(db.scalar(QStringLiteral("SELECT KHNAME FROM KHB WHERE KHNO = '066'")).toString(), QStringLiteral("交付数据"));
    QVERIFY(password::verify(db.scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString(),
                             QStringLiteral("582")));
}

void TestWicksetWindow::serverRestoresDeliveredDatabaseAndKeepsItOnRerun()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not among the engines under test");
    ServerDatabase server;
    {
        Window w(server.config, m_backup);
        w.type(TfrmWrite::Server)->click();
        w.edIP()->setText(server.config.host);
        w.confirm();
        QVERIFY2(w.texts.isEmpty(), qPrintable(w.texts.join(u'\n')));
        QVERIFY(w.accepted());
    }
    QCOMPARE(installsettings::read()->korvelServer, server.config.host);
    QCOMPARE(installsettings::read()->verType, QStringLiteral("net"));
    {
        Db db(QStringLiteral("server_check"));
        QVERIFY(db.open(server.config));
        QCOMPARE(schema::installedVersion(db), schema::currentVersion());
        QCOMPARE(db.scalar(QStringLiteral("SELECT KHNAME FROM KHB WHERE KHNO = '066'")).toString(), QStringLiteral("交付数据"));
        db.exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME) VALUES ('067', '后来的数据')"));
    }
    // Installing the server again keeps what the shop has entered since.
    Window again(server.config, m_backup);
    again.type(TfrmWrite::Server)->click();
    again.edIP()->setText(server.config.host);
    again.confirm();
    QVERIFY2(again.texts.isEmpty(), qPrintable(again.texts.join(u'\n')));
    QVERIFY(again.accepted());
    Db db(QStringLiteral("server_check2"));
    QVERIFY(db.open(server.config));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KHB WHERE KHNO IN ('066', '067')")).toInt(), 2);
}

void TestWicksetWindow::failureIsShownAndWindowStaysOpen_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("backupThere");
    QTest::addColumn<QString>("reason");
    QTest::newRow("serverUnreachable") << int(TfrmWrite::Server) << true << QStringLiteral("127.0.0.1");
    QTest::newRow("singleWithoutPosDat") << int(TfrmWrite::Single) << false << QStringLiteral("找不到备份文件");
}

void TestWicksetWindow::failureIsShownAndWindowStaysOpen()
{
    QFETCH(int, type);
    QFETCH(bool, backupThere);
    QFETCH(QString, reason);
    QTemporaryDir home;
    EnvOverride data("XDG_DATA_HOME", home.path());
    DbConfig unreachable = testdb::postgresServer();
    unreachable.port = 1;
    unreachable.name = QStringLiteral("tw_wsw_never_made");
    Window w(unreachable, backupThere ? m_backup : m_dir.filePath(QStringLiteral("missing/Pos.dat")));
    w.form.show();
    w.type(type)->click();
    w.edIP()->setText(QStringLiteral("127.0.0.1"));
    w.confirm();
    QCOMPARE(w.captions, QStringList{QStringLiteral("警告")});
    QVERIFY2(w.texts.constFirst().contains(reason), qPrintable(w.texts.constFirst()));
    QVERIFY(!w.accepted());
    QVERIFY(w.form.isVisible());
    QVERIFY(!QFileInfo::exists(settings::defaultSqlitePath()));
    // The choice written before the failure stays written.
    QVERIFY(installsettings::read().has_value());
}

QTEST_MAIN(TestWicksetWindow)
#include "tst_wickset_window.moc"
