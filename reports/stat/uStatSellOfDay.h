/*
 * Declares the daily sales ranking window, whose date and category are read when statistic()
 * builds the query.
 */
#pragma once

#include "reports/stat/uBaseStat.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

// 产品销售排行榜(按日)
class TfrmStatSellOfDay final : public TfrmBaseStat
{
    Q_OBJECT
public:
    explicit TfrmStatSellOfDay(QWidget *owner = nullptr);

protected:
    stat::StatRun::Work statistic() const override;
    QDateEdit *dtDate = nullptr;
    QComboBox *lcbType = nullptr;
};
