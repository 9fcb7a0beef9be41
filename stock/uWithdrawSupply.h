#pragma once

#include "stock/uBaseOtherInput.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

// 供应商退货业务处理: goods sent back to the supplier against the receipt lines they came in on.
class TfrmWithdrawSupply final : public TfrmBaseOtherInput
{
    Q_OBJECT
public:
    enum Column { ColCode = 1, ColName, ColUnit, ColPrice, ColCount, ColMoney, ColReceipt, ColSupplier, ColStoreName,
                  ColStore };

    explicit TfrmWithdrawSupply(QWidget *owner = nullptr);

    QList<stock::ReturnLine> document() const;

protected:
    void bitNextClick() override;
    void bitDeleteClick() override;
    void bitSaveClick() override;
    void bitPreviewClick() override;

private:
    void FormCreate();
    void edProductNoKeyDown();
    void dgInDataDblClick();
    void edCountExit();
    void showTotal();

    QComboBox *lcbSupply = nullptr;
    QComboBox *lcbStore = nullptr;
    QLineEdit *edProductNo = nullptr;
    QLineEdit *edProductName = nullptr;
    QLineEdit *edUnit = nullptr;
    QLineEdit *edPrice = nullptr;
    QLineEdit *edCount = nullptr;
    QLineEdit *edExistCount = nullptr;
    QLineEdit *edJHNO = nullptr;
    QLabel *pnTotalMoney = nullptr;
    QTableView *dgInData = nullptr;
};
