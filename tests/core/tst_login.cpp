/*
 * Drives the login window, the main window and the dialogs opened from it with simulated keys and
 * clicks, mostly on a real test database. Session supplies the database, the ini file and the data
 * module, and must exist before the login window is used. A click that opens a modal window
 * returns after that window has closed, so a test queues handlers with ModalDriver::then() first;
 * they copy what they see into locals that are checked after the click. MessageLog records the
 * message boxes and EndCounter the requests to end the program.
 */
#include "UiTestSupport.h"

#include "core/Password.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "core/uAgainLogin.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "core/Log.h"

#include <QFile>
#include "core/uLogin.h"
#include "core/uUpdatePassword.h"
#include "menu/uMenu.h"
#include "tests/support/TestDb.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Both texts are compared in full with what the program shows, so a change of wording there has to
// be made here too.
const QString kLoginRefused = QStringLiteral("工号密码输入错误，请重新输入！");
const QString kWrongPassword = QStringLiteral("口令不正确，请重新输入！");

// One database with its settings file and the program's data module on it.
struct Session
{
    // The data module already exists when this body runs, but it reads the settings when it
    // connects, so setting the path here is early enough.
    explicit Session(const QString &engine)
        : tdb(engine)
    {
        settings::clearDbOverride();
        // NAME is the shop name that loginOpensTheMainWindow later expects in the status bar.
        settings::setIniPath(tdb.writeIni(dir.path(), QStringLiteral("NAME=明光商店\nTEL=0571\nDL=欢迎\nDateFormat=yyyy-MM-dd\n")));
    }
    // An operator with the given rights (function codes), none when the list is empty.
    void addOperator(const QString &no, const QString &name, const QString &clear, const QStringList &rights)
    {
        // Uses a connection of its own, so operators can be added before the data module is
        // connected; it ends with this method.
        Db db(QStringLiteral("setup"));
        // A failed check leaves this helper alone: the calling test goes on, although it is
        // already marked as failed.
        QVERIFY(db.open(tdb.config()));
        db.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPOST, BNPASSWORD) VALUES (?, ?, ?, ?)"),
                {no, name, QStringLiteral("收银"), password::hash(clear)});
        // A row is written for granted rights only, with 1 as the value. The function code also
        // serves as the name, since the tests look at the code.
        for (const QString &r : rights)
            db.exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT) VALUES (?, ?, ?, 1)"),
                    {no, r, r});
    }
    // The order matters at the end of a test: members go in reverse, so the data module is
    // destroyed first, then the folder with the ini file, and the database last.
    testdb::TestDatabase tdb;
    QTemporaryDir dir;
    TfrmBaseDataModule dm;
};

// Shows a login window that is ready for keys. The window may delete itself once the main window
// closes or the program ends, so callers hold the result in a QPointer instead of a plain pointer.
TfrmLogin *newLogin()
{
    // The login window gets the main window through this factory; it has to be in place before OK
    // is pressed.
    TfrmLogin::setMainWindowFactory([](QWidget *owner) { return new TfrmMenu(owner); });
    auto *login = new TfrmLogin;
    login->show();
    login->activateWindow();
    // Keyboard focus exists in an active window only, and several tests compare
    // QApplication::focusWidget().
    QTest::qWaitForWindowActive(login);
    return login;
}

// Enters text the way an operator does. Taking the focus makes the previously focused box lose it,
// which can set off that box's own check; a plain setText would do neither.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus(Qt::OtherFocusReason);
    // After a refusal the old entry is still in the box, and the new one has to replace it.
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Moves the focus on with Tab, as the operator leaves a box.
void leave(QWidget *control)
{
    QTest::keyClick(control, Qt::Key_Tab);
}

// Goes through the action itself, and a disabled action ignores trigger(). A test can therefore
// trigger a forbidden command and expect that nothing happens.
void trigger(TfrmBaseMenu *menu, const char *name)
{
    QAction *a = menu->command(QLatin1String(name));
    // Leaves the helper before a null action is used and prints the name that was not found.
    QVERIFY2(a, name);
    a->trigger();
}

// An unknown name counts as disabled, so a negated check passes for a misspelt command as well.
bool enabled(TfrmBaseMenu *menu, const char *name)
{
    QAction *a = menu->command(QLatin1String(name));
    return a && a->isEnabled();
}

// The shown right-controlled commands that can be chosen (a hidden command never can).
QStringList enabledRightControlled(TfrmBaseMenu *menu)
{
    // The names keep the order in which RightControlledCommands lists them, and the tests compare
    // them as an ordered list.
    QStringList names;
    for (QAction *a : RightControlledCommands(menu->mainMenu()))
        if (a->isEnabled())
            names << a->objectName();
    return names;
}

// Counts visible commands whether enabled or not. Compared with enabledRightControlled, it shows
// whether a missing right greys a command out or removes it.
int shownRightControlled(TfrmBaseMenu *menu)
{
    int n = 0;
    for (QAction *a : RightControlledCommands(menu->mainMenu()))
        n += a->isVisible() ? 1 : 0;
    return n;
}

// Carries out pending deletions. Objects released with deleteLater() are not removed by
// processEvents() when it is called from outside a running event loop, so those events are sent
// explicitly first.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Login, the main window and its menus, log-out, re-login and password change.
class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginWindow();
    void loginOpensTheMainWindow_data() { testdb::addEngineRows(); }
    void loginOpensTheMainWindow();
    void loginRefused_data();
    void loginRefused();
    void databaseErrorDuringLoginReachesTheErrorBox_data() { testdb::addEngineRows(); }
    void databaseErrorDuringLoginReachesTheErrorBox();
    void databaseNotStartedEndsTheProgram_data();
    void databaseNotStartedEndsTheProgram();
    void exitButtonEndsTheProgram();

    void topLevelMenus();
    void menuCommands_data();
    void menuCommands();
    void commandsWithoutMenuItem();
    void commandsOpenTheirRegisteredWindows_data() { testdb::addEngineRows(); }
    void commandsOpenTheirRegisteredWindows();
    void closingTheMainWindowEndsTheProgram();
    void backgroundPicture_data();
    void backgroundPicture();

    void rightsDecideTheEnabledCommands_data() { testdb::addEngineRows(); }
    void rightsDecideTheEnabledCommands();
    void operatorWithoutRights_data() { testdb::addEngineRows(); }
    void operatorWithoutRights();
    void logOutAndLogInAgain_data() { testdb::addEngineRows(); }
    void logOutAndLogInAgain();
    void passwordChange_data() { testdb::addEngineRows(); }
    void passwordChange();
};

