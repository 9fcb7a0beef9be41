#include "core/Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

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
} // namespace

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
    const int pressed = box.exec();
    reactivate(parent);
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
