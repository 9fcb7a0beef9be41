#pragma once

#include "reports/query/uBaseQuery.h"

class QButtonGroup;
class QGroupBox;

// 库存查询 over vwKCCX: per store ("分库") or summed across stores ("合计"). Choosing either
// sets the statement of the next run and keeps the condition gathered so far.
class TfrmQueryChecked final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQueryChecked(QWidget *owner = nullptr, Db *db = nullptr);

    void rgStoreTypeClick();
    int storeType() const; // 0 分库, 1 合计

protected:
    QGroupBox *rgStoreType = nullptr;

private:
    QButtonGroup *m_storeTypes = nullptr;
};
