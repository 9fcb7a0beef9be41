#include "core/Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace ui {

namespace {
MessageHook g_messageHook;
ModalObserver g_modalObserver;

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Critical: return QMessageBox::Critical;
    }
    return QMessageBox::Information;
}
// Some window managers activate nothing when a modal window closes: the window below takes
// the keys again itself, with the focus on the control that had it.
void reactivate(QWidget *below)
{
    if (!below)
        return;
    QWidget *window = below->window();
    if (!window->isVisible())
        return;
    window->activateWindow();
    QApplication::setActiveWindow(window);
    if (QWidget *focus = window->focusWidget())
        focus->setFocus(Qt::ActiveWindowFocusReason);
}
constexpr const char *kTypeAheadProperty = "typeAheadTarget";

// Collects the printable keys typed into an OK box; an Enter after them closes the box and is
// kept as part of the typed text (a scanner ends its code with it).
class TypeAhead final : public QObject
{
public:
    QString text;
    bool entered = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !text.isEmpty())
            entered = true;
        if (entered || enter)
            return QObject::eventFilter(watched, event);
        const QString typed = key->text();
        const bool printable = !typed.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                               && typed.at(0).isPrint() && !typed.at(0).isSpace();
        if (!printable)
            return QObject::eventFilter(watched, event);
        text += typed;
        return true;
    }
};

void sendKey(QWidget *to, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

// What the last box took, until a type-ahead target has the focus: the box's caller usually moves
// on first (a payment window closes, its till clears and takes the keys again). Kept briefly only,
// so that keys never surface in a code box opened much later.
struct Pending
{
    QString text;
    bool entered = false;
    QDeadlineTimer valid;
};
Pending g_pending;

void deliverTo(QWidget *target)
{
    if (g_pending.text.isEmpty() || g_pending.valid.hasExpired()) {
        g_pending = {};
        return;
    }
    if (!target || QApplication::focusWidget() != target)
        return;
    const Pending keys = g_pending;
    g_pending = {};
    QPointer<QWidget> guard(target);
    for (const QChar ch : keys.text) {
        if (!guard)
            return;
        sendKey(guard, 0, QString(ch));
    }
    if (keys.entered && guard && QApplication::focusWidget() == guard)
        sendKey(guard, Qt::Key_Return, QStringLiteral("\r"));
}

// Delivers the pending keys once a type-ahead target has the focus, after the focus change is done.
class TypeAheadTargets final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && !g_pending.text.isEmpty()) {
            QPointer<QWidget> target = qobject_cast<QWidget *>(watched);
            QTimer::singleShot(0, this, [target] { deliverTo(target); });
        }
        return QObject::eventFilter(watched, event);
    }
};

TypeAheadTargets *typeAheadTargets()
{
    static auto *targets = new TypeAheadTargets;
    return targets;
}

void replay(const QString &text, bool entered)
{
    g_pending = {text, entered, QDeadlineTimer(2000)};
    QTimer::singleShot(0, typeAheadTargets(), [] {
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->property(kTypeAheadProperty).toBool())
            deliverTo(focus);
    });
}
} // namespace

void setTypeAheadTarget(QWidget *edit)
{
    if (!edit)
        return;
    edit->setProperty(kTypeAheadProperty, true);
    edit->installEventFilter(typeAheadTargets());
}

Answer message(const MessageRequest &request)
{
    if (g_messageHook)
        return g_messageHook(request);

    QWidget *parent = request.parent;
    if (!parent)
        parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QMessageBox box(boxIcon(request.icon), request.caption, request.text, QMessageBox::NoButton, parent);
    switch (request.buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        break;
    }
    if (QAbstractButton *ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("确定"));
    TypeAhead typed;
    if (request.buttons == Buttons::Ok) {
        // The keys reach the box's button before the box, and the box itself when nothing has the focus.
        box.installEventFilter(&typed);
        for (QAbstractButton *b : box.buttons())
            b->installEventFilter(&typed);
    }
    const int pressed = box.exec();
    reactivate(parent);
    if (!typed.text.isEmpty())
        replay(typed.text, typed.entered);
    switch (pressed) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Ok: return Answer::Ok;
    default:
        // Closed with the window's close box or Esc.
        return request.buttons == Buttons::YesNo ? Answer::No
               : request.buttons == Buttons::OkCancel ? Answer::Cancel
                                                       : Answer::Ok;
    }
}

void info(QWidget *parent, const QString &text)
{
    message({parent, QStringLiteral("信息提示"), text, Icon::Information, Buttons::Ok});
}

void warning(QWidget *parent, const QString &text)
{
    message({parent, QStringLiteral("警告"), text, Icon::Warning, Buttons::Ok});
}

bool askYesNo(QWidget *parent, const QString &text, const QString &caption, Icon icon)
{
    return message({parent, caption, text, icon, Buttons::YesNo}) == Answer::Yes;
}

void setMessageHook(MessageHook hook)
{
    g_messageHook = std::move(hook);
}

int openModal(QDialog *window)
{
    if (!window)
        return QDialog::Rejected;
    // openModal frees the window itself, after the observers have seen it close; a window
    // that deletes itself on close only hides while the loop runs.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<QDialog> guard(window);
    struct Release
    {
        QPointer<QDialog> &window;
        QDialog *identity;
        ~Release()
        {
            try {
                if (g_modalObserver)
                    g_modalObserver(identity, false);
            } catch (...) {
            }
            delete window.data();
        }
    } release{guard, window};
    if (g_modalObserver)
        g_modalObserver(window, true);
    QPointer<QWidget> below = window->parentWidget();
    const int result = window->exec();
    if (below)
        reactivate(below);
    return result;
}

void setModalObserver(ModalObserver observer)
{
    g_modalObserver = std::move(observer);
}

} // namespace ui
