/*
 * Declares the window for one product's sales in one month; the product fields are filled by
 * edProductNoExit() and read by statistic().
 */
#pragma once

#include "reports/stat/uBaseStat.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

// 单品销售分析(按月)
class TfrmStatProductSellOfMonth final : public TfrmBaseStat
{
    Q_OBJECT
public:
    explicit TfrmStatProductSellOfMonth(QWidget *owner = nullptr);
    void edProductNoExit();

protected:
    stat::StatRun::Work statistic() const override;
    QSpinBox *seMonth = nullptr;
    QLineEdit *edProductNo = nullptr;
    QLineEdit *edProductName = nullptr;
};
