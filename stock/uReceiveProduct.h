#pragma once

#include "stock/uBaseOtherInput.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

// 入库业务处理: goods received from a supplier into the stores, one line per product.
class TfrmReceiveProduct final : public TfrmBaseOtherInput
{
    Q_OBJECT
public:
    enum Column { ColCode = 1, ColName, ColUnit, ColPrice, ColCount, ColMoney, ColStoreName, ColStore };

    explicit TfrmReceiveProduct(QWidget *owner = nullptr);

    // The grid's lines as the save takes them.
    stock::ReceiptDocument document() const;

protected:
    void bitNextClick() override;
    void bitDeleteClick() override;
    void bitSaveClick() override;
    void bitPreviewClick() override;

private:
    void FormCreate();
    void edProductNoKeyDown();
    void edCountExit();
    void showTotal();

    QLineEdit *edDocNo = nullptr;
    QComboBox *lcbFactory = nullptr;
    QComboBox *lcbSelfMan = nullptr;
    QLineEdit *edRemark = nullptr;
    QDateEdit *dtDate = nullptr;
    QLineEdit *edTotalMoney = nullptr;
    QComboBox *lcbStore = nullptr;
    QLineEdit *edProductNo = nullptr;
    QLineEdit *edProductName = nullptr;
    QLineEdit *edUnit = nullptr;
    QLineEdit *edPrice = nullptr;
    QLineEdit *edCount = nullptr;
    QLineEdit *edMoney = nullptr;
};
