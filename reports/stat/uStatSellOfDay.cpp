/*
 * Ranks product sales of one day, within the chosen category. The constructor adds the date and
 * the category list, and statistic() packs both choices into the query.
 */
#include "reports/stat/uStatSellOfDay.h"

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

TfrmStatSellOfDay::TfrmStatSellOfDay(QWidget *owner) : TfrmBaseStat(owner)
{
    setObjectName(QStringLiteral("frmStatSellOfDay"));
    setWindowTitle(QStringLiteral("产品销售排行榜(按日)"));
    inputRow->addWidget(new QLabel(QStringLiteral("日期："), pnBaseHint));
    dtDate = stat::makeDate(pnBaseHint, "dtDate");
    inputRow->addWidget(dtDate);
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

stat::StatRun::Work TfrmStatSellOfDay::statistic() const
{
    // The list shows names, but the query takes the key behind the chosen entry. Both values are
    // copied before the work runs.
    return [day = dtDate->date(), category = stat::lookupKey(lcbType)](Db &db) {
        return procs::rankSalesOfDay(db, day, category);
    };
}
