/*
 * Lays out a window with an input row, a result grid and buttons, and fills the grid from a
 * statistic that a derived window passes to runStatistic. The work goes through m_run together
 * with m_db, and the rows that come back are moved into m_model, which the grid shows.
 */
#include "reports/stat/uBaseStatQuery.h"

#include "core/uBaseDataModule.h"
#include "reports/stat/ResultGrid.h"
#include "reports/stat/StatCommon.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The connection is kept as a reference, so a db passed in must outlive the window.
TfrmBaseStatQuery::TfrmBaseStatQuery(const QList<query::Column> &columns, QWidget *owner, Db *db)
    : TfrmBase(owner), m_db(db ? *db : appDb()), m_run(std::make_unique<stat::WindowRun>(this, pnBaseHint))
{
    setObjectName(QStringLiteral("frmBaseStatQuery"));
    setWindowTitle(QStringLiteral("统计基类"));
    resize(720, 480);
    auto *content = new QVBoxLayout(pnBaseHint);
    inputRow = new QHBoxLayout;
    content->addLayout(inputRow);
    m_model = new ResultGridModel(columns, this);
    dgBase = stat::makeGrid(pnBaseHint, "dgBase", m_model);
    content->addWidget(dgBase, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bitYes = stat::makeButton(pnBaseHint, "bitYes", QStringLiteral("确定"));
    bitPrint = stat::makeButton(pnBaseHint, "bitPrint", QStringLiteral("打印"));
    bitExit = stat::makeButton(pnBaseHint, "bitExit", QStringLiteral("退出"));
    for (QPushButton *b : {bitYes, bitPrint, bitExit})
        buttons->addWidget(b);
    content->addLayout(buttons);
    // Of the three buttons just this one is connected here; bitYes and bitPrint get no handler in
    // this class.
    connect(bitExit, &QPushButton::clicked, this, &QWidget::close);
}

TfrmBaseStatQuery::~TfrmBaseStatQuery() = default;

void TfrmBaseStatQuery::runStatistic(const stat::StatRun::Work &work)
{
    if (auto rows = m_run->run(m_db, work, [this] { m_model->clear(); }))
        m_model->setRows(std::move(*rows));
}

void TfrmBaseStatQuery::done(int result)
{
    if (!m_run->holdClose(result))
        TfrmBase::done(result);
}
