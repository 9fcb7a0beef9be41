#pragma once

#include "masterdata/uBaseInput.h"

// 付款方式维护: the tenders the payment windows offer.
class TfrmInputTender final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputTender(QWidget *owner = nullptr);

protected:
    void BitAddClick() override;
    bool beforePost() override;
    void BitDeleteClick() override;
};
