#pragma once

#include "sales/PaymentWindow.h"

// 打印零售收款单: the retail till's payment window.
class TfrmPrintSellsData final : public sales::PaymentWindow
{
    Q_OBJECT
public:
    TfrmPrintSellsData(sales::TillWindow &till, QWidget *owner = nullptr);
};
