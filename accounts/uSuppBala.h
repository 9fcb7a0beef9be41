#pragma once

#include "accounts/uBaseWLBala.h"

// "付款": a payment to a supplier (or any entry on its account) on the supplier ledger GYSJSWLB.
// "贷" lowers what the shop owes the supplier, "借" raises it.
class TfrmSuppBala final : public TfrmBaseWLBala
{
    Q_OBJECT
public:
    explicit TfrmSuppBala(QWidget *owner = nullptr);

    void lcbSupplyExit() { lcbPartyExit(); }
};
