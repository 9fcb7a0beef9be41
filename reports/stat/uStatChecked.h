/*
 * Declares the stock ranking window, which fills in the query, the empty-result message and the
 * figure for the base.
 */
#pragma once

#include "reports/stat/uBaseStat.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

// 库存统计
class TfrmStatChecked final : public TfrmBaseStat
{
    Q_OBJECT
public:
    explicit TfrmStatChecked(QWidget *owner = nullptr);

protected:
    stat::StatRun::Work statistic() const override;
    QString noDataMessage() const override { return QStringLiteral("没有该库存信息！"); }
    // This ranking is shown as counts.
    stat::Figure figure() const override { return stat::Figure::Count; }
};
