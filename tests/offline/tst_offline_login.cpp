// The login windows while the PostgreSQL server cannot be reached: the re-login window of the open
// main window after the connection went, and the first login window of a till started without the
// server. Both check the operator against the till's offline journal when it has one with a snapshot,
// and show the connection error as before when it has none. The server goes away through a relay that
// refuses (and drops) every connection; an SQLite shop never logs in offline (tst_offline).
#include "Relay.h"
#include "tests/core/UiTestSupport.h"

#include "core/Log.h"
#include "core/Password.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "core/uAgainLogin.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "core/uLogin.h"
#include "menu/uMenu.h"
#include "sales/OfflineSelling.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using sales::offline::Selling;

namespace {

const QString kLoginRefused = QStringLiteral("工号密码输入错误，请重新输入！");

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->clear();
    QTest::keyClicks(edit, text);
}

template <typename Window>
bool showActive(Window *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// A PostgreSQL shop reached through a relay, with the program's data module on the relay, the till's
// state (its offline journal) in a folder of its own and operator 003 (乙, password pw3, right miPOS).
struct Till
{
    Till()
        : database(QStringLiteral("postgresql")), relay(database.config().port)
    {
        {
            auto db = database.connect(QStringLiteral("setup"));
            db->exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPOST, BNPASSWORD) VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("003"), QStringLiteral("乙"), QStringLiteral("收银"), password::hash(QStringLiteral("pw3"))});
            db->exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT) VALUES (?, ?, ?, 1)"),
                     {QStringLiteral("003"), QStringLiteral("miPOS"), QStringLiteral("miPOS")});
        }
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        settings::setIniPath(dir.filePath(QStringLiteral("SysSet.ini")));
        QFile ini(settings::iniPath());
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[STUDIO]\nDateFormat=yyyy-MM-dd\n");
        ini.close();
        DbConfig via = database.config();
        via.host = QStringLiteral("127.0.0.1");
        via.port = relay.port();
        settings::overrideDb(via);
        // As the program installs it.
        TfrmBaseDataModule::setOfflineOperatorSource([](const DbConfig &server, const QString &operatorNo) {
            return Selling::instance().offlineOperator(server, operatorNo);
        });
        // The program turns offline selling on here.
        TfrmBaseDataModule::setOfflineLoginListener([this](const QString &operatorNo) { offlineLogins << operatorNo; });
        ClearLoginState();
    }
    ~Till()
    {
        Selling::instance().closeJournal();
        TfrmBaseDataModule::setOfflineOperatorSource({});
        TfrmBaseDataModule::setOfflineLoginListener({});
        settings::clearDbOverride();
        qunsetenv("XDG_STATE_HOME");
        ClearLoginState();
    }
    // What the program does after a login on the server: the journal, its snapshot and numbers.
    bool keepJournal()
    {
        dm.DataModuleConnect();
        if (!dm.IsConnected() || !dm.CheckLogin(QStringLiteral("001"), QStringLiteral("582")))
            return false;
        const QString notice = Selling::instance().atLogin(dm.Database(), CurrentOperatorNo, QStringLiteral("小店"),
                                                           QString(), QString());
        return notice.isEmpty() && Selling::instance().available();
    }

    testdb::TestDatabase database;
    Relay relay;
    QTemporaryDir dir;
    TfrmBaseDataModule dm;
    QStringList offlineLogins;
};

struct Attempt
{
    const char *operatorNo;
    const char *password;
};

} // namespace

class TestOfflineLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reloginAfterTheConnectionWent();
    void firstLoginWithoutTheServer();
    void commandAfterTheConnectionWent();

private:
    QTemporaryDir m_logDir;
};

void TestOfflineLogin::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_logDir.isValid());
    qputenv("TALLYWICK_LOG", m_logDir.filePath(QStringLiteral("tallywick.log")).toUtf8());
    applog::setEchoToStderr(false);
    Db::setReconnectDelays({0, 100, 200});
}

void TestOfflineLogin::init()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("only a shop on a PostgreSQL server logs in without it; PostgreSQL is not under test");
}