void TestLogin::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestLogin::init()
{
    // The current operator is process-wide; without the reset, the checks for an empty number
    // after a refused login would see the operator of an earlier test.
    ClearLoginState();
}

void TestLogin::cleanup()
{
    // Windows that the test closed may still be waiting for deletion; they are removed before the
    // next test looks at focus or counts windows.
    settle();
}

// Checks the fixed texts, limits and Tab order of the login window. The ini file has no DATABASE
// section and no data module is built, so showing the window must need neither.
void TestLogin::loginWindow()
{
    QTemporaryDir dir;
    settings::setIniPath(dir.filePath(QStringLiteral("SysSet.ini")));
    QFile ini(settings::iniPath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[STUDIO]\nDateFormat=yyyy-MM-dd\n");
    ini.close();
    QPointer<TfrmLogin> login = new TfrmLogin;
    QCOMPARE(login->objectName(), QStringLiteral("frmLogin"));
    QCOMPARE(login->windowTitle(), QStringLiteral("系统登录"));
    QCOMPARE(login->Label3->text(), QStringLiteral("系统初始工号为001 密码为582"));
    QCOMPARE(login->Label3->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(login->Label1->text(), QStringLiteral("工  号"));
    QCOMPARE(login->Label2->text(), QStringLiteral("密  码"));
    QCOMPARE(login->edOperatorPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(login->edOperatorPassword->maxLength(), 10);
    QCOMPARE(login->edOperatorNo->toolTip(), QStringLiteral("输入工号"));
    QCOMPARE(login->bitYes->text(), QStringLiteral("确定"));
    QCOMPARE(login->bitClose->text(), QStringLiteral("退出"));
    // The chain is the Tab order: number, password, OK, exit.
    QCOMPARE(login->edOperatorNo->nextInFocusChain(), login->edOperatorPassword);
    QCOMPARE(login->edOperatorPassword->nextInFocusChain(), login->bitYes);
    QCOMPARE(login->bitYes->nextInFocusChain(), login->bitClose);
    // The time keeps moving, so the panel is matched by its form: the date in the DateFormat
    // written above, then hours, minutes and seconds.
    QVERIFY2(QRegularExpression(QStringLiteral("^日期：\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                 .match(login->panelText(2))
                 .hasMatch(),
             qPrintable(login->panelText(2)));
    // Nothing connects before the OK button.
    delete login.data();
}

// Follows one successful login from the typed password to the end of the program, looking at the
// main window while it is open.
void TestLogin::loginOpensTheMainWindow()
{
    QFETCH(QString, engine);
    Session s(engine);
    MessageLog log;
    ModalDriver driver;
    EndCounter ends;
    QPointer<TfrmLogin> login = newLogin();
    // Starting values are the opposite of what is expected, so the checks below fail if the
    // handler does not run.
    bool loginHidden = false;
    QString title, operatorPanel, unitPanel;
    bool maximised = false, reloginEnabled = true, posEnabled = false;
    // Queued before the click, because control does not come back to this function while the main
    // window is open.
    driver.then([&](QDialog *w) {
        auto *menu = qobject_cast<TfrmMenu *>(w);
        QVERIFY(menu);
        // The pointer is tested as well, since this window may already be gone.
        loginHidden = login && !login->isVisible();
        title = menu->windowTitle();
        maximised = menu->windowState() & Qt::WindowMaximized;
        operatorPanel = menu->panelText(1);
        unitPanel = menu->panelText(3);
        reloginEnabled = enabled(menu, "miAgainLog");
        posEnabled = enabled(menu, "miPOS");
        // Leaves the main window, which in turn lets the mouse click below return.
        trigger(menu, "N13");
    });
    typeInto(login->edOperatorNo, QStringLiteral("001"));
    typeInto(login->edOperatorPassword, QStringLiteral("582"));
    // Connects, checks the password, opens the main window and returns when that has been closed.
    QTest::mouseClick(login->bitYes, Qt::LeftButton);

    QCOMPARE(driver.opened(), QStringList{QStringLiteral("frmMenu")});
    QVERIFY(loginHidden);
    QCOMPARE(title, QStringLiteral("BrightshelfV3.0"));
    QVERIFY(maximised);
    QCOMPARE(operatorPanel, QStringLiteral("操作员：系统管理员 职务：管理员"));
    QCOMPARE(unitPanel, QStringLiteral("使用单位：明光商店"));
    // Logging in again becomes available after a log-out, not straight after a login.
    QVERIFY(!reloginEnabled);
    QVERIFY(posEnabled);
    QCOMPARE(CurrentOperatorNo, QStringLiteral("001"));
    QVERIFY(log.messages.isEmpty());
    // Leaving the main window ends the program; the login window does not come back.
    QVERIFY(ends.count >= 1);
    // The login window is deleted with a delay, so the pending events have to run before the
    // pointer can be null.
    settle();
    QVERIFY(login.isNull());
}

// Three different causes, for which loginRefused expects one and the same message: the text must
// not tell whether the number or the password was wrong.
void TestLogin::loginRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("operatorNo");
    QTest::addColumn<QString>("password");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("wrongPassword")))) << e << "001" << "583";
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("emptyInput")))) << e << "" << "";
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("unknownOperator")))) << e << "777" << "582";
    }
}

