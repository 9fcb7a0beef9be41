#include "reports/stat/uBaseStatQuery.h"

#include "core/uBaseDataModule.h"
#include "reports/stat/ResultGrid.h"
#include "reports/stat/StatCommon.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmBaseStatQuery::TfrmBaseStatQuery(const QList<query::Column> &columns, QWidget *owner, Db *db)
    : TfrmBase(owner), m_db(db ? *db : appDb()), m_run(std::make_unique<stat::StatRun>(this))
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
    connect(bitExit, &QPushButton::clicked, this, &QWidget::close);
}

TfrmBaseStatQuery::~TfrmBaseStatQuery() = default;

void TfrmBaseStatQuery::runStatistic(const stat::StatRun::Work &work)
{
    if (m_running)
        return;
    pnBaseHint->setEnabled(false);
    m_running = true;
    const stat::StatRun::Result result = m_run->run(m_db, work);
    m_running = false;
    pnBaseHint->setEnabled(true);
    if (m_closeWanted >= 0) {
        QDialog::done(m_closeWanted);
        return;
    }
    switch (result.outcome) {
    case stat::StatRun::Outcome::Done:
        m_model->setRows(result.rows);
        break;
    case stat::StatRun::Outcome::Cancelled:
        break;
    case stat::StatRun::Outcome::Failed:
        m_model->clear();
        std::rethrow_exception(result.failure);
    }
}

void TfrmBaseStatQuery::done(int result)
{
    if (m_running) {
        m_closeWanted = result;
        m_run->cancel();
        return;
    }
    TfrmBase::done(result);
}
