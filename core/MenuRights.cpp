#include "core/uComm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

QList<QAction *> RightControlledCommands(QMenuBar *menuBar)
{
    QList<QAction *> commands;
    if (!menuBar)
        return commands;
    const QList<QAction *> menus = menuBar->actions();
    for (qsizetype i = 1; i + 1 < menus.size(); ++i) {
        // One level only: a command that opens a submenu is tested under its own name.
        if (QMenu *menu = menus.at(i)->menu())
            commands += menu->actions();
    }
    return commands;
}

void ApplyMenuRights(QMenuBar *menuBar)
{
    for (QAction *command : RightControlledCommands(menuBar))
        command->setEnabled(HasRight(CurrentOperatorNo, command->objectName()));
}

void ApplyMenuRights(QWidget *window)
{
    if (!window)
        return;
    if (auto *bar = qobject_cast<QMenuBar *>(window)) {
        ApplyMenuRights(bar);
        return;
    }
    const auto bars = window->findChildren<QMenuBar *>();
    for (QMenuBar *bar : bars)
        ApplyMenuRights(bar);
}