void TestLogin::loginRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, operatorNo);
    QFETCH(QString, password);
    Session s(engine);
    MessageLog log;
    ModalDriver driver;
    EndCounter ends;
    QPointer<TfrmLogin> login = newLogin();
    typeInto(login->edOperatorNo, operatorNo);
    typeInto(login->edOperatorPassword, password);
    QTest::mouseClick(login->bitYes, Qt::LeftButton);

    // Comparing the whole list also proves that exactly one box appeared.
    QCOMPARE(log.texts(), QStringList{kLoginRefused});
    QCOMPARE(log.messages.at(0).caption, QStringLiteral("信息提示"));
    QCOMPARE(log.messages.at(0).icon, ui::Icon::Information);
    QVERIFY(driver.opened().isEmpty());
    QCOMPARE(ends.count, 0);
    QVERIFY(login->isVisible());
    // The number box has the focus and its content is selected, so typing replaces the refused
    // number. In the emptyInput row there is nothing to select and both sides are empty.
    QCOMPARE(QApplication::focusWidget(), login->edOperatorNo);
    QCOMPARE(login->edOperatorNo->selectedText(), operatorNo);
    QCOMPARE(CurrentOperatorNo, QString());

    // No limit on attempts: the next press reconnects and checks again.
    typeInto(login->edOperatorNo, QStringLiteral("001"));
    typeInto(login->edOperatorPassword, QStringLiteral("582"));
    QTest::mouseClick(login->bitYes, Qt::LeftButton);
    // No handler was queued, so closing the main window is left to the driver.
    QCOMPARE(driver.opened(), QStringList{QStringLiteral("frmMenu")});
    // Still the one box from the refusal; the successful login adds none.
    QCOMPARE(log.messages.size(), 1);
    QCOMPARE(CurrentOperatorNo, QStringLiteral("001"));
}

// Covers a database that can be reached but fails during the login query. Unlike a failed connect,
// this keeps the program and the login window alive.
void TestLogin::databaseErrorDuringLoginReachesTheErrorBox()
{
    QFETCH(QString, engine);
    Session s(engine);
    {
        // The inner block ends the setup connection before the login window opens its own.
        Db db(QStringLiteral("setup"));
        QVERIFY(db.open(s.tdb.config()));
        // Connecting still works after the rename; the first statement that reads the operator
        // table is what fails.
        db.exec(QStringLiteral("ALTER TABLE BMAN RENAME TO BMAN_GONE"));
    }
    MessageLog log;
    ModalDriver driver;
    EndCounter ends;
    QPointer<TfrmLogin> login = newLogin();
    typeInto(login->edOperatorNo, QStringLiteral("001"));
    typeInto(login->edOperatorPassword, QStringLiteral("582"));
    QTest::mouseClick(login->bitYes, Qt::LeftButton);

    QCOMPARE(log.messages.size(), 1);
    // An error box, in contrast to the information box of a refused login.
    QCOMPARE(log.messages.at(0).icon, ui::Icon::Critical);
    // The driver's own text goes to the log file; the box says only that the cause was logged.
    QCOMPARE(log.messages.at(0).text, QStringLiteral("数据库操作失败，原因已记入日志！"));
    QFile logFile(applog::path());
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    // The table name is part of the driver's message. Case is ignored because PostgreSQL folds
    // unquoted names to lower case.
    QVERIFY(QString::fromUtf8(logFile.readAll()).contains(QStringLiteral("bman"), Qt::CaseInsensitive));
    QVERIFY(login->isVisible());
    QVERIFY(driver.opened().isEmpty());
    QCOMPARE(ends.count, 0);
    QCOMPARE(CurrentOperatorNo, QString());
    // This window is still open and would not delete itself, so the test does it.
    delete login.data();
}

void TestLogin::databaseNotStartedEndsTheProgram_data()
{
    QTest::addColumn<QString>("database");
    QTest::newRow("sqliteFileMissing") << "Engine=sqlite\nPath=/nonexistent/tallywick/pos.db\n";
    // The PostgreSQL row is added when that engine is part of the run; it asks a working server
    // for a database that does not exist.
    if (testdb::engines().contains(QStringLiteral("postgresql"))) {
        const DbConfig pg = testdb::postgresServer();
        QTest::newRow("postgresDatabaseMissing")
            << QStringLiteral("Engine=postgresql\nHost=%1\nPort=%2\nName=tw_missing_db\nUser=%3\n")
                   .arg(pg.host)
                   .arg(pg.port)
                   .arg(pg.user);
    }
}