void TestOfflineLogin::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// 重新登录 after the connection to the server went: the statement of the login check finds it gone and
// its reconnect gives up; the window then checks the operator against the journal's snapshot.
void TestOfflineLogin::reloginAfterTheConnectionWent()
{
    Till till;
    MessageLog log;
    till.dm.DataModuleConnect();
    QVERIFY(till.dm.IsConnected());
    QVERIFY(till.dm.CheckLogin(QStringLiteral("001"), QStringLiteral("582")));

    // No journal on this till: the lost connection reaches the general error box as it always did, and
    // the operator stays as logged in before.
    till.relay.setRefusing(true);
    {
        QPointer<TfrmAgainLogin> again = new TfrmAgainLogin;
        QSignalSpy loggedIn(again.data(), &TfrmAgainLogin::loggedIn);
        QVERIFY(showActive(again.data()));
        typeInto(again->edOperatorNo, QStringLiteral("003"));
        typeInto(again->edPassword, QStringLiteral("pw3"));
        QTest::mouseClick(again->BitBtn1, Qt::LeftButton);
        QCOMPARE(log.texts(), QStringList{QStringLiteral("数据库连接中断，请稍后再试！")});
        QCOMPARE(log.messages.at(0).icon, ui::Icon::Critical);
        QCOMPARE(loggedIn.count(), 0);
        QVERIFY(again->isVisible());
        QVERIFY(till.dm.Database().connectionLost());
        QCOMPARE(CurrentOperatorNo, QStringLiteral("001"));
        QVERIFY(till.offlineLogins.isEmpty());
        delete again.data();
    }

    // The server back: the login on it makes the journal with its snapshot, then the connection goes.
    till.relay.setRefusing(false);
    QVERIFY(till.keepJournal());
    till.relay.setRefusing(true);
    log.messages.clear();

    QPointer<TfrmAgainLogin> again = new TfrmAgainLogin;
    QSignalSpy loggedIn(again.data(), &TfrmAgainLogin::loggedIn);
    QVERIFY(showActive(again.data()));
    // Refused as on the server: the message, the focus back on the number, nobody new logged in.
    const Attempt refused[] = {{"003", "wrong"}, {"777", "pw3"}, {"", ""}};
    for (const Attempt &a : refused) {
        const QString no = QLatin1String(a.operatorNo);
        log.messages.clear();
        typeInto(again->edOperatorNo, no);
        typeInto(again->edPassword, QLatin1String(a.password));
        QTest::mouseClick(again->BitBtn1, Qt::LeftButton);
        QCOMPARE(log.texts(), QStringList{kLoginRefused});
        QCOMPARE(log.messages.at(0).caption, QStringLiteral("信息提示"));
        QCOMPARE(loggedIn.count(), 0);
        QVERIFY(again->isVisible());
        QCOMPARE(QApplication::focusWidget(), again->edOperatorNo);
        QCOMPARE(again->edOperatorNo->selectedText(), no);
        QCOMPARE(CurrentOperatorNo, QStringLiteral("001"));
        QVERIFY(till.offlineLogins.isEmpty());
    }
    // The right password logs 003 in from the snapshot, with the server still gone.
    log.messages.clear();
    typeInto(again->edOperatorNo, QStringLiteral("003"));
    typeInto(again->edPassword, QStringLiteral("pw3"));
    QTest::mouseClick(again->BitBtn1, Qt::LeftButton);
    QVERIFY(log.messages.isEmpty());
    QCOMPARE(loggedIn.count(), 1);
    QCOMPARE(CurrentOperatorNo, QStringLiteral("003"));
    QCOMPARE(CurrentOperatorName, QStringLiteral("乙"));
    QCOMPARE(CurrentOperatorPost, QStringLiteral("收银"));
    QVERIFY(CurrentOperatorPasswordIs(QStringLiteral("pw3")));
    // Told once, so the till sells offline from now on.
    QCOMPARE(till.offlineLogins, QStringList{QStringLiteral("003")});
    QVERIFY(till.dm.Database().connectionLost());
    QTRY_VERIFY(again.isNull() || !again->isVisible());
    delete again.data();
}

