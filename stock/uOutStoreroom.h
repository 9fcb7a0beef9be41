#pragma once

#include "stock/uBaseOtherInput.h"

class QComboBox;
class QLineEdit;

// The two display-sample documents: goods issued from a store for display, and goods brought back
// from the shelf into a store. Whole quantities, no prices; sample stores are never offered.
class TfrmBaseSampleInput : public TfrmBaseOtherInput
{
    Q_OBJECT
public:
    QList<stock::SampleLine> document() const;

protected:
    enum class Kind { DisplayOut, ShelfReturn };
    TfrmBaseSampleInput(Kind kind, QWidget *owner);

    void bitNextClick() override;
    void bitDeleteClick() override;
    void bitSaveClick() override;
    void bitPreviewClick() override;
    void bitPrintClick() override;

private:
    void FormCreate();
    void findProduct();
    void edOutCountExit();
    int storeColumn() const { return m_kind == Kind::DisplayOut ? 6 : 5; }

    Kind m_kind;
    QComboBox *lcbStore = nullptr;
    QLineEdit *edProductNo = nullptr;
    QLineEdit *edProductName = nullptr;
    QLineEdit *edOutCount = nullptr;
    QLineEdit *edExistCount = nullptr;
};

// 出样处理: products issued from a store as display samples.
class TfrmOutStoreroom final : public TfrmBaseSampleInput
{
    Q_OBJECT
public:
    explicit TfrmOutStoreroom(QWidget *owner = nullptr) : TfrmBaseSampleInput(Kind::DisplayOut, owner) {}
};
