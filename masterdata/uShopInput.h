#pragma once

#include "masterdata/uBaseInput.h"

// 分店信息维护: branch shops.
class TfrmShopInput final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmShopInput(QWidget *owner = nullptr);
};
