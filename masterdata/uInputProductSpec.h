#pragma once

#include "masterdata/uBaseInput.h"

// 商品分类维护: product categories.
class TfrmInputProductSpec final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputProductSpec(QWidget *owner = nullptr);
};
