#pragma once

#include "masterdata/uBaseInput.h"

// 储值卡信息维护: stored-value cards. An issued card cannot be changed here, only added or deleted;
// a new card's balance is its face value.
class TfrmInputStoreCard final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputStoreCard(QWidget *owner = nullptr);

protected:
    bool beforePost() override;
};
