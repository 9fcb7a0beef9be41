#include "app/script/WidgetDriver.h"

#include "app/script/SqlText.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTextEdit>

// Events the scripted user sends are marked as coming from the window system, so that Qt treats
// them as a person's (focus on click, shortcuts), without linking Qt's test library into the
// program: QEvent lets this one class mark them.
class QSpontaneKeyEvent
{
public:
    static void setSpontaneous(QEvent *event) { event->setSpontaneous(); }
};
// Exported by Qt GUI: sends the ShortcutOverride a key press is preceded by, and runs a matching shortcut.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace script::driver {

namespace {

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

QButtonGroup *buttonGroupOf(QWidget *group)
{
    if (auto g = group->findChild<QButtonGroup *>())
        return g;
    // A group whose QButtonGroup belongs to the window: the one holding buttons inside this box.
    for (QButtonGroup *g : group->window()->findChildren<QButtonGroup *>()) {
        const auto buttons = g->buttons();
        if (!buttons.isEmpty() && group->isAncestorOf(buttons.first()))
            return g;
    }
    return nullptr;
}

QList<QLabel *> statusPanels(QStatusBar *bar)
{
    return bar->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

QString doubleText(double d)
{
    return valueText(QVariant(d));
}

} // namespace

Name splitName(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon > 0) {
        bool ok = false;
        const int index = text.mid(colon + 1).toInt(&ok);
        if (ok && index >= 0)
            return {text.left(colon), index};
    }
    return {text, -1};
}

QWidget *findWidget(QWidget *window, const QString &name)
{
    if (!window)
        return nullptr;
    if (window->objectName() == name)
        return window;
    return window->findChild<QWidget *>(name);
}

QAction *findCommand(QWidget *mainWindow, const QString &name)
{
    if (mainWindow) {
        if (auto a = mainWindow->findChild<QAction *>(name))
            return a;
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto a = top->findChild<QAction *>(name))
            return a;
    }
    return nullptr;
}

QString commandBlocked(QAction *action)
{
    if (!action->isVisible())
        return QStringLiteral("the command %1 is hidden").arg(action->objectName());
    if (!action->isEnabled())
        return QStringLiteral("the command %1 is disabled").arg(action->objectName());
    // A command of a submenu is reachable only through its (visible, enabled) submenu command.
    for (QObject *o : action->associatedObjects()) {
        auto menu = qobject_cast<QMenu *>(o);
        if (!menu)
            continue;
        QAction *opener = menu->menuAction();
        if (!opener || opener == action)
            continue;
        if (!opener->associatedObjects().isEmpty()) {
            const QString why = commandBlocked(opener);
            if (!why.isEmpty())
                return QStringLiteral("%1 (menu of %2)").arg(why, action->objectName());
        }
    }
    return QString();
}

void activate(QWidget *window)
{
    if (!window)
        return;
    window = window->window();
    if (QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    QApplication::setActiveWindow(window);
}

QString unusable(QWidget *w)
{
    if (!w->isVisible())
        return QStringLiteral("%1 is not visible").arg(describe(w));
    if (!w->isEnabled())
        return QStringLiteral("%1 is disabled").arg(describe(w));
    return QString();
}

bool hasFocus(QWidget *w)
{
    QWidget *f = QApplication::focusWidget();
    if (!f)
        return false;
    if (f == w)
        return true;
    // The focus may sit in an inner part of the control (a spin box's edit, a list's edit).
    for (QWidget *p = f->parentWidget(); p; p = p->parentWidget()) {
        if (p == w)
            return true;
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            return false;
    }
    return false;
}

QString focusName()
{
    QWidget *f = QApplication::focusWidget();
    for (; f; f = f->parentWidget()) {
        if (!f->objectName().isEmpty() && !f->objectName().startsWith(QLatin1String("qt_")))
            return describe(f);
    }
    return QStringLiteral("(nothing)");
}

QString focus(QWidget *w)
{
    const QString why = unusable(w);
    if (!why.isEmpty())
        return why;
    activate(w->window());
    QWidget *target = w;
    while (target->focusProxy())
        target = target->focusProxy();
    if (target->focusPolicy() == Qt::NoFocus)
        return QStringLiteral("%1 does not take the focus").arg(describe(w));
    if (!hasFocus(w))
        w->setFocus(Qt::OtherFocusReason);
    return QString();
}

std::optional<std::pair<Qt::Key, QString>> keyFromName(const QString &name)
{
    static const QList<std::tuple<QString, Qt::Key, QString>> named = {
        {QStringLiteral("Enter"), Qt::Key_Return, QStringLiteral("\r")},
        {QStringLiteral("Tab"), Qt::Key_Tab, QStringLiteral("\t")},
        {QStringLiteral("Backtab"), Qt::Key_Backtab, QString()},
        {QStringLiteral("Esc"), Qt::Key_Escape, QStringLiteral("\x1b")},
        {QStringLiteral("Up"), Qt::Key_Up, QString()},
        {QStringLiteral("Down"), Qt::Key_Down, QString()},
        {QStringLiteral("Left"), Qt::Key_Left, QString()},
        {QStringLiteral("Right"), Qt::Key_Right, QString()},
        {QStringLiteral("Home"), Qt::Key_Home, QString()},
        {QStringLiteral("End"), Qt::Key_End, QString()},
        {QStringLiteral("PageUp"), Qt::Key_PageUp, QString()},
        {QStringLiteral("PageDown"), Qt::Key_PageDown, QString()},
        {QStringLiteral("Delete"), Qt::Key_Delete, QString()},
        {QStringLiteral("Backspace"), Qt::Key_Backspace, QStringLiteral("\b")},
        {QStringLiteral("Space"), Qt::Key_Space, QStringLiteral(" ")},
    };
    for (const auto &[n, key, text] : named) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return std::pair{key, text};
    }
    if (name.size() >= 2 && (name.at(0) == u'F' || name.at(0) == u'f')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 12)
            return std::pair{Qt::Key(Qt::Key_F1 + n - 1), QString()};
    }
    const QList<uint> points = name.toUcs4();
    if (points.size() != 1)
        return std::nullopt;
    const uint c = points.first();
    Qt::Key key = Qt::Key_unknown;
    if (c >= 'a' && c <= 'z')
        key = Qt::Key(Qt::Key_A + int(c - 'a'));
    else if (c >= 0x20 && c < 0x7f)
        key = Qt::Key(c); // Qt's key codes for printable ASCII are the characters themselves
    return std::pair{key, name};
}

