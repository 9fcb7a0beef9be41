#pragma once

#include "masterdata/uBaseInput.h"

// 商品单位维护: units of measure.
class TfrmInputProductUnit final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputProductUnit(QWidget *owner = nullptr);
};
