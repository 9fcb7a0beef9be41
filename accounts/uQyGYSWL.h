#pragma once

#include "accounts/uBaseQueryWL.h"

// "供应商往来查询": the balance of every supplier.
class TfrmQyGYSWL final : public TfrmBaseQueryWL
{
    Q_OBJECT
public:
    explicit TfrmQyGYSWL(QWidget *owner = nullptr);

protected:
    TfrmBaseWLList *createLedgerWindow() override;
};
