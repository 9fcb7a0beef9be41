#pragma once

#include "masterdata/uBaseInput.h"

// 操作员信息维护: operators. The password is kept as the salted hash the login checks: the grid shows a mask,
// the box masks typing and starts empty, a typed password is stored as its hash and an empty box keeps
// the stored one.
class TfrmInputOperator final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputOperator(QWidget *owner = nullptr);
};
