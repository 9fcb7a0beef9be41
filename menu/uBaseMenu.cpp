#include "menu/uBaseMenu.h"

#include "core/Application.h"
#include "core/Db.h"
#include "core/Log.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "core/uAgainLogin.h"
#include "core/uComm.h"
#include "core/uUpdatePassword.h"
#include "menu/StartPage.h"
#include "menu/uAbout.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

TfrmBaseMenu::TfrmBaseMenu(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmBaseMenu"));
    setWindowTitle(QStringLiteral("菜单基类"));
    setWindowState(Qt::WindowMaximized);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setNativeMenuBar(false);
    layout()->setMenuBar(MainMenu);

    imgBackPicture = new QLabel(pnBaseHint);
    imgBackPicture->setObjectName(QStringLiteral("imgBackPicture"));
    imgBackPicture->setAlignment(Qt::AlignCenter);
    imgBackPicture->setScaledContents(true);
    auto *content = new QVBoxLayout(pnBaseHint);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(imgBackPicture);
    // The start page lies on the background picture, which stays where the design puts it.
    auto *start = new QVBoxLayout(imgBackPicture);
    start->addWidget(new StartPage([this](const QString &name) { return command(name); }, imgBackPicture), 0,
                     Qt::AlignHCenter | Qt::AlignTop);

    setPanelWidths({250, 180, 160, 50});

    TimeHint = new QTimer(this);
    TimeHint->setObjectName(QStringLiteral("TimeHint"));
    TimeHint->setInterval(1000);
    connect(TimeHint, &QTimer::timeout, this, &TfrmBaseMenu::TimeHintTimer);

    QMenu *system = addTopMenu(QStringLiteral("N9"), QStringLiteral("&S系统管理"));
    miDesOper = system->addAction(QStringLiteral("&C注销用户"));
    miDesOper->setObjectName(QStringLiteral("miDesOper"));
    connect(miDesOper, &QAction::triggered, this, &TfrmBaseMenu::miDesOperClick);
    miAgainLog = system->addAction(QStringLiteral("&L重新登录"));
    miAgainLog->setObjectName(QStringLiteral("miAgainLog"));
    miAgainLog->setEnabled(false);
    connect(miAgainLog, &QAction::triggered, this, &TfrmBaseMenu::miAgainLogClick);
    miUpdaPass = system->addAction(QStringLiteral("&U修改口令"));
    miUpdaPass->setObjectName(QStringLiteral("miUpdaPass"));
    connect(miUpdaPass, &QAction::triggered, this, &TfrmBaseMenu::miUpdaPassClick);
    system->addSeparator();
    N13 = system->addAction(QStringLiteral("&E退出系统"));
    N13->setObjectName(QStringLiteral("N13"));
    connect(N13, &QAction::triggered, this, &TfrmBaseMenu::N13Click);

    QMenu *sys = addTopMenu(QStringLiteral("miSys"), QStringLiteral("&Z系统设置"));
    addCommand(sys, QStringLiteral("miRightSet"), QStringLiteral("&R权限设置"));
    addCommand(sys, QStringLiteral("miOperator"), QStringLiteral("&O操作员录入"));
    addCommand(sys, QStringLiteral("miInitDatabase"), QStringLiteral("&D初始化数据库"));

    addTopMenu(QStringLiteral("miBase"), QStringLiteral("&M基础信息维护"));
    addTopMenu(QStringLiteral("N3"), QStringLiteral("&O业务处理"));
    addTopMenu(QStringLiteral("B1"), QStringLiteral("&B结算处理"));
    addTopMenu(QStringLiteral("N28"), QStringLiteral("&C综合查询"));
    addTopMenu(QStringLiteral("N29"), QStringLiteral("&T统计查询"));

    QMenu *help = addTopMenu(QStringLiteral("N14"), QStringLiteral("&H帮助"));
    QAction *n15 = help->addAction(QStringLiteral("&H帮助"));
    n15->setObjectName(QStringLiteral("N15"));
    QAction *n16 = help->addAction(QStringLiteral("&A关于"));
    n16->setObjectName(QStringLiteral("N16"));
    connect(n16, &QAction::triggered, this, &TfrmBaseMenu::N16Click);
}

void TfrmBaseMenu::FormCreate()
{
    TfrmBase::FormCreate();

    const QString picture = QDir::current().filePath(QStringLiteral("backPicture.bmp"));
    if (QFileInfo::exists(picture))
        imgBackPicture->setPixmap(QPixmap(picture));

    setPanelText(0, QStringLiteral("Brightshelf 商业管理系统"));
    setPanelText(1, QStringLiteral("操作员：") + CurrentOperatorName + QStringLiteral(" 职务：") + CurrentOperatorPost);
    setPanelText(3, QStringLiteral("使用单位：") + UnitName);
    TimeHintTimer();
    TimeHint->start();

    ApplyMenuRights(MainMenu);
}

