#include "core/uAgainLogin.h"

#include "core/Ui.h"
#include "core/uBaseDataModule.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmAgainLogin::TfrmAgainLogin(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmAgainLogin"));
    setWindowTitle(QStringLiteral("重新登录"));
    resize(320, 200);

    Label1 = new QLabel(QStringLiteral("工号"), pnBaseHint);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("口令"), pnBaseHint);
    Label2->setObjectName(QStringLiteral("Label2"));
    edOperatorNo = new QLineEdit(pnBaseHint);
    edOperatorNo->setObjectName(QStringLiteral("edOperatorNo"));
    edPassword = new QLineEdit(pnBaseHint);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(10);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), pnBaseHint);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出"), pnBaseHint);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *grid = new QGridLayout(pnBaseHint);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(edOperatorNo, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edPassword, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    grid->addLayout(buttons, 2, 0, 1, 2);

    setTabOrder(edOperatorNo, edPassword);
    setTabOrder(edPassword, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmAgainLogin::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmAgainLogin::BitBtn2Click);

    FormCreate();
    edOperatorNo->setFocus();
}

void TfrmAgainLogin::BitBtn1Click()
{
    TfrmBaseDataModule &dataModule = frmBaseDataModule();
    bool accepted = false;
    try {
        accepted = dataModule.CheckLogin(edOperatorNo->text(), edPassword->text());
    } catch (const DbError &e) {
        // The server is gone and its reconnect gave up (or it was never reached): a till with an
        // offline journal checks the operator against its own copy.
        if (!e.connectionLost() && dataModule.Database().isOpen())
            throw;
        const auto offline = dataModule.CheckLoginOffline(edOperatorNo->text(), edPassword->text());
        if (offline == TfrmBaseDataModule::OfflineLogin::Unavailable)
            throw;
        accepted = offline == TfrmBaseDataModule::OfflineLogin::Accepted;
    }
    if (!accepted) {
        ui::info(this, QStringLiteral("工号密码输入错误，请重新输入！"));
        focusAndSelect(edOperatorNo);
        return;
    }
    emit loggedIn();
    close();
}

void TfrmAgainLogin::BitBtn2Click()
{
    close();
}
