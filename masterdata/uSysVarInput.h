#pragma once

#include "masterdata/uBaseInput.h"

// 系统变量维护: the system variables as plain rows.
class TfrmSysVarInput final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmSysVarInput(QWidget *owner = nullptr);
};
