#pragma once

#include "core/uBase.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The login window: the program's first window. A successful login hides it and shows the
// main window modally; when the main window closes the program ends.
class TfrmLogin final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *owner = nullptr);

    // Creates the main window shown after a successful login (set by the program's start-up;
    // the core library cannot name the menu layer's window itself).
    using MainWindowFactory = std::function<QDialog *(QWidget *owner)>;
    static void setMainWindowFactory(MainWindowFactory factory);

    void bitYesClick();
    void bitCloseClick();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *edOperatorNo = nullptr;
    QLineEdit *edOperatorPassword = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitClose = nullptr;

private:
    void FormCreate();
};
