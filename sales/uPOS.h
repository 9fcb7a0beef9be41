#pragma once

#include "sales/TillWindow.h"

// 零售业务处理: the retail till. The customer is a walk-in customer ("000") with optional free
// name, telephone and address; every line needs a promoter.
class TfrmPOS final : public sales::TillWindow
{
    Q_OBJECT
public:
    explicit TfrmPOS(QWidget *owner = nullptr);

protected:
    TfrmBase *createPaymentWindow() override;
};
