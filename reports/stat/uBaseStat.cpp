/*
 * Runs the derived window's statistic and draws its points as a chart, which can be previewed for
 * printing or saved as a picture. bitYesClick takes the work from statistic(), lets m_run execute
 * it, stores the rows in the shared data module and turns them into the points of m_data.
 * FormCreate has to come before that, since it gives m_data its series and sets up the chart.
 */
#include "reports/stat/uBaseStat.h"

#include "core/Application.h"
#include "core/Ui.h"
#include "data/dm/uDM.h"
#include "reports/stat/StatCommon.h"

#include <QButtonGroup>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

TfrmBaseStat::TfrmBaseStat(QWidget *owner) : TfrmBase(owner), m_run(std::make_unique<stat::WindowRun>(this, pnBaseHint))
{
    setObjectName(QStringLiteral("frmBaseStat"));
    setWindowTitle(QStringLiteral("统计基类"));
    resize(760, 540);

    auto *content = new QVBoxLayout(pnBaseHint);
    chtStatDisp = new stat::StatChartView(pnBaseHint);
    chtStatDisp->setObjectName(QStringLiteral("chtStatDisp"));
    chtStatDisp->setMinimumHeight(340);
    content->addWidget(chtStatDisp, 1);

    auto *bottom = new QHBoxLayout;
    // Added while still empty: inputs a derived window puts in later stand to the left of the
    // radio group.
    inputRow = new QHBoxLayout;
    bottom->addLayout(inputRow);
    rgStatType = new QGroupBox(QStringLiteral("统计类型"), pnBaseHint);
    rgStatType->setObjectName(QStringLiteral("rgStatType"));
    m_statTypes = new QButtonGroup(rgStatType);
    // The captions get the ids 0, 1 and 2, which the default figure() casts to stat::Figure, so
    // another set or order needs a matching figure().
    setStatTypeItems({QStringLiteral("数  量"), QStringLiteral("销售额"), QStringLiteral("利  润")});
    bottom->addWidget(rgStatType);
    bitYes = stat::makeButton(pnBaseHint, "bitYes", QStringLiteral("确定"));
    bitPrint = stat::makeButton(pnBaseHint, "bitPrint", QStringLiteral("打印"));
    bitSave = stat::makeButton(pnBaseHint, "bitSave", QStringLiteral("保存图片"));
    bitClose = stat::makeButton(pnBaseHint, "bitClose", QStringLiteral("退出"));
    content->addLayout(bottom);
    // The buttons in a row of their own, so that the window fits an 800-wide screen.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {bitYes, bitPrint, bitSave, bitClose})
        buttons->addWidget(b);
    content->addLayout(buttons);

    connect(bitYes, &QPushButton::clicked, this, &TfrmBaseStat::bitYesClick);
    connect(bitPrint, &QPushButton::clicked, this, &TfrmBaseStat::bitPrintClick);
    connect(bitSave, &QPushButton::clicked, this, &TfrmBaseStat::bitSaveClick);
    connect(bitClose, &QPushButton::clicked, this, &TfrmBaseStat::bitCloseClick);
}

TfrmBaseStat::~TfrmBaseStat() = default;

void TfrmBaseStat::setStatTypeItems(const QStringList &items)
{
    // buttons() returns its list by value, so taking buttons out of the group does not disturb the
    // loop.
    for (QAbstractButton *b : m_statTypes->buttons()) {
        m_statTypes->removeButton(b);
        delete b;
    }
    // A widget accepts a new layout only while it has none; on the first call layout() is null and
    // the delete does nothing.
    delete rgStatType->layout();
    auto *grid = new QGridLayout(rgStatType);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i), rgStatType);
        m_statTypes->addButton(radio, i);
        grid->addWidget(radio, i / 3, i % 3); // three columns
    }
    // Checking item 0 keeps statType() from returning -1; the list must therefore hold at least
    // one item.
    m_statTypes->button(0)->setChecked(true);
}

int TfrmBaseStat::statType() const
{
    return m_statTypes->checkedId();
}

TfrmDM &TfrmBaseStat::dm()
{
    TfrmDM *module = TfrmDM::instance();
    if (!module)
        throw std::logic_error("the shared data module does not exist");
    return *module;
}

void TfrmBaseStat::FormCreate()
{
    TfrmBase::FormCreate();
    m_data = QList<TArrayStatData>(SeriesCount);
    chtStatDisp->setUp(ChartTitle, SeriesCount, ChartKind);
}

// The statistic runs on a worker; a cancelled run leaves the chart and the data module's rows as
// they were.
void TfrmBaseStat::bitYesClick()
{
    // Fetched first, so that a missing data module throws before a run starts.
    TfrmDM &module = dm();
    const std::optional<procs::ResultRows> rows = m_run->run(module.database(), statistic());
    if (!rows)
        return;
    // On false the method ends before m_data is touched, and the chart keeps its last drawing.
    if (!module.setStatRows(*rows)) {
        ui::info(this, noDataMessage());
        return;
    }
    // statistic() was called before the run, but figure() is asked now, once per series; by
    // default the radio item checked at this moment decides what is charted.
    for (TArrayStatData &series : m_data)
        series = stat::statPoints(module.StatRows, module.StatCount, figure());
    chtStatDisp->draw(m_data);
}

void TfrmBaseStat::done(int result)
{
    if (!m_run->holdClose(result))
        TfrmBase::done(result);
}

void TfrmBaseStat::bitPrintClick()
{
    try {
        printing::run(this, printing::Mode::Preview, stat::chartJob(chtStatDisp, objectName()));
    } catch (const std::exception &e) {
        app::reportError(e);
    }
}

void TfrmBaseStat::bitSaveClick()
{
    const QString name = ChartTitle + u'-' + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".png");
    const QString path = stat::pngPath(this, name);
    if (path.isEmpty())
        return;
    QString error;
    if (!stat::saveChartPng(chtStatDisp, path, &error))
        ui::warning(this, QStringLiteral("保存图片失败：") + error);
}

void TfrmBaseStat::bitCloseClick()
{
    close();
}