// With no connection, the program has to say so once and end. No Session is used, because that
// would supply a working database.
void TestLogin::databaseNotStartedEndsTheProgram()
{
    QFETCH(QString, database);
    QTemporaryDir dir;
    settings::clearDbOverride();
    settings::setIniPath(dir.filePath(QStringLiteral("SysSet.ini")));
    QFile ini(settings::iniPath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write((QStringLiteral("[DATABASE]\n") + database).toUtf8());
    ini.close();
    // Built after the ini path is set and before OK is pressed, which is when the connection is
    // attempted.
    TfrmBaseDataModule dm;
    MessageLog log;
    ModalDriver driver;
    EndCounter ends;
    QPointer<TfrmLogin> login = newLogin();
    typeInto(login->edOperatorNo, QStringLiteral("001"));
    typeInto(login->edOperatorPassword, QStringLiteral("582"));
    QTest::mouseClick(login->bitYes, Qt::LeftButton);

    QCOMPARE(log.texts(), QStringList{QStringLiteral("数据库未启动，请启动后重新进入！")});
    QCOMPARE(log.messages.at(0).caption, QStringLiteral("信息提示"));
    // A failed connect ends the program after the first attempt, whereas a refused password leaves
    // the window open for another.
    QCOMPARE(ends.count, 1);
    QVERIFY(driver.opened().isEmpty());
    QVERIFY(!dm.IsConnected());
    QCOMPARE(CurrentOperatorNo, QString());
    settle();
    QVERIFY(login.isNull());
}

// Leaves the login window without a database ever having been set up: the exit button must not
// need a connection.
void TestLogin::exitButtonEndsTheProgram()
{
    EndCounter ends;
    TfrmBaseDataModule dm;
    QPointer<TfrmLogin> login = newLogin();
    QTest::mouseClick(login->bitClose, Qt::LeftButton);
    QCOMPARE(ends.count, 1);
    QVERIFY(!dm.Database().isOpen());
    settle();
    QVERIFY(login.isNull());
}

// Builds the main window without a login or a connection and checks its menu bar and status bar.
void TestLogin::topLevelMenus()
{
    TfrmBaseDataModule dm;
    QPointer<TfrmMenu> menu = new TfrmMenu;
    QCOMPARE(menu->objectName(), QStringLiteral("frmMenu"));
    QVERIFY(menu->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(menu->windowFlags() & Qt::WindowMinimizeButtonHint);
    QStringList names, captions;
    for (QAction *a : menu->mainMenu()->actions()) {
        // Each entry of the bar must open a menu; the next line relies on that pointer.
        QVERIFY(a->menu());
        names << a->menu()->objectName();
        captions << a->text();
        // The bar entry and its menu share one object name, so either can be looked up by the
        // names listed below.
        QCOMPARE(a->objectName(), a->menu()->objectName());
    }
    // The order is part of the check: it is the order from left to right in the menu bar. In the
    // captions, & stands before the shortcut letter.
    QCOMPARE(names, (QStringList{"N9", "miSys", "miBase", "N24", "N3", "B1", "N28", "N29", "N14"}));
    QCOMPARE(captions, (QStringList{"&S系统管理", "&Z系统设置", "&M基础信息维护", "&P销售处理", "&O业务处理", "&B结算处理",
                                    "&C综合查询", "&T统计查询", "&H帮助"}));
    // Status bar of the main window.
    QCOMPARE(menu->panel(0)->width(), 250);
    QCOMPARE(menu->panel(1)->width(), 180);
    QCOMPARE(menu->panel(2)->width(), 160);
    QVERIFY(!menu->panelText(0).isEmpty());
    QVERIFY(menu->panelText(2).startsWith(QStringLiteral("日期：")));
    auto *clock = menu->findChild<QTimer *>(QStringLiteral("TimeHint"));
    QVERIFY(clock);
    QVERIFY(clock->isActive());
    // The interval is in milliseconds, so the timer fires once a second.
    QCOMPARE(clock->interval(), 1000);
    delete menu.data();
}

// One row for each command that sits in a menu. The third column is the object name of the menu
// that directly holds it, which for the last level is a submenu: N52 belongs to miSellPH, itself a
// command in N29. A hidden command still has to exist in its menu.
void TestLogin::menuCommands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("hidden");
    const struct
    {
        const char *name, *caption, *menu;
        bool hidden;
    } rows[] = {
        {"miDesOper", "&C注销用户", "N9", false},
        {"miAgainLog", "&L重新登录", "N9", false},
        {"miUpdaPass", "&U修改口令", "N9", false},
        {"N13", "&E退出系统", "N9", false},
        {"miRightSet", "&R权限设置", "miSys", false},
        {"miOperator", "&O操作员录入", "miSys", false},
        {"miInitDatabase", "&D初始化数据库", "miSys", false},
        {"miVarSet", "&V系统变量设置", "miSys", false},
        {"miTender", "&T付款方式维护", "miSys", false},
        {"miDept", "&B部门维护", "miBase", false},
        {"miInputStore", "&C仓库维护", "miBase", false},
        {"miSupply", "&S厂商信息维护", "miBase", false},
        {"miClient", "&C客户信息维护", "miBase", false},
        {"miOfficeClerk", "&O工作人员信息维护", "miBase", false},
        {"miProductSpec", "&F商品分类维护", "miBase", false},
        {"miProductUnit", "&D商品单位维护", "miBase", false},
        {"miProduct", "&P商品目录维护", "miBase", false},
        {"miImportProduct", "&I商品导入", "miBase", false},
        {"miImportSupply", "&G厂商导入", "miBase", false},
        {"miImportClient", "&K客户导入", "miBase", false},
        {"miImportMember", "&M会员导入", "miBase", false},
        {"miPOS", "&l零售", "N24", false},
        {"miJobPos", "&P批发", "N24", false},
        {"miDayOver", "&D收银员日结", "N24", false},
        {"miShiftReport", "&Z收银员交班报表", "N24", false},
        {"miReceive", "&I入库业务处理", "N3", false},
        {"miImportStock", "&Q期初库存导入", "N3", false},
        {"miDPCL", "&D调拨处理", "N3", false},
        {"miOutStore", "&O出样业务处理", "N3", true},
        {"miGoodRetu", "&G出样退回仓库处理", "N3", true},
        {"miClientRetu", "&K客户退货处理", "N3", false},
        {"miSuppRetu", "&S退货到供应商处理", "N3", false},
        {"miInitChec", "&P初始化盘点数据", "N3", false},
        {"miChecked", "&C库存盘点处理", "N3", false},
        {"miImportChecked", "&R盘点数据导入", "N3", false},
        {"miLose", "&B报损处理", "N3", false},
        {"miMonthBala", "&J每月结转", "N3", false},
        {"miSuppBala", "&F付款", "B1", false},
        {"miClientBala", "&S收款", "B1", false},
        {"miQyProduct", "&P商品信息查询", "N28", false},
        {"miQySupply", "&S厂商信息查询", "N28", false},
        {"miQySellList", "&X销售明细信息查询", "N28", false},
        {"miQySYYJK", "&J收银员缴款查询", "N28", false},
        {"miQyInStore", "&I入库单查询", "N28", false},
        {"miQyDPCL", "&D调拨查询", "N28", false},
        {"miQyOutStore", "&O出样查询", "N28", true},
        {"miQyhjRetu", "&G货架退货单查询", "N28", true},
        {"miQyKHTH", "&K客户退货查询", "N28", false},
        {"miQyGysRetu", "&R对供应商退货单查询", "N28", false},
        {"miQyChecked", "&C库存盘点信息查询", "N28", false},
        {"miQyBs", "&B报损查询", "N28", false},
        {"miQyTJQH", "&T脱机销售库存不足", "N28", false},
        {"miQyGYSWL", "&G供应商往来帐查询", "N29", false},
        {"miQyKHWL", "&K客户批发往来帐", "N29", false},
        {"miQyOutStoreStat", "&O分库库存查询", "N29", false},
        {"miQyKSChecked", "&C库存快速查询", "N29", false},
        {"miQySupplySell", "&X厂商销售额查询", "N29", false},
        {"miJXC", "&J进销存查询", "N29", false},
        {"miSellsStat", "&Y销售业绩统计查询", "N29", false},
        {"miDaySell", "&D日销售查询", "N29", false},
        {"miSellPH", "&S销售排行榜", "N29", false},
        {"miProductSell", "&P单品销售分析", "N29", false},
        {"miZX", "&C滞销产品分析", "N29", true},
        {"N52", "&D按日", "miSellPH", false},
        {"N51", "&M按月", "miSellPH", false},
        {"N54", "&D按日", "miProductSell", false},
        {"N55", "&M按月", "miProductSell", false},
        {"N15", "&H帮助", "N14", false},
        {"N16", "&A关于", "N14", false},
    };
    // The command name is also the row name, so a failure points at the command. Captions hold
    // Chinese text and are decoded as UTF-8, while the names are plain ASCII.
    for (const auto &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromUtf8(r.caption)
                              << QString::fromLatin1(r.menu) << r.hidden;
}

void TestLogin::menuCommands()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, menu);
    QFETCH(bool, hidden);
    TfrmBaseDataModule dm;
    auto *window = new TfrmMenu;
    QAction *command = window->command(name);
    QVERIFY(command);
    QCOMPARE(command->text(), caption);
    // The search goes through all levels, so submenus such as miSellPH are found as well as the
    // menus of the bar.
    auto *owner = window->findChild<QMenu *>(menu);
    QVERIFY(owner);
    QVERIFY(owner->actions().contains(command));
    QCOMPARE(command->isVisible(), !hidden);
    delete window;
}

