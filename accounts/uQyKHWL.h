#pragma once

#include "accounts/uBaseQueryWL.h"

// "客户往来查询": the balance of every wholesale customer.
class TfrmQyKHWL final : public TfrmBaseQueryWL
{
    Q_OBJECT
public:
    explicit TfrmQyKHWL(QWidget *owner = nullptr);

protected:
    TfrmBaseWLList *createLedgerWindow() override;
};
