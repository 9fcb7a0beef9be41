#pragma once

#include "masterdata/ProductLabels.h"
#include "masterdata/uBaseInput.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class DataLookupBox;

// 商品目录维护: the product catalogue, a master-table editor with the product's lookups, a search
// that shows the product's last business day, and the product number generator.
class TfrmProductInput final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmProductInput(QWidget *owner = nullptr);

protected:
    void BitAddClick() override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void openLookups();
    void bitFindClick();
    void edFindProductNoExit();
    void cbAutoSPNOClick();
    void bitPrintLabelClick();
    // The scale label of the current product for the weight typed in edLabelWeight (by the first
    // scale code format); nullopt, after saying why, when none can be made.
    std::optional<labels::LabelProduct> scaleLabel(const labels::LabelProduct &product);
    bool beforePost() override;
    void generateProductNo();

    QLineEdit *edProductSerialNo = nullptr;
    DataLookupBox *lcbKind = nullptr;
    DataLookupBox *lcbUnit = nullptr;
    DataLookupBox *cbSupply = nullptr;
    DataLookupBox *lcbDept = nullptr;
    QLineEdit *edFindProductNo = nullptr;
    QPushButton *bitFind = nullptr;
    QLabel *pnLastDate = nullptr;
    QCheckBox *cbAutoSPNO = nullptr;
    QSpinBox *seLabelCount = nullptr;
    QPushButton *bitPrintLabel = nullptr;
    QLineEdit *edLabelWeight = nullptr;
    QPushButton *bitScaleFormat = nullptr;
};
