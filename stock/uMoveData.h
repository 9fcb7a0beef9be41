#pragma once

#include "stock/uBaseMoveData.h"

// 上传数据: uploads the products of the earlier list, the operators and the system variables.
class TfrmMoveData final : public TfrmBaseMoveData
{
    Q_OBJECT
public:
    explicit TfrmMoveData(QWidget *owner = nullptr);

private:
    void FormCreate();
};
