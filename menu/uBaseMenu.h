#pragma once

#include "core/uBase.h"

#include <QSet>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;

// The base of the main window: maximised, the main menu with the system menu, the
// right-controlled menus and help, the status bar with operator, clock and using
// organisation, and the optional background picture. Every command opens its window by its
// component name through the window registry, modally, and frees it afterwards.
class TfrmBaseMenu : public TfrmBase
{
    Q_OBJECT
public:
    // A command of the main window by its component name ("miPOS", "miShop"), or nullptr.
    QAction *command(const QString &name) const;
    QMenuBar *mainMenu() const { return MainMenu; }

    void TimeHintTimer();
    void N13Click();
    void miDesOperClick();
    void miAgainLogClick();
    void miUpdaPassClick();
    void N16Click();
    // Opens the window registered for the command; a command without one does nothing. Every way
    // to a command's window (its menu item, a hidden command, the scripted user) comes through
    // here, and here the operator's right to it is checked: the command's own right, for an item
    // of a right-controlled submenu the submenu's, for a command without a menu item (no MENU row
    // can grant it) the right to administer rights, miRightSet. The system and help menus need none.
    Q_INVOKABLE void openCommand(const QString &name);
    // The function code whose right the command needs, empty when it needs none.
    QString rightFor(const QString &name) const;
    // After a successful re-login: the new operator's rights, and the first menu as when
    // logged in.
    void afterLogin();

protected:
    explicit TfrmBaseMenu(QWidget *owner = nullptr);
    // The creation of the main window; the derived window calls it once all its commands
    // exist, so that the rights apply to every one of them.
    void FormCreate();
    void closeEvent(QCloseEvent *event) override;

    QMenu *addTopMenu(const QString &name, const QString &caption);
    QMenu *topMenu(const QString &name) const;
    // A command in a menu, opening the window registered under its name.
    QAction *addCommand(QMenu *menu, const QString &name, const QString &caption, bool hidden = false);
    QMenu *addSubmenu(QMenu *menu, const QString &name, const QString &caption);
    // A command no menu item invokes: owned by the window, triggered by name.
    QAction *addHiddenCommand(const QString &name);

    QMenuBar *MainMenu = nullptr;
    QLabel *imgBackPicture = nullptr;
    QTimer *TimeHint = nullptr;
    QAction *miDesOper = nullptr;
    QAction *miAgainLog = nullptr;
    QAction *miUpdaPass = nullptr;
    QAction *N13 = nullptr;

private:
    QSet<QString> m_commandsWithoutItem;
};
