#pragma once

#include "masterdata/uBaseInput.h"

// 标准代码维护: standard code lists.
class TfrmSysCodeInput final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmSysCodeInput(QWidget *owner = nullptr);
};