void pressKey(QWidget *fallback, Qt::Key key, const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = fallback;
    if (!target)
        return;
    QPointer<QWidget> guard(target);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        if (!guard)
            return;
        QKeyEvent event(type, key, Qt::NoModifier, text);
        QSpontaneKeyEvent::setSpontaneous(&event);
        if (type == QEvent::KeyPress
            && qt_sendShortcutOverrideEvent(guard, event.timestamp(), key, Qt::NoModifier, text, false, 1))
            return;
        QApplication::instance()->notify(guard, &event);
    }
}

void typeText(QWidget *fallback, const QString &text)
{
    for (uint c : text.toUcs4()) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        const auto key = keyFromName(ch);
        pressKey(fallback, key ? key->first : Qt::Key_unknown, ch);
    }
}

void selectAll(QWidget *w)
{
    if (auto e = qobject_cast<QLineEdit *>(w))
        e->selectAll();
    else if (auto s = qobject_cast<QAbstractSpinBox *>(w))
        s->selectAll();
    else if (auto p = qobject_cast<QPlainTextEdit *>(w))
        p->selectAll();
    else if (auto t = qobject_cast<QTextEdit *>(w))
        t->selectAll();
    else if (auto c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
        c->lineEdit()->selectAll();
}

QString setText(QWidget *w, const QString &text)
{
    if (auto e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(text);
    else if (auto t = qobject_cast<QTextEdit *>(w))
        t->setPlainText(text);
    else if (auto c = qobject_cast<QComboBox *>(w); c && c->isEditable())
        c->setEditText(text);
    else if (auto s = qobject_cast<QAbstractSpinBox *>(w); s && s->findChild<QLineEdit *>()) {
        s->findChild<QLineEdit *>()->setText(text);
        s->interpretText();
    } else if (auto l = qobject_cast<QLabel *>(w))
        l->setText(text);
    else
        return QStringLiteral("cannot set the text of %1").arg(describe(w));
    return QString();
}

namespace {

ulong g_mouseTime = 0;

void sendMouse(QWidget *w, QEvent::Type type, QPoint pos)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    // Apart in time, so that two clicks never read as a double click.
    g_mouseTime += type == QEvent::MouseButtonRelease ? 1000 : 1;
    event.setTimestamp(g_mouseTime);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(w, &event);
}

void mouseClick(QWidget *w, QPoint pos)
{
    QPointer<QWidget> guard(w);
    sendMouse(w, QEvent::MouseButtonPress, pos);
    if (guard)
        sendMouse(w, QEvent::MouseButtonRelease, pos);
}

} // namespace

void click(QWidget *w)
{
    QPoint pos = w->rect().center();
    QStyleOptionButton option;
    option.initFrom(w);
    if (qobject_cast<QCheckBox *>(w))
        pos = w->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, w).center();
    else if (qobject_cast<QRadioButton *>(w))
        pos = w->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, w).center();
    mouseClick(w, pos);
}

QAbstractButton *radioItem(QWidget *group, int index)
{
    if (auto g = buttonGroupOf(group)) {
        if (auto b = g->button(index))
            return b;
    }
    const auto radios = group->findChildren<QRadioButton *>();
    return index >= 0 && index < radios.size() ? radios.at(index) : nullptr;
}

