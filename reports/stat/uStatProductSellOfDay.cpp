/*
 * Charts one product's sales over a single day. The constructor adds the product and date inputs
 * to the base's row, leaving the code field looks the product up, and statistic() turns the inputs
 * into a query.
 */
#include "reports/stat/uStatProductSellOfDay.h"

#include "data/procs/StatProcs.h"
#include "core/Ui.h"
#include "data/dm/uDM.h"
#include "reports/stat/StatCommon.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

TfrmStatProductSellOfDay::TfrmStatProductSellOfDay(QWidget *owner) : TfrmBaseStat(owner)
{
    setObjectName(QStringLiteral("frmStatProductSellOfDay"));
    setWindowTitle(QStringLiteral("单品销售分析（按日）"));
    inputRow->addWidget(new QLabel(QStringLiteral("商品编码"), pnBaseHint));
    edProductNo = new QLineEdit(pnBaseHint);
    edProductNo->setObjectName(QStringLiteral("edProductNo"));
    inputRow->addWidget(edProductNo);
    inputRow->addWidget(new QLabel(QStringLiteral("商品名称"), pnBaseHint));
    edProductName = new QLineEdit(pnBaseHint);
    edProductName->setObjectName(QStringLiteral("edProductName"));
    inputRow->addWidget(edProductName);
    onExit(edProductNo, [this] { edProductNoExit(); });
    inputRow->addWidget(new QLabel(QStringLiteral("日期"), pnBaseHint));
    dtDate = stat::makeDate(pnBaseHint, "dtDate");
    inputRow->addWidget(dtDate);
    ChartTitle = QStringLiteral("单品销售分析");
    SeriesCount = 1;
    ChartKind = 1;
    FormCreate();
}

stat::StatRun::Work TfrmStatProductSellOfDay::statistic() const
{
    // Only the code and the day go into the query; the name field is for the user to read. Both
    // are copied here, before the work runs.
    return [product = edProductNo->text(), day = dtDate->date()](Db &db) {
        return procs::traceProductSalesOfDay(db, product, day);
    };
}

// An empty code is left alone, so the user can pass through the field without a message.
void TfrmStatProductSellOfDay::edProductNoExit()
{
    const QString no = edProductNo->text();
    if (no.isEmpty())
        return;
    TfrmDM &module = dm();
    if (module.FindProduct(no)) {
        // The typed text is replaced by the number the lookup found, and statistic() reads that.
        edProductNo->setText(module.ProductNo);
        edProductName->setText(module.ProductName);
        return;
    }
    ui::info(this, QStringLiteral("没有该商品信息！"));
    focusAndSelect(edProductNo);
}
