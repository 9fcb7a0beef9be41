#pragma once

#include "sales/PaymentWindow.h"

// 打印批发收款单: the wholesale till's payment window; what is not handed over goes on the
// customer's account in the same transaction.
class TfrmPrintJobSellsData final : public sales::PaymentWindow
{
    Q_OBJECT
public:
    TfrmPrintJobSellsData(sales::TillWindow &till, QWidget *owner = nullptr);
};
