#include "setup/uWrite.h"

#include "core/Db.h"
#include "core/InstallSettings.h"
#include "core/Look.h"
#include "data/Schema.h"
#include "setup/Wickset.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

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
    setFont(look::interfaceFont());
    m_message = [this](const QString &caption, const QString &text) {
        const bool warning = caption == QStringLiteral("警告");
        QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, caption, text, QMessageBox::Ok, this);
        box.exec();
    };

    // The server is PostgreSQL and the single machine's database a file in the user's data folder.
    StaticText2 = redText(QStringLiteral("如安装单机版，只需选择单机版即可；如选择\"服务器端\"安装，请确认服务器已安装"
                                         "PostgreSQL 13以上版本，软件数据库默认安装路径为%1")
                              .arg(QFileInfo(settings::defaultSqlitePath()).absolutePath()),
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
    m_backupFile = defaultBackupFile();
    edIP->setText(localMachineName());
    rgSetupTypeClick();
}

void TfrmWrite::rgSetupTypeClick()
{
    pnIP->setVisible(m_setupButtons->checkedId() != Single);
}

QString TfrmWrite::defaultBackupFile()
{
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(QStringLiteral("Pos.dat"));
    if (QFileInfo::exists(beside))
        return beside;
    const QString shared = QDir::cleanPath(here.filePath(QStringLiteral("../share/tallywick/Pos.dat")));
    return QFileInfo::exists(shared) ? shared : beside;
}

QString TfrmWrite::canonicalName(const QString &shortName)
{
    if (shortName.isEmpty())
        return shortName;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *found = nullptr;
    if (getaddrinfo(shortName.toLocal8Bit().constData(), nullptr, &hints, &found) != 0 || !found)
        return shortName;
    const QString canonical = found->ai_canonname ? QString::fromLocal8Bit(found->ai_canonname) : QString();
    freeaddrinfo(found);
    return canonical.isEmpty() ? shortName : canonical;
}

QString TfrmWrite::localMachineName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return QString();
    return canonicalName(QString::fromLocal8Bit(name));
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

    // The choice is recorded first; it stays recorded when the database work below fails.
    installsettings::Values values = installsettings::read().value_or(installsettings::Values());
    if (type == Single) {
        values.verType = QStringLiteral("single");
    } else {
        values.korvelServer = host;
        values.verType = QStringLiteral("net");
    }
    QString error;
    if (installsettings::write(values, &error).isEmpty()) {
        m_message(QStringLiteral("警告"), QStringLiteral("无法保存安装设置：%1").arg(error));
        return;
    }
    if (type == Client) {
        accept(); // a client only needs to know its server
        return;
    }

    wickset::Request request;
    request.seedFile = m_backupFile;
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
    {
        QTextStream out(&done);
        QTextStream err(&failure);
        if (wickset::install(request, out, err) == wickset::ExitOk)
            failure.clear(); // progress lines only
    }
    if (!failure.isEmpty()) {
        QStringList lines = failure.trimmed().split(u'\n');
        for (QString &line : lines) {
            if (line.startsWith(QStringLiteral("wickset: ")))
                line.remove(0, 9);
        }
        m_message(QStringLiteral("警告"), lines.join(u'\n'));
        return;
    }
    accept();
}

void TfrmWrite::BitBtn1Click()
{
    reject();
}
