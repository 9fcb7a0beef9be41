#pragma once

#include "masterdata/uBaseInput.h"

// 厂商维护: suppliers.
class TfrmSupplyInput final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmSupplyInput(QWidget *owner = nullptr);
};
