#pragma once

#include "core/uBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Re-login while the main window is open: the same or another operator, on the open
// connection. The main window applies the new operator's rights when loggedIn is emitted.
class TfrmAgainLogin final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmAgainLogin(QWidget *owner = nullptr);

    void BitBtn1Click();
    void BitBtn2Click();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edOperatorNo = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

signals:
    void loggedIn();
};
