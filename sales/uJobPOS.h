#pragma once

#include "sales/TillWindow.h"

// 批发业务处理: the wholesale till. The customer comes from the customer list and may pay in
// part; a line needs the customer, not a salesperson.
class TfrmJobPOS final : public sales::TillWindow
{
    Q_OBJECT
public:
    explicit TfrmJobPOS(QWidget *owner = nullptr);

protected:
    TfrmBase *createPaymentWindow() override;
};
