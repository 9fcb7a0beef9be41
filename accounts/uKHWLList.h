#pragma once

#include "accounts/uBaseWLList.h"

// "客户往来数据": a customer's ledger entries and its sales and returns over the range.
class TfrmKHWLList final : public TfrmBaseWLList
{
    Q_OBJECT
public:
    explicit TfrmKHWLList(QWidget *owner = nullptr);

protected:
    std::unique_ptr<TfrmBaseReport> pageReport(int page) override;
};
