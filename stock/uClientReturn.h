#pragma once

#include "stock/uBaseOtherInput.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

// 客户退货处理: goods a customer bought come back into a store, each line against the sale line it
// was sold on, at that sale's price.
class TfrmClientReturn final : public TfrmBaseOtherInput
{
    Q_OBJECT
public:
    enum Column { ColCode = 1, ColName, ColUnit, ColPrice, ColCount, ColMoney, ColReceipt, ColSale, ColClient,
                  ColStoreName, ColStore };

    explicit TfrmClientReturn(QWidget *owner = nullptr);

    QList<stock::ReturnLine> document() const;

protected:
    void bitNextClick() override;
    void bitDeleteClick() override;
    void bitSaveClick() override;
    void bitPreviewClick() override;
    void bitPrintClick() override;

private:
    void FormCreate();
    void edProductNoKeyDown();
    void dgSellDataDblClick();
    void edCountExit();
    void showTotal();
    // The lines of this document taken from the same sale line (sale, receipt and product).
    std::function<bool(const QStringList &)> sameSaleLine(const QString &code, const QString &sale,
                                                          const QString &receipt) const;

    QComboBox *lcbClient = nullptr;
    QComboBox *lcbStore = nullptr;
    QLineEdit *edProductNo = nullptr;
    QLineEdit *edProductName = nullptr;
    QLineEdit *edUnit = nullptr;
    QLineEdit *edPrice = nullptr;
    QLineEdit *edCount = nullptr;
    QLineEdit *edRetuCount = nullptr;
    QLineEdit *edXSNO = nullptr;
    QLineEdit *edJHNO = nullptr;
    QLabel *pnTotalMoney = nullptr;
    QTableView *dgSellData = nullptr;
};
