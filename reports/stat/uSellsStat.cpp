/*
 * Queries and prints sales results by department or by person. The base class supplies the grid,
 * its model, the input row and the buttons; this class adds the columns, the dates and the
 * grouping choice. Confirming passes the inputs to runStatistic, and printing hands the model's
 * rows to a report.
 */
#include "reports/stat/uSellsStat.h"

#include "core/Application.h"
#include "core/Ui.h"
#include "data/procs/ReportProcs.h"
#include "reports/rep/uReportFamily.h"
#include "reports/stat/ResultGrid.h"
#include "reports/stat/StatCommon.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// A free function, because its result is an argument to the base constructor, which runs before
// this object's own members exist.
QList<query::Column> sellsStatColumns()
{
    using K = query::FieldKind;
    return {{QStringLiteral("offno"), QStringLiteral("编号"), K::Text, {}},
            {QStringLiteral("NAME"), QStringLiteral("名称"), K::Text, {}},
            {QStringLiteral("XSSL"), QStringLiteral("数量"), K::Integer, {}},
            {QStringLiteral("XSJE"), QStringLiteral("金额"), K::Money, {}},
            {QStringLiteral("ZJE"), QStringLiteral("销售成本"), K::Money, {}},
            {QStringLiteral("lr"), QStringLiteral("利润"), K::Money, {}}};
}

} // namespace

TfrmSellsStat::TfrmSellsStat(QWidget *owner, Db *db) : TfrmBaseStatQuery(sellsStatColumns(), owner, db)
{
    setObjectName(QStringLiteral("frmSellsStat"));
    setWindowTitle(QStringLiteral("销售业绩统计查询"));
    inputRow->addWidget(new QLabel(QStringLiteral("起止期"), pnBaseHint));
    dtBegDate = stat::makeDate(pnBaseHint, "dtBegDate");
    dtEndDate = stat::makeDate(pnBaseHint, "dtEndDate");
    inputRow->addWidget(dtBegDate);
    inputRow->addWidget(dtEndDate);
    // The order of the two items decides the code that itemCode later reads from m_types.
    rgType = stat::makeRadioGroup(pnBaseHint, "rgType", QString(), {QStringLiteral("部门"), QStringLiteral("个人")}, 1,
                                  &m_types);
    inputRow->addWidget(rgType);
    inputRow->addStretch(1);
    connect(bitYes, &QPushButton::clicked, this, &TfrmSellsStat::bitYesClick);
    connect(bitPrint, &QPushButton::clicked, this, &TfrmSellsStat::bitPrintClick);
    FormCreate();
}

void TfrmSellsStat::bitYesClick()
{
    const QDate begin = dtBegDate->date();
    const QDate end = dtEndDate->date();
    const QString type = stat::itemCode(m_types);
    // The work captures copies of the inputs and not the window, so it needs no widget while it
    // runs.
    runStatistic([begin, end, type](Db &db) { return procs::spSelSellsStat(db, begin, end, type); });
}

void TfrmSellsStat::bitPrintClick()
{
    if (!m_model->isOpen()) {
        ui::info(this, QStringLiteral("没有数据，请检查后再操作！"));
        return;
    }
    try {
        // The report is a local freed after the preview. It shows the rows as loaded, whatever the
        // inputs say now.
        TfrmRepyjbb report(&m_db, this);
        report.setRows(m_model->rows());
        report.preview();
    } catch (const std::exception &e) {
        app::reportError(e);
    }
}
