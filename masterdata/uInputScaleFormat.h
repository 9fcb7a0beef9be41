#pragma once

#include "masterdata/uBaseInput.h"

// 称重条码格式维护: the layouts of the codes the shop's label scales print (CZTMGSB). Opened from
// the product catalogue, where the products' scale numbers are kept.
class TfrmInputScaleFormat final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputScaleFormat(QWidget *owner = nullptr);

protected:
    void BitAddClick() override;
    // A layout the till could not read (fields outside the code or over each other) is not saved.
    bool beforePost() override;
};
