#pragma once

#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

// The one place that shows message boxes and opens modal windows. The scripted-user harness
// hooks both, so nothing else in the program may call QMessageBox or QDialog::exec directly.
namespace ui {

enum class Icon { Information, Warning, Question, Critical };
enum class Buttons { Ok, YesNo, OkCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct MessageRequest
{
    QWidget *parent = nullptr;
    QString caption;
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::Ok;
};

// Shows a message box and returns the button pressed.
Answer message(const MessageRequest &request);
// The usual boxes: caption "信息提示" with the information icon, "警告" with the warning icon.
void info(QWidget *parent, const QString &text);
void warning(QWidget *parent, const QString &text);
// Yes/No question; true for Yes.
bool askYesNo(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("信息提示"),
              Icon icon = Icon::Information);

// A line edit marked as the type-ahead target (the till's code box) gets what was typed while an
// information box was up: the printable keys, and the Enter that closed the box right after them,
// are replayed into it once the box has closed and the windows below have set their focus (a
// scanner's code is never lost to a box). Keys typed into a question box stay its own.
void setTypeAheadTarget(QWidget *edit);

// While set, every message goes to the hook instead of the screen (scripted-user harness).
using MessageHook = std::function<Answer(const MessageRequest &)>;
void setMessageHook(MessageHook hook);

// Shows a window modally and frees it when the modal loop returns (also when an error
// leaves it). Returns the dialog's result code.
int openModal(QDialog *window);

// Observers of modal windows (the harness uses them to find the active window). The observer
// sees (window, true) before the modal loop starts and (window, false) after it ended, while
// the window still exists (unless something else destroyed it during the loop).
using ModalObserver = std::function<void(QDialog *window, bool opened)>;
void setModalObserver(ModalObserver observer);

} // namespace ui
