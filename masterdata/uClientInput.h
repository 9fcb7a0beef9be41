#pragma once

#include "masterdata/uBaseInput.h"

// 客户维护: wholesale customers; the anonymous retail customer "000" is never listed.
class TfrmClientInput final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmClientInput(QWidget *owner = nullptr);
};
