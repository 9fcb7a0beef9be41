#pragma once

#include "accounts/uBaseWLList.h"

// "厂商往来明细数据": a supplier's ledger entries and its goods receipts and returns over the range.
class TfrmGYSWLList final : public TfrmBaseWLList
{
    Q_OBJECT
public:
    explicit TfrmGYSWLList(QWidget *owner = nullptr);

protected:
    std::unique_ptr<TfrmBaseReport> pageReport(int page) override;
};
