#include "setup/uFirstStart.h"

#include "core/Db.h"
#include "core/Ui.h"
#include "setup/Wickset.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

TfrmFirstStart::TfrmFirstStart(QWidget *parent, bool databaseExists)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFirstStart"));
    setWindowTitle(QStringLiteral("欢迎使用"));
    auto *intro = new QLabel(QStringLiteral("这是第一次启动。请填写商店的信息，它们显示在窗口和小票上。"), this);
    intro->setWordWrap(true);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edTel = new QLineEdit(this);
    edTel->setObjectName(QStringLiteral("edTel"));
    edAddress = new QLineEdit(this);
    edAddress->setObjectName(QStringLiteral("edAddress"));
    cbQuickScan = new QCheckBox(QStringLiteral("快速扫码（扫描枪扫到的商品直接加入销售）"), this);
    cbQuickScan->setObjectName(QStringLiteral("cbQuickScan"));
    cbQuickScan->setChecked(true);
    cbDemo = new QCheckBox(QStringLiteral("填入示例商店（供试用的商品、库存和单据）"), this);
    cbDemo->setObjectName(QStringLiteral("cbDemo"));
    // A database made before this start keeps what it holds.
    cbDemo->setVisible(!databaseExists);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("商店名称："), edName);
    form->addRow(QStringLiteral("联系电话："), edTel);
    form->addRow(QStringLiteral("地址："), edAddress);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bitOk"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("bitCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(cbQuickScan);
    layout->addWidget(cbDemo);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmFirstStart::bitOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmFirstStart::bitOkClick()
{
    if (edName->text().trimmed().isEmpty()) {
        ui::message({this, QStringLiteral("提示"), QStringLiteral("请填写商店名称。"), ui::Icon::Information,
                     ui::Buttons::Ok});
        edName->setFocus();
        return;
    }
    accept();
}

StudioSettings TfrmFirstStart::studio() const
{
    StudioSettings s;
    s.unitName = edName->text().trimmed();
    s.unitTel = edTel->text().trimmed();
    s.unitOther = edAddress->text().trimmed();
    return s;
}

bool TfrmFirstStart::demo() const
{
    return !cbDemo->isHidden() && cbDemo->isChecked();
}

bool TfrmFirstStart::quickScan() const
{
    return cbQuickScan->isChecked();
}

namespace firststart {

bool needed()
{
    // A database made before the first start (wickset --demo, run.sh --demo, the launcher's copy
    // of Pos.dat) still has an unnamed shop: the settings file is what this window writes.
    if (QFileInfo::exists(settings::iniPath()))
        return false;
    return settings::readDb().engine == DbConfig::Engine::Sqlite;
}

bool databaseExists()
{
    return QFileInfo::exists(settings::readDb().path);
}

namespace {

QString storeQuickScan(const QString &path, bool quickScan)
{
    DbConfig config;
    config.engine = DbConfig::Engine::Sqlite;
    config.path = path;
    Db db(QStringLiteral("firststart"));
    QString error;
    if (!db.open(config, &error))
        return error;
    const QString value = quickScan ? QStringLiteral("-1") : QStringLiteral("0");
    try {
        if (db.execCount(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = 'isQuickScan'"), {value}) == 0)
            db.exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRNAME, VRVALUE, VRSCRIPT) VALUES ('isQuickScan', ?, ?)"),
                    {value, QStringLiteral("快速扫码")});
    } catch (const DbError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

QString apply(const StudioSettings &studio, bool demo, bool quickScan)
{
    const QString db = settings::readDb().path;
    if (!QFileInfo::exists(db)) {
        QString said;
        QTextStream out(&said);
        QStringList arguments{QStringLiteral("wickset"), QStringLiteral("--single"), db};
        if (demo)
            arguments << QStringLiteral("--demo");
        // The database first: settings naming a database that could not be made would skip this
        // window on the next start.
        if (wickset::run(arguments, out, out) != 0)
            return said.trimmed();
    }
    if (const QString failed = storeQuickScan(db, quickScan); !failed.isEmpty())
        return failed;
    return settings::writeFirstStart(settings::iniPath(), studio, db);
}

} // namespace firststart
