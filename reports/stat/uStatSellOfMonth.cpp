/*
 * Ranks product sales of one month, within the chosen category. The constructor adds the month and
 * the category list, and statistic() packs both choices into the query.
 */
#include "reports/stat/uStatSellOfMonth.h"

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

TfrmStatSellOfMonth::TfrmStatSellOfMonth(QWidget *owner) : TfrmBaseStat(owner)
{
    setObjectName(QStringLiteral("frmStatSellOfMonth"));
    setWindowTitle(QStringLiteral("产品销售排行榜(按月)"));
    inputRow->addWidget(new QLabel(QStringLiteral("月份"), pnBaseHint));
    seMonth = new QSpinBox(pnBaseHint);
    seMonth->setObjectName(QStringLiteral("seMonth"));
    // Limits the input to calendar months, so statistic() needs no check of its own.
    seMonth->setRange(1, 12);
    seMonth->setValue(1);
    inputRow->addWidget(seMonth);
    inputRow->addWidget(new QLabel(QStringLiteral("类型"), pnBaseHint));
    lcbType = stat::makeLookup(pnBaseHint, "lcbType");
    inputRow->addWidget(lcbType);
    // A category list that cannot be read leaves the list empty.
    if (TfrmDM *module = TfrmDM::instance())
        stat::fillLookup(lcbType, module->database(), QStringLiteral("SELECT FLNO, FLNAME FROM SPFLB ORDER BY FLNO"));
    ChartTitle = QStringLiteral("产品销售排行榜");
    SeriesCount = 1;
    ChartKind = 0;
    FormCreate();
}

stat::StatRun::Work TfrmStatSellOfMonth::statistic() const
{
    // The category goes in as its key, not its shown name. Both values are copied before the work
    // runs.
    return [month = seMonth->value(), category = stat::lookupKey(lcbType)](Db &db) {
        return procs::rankSalesOfMonth(db, month, category);
    };
}
