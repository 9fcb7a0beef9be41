/*
 * Sets up the stock ranking chart: the constructor gives the base its type choices and chart
 * settings, and statistic() supplies the query.
 */
#include "reports/stat/uStatChecked.h"

#include "data/procs/StatProcs.h"
#include "core/Ui.h"
#include "reports/stat/StatCommon.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

TfrmStatChecked::TfrmStatChecked(QWidget *owner) : TfrmBaseStat(owner)
{
    setObjectName(QStringLiteral("frmStatChecked"));
    setWindowTitle(QStringLiteral("库存统计"));
    setStatTypeItems({QStringLiteral("全部"), QStringLiteral("仓库"), QStringLiteral("货架")});
    ChartTitle = QStringLiteral("滞销产品排行榜");
    SeriesCount = 1;
    ChartKind = 0;
    FormCreate();
}

stat::StatRun::Work TfrmStatChecked::statistic() const
{
    // The type is read when the work is created, so the work itself touches no control.
    return [kind = statType()](Db &db) { return procs::rankStock(db, kind); };
}
