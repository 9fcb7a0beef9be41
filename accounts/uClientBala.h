#pragma once

#include "accounts/uBaseWLBala.h"

// "收款": a collection from a wholesale customer (or any entry on its account) on the customer
// ledger KHJSWLB. "借" lowers what the customer owes, "贷" raises it.
class TfrmClientBala final : public TfrmBaseWLBala
{
    Q_OBJECT
public:
    explicit TfrmClientBala(QWidget *owner = nullptr);

    void lcbClientExit() { lcbPartyExit(); }
};
