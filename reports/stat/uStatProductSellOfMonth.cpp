/*
 * Charts one product's sales over a month. The constructor adds the month and product inputs to
 * the base's row, leaving the code field looks the product up, and statistic() turns the inputs
 * into a query.
 */
#include "reports/stat/uStatProductSellOfMonth.h"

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

TfrmStatProductSellOfMonth::TfrmStatProductSellOfMonth(QWidget *owner) : TfrmBaseStat(owner)
{
    setObjectName(QStringLiteral("frmStatProductSellOfMonth"));
    setWindowTitle(QStringLiteral("单品销售分析(按月)"));
    inputRow->addWidget(new QLabel(QStringLiteral("月份"), pnBaseHint));
    seMonth = new QSpinBox(pnBaseHint);
    seMonth->setObjectName(QStringLiteral("seMonth"));
    // Keeps the number a calendar month, so statistic() passes it on without a check.
    seMonth->setRange(1, 12);
    seMonth->setValue(1);
    inputRow->addWidget(seMonth);
    inputRow->addWidget(new QLabel(QStringLiteral("商品编码"), pnBaseHint));
    edProductNo = new QLineEdit(pnBaseHint);
    edProductNo->setObjectName(QStringLiteral("edProductNo"));
    inputRow->addWidget(edProductNo);
    inputRow->addWidget(new QLabel(QStringLiteral("商品名称"), pnBaseHint));
    edProductName = new QLineEdit(pnBaseHint);
    edProductName->setObjectName(QStringLiteral("edProductName"));
    inputRow->addWidget(edProductName);
    onExit(edProductNo, [this] { edProductNoExit(); });
    ChartTitle = QStringLiteral("单品销售分析");
    SeriesCount = 1;
    ChartKind = 1;
    FormCreate();
}

stat::StatRun::Work TfrmStatProductSellOfMonth::statistic() const
{
    // Code and month are copied when the work is created, so later edits do not change a query
    // already prepared. The name is not part of it.
    return [product = edProductNo->text(), month = seMonth->value()](Db &db) {
        return procs::traceProductSalesOfMonth(db, product, month);
    };
}

// An empty code is skipped without a message; an unknown one is reported and the field gets the
// focus back.
void TfrmStatProductSellOfMonth::edProductNoExit()
{
    const QString no = edProductNo->text();
    if (no.isEmpty())
        return;
    TfrmDM &module = dm();
    if (module.FindProduct(no)) {
        // Puts the number the lookup found in place of the typed text, for statistic() to read.
        edProductNo->setText(module.ProductNo);
        edProductName->setText(module.ProductName);
        return;
    }
    ui::info(this, QStringLiteral("没有该商品信息！"));
    focusAndSelect(edProductNo);
}
