/*
 * Lets the user pick a date range and a sale mode, reads the day sales in the background and shows
 * them in a grid that can be printed. The constructor builds the controls and connects the
 * buttons. Confirming sends the chosen values to m_run, and the rows that come back go into
 * m_model. Printing takes its rows from that same model, so it shows the last loaded result even
 * if the dates have been changed since.
 */
#include "reports/stat/uQyDaySell.h"

#include "core/Application.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "data/procs/ReportProcs.h"
#include "reports/rep/uReportFamily.h"
#include "reports/stat/ResultGrid.h"
#include "reports/stat/StatCommon.h"
#include "reports/stat/StatRun.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Without a db the window uses appDb(). m_db is a reference, so the database must outlive the
// window.
TfrmQyDaySell::TfrmQyDaySell(QWidget *owner, Db *db)
    : TfrmBase(owner), m_db(db ? *db : appDb()), m_run(std::make_unique<stat::WindowRun>(this, pnBaseHint))
{
    setObjectName(QStringLiteral("frmQyDaySell"));
    setWindowTitle(QStringLiteral("日销售分析"));
    resize(680, 480);
    using K = query::FieldKind;
    m_model = new ResultGridModel({{QStringLiteral("CZDATE"), QStringLiteral("日期"), K::Text, {}},
                                   {QStringLiteral("FLNAME"), QStringLiteral("类别"), K::Text, {}},
                                   {QStringLiteral("XSJE"), QStringLiteral("销售额"), K::Money, {}},
                                   {QStringLiteral("ZJE"), QStringLiteral("成本"), K::Money, {}},
                                   {QStringLiteral("MLJE"), QStringLiteral("毛利润"), K::Money, {}}},
                                  this);
    auto *content = new QVBoxLayout(pnBaseHint);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("起期"), pnBaseHint));
    dtBegDate = stat::makeDate(pnBaseHint, "dtBegDate");
    top->addWidget(dtBegDate);
    top->addWidget(new QLabel(QStringLiteral("止期"), pnBaseHint));
    dtEndDate = stat::makeDate(pnBaseHint, "dtEndDate");
    top->addWidget(dtEndDate);
    // The item order is part of the query: saleMode() turns the chosen button of m_types into the
    // code, so 代销, the third item, gives "2".
    rgType = stat::makeRadioGroup(pnBaseHint, "rgType", QString(),
                                  {QStringLiteral("全部"), QStringLiteral("包销"), QStringLiteral("代销")}, 0, &m_types);
    top->addWidget(rgType);
    top->addStretch(1);
    content->addLayout(top);
    dgDayData = stat::makeGrid(pnBaseHint, "dgDayData", m_model);
    content->addWidget(dgDayData, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bitYes = stat::makeButton(pnBaseHint, "bitYes", QStringLiteral("确定"));
    bitPrint = stat::makeButton(pnBaseHint, "bitPrint", QStringLiteral("打印"));
    BitBtn3 = stat::makeButton(pnBaseHint, "BitBtn3", QStringLiteral("退出"));
    for (QPushButton *b : {bitYes, bitPrint, BitBtn3})
        buttons->addWidget(b);
    content->addLayout(buttons);
    connect(bitYes, &QPushButton::clicked, this, &TfrmQyDaySell::bitYesClick);
    connect(bitPrint, &QPushButton::clicked, this, &TfrmQyDaySell::bitPrintClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmQyDaySell::BitBtn3Click);
    FormCreate();
}

QString TfrmQyDaySell::saleMode() const
{
    return stat::itemCode(m_types);
}

// Defined here because the header only forward-declares WindowRun, and unique_ptr needs the
// complete type to delete it.
TfrmQyDaySell::~TfrmQyDaySell() = default;

stat::StatRun &TfrmQyDaySell::statRun() const
{
    return m_run->statRun();
}

// On a worker (a year of a large shop takes most of a second); a cancelled run leaves the grid as
// it was, a failed one empties it.
void TfrmQyDaySell::bitYesClick()
{
    // The inputs are read before the run starts and captured by value, so the work on the other
    // thread touches no widget.
    const QDate begin = dtBegDate->date();
    const QDate end = dtEndDate->date();
    const QString mode = saleMode();
    // An empty result means cancelled or failed, so setRows is reached only with rows in hand.
    if (auto rows = m_run->run(
            m_db, [=](Db &db) { return procs::spSelDaySell(db, begin, end, mode); }, [this] { m_model->clear(); }))
        m_model->setRows(std::move(*rows));
    dgDayData->viewport()->update();
}

void TfrmQyDaySell::done(int result)
{
    // The base may finish the dialog only when no run holds the close back.
    if (!m_run->holdClose(result))
        TfrmBase::done(result);
}

void TfrmQyDaySell::bitPrintClick()
{
    if (!m_model->isOpen()) {
        ui::info(this, QStringLiteral("没有数据，请检查后再操作！"));
        return;
    }
    // The report lives on the stack and is gone when the block ends. Errors are reported here
    // because an exception must not leave a Qt slot.
    try {
        TfrmReprxsfx report(&m_db, this);
        report.setRows(m_model->rows());
        report.preview();
    } catch (const std::exception &e) {
        app::reportError(e);
    }
}

void TfrmQyDaySell::BitBtn3Click()
{
    close();
}
