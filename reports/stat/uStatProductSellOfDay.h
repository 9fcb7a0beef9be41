/*
 * Declares the window for one product's sales on one day; the product fields are filled by
 * edProductNoExit() and read by statistic().
 */
#pragma once

#include "reports/stat/uBaseStat.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

// 单品销售分析（按日）
class TfrmStatProductSellOfDay final : public TfrmBaseStat
{
    Q_OBJECT
public:
    explicit TfrmStatProductSellOfDay(QWidget *owner = nullptr);
    void edProductNoExit();

protected:
    stat::StatRun::Work statistic() const override;
    QLineEdit *edProductNo = nullptr;
    QLineEdit *edProductName = nullptr;
    QDateEdit *dtDate = nullptr;
};
