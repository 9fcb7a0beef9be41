#pragma once

#include "stock/uOutStoreroom.h"

// 货架退货业务处理: display samples brought back from the shelf into a store.
class TfrmGoodsWithdraw final : public TfrmBaseSampleInput
{
    Q_OBJECT
public:
    explicit TfrmGoodsWithdraw(QWidget *owner = nullptr) : TfrmBaseSampleInput(Kind::ShelfReturn, owner) {}
};
