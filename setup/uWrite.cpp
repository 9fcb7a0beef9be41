#include "setup/uWrite.h"

#include "core/Db.h"
#include "data/Schema.h"
#include "setup/Wickset.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

QLabel *redText(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

} // namespace

TfrmWrite::TfrmWrite(const DbConfig &serverDefaults, QWidget *parent)
    : QDialog(parent), m_serverDefaults(serverDefaults)
{
    setObjectName(QStringLiteral("frmWrite"));
    setWindowTitle(QStringLiteral("Brightstock安装"));
    setFont(QFont(QStringLiteral("宋体"), 10));
    m_message = [this](const QString &caption, const QString &text) {
        const bool warning = caption == QStringLiteral("警告");
        QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, caption, text, QMessageBox::Ok, this);
        box.exec();
    };

    StaticText2 = redText(QStringLiteral("如安装单机版，只需选择单机版即可；如选择\"服务器端\"安装，请确认服务器已安装"
                                         "SQL SERVER2000以上版本，软件数据库默认安装路径为D:/DAT"),
                          QStringLiteral("StaticText2"), this);

    rgSetupType = new QGroupBox(QStringLiteral("选择系统安装类型"), this);
    rgSetupType->setObjectName(QStringLiteral("rgSetupType"));
    m_setupButtons = new QButtonGroup(this);
    auto *typeLayout = new QVBoxLayout(rgSetupType);
    const QString items[] = {QStringLiteral("服务器端"), QStringLiteral("客 户 端"), QStringLiteral("单机版")};
    for (int i = 0; i < 3; ++i) {
        auto *button = new QRadioButton(items[i], rgSetupType);
        m_setupButtons->addButton(button, i);
        typeLayout->addWidget(button);
    }
    m_setupButtons->button(Client)->setChecked(true);

    pnIP = new QFrame(this);
    pnIP->setObjectName(QStringLiteral("pnIP"));
    pnIP->setFrameShape(QFrame::StyledPanel);
    StaticText1 = redText(QStringLiteral("请输入服务器的机器名或IP地址，IP地址输入格式如：192.168.10.10"),
                          QStringLiteral("StaticText1"), pnIP);
    edIP = new QLineEdit(pnIP);
    edIP->setObjectName(QStringLiteral("edIP"));
    auto *ipRow = new QHBoxLayout;
    ipRow->addWidget(new QLabel(QStringLiteral("服务器机器名或IP地址:"), pnIP));
    ipRow->addWidget(edIP, 1);
    auto *ipLayout = new QVBoxLayout(pnIP);
    ipLayout->addWidget(StaticText1);
    ipLayout->addLayout(ipRow);

    bitExec = new QPushButton(QStringLiteral("确定"), this);
    bitExec->setObjectName(QStringLiteral("bitExec"));
    BitBtn1 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bitExec);
    buttons->addWidget(BitBtn1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StaticText2);
    layout->addWidget(rgSetupType);
    layout->addWidget(pnIP);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_setupButtons, &QButtonGroup::idClicked, this, [this](int) { rgSetupTypeClick(); });
    connect(bitExec, &QPushButton::clicked, this, &TfrmWrite::bitExecClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmWrite::BitBtn1Click);

    // FormCreate
    resize(548, 435);
    edIP->setText(QSysInfo::machineHostName());
    rgSetupTypeClick();
}

void TfrmWrite::rgSetupTypeClick()
{
    pnIP->setVisible(m_setupButtons->checkedId() != Single);
}

void TfrmWrite::bitExecClick()
{
    const int type = m_setupButtons->checkedId();
    const QString host = edIP->text().trimmed();
    if (host.isEmpty() && type != Single) {
        m_message(QStringLiteral("信息提示"), QStringLiteral("请输入服务器的机器名或IP地址！否则将无法安装"));
        edIP->setFocus();
        return;
    }

    wickset::Request request;
    if (type == Single) {
        request.config.engine = DbConfig::Engine::Sqlite;
        request.config.path = settings::defaultSqlitePath();
    } else {
        request.config = m_serverDefaults;
        request.config.engine = DbConfig::Engine::Postgres;
        request.config.host = host;
    }

    QString done;
    QString failure;
    if (type == Client) {
        // A client installs nothing: it only makes sure the server's database is there and current.
        Db db(QStringLiteral("wickset_client"));
        QString error;
        if (!db.open(request.config, &error))
            failure = QStringLiteral("无法使用服务器上的数据库 %1：%2").arg(request.config.name, error);
        else {
            try {
                if (schema::installedVersion(db) != schema::currentVersion())
                    failure = QStringLiteral("服务器上的数据库 %1 的版本与本程序不符，请先在服务器端安装或升级")
                                  .arg(request.config.name);
            } catch (const DbError &e) {
                failure = e.text();
            }
        }
    } else {
        QTextStream out(&done);
        QTextStream err(&failure);
        wickset::install(request, out, err);
    }
    if (!failure.isEmpty()) {
        if (failure.startsWith(QStringLiteral("wickset: ")))
            failure.remove(0, 9);
        m_message(QStringLiteral("警告"), failure.trimmed());
        return;
    }
    accept();
}

void TfrmWrite::BitBtn1Click()
{
    reject();
}
