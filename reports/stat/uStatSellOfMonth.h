/*
 * Declares the monthly sales ranking window, whose month and category are read when statistic()
 * builds the query.
 */
#pragma once

#include "reports/stat/uBaseStat.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

// 产品销售排行榜(按月)
class TfrmStatSellOfMonth final : public TfrmBaseStat
{
    Q_OBJECT
public:
    explicit TfrmStatSellOfMonth(QWidget *owner = nullptr);

protected:
    stat::StatRun::Work statistic() const override;
    QSpinBox *seMonth = nullptr;
    QComboBox *lcbType = nullptr;
};
