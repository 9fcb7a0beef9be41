#pragma once

#include "masterdata/uBaseInput.h"

// 仓库维护: stores.
class TfrmInputStore final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputStore(QWidget *owner = nullptr);

protected:
    void BitAddClick() override;
};