QMenu *TfrmBaseMenu::addTopMenu(const QString &name, const QString &caption)
{
    QMenu *menu = MainMenu->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QMenu *TfrmBaseMenu::topMenu(const QString &name) const
{
    for (QAction *a : MainMenu->actions()) {
        if (a->menu() && a->menu()->objectName() == name)
            return a->menu();
    }
    return nullptr;
}

QAction *TfrmBaseMenu::addCommand(QMenu *menu, const QString &name, const QString &caption, bool hidden)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    if (hidden)
        action->setVisible(false);
    connect(action, &QAction::triggered, this, [this, name] { openCommand(name); });
    return action;
}

QMenu *TfrmBaseMenu::addSubmenu(QMenu *menu, const QString &name, const QString &caption)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(name);
    sub->menuAction()->setObjectName(name);
    return sub;
}

QAction *TfrmBaseMenu::addHiddenCommand(const QString &name)
{
    m_commandsWithoutItem.insert(name);
    auto *action = new QAction(name, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, name] { openCommand(name); });
    return action;
}

QAction *TfrmBaseMenu::command(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TfrmBaseMenu::TimeHintTimer()
{
    setPanelText(2, QStringLiteral("日期：") + DateTimeToStr(QDateTime::currentDateTime()));
}

QString TfrmBaseMenu::rightFor(const QString &name) const
{
    const QAction *action = command(name);
    if (!action)
        return name;
    for (const QAction *controlled : RightControlledCommands(MainMenu)) {
        if (controlled == action)
            return name;
        if (controlled->menu() && controlled->menu()->actions().contains(action))
            return controlled->objectName();
    }
    const QList<QAction *> tops = MainMenu->actions();
    for (const QAction *top : {tops.value(0), tops.value(tops.size() - 1)}) {
        if (top && top->menu() && top->menu()->actions().contains(action))
            return {};
    }
    // A command without a menu item has no row in MENU, so the rights window cannot grant it: it
    // is the administrator's, whoever may administer the rights.
    if (action->parent() == this && m_commandsWithoutItem.contains(name))
        return QStringLiteral("miRightSet");
    return name;
}

void TfrmBaseMenu::openCommand(const QString &name)
{
    const QString right = rightFor(name);
    const std::optional<QString> gated = windows::gate(name);
    if (gated && !gated->isEmpty()) {
        ui::warning(this, *gated);
        return;
    }
    bool granted = true;
    if (!gated && !right.isEmpty()) {
        try {
            granted = !CurrentOperatorNo.isEmpty() && ReadRight(CurrentOperatorNo, right);
        } catch (const DbError &e) {
            // The right could not be read (the connection went): say so, not that the right is missing.
            applog::warning(QStringLiteral("menu"), QStringLiteral("right %1 of operator %2 could not be read: %3 not opened (%4)")
                                                        .arg(right, CurrentOperatorNo, name, e.text()));
            app::reportError(e);
            return;
        }
    }
    if (!granted) {
        applog::warning(QStringLiteral("menu"), QStringLiteral("operator %1 has no right %2: %3 not opened")
                                                    .arg(CurrentOperatorNo, right, name));
        ui::warning(this, QStringLiteral("您没有使用此功能的权限！"));
        return;
    }
    if (QDialog *window = windows::create(name, this))
        ui::openModal(window);
}

void TfrmBaseMenu::N13Click()
{
    close();
}

void TfrmBaseMenu::miDesOperClick()
{
    if (!ui::askYesNo(this, QStringLiteral("确定要注销吗？")))
        return;
    for (QAction *command : RightControlledCommands(MainMenu))
        command->setEnabled(false);
    miDesOper->setEnabled(false);
    miAgainLog->setEnabled(true);
    miUpdaPass->setEnabled(false);
}

void TfrmBaseMenu::miAgainLogClick()
{
    auto *window = new TfrmAgainLogin(this);
    connect(window, &TfrmAgainLogin::loggedIn, this, &TfrmBaseMenu::afterLogin);
    ui::openModal(window);
}

void TfrmBaseMenu::afterLogin()
{
    ApplyMenuRights(MainMenu);
    miDesOper->setEnabled(true);
    miAgainLog->setEnabled(false);
    miUpdaPass->setEnabled(true);
}

void TfrmBaseMenu::miUpdaPassClick()
{
    ui::openModal(new TfrmUpdatePassword(this));
}

void TfrmBaseMenu::N16Click()
{
    ui::openModal(new TfrmAbout(this));
}

void TfrmBaseMenu::closeEvent(QCloseEvent *event)
{
    TimeHint->stop();
    TfrmBase::closeEvent(event);
    // Closing the main window ends the program, whichever way it was closed.
    app::endApplication();
}
