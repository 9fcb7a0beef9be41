#pragma once

#include "masterdata/uBaseInput.h"

class QLabel;
class QLineEdit;

// 厂商商品维护: which supplier delivers which product. The key SANDPNO is always built from the
// supplier number, "-" and the product number when the row is saved.
class TfrmInputSupplyAndProduct final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputSupplyAndProduct(QWidget *owner = nullptr);

protected:
    void BitAddClick() override;
    bool beforePost() override;

private:
    void edProductNoExit();

    QLineEdit *edProductNo = nullptr;
    QLabel *pnName = nullptr;
};
