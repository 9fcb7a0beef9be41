#pragma once

#include "core/uBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The logged-in operator changes his own password.
class TfrmUpdatePassword final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmUpdatePassword(QWidget *owner = nullptr);

    void edPasswordExit();
    void edVerifyPasswordExit();
    void bitYesClick();
    void bitCloseClick();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *edPassword = nullptr;
    QLineEdit *edNewPassword = nullptr;
    QLineEdit *edVerifyPassword = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitClose = nullptr;
};
