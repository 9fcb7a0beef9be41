#include "core/Db.h"
#include "core/Password.h"
#include "core/Settings.h"
#include "data/Schema.h"
#include "setup/uWrite.h"
#include "tests/support/TestDb.h"

#include <QApplication>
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
    explicit Window(const DbConfig &serverDefaults = DbConfig()) : form(serverDefaults)
    {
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

class TestWicksetWindow : public QObject
{
    Q_OBJECT
private slots:
    void opensAsClientWithLocalName();
    void singleHidesServerPanel();
    void missingServerNameIsRefused_data();
    void missingServerNameIsRefused();
    void singleCreatesDatabaseInDefaultPlace();
    void serverCreatesDatabaseAndClientFindsIt();
    void failureIsShownAndWindowStaysOpen_data();
    void failureIsShownAndWindowStaysOpen();
};

void TestWicksetWindow::opensAsClientWithLocalName()
{
    Window w;
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Brightstock安装"));
    QCOMPARE(w.form.size(), QSize(548, 435));
    QVERIFY(w.type(TfrmWrite::Client)->isChecked());
    QCOMPARE(w.type(TfrmWrite::Client)->text(), QStringLiteral("客 户 端"));
    QVERIFY(w.pnIP()->isVisibleTo(&w.form));
    QCOMPARE(w.edIP()->text(), QSysInfo::machineHostName());
}

void TestWicksetWindow::singleHidesServerPanel()
{
    Window w;
    w.type(TfrmWrite::Single)->click();
    QVERIFY(!w.pnIP()->isVisibleTo(&w.form));
    w.type(TfrmWrite::Server)->click();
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
}

void TestWicksetWindow::singleCreatesDatabaseInDefaultPlace()
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QString path = settings::defaultSqlitePath();
    QVERIFY2(path.startsWith(home.path()), qPrintable(path));

    Window w;
    w.type(TfrmWrite::Single)->click();
    w.edIP()->clear(); // no server name is needed for a single machine
    w.confirm();
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);

    QVERIFY2(w.texts.isEmpty(), qPrintable(w.texts.join(u'\n')));
    QVERIFY(w.accepted());
    QVERIFY(QFileInfo::exists(path));
    DbConfig config;
    config.path = path;
    Db db(QStringLiteral("single_check"));
    QVERIFY(db.open(config));
    QVERIFY(password::verify(db.scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString(),
                             QStringLiteral("582")));
}

void TestWicksetWindow::serverCreatesDatabaseAndClientFindsIt()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not among the engines under test");
    ServerDatabase server;
    {
        // Before the server is installed, a client finds nothing and says so.
        Window client(server.config);
        client.edIP()->setText(server.config.host);
        client.confirm();
        QCOMPARE(client.texts.size(), 1);
        QVERIFY(client.texts.constFirst().contains(server.config.name));
        QVERIFY(!client.accepted());
    }
    {
        Window w(server.config);
        w.type(TfrmWrite::Server)->click();
        w.edIP()->setText(server.config.host);
        w.confirm();
        QVERIFY2(w.texts.isEmpty(), qPrintable(w.texts.join(u'\n')));
        QVERIFY(w.accepted());
    }
    {
        Db db(QStringLiteral("server_check"));
        QVERIFY(db.open(server.config));
        QCOMPARE(schema::installedVersion(db), schema::currentVersion());
    }
    Window client(server.config);
    client.edIP()->setText(server.config.host);
    client.confirm();
    QVERIFY2(client.texts.isEmpty(), qPrintable(client.texts.join(u'\n')));
    QVERIFY(client.accepted());
}

void TestWicksetWindow::failureIsShownAndWindowStaysOpen_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("server") << int(TfrmWrite::Server);
    QTest::newRow("client") << int(TfrmWrite::Client);
}

void TestWicksetWindow::failureIsShownAndWindowStaysOpen()
{
    QFETCH(int, type);
    DbConfig unreachable = testdb::postgresServer();
    unreachable.port = 1;
    unreachable.name = QStringLiteral("tw_wsw_never_made");
    Window w(unreachable);
    w.form.show();
    w.type(type)->click();
    w.edIP()->setText(QStringLiteral("127.0.0.1"));
    w.confirm();
    QCOMPARE(w.captions, QStringList{QStringLiteral("警告")});
    QVERIFY2(w.texts.constFirst().contains(QStringLiteral("127.0.0.1")), qPrintable(w.texts.constFirst()));
    QVERIFY(!w.accepted());
    QVERIFY(w.form.isVisible());
}

QTEST_MAIN(TestWicksetWindow)
#include "tst_wickset_window.moc"
