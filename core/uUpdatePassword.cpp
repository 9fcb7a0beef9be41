#include "core/uUpdatePassword.h"

#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kWrongPassword = QStringLiteral("口令不正确，请重新输入！");

QLineEdit *passwordEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(10);
    return edit;
}
} // namespace

TfrmUpdatePassword::TfrmUpdatePassword(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmUpdatePassword"));
    setWindowTitle(QStringLiteral("修改口令"));
    resize(340, 230);

    Label1 = new QLabel(QStringLiteral("原口令"), pnBaseHint);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("新口令"), pnBaseHint);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("重复新口令"), pnBaseHint);
    Label3->setObjectName(QStringLiteral("Label3"));
    edPassword = passwordEdit(QStringLiteral("edPassword"), pnBaseHint);
    edNewPassword = passwordEdit(QStringLiteral("edNewPassword"), pnBaseHint);
    edVerifyPassword = passwordEdit(QStringLiteral("edVerifyPassword"), pnBaseHint);
    bitYes = new QPushButton(QStringLiteral("确定"), pnBaseHint);
    bitYes->setObjectName(QStringLiteral("bitYes"));
    bitYes->setEnabled(false);
    bitClose = new QPushButton(QStringLiteral("退出"), pnBaseHint);
    bitClose->setObjectName(QStringLiteral("bitClose"));

    auto *grid = new QGridLayout(pnBaseHint);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(edPassword, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edNewPassword, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(edVerifyPassword, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bitYes);
    buttons->addWidget(bitClose);
    buttons->addStretch();
    grid->addLayout(buttons, 3, 0, 1, 2);

    setTabOrder(edPassword, edNewPassword);
    setTabOrder(edNewPassword, edVerifyPassword);
    setTabOrder(edVerifyPassword, bitYes);
    setTabOrder(bitYes, bitClose);

    onExit(edPassword, [this] { edPasswordExit(); });
    onExit(edVerifyPassword, [this] { edVerifyPasswordExit(); });
    connect(bitYes, &QPushButton::clicked, this, &TfrmUpdatePassword::bitYesClick);
    connect(bitClose, &QPushButton::clicked, this, &TfrmUpdatePassword::bitCloseClick);

    FormCreate();
    edPassword->setFocus();
}

void TfrmUpdatePassword::edPasswordExit()
{
    if (!edPassword->text().isEmpty() && !CurrentOperatorPasswordIs(edPassword->text())) {
        ui::info(this, kWrongPassword);
        focusAndSelect(edPassword);
    }
}

void TfrmUpdatePassword::edVerifyPasswordExit()
{
    if (edVerifyPassword->text().isEmpty())
        return;
    if (edVerifyPassword->text() != edNewPassword->text()) {
        ui::info(this, kWrongPassword);
        focusAndSelect(edVerifyPassword);
        return;
    }
    bitYes->setEnabled(true);
    bitYes->setFocus(Qt::OtherFocusReason);
}

void TfrmUpdatePassword::bitYesClick()
{
    if (!CurrentOperatorPasswordIs(edPassword->text())) {
        ui::info(this, kWrongPassword);
        focusAndSelect(edPassword);
        return;
    }
    // The new password is written only as it was repeated: a change made to it after the
    // repeat was accepted must be repeated again.
    if (edNewPassword->text() != edVerifyPassword->text()) {
        ui::info(this, kWrongPassword);
        focusAndSelect(edVerifyPassword);
        return;
    }
    QString storedHash;
    if (!frmBaseDataModule().UpdatePassword(CurrentOperatorNo, edNewPassword->text(), &storedHash))
        return;
    ui::info(this, QStringLiteral("口令已修改！"));
    CurrentOperatorPassword = storedHash;
    bitYes->setEnabled(false);
}

void TfrmUpdatePassword::bitCloseClick()
{
    close();
}
