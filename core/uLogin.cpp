#include "core/uLogin.h"

#include "core/Application.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
TfrmLogin::MainWindowFactory &mainWindowFactory()
{
    static TfrmLogin::MainWindowFactory factory;
    return factory;
}

QLabel *colouredLabel(const QString &name, const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}
} // namespace

TfrmLogin::TfrmLogin(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登录"));
    resize(380, 250);

    Label3 = colouredLabel(QStringLiteral("Label3"), QStringLiteral("系统初始工号为001 密码为582"), Qt::red, pnBaseHint);
    QFont big = Label3->font();
    big.setPixelSize(14);
    Label3->setFont(big);
    Label1 = colouredLabel(QStringLiteral("Label1"), QStringLiteral("工  号"), Qt::blue, pnBaseHint);
    Label2 = colouredLabel(QStringLiteral("Label2"), QStringLiteral("密  码"), Qt::blue, pnBaseHint);

    edOperatorNo = new QLineEdit(pnBaseHint);
    edOperatorNo->setObjectName(QStringLiteral("edOperatorNo"));
    edOperatorNo->setToolTip(QStringLiteral("输入工号"));
    edOperatorPassword = new QLineEdit(pnBaseHint);
    edOperatorPassword->setObjectName(QStringLiteral("edOperatorPassword"));
    edOperatorPassword->setToolTip(QStringLiteral("输入密码"));
    edOperatorPassword->setEchoMode(QLineEdit::Password);
    edOperatorPassword->setMaxLength(10);

    bitYes = new QPushButton(QStringLiteral("确定"), pnBaseHint);
    bitYes->setObjectName(QStringLiteral("bitYes"));
    bitClose = new QPushButton(QStringLiteral("退出"), pnBaseHint);
    bitClose->setObjectName(QStringLiteral("bitClose"));

    auto *grid = new QGridLayout(pnBaseHint);
    grid->addWidget(Label3, 0, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(edOperatorNo, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(edOperatorPassword, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bitYes);
    buttons->addWidget(bitClose);
    buttons->addStretch();
    grid->addLayout(buttons, 3, 0, 1, 2);

    setTabOrder(edOperatorNo, edOperatorPassword);
    setTabOrder(edOperatorPassword, bitYes);
    setTabOrder(bitYes, bitClose);

    connect(bitYes, &QPushButton::clicked, this, &TfrmLogin::bitYesClick);
    connect(bitClose, &QPushButton::clicked, this, &TfrmLogin::bitCloseClick);

    FormCreate();
    edOperatorNo->setFocus();
}

void TfrmLogin::FormCreate()
{
    TfrmBase::FormCreate();
    setPanelText(2, QStringLiteral("日期：") + DateTimeToStr(QDateTime::currentDateTime()));
}

void TfrmLogin::setMainWindowFactory(MainWindowFactory factory)
{
    mainWindowFactory() = std::move(factory);
}

void TfrmLogin::bitYesClick()
{
    TfrmBaseDataModule &dataModule = frmBaseDataModule();
    dataModule.DataModuleConnect();
    bool loggedIn = false;
    if (!dataModule.IsConnected()) {
        // No server answered: a till that keeps an offline journal for it logs in against its own copy
        // of the operators and sells offline.
        const auto offline = dataModule.ServerUnreachable()
                                 ? dataModule.CheckLoginOffline(edOperatorNo->text(), edOperatorPassword->text())
                                 : TfrmBaseDataModule::OfflineLogin::Unavailable;
        if (offline == TfrmBaseDataModule::OfflineLogin::Unavailable) {
            ui::info(this, dataModule.ConnectFailureMessage());
            close();
            app::endApplication();
            return;
        }
        loggedIn = offline == TfrmBaseDataModule::OfflineLogin::Accepted;
    } else {
        loggedIn = dataModule.CheckLogin(edOperatorNo->text(), edOperatorPassword->text());
    }
    if (!loggedIn) {
        ui::info(this, QStringLiteral("工号密码输入错误，请重新输入！"));
        focusAndSelect(edOperatorNo);
        return;
    }
    hide();
    try {
        if (mainWindowFactory())
            ui::openModal(mainWindowFactory()(this));
    } catch (...) {
        // The main window failed to come up: the operator gets the login window back.
        show();
        throw;
    }
    // Closing the main window ends the program; the login window is not shown again.
    close();
    app::endApplication();
}

void TfrmLogin::bitCloseClick()
{
    close();
    app::endApplication();
}