// These commands can be reached by name alone. They are children of the window, which therefore
// deletes them, and no menu on any level may list them.
void TestLogin::commandsWithoutMenuItem()
{
    TfrmBaseDataModule dm;
    auto *window = new TfrmMenu;
    const auto menus = window->findChildren<QMenu *>();
    for (const char *name : {"miShop", "miSysVar", "miCode", "miMember", "miStoreCard", "miSuppAndProd",
                             "miAuditingInStore", "miMoveData"}) {
        QAction *command = window->command(QLatin1String(name));
        QVERIFY2(command, name);
        QCOMPARE(command->parent(), window);
        for (QMenu *m : menus)
            QVERIFY2(!m->actions().contains(command), name);
    }
    delete window;
}

// Replaces real windows with empty probe dialogs and checks which commands open one. The first
// half runs as operator 004, who may administer rights, the second as 003, who may not.
void TestLogin::commandsOpenTheirRegisteredWindows()
{
    QFETCH(QString, engine);
    Session s(engine);
    // miShop has no menu item and no MENU row: a right of its own grants nothing, the right to
    // administer rights does.
    s.addOperator(QStringLiteral("003"), QStringLiteral("乙"), QStringLiteral("pw3"),
                  {QStringLiteral("miPOS"), QStringLiteral("miShop"), QStringLiteral("miSellPH")});
    s.addOperator(QStringLiteral("004"), QStringLiteral("丙"), QStringLiteral("pw4"),
                  {QStringLiteral("miPOS"), QStringLiteral("miRightSet"), QStringLiteral("miSellPH")});
    s.dm.DataModuleConnect();
    QVERIFY(s.dm.CheckLogin(QStringLiteral("004"), QStringLiteral("pw4")));
    MessageLog log;
    ModalDriver driver;
    QWidget *ownerSeen = nullptr;
    // Makes a factory for an empty dialog that carries the given name. The name is captured by
    // copy, because the factory runs after this call has returned; ownerSeen is captured by
    // reference, so that the test sees the owner passed in the latest call.
    const auto probe = [&](const QString &name) {
        return [&ownerSeen, name](QWidget *owner) {
            ownerSeen = owner;
            auto *d = new QDialog(owner);
            d->setObjectName(name);
            return d;
        };
    };
    // Commands that must stay shut are registered too. If one of them opens nothing, the cause is
    // then the rights check and not a lack of a window.
    for (const char *command : {"miPOS", "miShop", "N52", "miQyBs", "miMoveData", "miSysVar", "miJobPos"})
        windows::add(QLatin1String(command), probe(QStringLiteral("probe_") + QLatin1String(command)));
    // Built after the login, because the enabled commands follow from the rights of the operator
    // logged in at that moment.
    auto *window = new TfrmMenu;

    trigger(window, "miPOS");
    // The main window must be the owner, so that the opened dialog belongs to it.
    QCOMPARE(ownerSeen, window);
    trigger(window, "miShop"); // a command without a menu item, for an administrator of rights
    trigger(window, "N52");    // an item of a submenu the operator has the right to
    trigger(window, "miQyBs"); // disabled by the rights: cannot be chosen
    trigger(window, "N15");    // help does nothing
    // Five commands were triggered and three windows opened: the disabled miQyBs and the help item
    // N15 leave no entry.
    QCOMPARE(driver.opened(), (QStringList{"probe_miPOS", "probe_miShop", "probe_N52"}));
    QCOMPARE(driver.closed, driver.opened());
    QVERIFY(log.messages.isEmpty());

    // Hidden commands without the right, and any command asked for by name, stay shut: the right
    // is checked where the window is opened, not only by the menu's enabled state.
    QVERIFY(s.dm.CheckLogin(QStringLiteral("003"), QStringLiteral("pw3")));
    trigger(window, "miMoveData");
    trigger(window, "miShop");
    // openCommand skips the menu action and with it the enabled state that stopped miQyBs before.
    window->openCommand(QStringLiteral("miQyBs"));
    window->openCommand(QStringLiteral("miJobPos"));
    QCOMPARE(driver.opened().size(), 3);
    // Four attempts give four messages, while the count of opened windows stays at the three from
    // the first half.
    QCOMPARE(log.messages.size(), 4);
    for (const auto &m : std::as_const(log.messages))
        QCOMPARE(m.text, QStringLiteral("您没有使用此功能的权限！"));

    // The about window opens for operator 003 as well, who has no right entered for it.
    trigger(window, "N16");
    QCOMPARE(driver.opened().last(), QStringLiteral("frmAbout"));
    delete window;
}

