/*
 * Lists sales totals per supplier for a range of days and a sale mode, and the products of one
 * supplier on a double-click. bitYesClick fills m_suppliers; DBcsxsDblClick takes the supplier's
 * number from that model and fills m_products. Both go through the same m_run, which done() also
 * consults before the window may close. Printing does not use the two grids: it builds a separate
 * report from the connection and the two dates.
 */
#include "reports/stat/uQYcsxsfx.h"

#include "core/Application.h"
#include "core/Settings.h"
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

// db is held as a reference for the life of the window, so the caller must keep it alive that
// long.
TfrmQYcsxsfx::TfrmQYcsxsfx(QWidget *owner, Db *db)
    : TfrmBase(owner), m_db(db ? *db : appDb()), m_run(std::make_unique<stat::WindowRun>(this, pnBaseHint))
{
    setObjectName(QStringLiteral("frmQYcsxsfx"));
    setWindowTitle(QStringLiteral("厂商销售查询"));
    resize(640, 560);
    using K = query::FieldKind;
    // CSNO has to stay the first column: DBcsxsDblClick reads the supplier's number from column 0.
    m_suppliers = new ResultGridModel({{QStringLiteral("CSNO"), QStringLiteral("厂商编号"), K::Text, {}},
                                       {QStringLiteral("csname"), QStringLiteral("厂商名称"), K::Text, {}},
                                       {QStringLiteral("xsje"), QStringLiteral("销售金额"), K::Money, {}}},
                                      this);
    m_products = new ResultGridModel({{QStringLiteral("SPNO"), QStringLiteral("商品编号"), K::Text, {}},
                                      {QStringLiteral("SPname"), QStringLiteral("商品名称"), K::Text, {}},
                                      {QStringLiteral("xsje"), QStringLiteral("销售金额"), K::Money, {}}},
                                     this);
    auto *content = new QVBoxLayout(pnBaseHint);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("起期"), pnBaseHint));
    begdate1 = stat::makeDate(pnBaseHint, "begdate1");
    top->addWidget(begdate1);
    top->addWidget(new QLabel(QStringLiteral("止期"), pnBaseHint));
    enddate1 = stat::makeDate(pnBaseHint, "enddate1");
    top->addWidget(enddate1);
    // The captions stand in the order of the codes that saleMode() returns, so reordering them
    // would change what the procedures are asked for.
    rgType = stat::makeRadioGroup(pnBaseHint, "rgType", QString(),
                                  {QStringLiteral("包销"), QStringLiteral("代销"), QStringLiteral("全部")}, 2, &m_types);
    top->addWidget(rgType);
    top->addStretch(1);
    content->addLayout(top);
    DBcsxs = stat::makeGrid(pnBaseHint, "DBcsxs", m_suppliers);
    content->addWidget(DBcsxs, 1);
    DBGrid1 = stat::makeGrid(pnBaseHint, "DBGrid1", m_products);
    content->addWidget(DBGrid1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bitYes = stat::makeButton(pnBaseHint, "bitYes", QStringLiteral("确定"));
    bitPrint = stat::makeButton(pnBaseHint, "bitPrint", QStringLiteral("打印"));
    bitExit = stat::makeButton(pnBaseHint, "bitExit", QStringLiteral("退出"));
    for (QPushButton *b : {bitYes, bitPrint, bitExit})
        buttons->addWidget(b);
    content->addLayout(buttons);
    connect(bitYes, &QPushButton::clicked, this, &TfrmQYcsxsfx::bitYesClick);
    connect(bitPrint, &QPushButton::clicked, this, &TfrmQYcsxsfx::bitPrintClick);
    connect(bitExit, &QPushButton::clicked, this, &TfrmQYcsxsfx::bitExitClick);
    // The row alone is passed on, so a double-click in any cell of a supplier's line opens that
    // supplier.
    connect(DBcsxs, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { DBcsxsDblClick(index.row()); });
    FormCreate();
}

QString TfrmQYcsxsfx::saleMode() const
{
    return stat::itemCode(m_types);
}

// Placed in this file because deleting m_run needs the full WindowRun type, which the header
// leaves undeclared beyond its name.
TfrmQYcsxsfx::~TfrmQYcsxsfx() = default;

stat::StatRun &TfrmQYcsxsfx::statRun() const
{
    return m_run->statRun();
}

// Both lists run on a worker (a year of a large shop takes seconds); a cancelled run leaves its
// grid as it was, a failed one empties it.
void TfrmQYcsxsfx::bitYesClick()
{
    // The inputs are read into locals before the run, and the work captures copies of them. The
    // worker thus never reads the widgets, which Qt allows only on the GUI thread.
    const QDate begin = begdate1->date();
    const QDate end = enddate1->date();
    const QString mode = saleMode();
    if (auto rows = m_run->run(
            m_db, [=](Db &db) { return procs::spSelSellsMoney(db, begin, end, mode); }, [this] { m_suppliers->clear(); }))
        m_suppliers->setRows(std::move(*rows));
}

void TfrmQYcsxsfx::DBcsxsDblClick(int row)
{
    // Rejects a row outside the current list, including the -1 of an invalid index, before the
    // model is read.
    if (row < 0 || row >= m_suppliers->rowCount())
        return;
    const QString supplier = m_suppliers->rawValue(row, 0).toString();
    // The days and the mode are taken from the inputs at the double-click, not kept from the run
    // that filled the supplier list.
    const QDate begin = begdate1->date();
    const QDate end = enddate1->date();
    const QString mode = saleMode();
    if (auto rows = m_run->run(
            m_db, [=](Db &db) { return procs::spSelSPSellsMoney(db, begin, end, supplier, mode); },
            [this] { m_products->clear(); }))
        m_products->setRows(std::move(*rows));
}

void TfrmQYcsxsfx::done(int result)
{
    if (!m_run->holdClose(result))
        TfrmBase::done(result);
}

void TfrmQYcsxsfx::bitPrintClick()
{
    try {
        // The labels carry the dates as text in the configured short format, while the parameters
        // further down pass them as QDate values.
        const QString format = settings::shortDateFormat();
        // The report is a local object, so it is destroyed when this block ends, also when
        // preview() throws.
        TfrmRepcsxscx report(&m_db, this);
        report.setLabel(QStringLiteral("lbBegDate"), begdate1->date().toString(format));
        report.setLabel(QStringLiteral("lbEndDate"), enddate1->date().toString(format));
        // The report totals every sale of the days, whichever sale mode the window shows.
        report.setParam(QStringLiteral("begdate1"), begdate1->date());
        report.setParam(QStringLiteral("enddate1"), enddate1->date());
        // Comes after the labels and parameters, which the report needs in place before it is
        // shown.
        report.preview();
    } catch (const std::exception &e) {
        app::reportError(e);
    }
}

void TfrmQYcsxsfx::bitExitClick()
{
    close();
}