std::optional<QString> text(QWidget *w, int index, QString *error)
{
    if (auto bar = qobject_cast<QStatusBar *>(w)) {
        const auto panels = statusPanels(bar);
        if (index < 0)
            return bar->currentMessage();
        if (index >= panels.size()) {
            *error = QStringLiteral("%1 has %2 panels, no panel %3").arg(describe(w)).arg(panels.size()).arg(index);
            return std::nullopt;
        }
        return panels.at(index)->text();
    }
    if (index >= 0) {
        QAbstractButton *item = radioItem(w, index);
        if (!item) {
            *error = QStringLiteral("%1 has no item %2").arg(describe(w)).arg(index);
            return std::nullopt;
        }
        return boolText(item->isChecked());
    }
    if (auto b = qobject_cast<QCheckBox *>(w))
        return boolText(b->isChecked());
    if (auto b = qobject_cast<QRadioButton *>(w))
        return boolText(b->isChecked());
    if (auto b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto t = qobject_cast<QTextEdit *>(w))
        return t->toPlainText();
    if (auto c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto d = qobject_cast<QDateTimeEdit *>(w)) {
        if (d->displayedSections() & QDateTimeEdit::HourSection)
            return d->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (auto s = qobject_cast<QSpinBox *>(w))
        return QString::number(s->value());
    if (auto s = qobject_cast<QDoubleSpinBox *>(w))
        return doubleText(s->value());
    if (auto l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto t = qobject_cast<QTabWidget *>(w))
        return t->tabText(t->currentIndex());
    if (auto p = qobject_cast<QProgressBar *>(w))
        return QString::number(p->value());
    if (auto v = qobject_cast<QAbstractItemView *>(w))
        return v->currentIndex().data(Qt::DisplayRole).toString();
    if (auto g = qobject_cast<QGroupBox *>(w)) {
        if (auto buttons = buttonGroupOf(g))
            return QString::number(buttons->checkedId());
        const auto radios = g->findChildren<QRadioButton *>();
        for (int i = 0; i < radios.size(); ++i) {
            if (radios.at(i)->isChecked())
                return QString::number(i);
        }
        if (!radios.isEmpty())
            return QStringLiteral("-1");
        return g->title();
    }
    if (w->isWindow())
        return w->windowTitle();
    const QVariant t = w->property("text");
    if (t.isValid())
        return t.toString();
    *error = QStringLiteral("cannot read a text from %1").arg(describe(w));
    return std::nullopt;
}

int rowCount(QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return 0;
    while (model->canFetchMore(view->rootIndex()))
        model->fetchMore(view->rootIndex());
    return model->rowCount(view->rootIndex());
}

std::optional<QString> cellText(QAbstractItemView *view, int row, int column, QString *error)
{
    QAbstractItemModel *model = view->model();
    const int rows = rowCount(view);
    if (!model || row >= rows || column >= model->columnCount(view->rootIndex())) {
        *error = QStringLiteral("%1 has %2 rows and %3 columns, no cell %4,%5")
                     .arg(describe(view))
                     .arg(rows)
                     .arg(model ? model->columnCount(view->rootIndex()) : 0)
                     .arg(row)
                     .arg(column);
        return std::nullopt;
    }
    const QModelIndex index = model->index(row, column, view->rootIndex());
    const QVariant value = index.data(Qt::DisplayRole);
    // What the grid shows: its delegate's text for the value.
    if (auto delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(index)); delegate && value.isValid())
        return delegate->displayText(value, view->locale());
    return value.toString();
}

QString clickCell(QAbstractItemView *view, int row, std::optional<int> column, bool doubleClick)
{
    QAbstractItemModel *model = view->model();
    const int rows = rowCount(view);
    if (!model || row >= rows)
        return QStringLiteral("%1 has %2 rows, no row %3").arg(describe(view)).arg(rows).arg(row);
    int col = column.value_or(-1);
    if (col < 0) {
        col = view->currentIndex().isValid() ? view->currentIndex().column() : 0;
        if (auto table = qobject_cast<QTableView *>(view)) {
            while (col < model->columnCount(view->rootIndex()) && table->isColumnHidden(col))
                ++col;
        }
    }
    if (col >= model->columnCount(view->rootIndex()))
        return QStringLiteral("%1 has no column %2").arg(describe(view)).arg(col);
    const QModelIndex index = model->index(row, col, view->rootIndex());
    activate(view->window());
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    if (rect.isEmpty() || !view->viewport()->rect().contains(rect.center())) {
        // A cell that cannot be seen (hidden column, no room): choose it as the keyboard would.
        view->setFocus(Qt::MouseFocusReason);
        view->setCurrentIndex(index);
        if (doubleClick)
            emit view->doubleClicked(index);
        return QString();
    }
    QWidget *port = view->viewport();
    QPointer<QWidget> guard(port);
    mouseClick(port, rect.center());
    if (doubleClick && guard) {
        sendMouse(port, QEvent::MouseButtonDblClick, rect.center());
        if (guard)
            sendMouse(port, QEvent::MouseButtonRelease, rect.center());
    }
    return QString();
}

QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(none)");
    const QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
    return QStringLiteral("%1 (%2)").arg(name, QLatin1String(w->metaObject()->className()));
}

} // namespace script::driver
