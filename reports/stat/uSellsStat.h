#pragma once

#include "reports/stat/uBaseStatQuery.h"

class QButtonGroup;
class QDateEdit;
class QGroupBox;

// 销售业绩统计查询: sales, cost and profit per department or per person over a range of days.
class TfrmSellsStat final : public TfrmBaseStatQuery
{
    Q_OBJECT
public:
    explicit TfrmSellsStat(QWidget *owner = nullptr, Db *db = nullptr);

    void bitYesClick();
    void bitPrintClick();

protected:
    QDateEdit *dtBegDate = nullptr;
    QDateEdit *dtEndDate = nullptr;
    QGroupBox *rgType = nullptr;
    QButtonGroup *m_types = nullptr;
};
