/*
 * Shows the stock of one store or of all stores and prints it. The constructor builds the grid and
 * buttons and fills the store list from the database. Confirming reads the stock through m_run and
 * puts the rows in m_model; printing passes those rows to a report. Closing goes through m_run
 * first, so the window does not go away under a running query.
 */
#include "reports/stat/ucykccx.h"

#include "core/Application.h"
#include "core/uBaseDataModule.h"
#include "data/procs/ReportProcs.h"
#include "reports/rep/uReportFamily.h"
#include "reports/stat/ResultGrid.h"
#include "reports/stat/StatCommon.h"
#include "reports/stat/StatRun.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// A null db means appDb(). Only a reference is kept, so the database must outlive the window.
Tfrmcykccx::Tfrmcykccx(QWidget *owner, Db *db)
    : TfrmBase(owner), m_db(db ? *db : appDb()), m_run(std::make_unique<stat::WindowRun>(this, pnBaseHint))
{
    setObjectName(QStringLiteral("frmcykccx"));
    setWindowTitle(QStringLiteral("分库库存查询"));
    resize(760, 480);
    using K = query::FieldKind;
    m_model = new ResultGridModel({{QStringLiteral("spno"), QStringLiteral("商品编号"), K::Text, {}},
                                   {QStringLiteral("spname"), QStringLiteral("商品名称"), K::Text, {}},
                                   {QStringLiteral("SPDW"), QStringLiteral("单位"), K::Text, {}},
                                   {QStringLiteral("sl"), QStringLiteral("数量"), K::Float, {}},
                                   {QStringLiteral("CBJG"), QStringLiteral("成本价格"), K::Money, {}},
                                   {QStringLiteral("zje"), QStringLiteral("总金额"), K::Money, {}},
                                   {QStringLiteral("FLName"), QStringLiteral("类别"), K::Text, {}}},
                                  this);
    auto *content = new QVBoxLayout(pnBaseHint);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("仓库"), pnBaseHint));
    lcbStore = stat::makeLookup(pnBaseHint, "lcbStore");
    top->addWidget(lcbStore);
    top->addStretch(1);
    content->addLayout(top);
    DBGrid1 = stat::makeGrid(pnBaseHint, "DBGrid1", m_model);
    content->addWidget(DBGrid1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = stat::makeButton(pnBaseHint, "BitBtn1", QStringLiteral("确定"));
    BitBtn3 = stat::makeButton(pnBaseHint, "BitBtn3", QStringLiteral("打印"));
    BitBtn2 = stat::makeButton(pnBaseHint, "BitBtn2", QStringLiteral("退出"));
    for (QPushButton *b : {BitBtn1, BitBtn3, BitBtn2})
        buttons->addWidget(b);
    content->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrmcykccx::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrmcykccx::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrmcykccx::BitBtn2Click);

    FormCreate();
    // The extra entry stands for all stores: choosing 全部 makes lookupKey give "ZZZ", which is
    // passed to the procedure like a store number.
    stat::fillLookup(lcbStore, m_db, QStringLiteral("SELECT CKNO, CKNAME FROM STORE ORDER BY CKNO"),
                     {{QStringLiteral("ZZZ"), QStringLiteral("全部")}});
}

// Needs the complete WindowRun, which the header only forward-declares.
Tfrmcykccx::~Tfrmcykccx() = default;

// The reference belongs to m_run and is valid only as long as this window.
stat::StatRun &Tfrmcykccx::statRun() const
{
    return m_run->statRun();
}

void Tfrmcykccx::done(int result)
{
    // When holdClose takes the request, the base is not called and the dialog stays open for now.
    if (!m_run->holdClose(result))
        TfrmBase::done(result);
}

// On a worker (every store's stock of a large shop takes a few hundred milliseconds); a cancelled
// run leaves the grid as it was, a failed one empties it.
void Tfrmcykccx::BitBtn1Click()
{
    // The store key is read while the lambda is created, before the run starts, so the worker does
    // not touch the list. An empty result skips setRows, and after a failure the callback has
    // cleared the model.
    if (auto rows = m_run->run(
            m_db, [store = stat::lookupKey(lcbStore)](Db &db) { return procs::spSelYPStore(db, store); },
            [this] { m_model->clear(); }))
        m_model->setRows(std::move(*rows));
}

void Tfrmcykccx::BitBtn3Click()
{
    try {
        // With 全部 selected the title becomes 全部库存表. The report is a local, freed once the preview
        // returns or throws.
        TfrmRepStore report(&m_db, this);
        // The title follows the list as it shows now; the rows are those of the last "确定".
        report.setTitle(lcbStore->currentText() + QStringLiteral("库存表"));
        report.setRows(m_model->rows());
        report.preview();
    } catch (const std::exception &e) {
        app::reportError(e);
    }
}

void Tfrmcykccx::BitBtn2Click()
{
    close();
}
