#pragma once

#include "masterdata/uBaseInput.h"

// 部门信息维护: departments.
class TfrmInputDept final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputDept(QWidget *owner = nullptr);
};
