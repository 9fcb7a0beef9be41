#include "stock/uBaseMoveData.h"

#include "core/Log.h"
#include "core/Ui.h"
#include "stock/MoveData.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmBaseMoveData::TfrmBaseMoveData(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmBaseMoveData"));
    setWindowTitle(QStringLiteral("上传数据基类"));
    resize(520, 420);
    buildControls();
}

void TfrmBaseMoveData::buildControls()
{
    auto *layout = new QVBoxLayout(pnBaseHint);
    auto *lists = new QHBoxLayout;
    lvTable = new QTreeWidget(pnBaseHint);
    lvTable->setObjectName(QStringLiteral("lvTable"));
    lvTable->setRootIsDecorated(false);
    lvTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvTable->setHeaderLabels({QStringLiteral("源表"), QStringLiteral("目的表"), QStringLiteral("操作模式")});
    lists->addWidget(lvTable, 3);
    clbGauge = new QListWidget(pnBaseHint);
    clbGauge->setObjectName(QStringLiteral("clbGauge"));
    lists->addWidget(clbGauge, 1);
    layout->addLayout(lists);

    auto *form = new QFormLayout;
    edSourIni = new QLineEdit(pnBaseHint);
    edSourIni->setObjectName(QStringLiteral("edSourIni"));
    edDestIni = new QLineEdit(pnBaseHint);
    edDestIni->setObjectName(QStringLiteral("edDestIni"));
    form->addRow(QStringLiteral("源数据库设置文件"), edSourIni);
    form->addRow(QStringLiteral("目的数据库设置文件"), edDestIni);
    layout->addLayout(form);

    pbMove = new QProgressBar(pnBaseHint);
    pbMove->setObjectName(QStringLiteral("pbMove"));
    pbMove->setRange(0, 1000);
    pbMove->setValue(0);
    layout->addWidget(pbMove);

    auto *buttons = new QHBoxLayout;
    bitYes = new QPushButton(QStringLiteral("确定"), pnBaseHint);
    bitYes->setObjectName(QStringLiteral("bitYes"));
    bitClose = new QPushButton(QStringLiteral("退出"), pnBaseHint);
    bitClose->setObjectName(QStringLiteral("bitClose"));
    buttons->addWidget(bitYes);
    buttons->addWidget(bitClose);
    layout->addLayout(buttons);

    connect(bitYes, &QPushButton::clicked, this, [this] { bitYesClick(); });
    connect(bitClose, &QPushButton::clicked, this, [this] { bitCloseClick(); });
}

void TfrmBaseMoveData::FormCreate()
{
    TfrmBase::FormCreate();
    // The settings files are chosen here rather than at loading: a missing database is reported
    // when the copy is asked for, and the window still shows its plan.
    edSourIni->setText(movedata::defaultSourceIni());
    edDestIni->setText(movedata::defaultDestIni());
    for (const TlstTable &entry : std::as_const(lstTable))
        new QTreeWidgetItem(lvTable, {entry.sour, entry.dest, entry.mode});
    lvTable->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void TfrmBaseMoveData::bitYesClick()
{
    QList<TableCopy::Table> tables;
    for (const TlstTable &entry : std::as_const(lstTable)) {
        const std::optional<TableCopy::Mode> mode = movedata::modeOf(entry.mode);
        if (!mode) {
            ui::warning(this, QStringLiteral("表 %1 的操作模式 %2 不能执行！").arg(entry.sour, entry.mode));
            return;
        }
        tables.append({entry.sour, entry.dest, *mode, {}});
    }
    const std::optional<DbConfig> sourConfig = movedata::readDbConfig(edSourIni->text().trimmed());
    if (!sourConfig) {
        ui::info(this, QStringLiteral("源数据库设置文件不存在，请检查后再操作！"));
        edSourIni->setFocus();
        return;
    }
    const std::optional<DbConfig> destConfig = movedata::readDbConfig(edDestIni->text().trimmed());
    if (!destConfig) {
        ui::info(this, QStringLiteral("目的数据库设置文件不存在，请检查后再操作！"));
        edDestIni->setFocus();
        return;
    }
    Db dbDataSour(QStringLiteral("tallywick_movedata_sour"));
    Db dbDataDest(QStringLiteral("tallywick_movedata_dest"));
    QString error;
    // The engine's words (a schema version, "database is locked") go to the log, not into the box.
    if (!dbDataSour.open(*sourConfig, &error)) {
        applog::error(QStringLiteral("upload"), QStringLiteral("cannot open the source %1: %2").arg(sourConfig->describe(), error));
        ui::warning(this, QStringLiteral("无法连接源数据库（设置文件 %1），原因已记入日志！").arg(edSourIni->text().trimmed()));
        return;
    }
    if (!dbDataDest.open(*destConfig, &error)) {
        applog::error(QStringLiteral("upload"), QStringLiteral("cannot open the destination %1: %2").arg(destConfig->describe(), error));
        ui::warning(this, QStringLiteral("无法连接目的数据库（设置文件 %1），原因已记入日志！").arg(edDestIni->text().trimmed()));
        return;
    }

    for (int i = 0; i < clbGauge->count(); ++i)
        clbGauge->item(i)->setCheckState(Qt::Unchecked);
    pbMove->setValue(0);
    TableCopy copy(dbDataSour, dbDataDest);
    copy.setProgress([this, &tables](const TableCopy::Progress &p) {
        const double part = p.rowsTotal > 0 ? double(p.rowsDone) / double(p.rowsTotal) : 1.0;
        pbMove->setValue(int(1000.0 * (p.tableIndex + part) / qMax(1, p.tableCount)));
        if (p.rowsDone >= p.rowsTotal && p.rowsTotal >= 0) {
            const auto found = clbGauge->findItems(tables.at(p.tableIndex).source, Qt::MatchExactly);
            if (!found.isEmpty() && p.rowsDone == p.rowsTotal && p.tableIndex < tables.size())
                found.first()->setCheckState(Qt::Checked);
        }
        pbMove->repaint();
    });
    const TableCopy::Summary summary = copy.run(tables);
    // A table that failed was rolled back: its tick is taken away again.
    if (!summary.ok()) {
        for (QListWidgetItem *item : clbGauge->findItems(summary.failedTable, Qt::MatchExactly))
            item->setCheckState(Qt::Unchecked);
    } else {
        pbMove->setValue(pbMove->maximum());
    }
    if (!summary.ok())
        applog::error(QStringLiteral("upload"), QStringLiteral("table %1 not uploaded: %2").arg(summary.failedTable, summary.error));
    const QString text = movedata::summaryText(summary, tables);
    if (summary.ok())
        ui::info(this, text);
    else
        ui::warning(this, text);
}

void TfrmBaseMoveData::bitCloseClick()
{
    close();
}
