#pragma once

#include "stock/uBaseOtherInput.h"

class QComboBox;
class QLineEdit;
class QTableView;

// 报损处理: damaged or lost goods written off against the receipt lines they came from.
class TfrmLose final : public TfrmBaseOtherInput
{
    Q_OBJECT
public:
    enum Column { ColCode = 1, ColName, ColUnit, ColPrice, ColCount, ColMoney, ColReceipt, ColStoreName, ColStore };

    explicit TfrmLose(QWidget *owner = nullptr);

    QList<stock::LossLine> document() const;

protected:
    void bitNextClick() override;
    void bitDeleteClick() override;
    void bitSaveClick() override;
    void bitPreviewClick() override;
    void bitPrintClick() override;

private:
    void FormCreate();
    void edProductNoKeyDown();
    void dgInDataDblClick();
    void edCountExit();
    void showTotal();

    QComboBox *lcbStore = nullptr;
    QLineEdit *edProductNo = nullptr;
    QLineEdit *edProductName = nullptr;
    QLineEdit *edUnit = nullptr;
    QLineEdit *edPrice = nullptr;
    QLineEdit *edCount = nullptr;
    QLineEdit *edMoney = nullptr;
    QLineEdit *edJHDNO = nullptr;
    QLineEdit *edLoseCount = nullptr;
    QLineEdit *edTotalMoney = nullptr;
    QTableView *dgInData = nullptr;
};
