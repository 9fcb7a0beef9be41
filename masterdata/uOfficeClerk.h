#pragma once

#include "masterdata/uBaseInput.h"

// 工作人员信息维护: staff who are not operators.
class TfrmOfficeClerk final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmOfficeClerk(QWidget *owner = nullptr);

protected:
    void BitAddClick() override;
};
