#pragma once

#include <QString>
#include <Qt>

#include <optional>
#include <utility>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QWidget;

// What a person does to the program's widgets, done through real events: key presses sent
// to the focused control, mouse clicks at the spot a person would click, focus moves that
// run the exit handler of the control that had the focus. Also reads what a control shows.
namespace script::driver {

// "NAME" or "NAME:INDEX" (radio item, status-bar panel).
struct Name
{
    QString name;
    int index = -1;
};
Name splitName(const QString &text);

// The control with this object name in the window (or the window itself), or nullptr.
QWidget *findWidget(QWidget *window, const QString &name);
// The main-window command with this object name, or nullptr.
QAction *findCommand(QWidget *mainWindow, const QString &name);
// Empty when the command can be chosen; otherwise why not (hidden, disabled, in a disabled menu).
QString commandBlocked(QAction *action);

// Makes the window the active one, as a person's click on it would.
void activate(QWidget *window);
// Empty when the control can be used (shown and enabled); otherwise why not.
QString unusable(QWidget *w);
// Moves the focus to the control; the control that had it runs its exit handler.
QString focus(QWidget *w);
bool hasFocus(QWidget *w);
QString focusName();

// A key by its script name (Enter, Tab, Esc, F1..F12, Up, Down, Delete, Backspace, ...) or
// one character: the key code and the text it produces.
std::optional<std::pair<Qt::Key, QString>> keyFromName(const QString &name);
// Presses and releases the key on the control that has the focus (or on fallback).
void pressKey(QWidget *fallback, Qt::Key key, const QString &text);
// Types the text character by character on the control that has the focus.
void typeText(QWidget *fallback, const QString &text);
// Selects all the text of an edit control so that typing replaces it.
void selectAll(QWidget *w);
// Replaces the text directly (change handlers run).
QString setText(QWidget *w, const QString &text);

// Clicks a button, check box or radio button where a person would.
void click(QWidget *w);
// A radio group's item (the button with that id in the group's QButtonGroup).
QAbstractButton *radioItem(QWidget *group, int index);

// What a control shows: edit text, label, list's shown text, "true"/"false" for a check box,
// a radio group's index, a status-bar panel (index), a window's caption.
std::optional<QString> text(QWidget *w, int index, QString *error);

// Item views (string grids and data grids): all rows fetched.
int rowCount(QAbstractItemView *view);
std::optional<QString> cellText(QAbstractItemView *view, int row, int column, QString *error);
QString clickCell(QAbstractItemView *view, int row, std::optional<int> column, bool doubleClick);

// "edOperatorNo (QLineEdit)"
QString describe(const QWidget *w);

} // namespace script::driver
