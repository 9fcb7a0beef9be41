#include "menu/uInitDatabase.h"

#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/Log.h"
#include "data/procs/Backup.h"
#include "data/procs/Period.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInitDatabase::TfrmInitDatabase(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmInitDatabase"));
    setWindowTitle(QStringLiteral("初始化数据库"));
    resize(420, 220);

    auto *layout = new QVBoxLayout(pnBaseHint);
    Panel1 = new QLabel(QStringLiteral("初始化数据库将删除所有数据,请慎重！！！"), pnBaseHint);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setWordWrap(true);
    Panel1->setStyleSheet(QStringLiteral("color: #c00000; font-size: 14pt;"));
    layout->addWidget(Panel1, 1);
    pnBackupFile = new QLabel(pnBaseHint);
    pnBackupFile->setObjectName(QStringLiteral("pnBackupFile"));
    pnBackupFile->setWordWrap(true);
    pnBackupFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(pnBackupFile);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bitYes = new QPushButton(QStringLiteral("确定"), pnBaseHint);
    bitYes->setObjectName(QStringLiteral("bitYes"));
    bitExit = new QPushButton(QStringLiteral("退出"), pnBaseHint);
    bitExit->setObjectName(QStringLiteral("bitExit"));
    buttons->addWidget(bitYes);
    buttons->addWidget(bitExit);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(bitYes, &QPushButton::clicked, this, [this] { bitYesClick(); });
    connect(bitExit, &QPushButton::clicked, this, [this] { bitExitClick(); });
    FormCreate();
}

void TfrmInitDatabase::bitYesClick()
{
    Db &db = appDb();
    const procs::BackupResult backup = procs::backupDatabase(db);
    if (!backup.ok) {
        applog::error(QStringLiteral("init"), QStringLiteral("backup before the initialisation failed: %1").arg(backup.error));
        ui::info(this, QStringLiteral("数据库备份失败，未做初始化！原因已记入日志。"));
        return;
    }
    pnBackupFile->setText(QStringLiteral("初始化前的备份：") + QDir::toNativeSeparators(backup.path));
    try {
        procs::spIninDatabase(db);
    } catch (const DbError &) {
        ui::info(this, QStringLiteral("数据库忙，请稍后再试！"));
        return;
    }
    ui::info(this, QStringLiteral("初始化完成！"));
}

void TfrmInitDatabase::bitExitClick()
{
    close();
}
