#pragma once

#include "menu/uBaseMenu.h"

// The program's main window: every command of the nine top-level menus, including the menu
// "&P销售处理" placed fourth, and the commands that no menu item shows.
class TfrmMenu final : public TfrmBaseMenu
{
    Q_OBJECT
public:
    explicit TfrmMenu(QWidget *owner = nullptr);
};