// 系统登录 of a till started while no server answers: without a journal the program ends with the
// connection message; with one, the snapshot decides and a login opens the main window.
void TestOfflineLogin::firstLoginWithoutTheServer()
{
    Till till;
    MessageLog log;
    ModalDriver driver;
    EndCounter ends;
    bool connectedAtMainWindow = true;
    QString operatorAtMainWindow;
    TfrmLogin::setMainWindowFactory([&](QWidget *owner) {
        connectedAtMainWindow = frmBaseDataModule().IsConnected();
        operatorAtMainWindow = CurrentOperatorNo;
        auto *main = new QDialog(owner);
        main->setObjectName(QStringLiteral("probeMain"));
        return main;
    });

    till.relay.setRefusing(true);
    {
        QPointer<TfrmLogin> login = new TfrmLogin;
        QVERIFY(showActive(login.data()));
        typeInto(login->edOperatorNo, QStringLiteral("001"));
        typeInto(login->edOperatorPassword, QStringLiteral("582"));
        QTest::mouseClick(login->bitYes, Qt::LeftButton);
        QCOMPARE(log.texts(), QStringList{QStringLiteral("数据库未启动，请启动后重新进入！")});
        QCOMPARE(ends.count, 1);
        QVERIFY(driver.opened().isEmpty());
        QVERIFY(till.dm.ServerUnreachable());
        QCOMPARE(CurrentOperatorNo, QString());
        QVERIFY(till.offlineLogins.isEmpty());
        QTRY_VERIFY(login.isNull());
    }

    // An earlier login on the server kept the journal; the program starts afresh without the server.
    till.relay.setRefusing(false);
    QVERIFY(till.keepJournal());
    Selling::instance().closeJournal();
    till.dm.Database().close();
    ClearLoginState();
    till.relay.setRefusing(true);
    log.messages.clear();
    ends.count = 0;

    QPointer<TfrmLogin> login = new TfrmLogin;
    QVERIFY(showActive(login.data()));
    typeInto(login->edOperatorNo, QStringLiteral("003"));
    typeInto(login->edOperatorPassword, QStringLiteral("pw33"));
    QTest::mouseClick(login->bitYes, Qt::LeftButton);
    QCOMPARE(log.texts(), QStringList{kLoginRefused});
    QCOMPARE(ends.count, 0);
    QVERIFY(driver.opened().isEmpty());
    QVERIFY(login->isVisible());
    QCOMPARE(QApplication::focusWidget(), login->edOperatorNo);
    QCOMPARE(login->edOperatorNo->selectedText(), QStringLiteral("003"));
    QCOMPARE(CurrentOperatorNo, QString());
    QVERIFY(till.offlineLogins.isEmpty());

    typeInto(login->edOperatorPassword, QStringLiteral("pw3"));
    QTest::mouseClick(login->bitYes, Qt::LeftButton);
    QCOMPARE(driver.opened(), QStringList{QStringLiteral("probeMain")});
    QVERIFY(!connectedAtMainWindow);
    QCOMPARE(operatorAtMainWindow, QStringLiteral("003"));
    QCOMPARE(till.offlineLogins, QStringList{QStringLiteral("003")});
    QCOMPARE(log.messages.size(), 1);
    QCOMPARE(ends.count, 1);
    TfrmLogin::setMainWindowFactory({});
}


// A command of the main window opened after the connection went silently (no re-login, no journal): the
// right cannot be read, and the operator is told the connection went, not that he lacks the right. The
// refusal stays for an operator the server answers has none.
void TestOfflineLogin::commandAfterTheConnectionWent()
{
    Till till;
    till.dm.DataModuleConnect();
    QVERIFY(till.dm.IsConnected());
    QVERIFY(till.dm.CheckLogin(QStringLiteral("001"), QStringLiteral("582")));
    windows::add(QStringLiteral("miQyBs"), [](QWidget *owner) {
        auto *d = new QDialog(owner);
        d->setObjectName(QStringLiteral("probe_miQyBs"));
        return d;
    });
    MessageLog log;
    ModalDriver driver;
    auto *window = new TfrmMenu;

    window->openCommand(QStringLiteral("miQyBs"));
    QCOMPARE(driver.opened(), QStringList{QStringLiteral("probe_miQyBs")});
    QVERIFY(log.messages.isEmpty());

    // The relay drops the open connection from its own thread: wait until the program has seen it gone.
    till.relay.setRefusing(true);
    const auto seenGone = [&] {
        try {
            appDb().scalar(QStringLiteral("SELECT 1"));
        } catch (const DbError &) {
        }
        return till.dm.Database().connectionLost();
    };
    QTRY_VERIFY_WITH_TIMEOUT(seenGone(), 10000);
    window->openCommand(QStringLiteral("miQyBs"));
    QCOMPARE(log.texts(), QStringList{QStringLiteral("数据库连接中断，请稍后再试！")});
    QCOMPARE(log.messages.at(0).icon, ui::Icon::Critical);
    QCOMPARE(driver.opened().size(), 1);

    // The server back: the same command opens again; 003 (right miPOS only) is refused as before.
    till.relay.setRefusing(false);
    log.messages.clear();
    window->openCommand(QStringLiteral("miQyBs"));
    QCOMPARE(driver.opened().size(), 2);
    QVERIFY(log.messages.isEmpty());
    QVERIFY(till.dm.CheckLogin(QStringLiteral("003"), QStringLiteral("pw3")));
    window->openCommand(QStringLiteral("miQyBs"));
    QCOMPARE(log.texts(), QStringList{QStringLiteral("您没有使用此功能的权限！")});
    QCOMPARE(driver.opened().size(), 2);
    delete window;
}

TW_UI_TEST_MAIN(TestOfflineLogin)
#include "tst_offline_login.moc"