// Closes the window itself instead of choosing the exit command; both ways must end the program.
void TestLogin::closingTheMainWindowEndsTheProgram()
{
    TfrmBaseDataModule dm;
    EndCounter ends;
    ModalDriver driver;
    driver.then([](QDialog *w) { w->close(); });
    QPointer<TfrmMenu> window = new TfrmMenu;
    ui::openModal(window);
    QCOMPARE(ends.count, 1);
    // No settle() is needed here: openModal has already deleted the window when it returns.
    QVERIFY(window.isNull());
}

void TestLogin::backgroundPicture_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("present") << true;
    QTest::newRow("missing") << false;
}

void TestLogin::backgroundPicture()
{
    QFETCH(bool, present);
    QTemporaryDir dir;
    if (present) {
        // The unusual size of 8 by 6 makes it certain that the picture found later is this one.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(dir.filePath(QStringLiteral("backPicture.bmp")), "BMP"));
    }
    // The picture is looked for in the current folder while the window is being built, so the
    // folder is changed for just that long. It is restored before the first check that could end
    // the test, since the temporary folder is deleted afterwards.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    TfrmBaseDataModule dm;
    MessageLog log;
    auto *window = new TfrmMenu;
    QDir::setCurrent(previous);
    auto *picture = window->findChild<QLabel *>(QStringLiteral("imgBackPicture"));
    QVERIFY(picture);
    QCOMPARE(picture->pixmap().isNull(), !present);
    if (present)
        QCOMPARE(picture->pixmap().size(), QSize(8, 6));
    // A missing picture leaves the label empty and must not bother the operator with a message.
    QVERIFY(log.messages.isEmpty());
    delete window;
}

// Compares the menu of the initial operator, who has all rights, with that of an operator who has
// three.
void TestLogin::rightsDecideTheEnabledCommands()
{
    QFETCH(QString, engine);
    Session s(engine);
    // miOutStore is a hidden command; it is granted here to show that a right does not make it
    // visible.
    s.addOperator(QStringLiteral("003"), QStringLiteral("乙"), QStringLiteral("pw3"),
                  {QStringLiteral("miPOS"), QStringLiteral("miSellPH"), QStringLiteral("miOutStore")});
    s.dm.DataModuleConnect();

    QVERIFY(s.dm.CheckLogin(QStringLiteral("001"), QStringLiteral("582")));
    auto *all = new TfrmMenu;
    // Equal sizes mean that every shown command is enabled for this operator. The number expected
    // below also appears in operatorWithoutRights and logOutAndLogInAgain, so adding or hiding a
    // right-controlled command means changing all three.
    QCOMPARE(enabledRightControlled(all).size(), shownRightControlled(all));
    QCOMPARE(shownRightControlled(all), 55); // with 付款方式维护, 收银员交班报表 and 操作日志查询 and 脱机销售库存不足
    // Hidden commands stay hidden whatever the rights.
    QVERIFY(!all->command(QStringLiteral("miOutStore"))->isVisible());
    QVERIFY(!all->command(QStringLiteral("miZX"))->isVisible());
    delete all;

    QVERIFY(s.dm.CheckLogin(QStringLiteral("003"), QStringLiteral("pw3")));
    // A new window is built for operator 003, because the first one reflected the rights of 001.
    auto *some = new TfrmMenu;
    // Three rights were granted but two names come back, as miOutStore is not shown.
    QCOMPARE(enabledRightControlled(some), (QStringList{"miPOS", "miSellPH"}));
    QVERIFY(!some->command(QStringLiteral("miOutStore"))->isVisible());
    // Submenu commands are reachable through their enabled submenu; they are not tested themselves.
    QVERIFY(enabled(some, "N52"));
    delete some;
}

