#pragma once

#include "stock/uBaseOtherInput.h"

class QComboBox;
class QLineEdit;

// 调拨处理: goods moved from an issuing store to a receiving store.
class TfrmDPCL final : public TfrmBaseOtherInput
{
    Q_OBJECT
public:
    enum Column { ColCode = 1, ColName, ColUnit, ColCount, ColInName, ColIn, ColOutName, ColOut };

    explicit TfrmDPCL(QWidget *owner = nullptr);

    QList<stock::TransferLine> document() const;
    // The movement number of the transfer saved last in this window.
    QString LastTransferNo;

protected:
    void bitNextClick() override;
    void bitDeleteClick() override;
    void bitSaveClick() override;
    void bitPreviewClick() override;

private:
    void FormCreate();
    void edProductNoKeyDown();
    void edCountExit();

    QComboBox *lcbStore = nullptr;
    QComboBox *lcbOutStore = nullptr;
    QLineEdit *edProductNo = nullptr;
    QLineEdit *edProductName = nullptr;
    QLineEdit *edUnit = nullptr;
    QLineEdit *edCount = nullptr;
    QLineEdit *edOutCount = nullptr;
};