// An operator without a single right can still log in, log out, change the password, read the
// about window and leave.
void TestLogin::operatorWithoutRights()
{
    QFETCH(QString, engine);
    Session s(engine);
    s.addOperator(QStringLiteral("002"), QStringLiteral("甲"), QStringLiteral("pw2"), {});
    MessageLog log;
    ModalDriver driver;
    EndCounter ends;
    QPointer<TfrmLogin> login = newLogin();
    QStringList enabledNow;
    int controlled = 0;
    // The last flag starts as true because the loop can only lower it: one disabled menu makes it
    // false for good.
    bool firstMenuAsLoggedIn = false, helpWorks = false, menusThemselvesEnabled = true;
    // The three handlers are used in the order in which windows open, and they nest: the about and
    // password handlers run inside the trigger calls of this first one.
    driver.then([&](QDialog *w) {
        auto *menu = static_cast<TfrmMenu *>(w);
        enabledNow = enabledRightControlled(menu);
        controlled = shownRightControlled(menu);
        for (QAction *top : menu->mainMenu()->actions())
            menusThemselvesEnabled = menusThemselvesEnabled && top->isEnabled();
        // The expected state after a login: log-out, password change and exit can be chosen,
        // logging in again cannot.
        firstMenuAsLoggedIn = enabled(menu, "miDesOper") && enabled(menu, "miUpdaPass") && enabled(menu, "N13")
                              && !enabled(menu, "miAgainLog");
        helpWorks = enabled(menu, "N15") && enabled(menu, "N16");
        trigger(menu, "N16");
        trigger(menu, "miUpdaPass");
        trigger(menu, "N13");
    });
    driver.then([](QDialog *about) {
        QCOMPARE(about->windowTitle(), QStringLiteral("关于"));
        QTest::mouseClick(about->findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        // The button closes the window at once, without further events being processed.
        QVERIFY(!about->isVisible());
    });
    // Checks the title and leaves the closing to the driver; after that the first handler goes on
    // with N13.
    driver.then([](QDialog *password) { QCOMPARE(password->windowTitle(), QStringLiteral("修改口令")); });
    typeInto(login->edOperatorNo, QStringLiteral("002"));
    typeInto(login->edOperatorPassword, QStringLiteral("pw2"));
    QTest::mouseClick(login->bitYes, Qt::LeftButton);

    QCOMPARE(driver.opened(), (QStringList{"frmMenu", "frmAbout", "frmUpdatePassword"}));
    QCOMPARE(enabledNow, QStringList());
    // The same count as for an operator with all rights: a missing right greys a command out and
    // does not hide it.
    QCOMPARE(controlled, 55);
    QVERIFY(menusThemselvesEnabled);
    QVERIFY(firstMenuAsLoggedIn);
    QVERIFY(helpWorks);
    QVERIFY(ends.count >= 1);
    QVERIFY(log.messages.isEmpty());
}

// Logs out and lets a second operator in while the main window stays open. The first handler acts
// in the main window, and the second runs inside its miAgainLog step.
void TestLogin::logOutAndLogInAgain()
{
    QFETCH(QString, engine);
    Session s(engine);
    s.addOperator(QStringLiteral("003"), QStringLiteral("乙"), QStringLiteral("pw3"), {QStringLiteral("miPOS")});
    MessageLog log;
    ModalDriver driver;
    EndCounter ends;
    QPointer<TfrmLogin> login = newLogin();
    QStringList afterNo, afterLogout, afterRelogin, messagesAfterWrong;
    bool logoutMenuState = false, reloginMenuState = false;
    QString operatorAfterLogout, operatorAfterWrong, panelAfterRelogin;
    driver.then([&](QDialog *w) {
        auto *menu = static_cast<TfrmMenu *>(w);
        // The question is first answered with no, after which all commands must still be enabled;
        // then with yes.
        log.answerYes = false;
        trigger(menu, "miDesOper");
        afterNo = enabledRightControlled(menu);
        log.answerYes = true;
        trigger(menu, "miDesOper");
        afterLogout = enabledRightControlled(menu);
        logoutMenuState = !enabled(menu, "miDesOper") && enabled(menu, "miAgainLog") && !enabled(menu, "miUpdaPass")
                          && enabled(menu, "N13");
        // Taken after the log-out to show that logging out locks the menu but does not clear the
        // current operator.
        operatorAfterLogout = CurrentOperatorNo;
        // Returns once the re-login window has closed, so the values read next belong to the new
        // operator.
        trigger(menu, "miAgainLog");
        afterRelogin = enabledRightControlled(menu);
        reloginMenuState = enabled(menu, "miDesOper") && !enabled(menu, "miAgainLog") && enabled(menu, "miUpdaPass");
        panelAfterRelogin = menu->panelText(1);
        menu->close();
    });
    driver.then([&](QDialog *w) {
        auto *again = qobject_cast<TfrmAgainLogin *>(w);
        QVERIFY(again);
        QCOMPARE(again->windowTitle(), QStringLiteral("重新登录"));
        QCOMPARE(again->edPassword->echoMode(), QLineEdit::Password);
        // The focus checks further down need this window to be active.
        QVERIFY(QTest::qWaitForWindowActive(again));
        typeInto(again->edOperatorNo, QStringLiteral("003"));
        typeInto(again->edPassword, QStringLiteral("wrong"));
        QTest::mouseClick(again->BitBtn1, Qt::LeftButton);
        // Copied at this point, so that the comparison after the click covers the messages up to
        // the wrong password and no later ones.
        messagesAfterWrong = log.texts();
        operatorAfterWrong = CurrentOperatorNo;
        QVERIFY(again->isVisible());
        QCOMPARE(QApplication::focusWidget(), again->edOperatorNo);
        QCOMPARE(again->edOperatorNo->selectedText(), QStringLiteral("003"));
        // The number box still holds 003 from the refused attempt, so typing the password again is
        // enough.
        typeInto(again->edPassword, QStringLiteral("pw3"));
        QTest::mouseClick(again->BitBtn1, Qt::LeftButton);
        QVERIFY(!again->isVisible());
    });
    typeInto(login->edOperatorNo, QStringLiteral("001"));
    typeInto(login->edOperatorPassword, QStringLiteral("582"));
    QTest::mouseClick(login->bitYes, Qt::LeftButton);

    QCOMPARE(driver.opened(), (QStringList{"frmMenu", "frmAgainLogin"}));
    QCOMPARE(afterNo.size(), 55);
    QCOMPARE(afterLogout, QStringList());
    QVERIFY(logoutMenuState);
    QCOMPARE(operatorAfterLogout, QStringLiteral("001"));
    // Two log-out questions, one for each answer, and then the refusal; the order is checked too.
    QCOMPARE(messagesAfterWrong, (QStringList{"确定要注销吗？", "确定要注销吗？", kLoginRefused}));
    QCOMPARE(log.messages.at(0).buttons, ui::Buttons::YesNo);
    QCOMPARE(log.messages.at(0).caption, QStringLiteral("信息提示"));
    // A refused attempt leaves the previous operator in place instead of emptying the state.
    QCOMPARE(operatorAfterWrong, QStringLiteral("001"));
    // The menu was filled again from the rights of 003; nothing of 001 may remain enabled.
    QCOMPARE(afterRelogin, QStringList{QStringLiteral("miPOS")});
    QVERIFY(reloginMenuState);
    // The status bar keeps the operator read when the main window was created.
    QCOMPARE(panelAfterRelogin, QStringLiteral("操作员：系统管理员 职务：管理员"));
    QCOMPARE(CurrentOperatorNo, QStringLiteral("003"));
    QCOMPARE(CurrentOperatorName, QStringLiteral("乙"));
}

// Walks through the password window: wrong old password, empty and differing repeat, changes made
// after the repeat was accepted, and finally success. A second login then proves that the new
// password was stored in the database.
void TestLogin::passwordChange()
{
    QFETCH(QString, engine);
    Session s(engine);
    MessageLog log;
    ModalDriver driver;
    EndCounter ends;
    QPointer<TfrmLogin> login = newLogin();
    QStringList seen;
    driver.then([&](QDialog *w) {
        trigger(static_cast<TfrmMenu *>(w), "miUpdaPass");
        w->close();
    });
    driver.then([&](QDialog *w) {
        auto *p = qobject_cast<TfrmUpdatePassword *>(w);
        QVERIFY(p);
        QVERIFY(QTest::qWaitForWindowActive(p));
        // OK stays disabled until a matching repeat has been accepted.
        QVERIFY(!p->bitYes->isEnabled());
        QCOMPARE(p->edNewPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(p->edVerifyPassword->maxLength(), 10);

        // Old password wrong: told on leaving the box, the focus comes back.
        typeInto(p->edPassword, QStringLiteral("999"));
        // The old password is checked when the focus leaves the box, so Tab is what sets off the
        // message.
        leave(p->edPassword);
        QCOMPARE(log.texts(), QStringList{kWrongPassword});
        QCOMPARE(QApplication::focusWidget(), p->edPassword);
        QCOMPARE(p->edPassword->selectedText(), QStringLiteral("999"));

        typeInto(p->edPassword, QStringLiteral("582"));
        leave(p->edPassword);
        // With the right password the same Tab moves on to the next box.
        QCOMPARE(QApplication::focusWidget(), p->edNewPassword);
        typeInto(p->edNewPassword, QStringLiteral("n1"));

        // Repeat left empty: no message, nothing enabled.
        p->edVerifyPassword->setFocus(Qt::TabFocusReason);
        leave(p->edVerifyPassword);
        QVERIFY(!p->bitYes->isEnabled());
        // The one message is still that of the wrong old password.
        QCOMPARE(log.messages.size(), 1);

        // Repeat differs.
        typeInto(p->edVerifyPassword, QStringLiteral("n2"));
        leave(p->edVerifyPassword);
        QCOMPARE(log.messages.size(), 2);
        QCOMPARE(log.messages.last().text, kWrongPassword);
        // As with the old password, a refused entry takes the focus back.
        QCOMPARE(QApplication::focusWidget(), p->edVerifyPassword);
        QVERIFY(!p->bitYes->isEnabled());

        // Repeat matches: OK enabled and focused.
        typeInto(p->edVerifyPassword, QStringLiteral("n1"));
        leave(p->edVerifyPassword);
        QVERIFY(p->bitYes->isEnabled());
        QCOMPARE(QApplication::focusWidget(), p->bitYes);

        // The new password changed after the repeat was accepted is not written unrepeated.
        p->edNewPassword->setText(QStringLiteral("n9"));
        // The text was set without leaving a box, so OK is still enabled and the press itself has
        // to compare both entries again.
        QTest::mouseClick(p->bitYes, Qt::LeftButton);
        QCOMPARE(log.messages.last().text, kWrongPassword);
        // The login state must still match the old password, which shows that the press changed
        // nothing there.
        QVERIFY(CurrentOperatorPasswordIs(QStringLiteral("582")));
        // The two new entries match again, so the next refusal can come from the old password
        // alone.
        p->edNewPassword->setText(QStringLiteral("n1"));

        // The old password box no longer holding the password: nothing changes.
        p->edPassword->setText(QStringLiteral("bad"));
        // The expected text equals that of the previous message, so the count is what proves that
        // a new box appeared.
        const int before = log.messages.size();
        QTest::mouseClick(p->bitYes, Qt::LeftButton);
        QCOMPARE(log.messages.size(), before + 1);
        QCOMPARE(log.messages.last().text, kWrongPassword);
        QVERIFY(CurrentOperatorPasswordIs(QStringLiteral("582")));

        p->edPassword->setText(QStringLiteral("582"));
        QTest::mouseClick(p->bitYes, Qt::LeftButton);
        QCOMPARE(log.messages.last().text, QStringLiteral("口令已修改！"));
        QVERIFY(!p->bitYes->isEnabled());
        QVERIFY(CurrentOperatorPasswordIs(QStringLiteral("n1")));
        // The login state is refreshed with a hash, not with the text that was typed.
        QVERIFY(!CurrentOperatorPassword.contains(QStringLiteral("n1")));
        // Copied here because the log is emptied before the second login.
        seen = log.texts();
    });
    typeInto(login->edOperatorNo, QStringLiteral("001"));
    typeInto(login->edOperatorPassword, QStringLiteral("582"));
    QTest::mouseClick(login->bitYes, Qt::LeftButton);
    QCOMPARE(driver.opened(), (QStringList{"frmMenu", "frmUpdatePassword"}));
    // The four refusals are, in order, the wrong old password, the differing repeat, the new
    // password altered after acceptance and the altered old password. The empty repeat adds none.
    QCOMPARE(seen, (QStringList{kWrongPassword, kWrongPassword, kWrongPassword, kWrongPassword, "口令已修改！"}));

    // The next login takes the new password only.
    settle();
    // Emptied so that the next comparison sees the messages of the second login alone.
    log.messages.clear();
    QPointer<TfrmLogin> again = newLogin();
    typeInto(again->edOperatorNo, QStringLiteral("001"));
    typeInto(again->edOperatorPassword, QStringLiteral("582"));
    QTest::mouseClick(again->bitYes, Qt::LeftButton);
    // The old password is now refused like any other wrong one.
    QCOMPARE(log.texts(), QStringList{kLoginRefused});
    // The number 001 is still in its box after the refusal, so only the password is typed again.
    typeInto(again->edOperatorPassword, QStringLiteral("n1"));
    QTest::mouseClick(again->bitYes, Qt::LeftButton);
    // The driver's list runs on through the whole test, so the two windows of the first login are
    // still in it and the second main window comes last.
    QCOMPARE(driver.opened(), (QStringList{"frmMenu", "frmUpdatePassword", "frmMenu"}));
}

TW_UI_TEST_MAIN(TestLogin)
#include "tst_login.moc"
