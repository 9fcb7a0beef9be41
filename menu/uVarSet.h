#pragma once

#include "core/uBase.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// 系统变量设置: the installation-wide settings of SYSVARIABLE on one screen. A stored value that
// does not read (a print mode or switch that is not a number) leaves its control as designed and
// is named in a message; the other values are filled.
class TfrmVarSet final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmVarSet(QWidget *owner = nullptr);

private:
    void buildControls();
    void FormCreate();
    void bitYesClick();
    void bitExitClick();

    QLineEdit *edBalaBegDate = nullptr;
    QLineEdit *edBalaEndDate = nullptr;
    QLineEdit *edCheckedDate = nullptr;
    QGroupBox *rgRetailSaleType = nullptr;
    QGroupBox *rgBatchSaleType = nullptr;
    QComboBox *lcbRetailStore = nullptr;
    QComboBox *lcbBatchStore = nullptr;
    QCheckBox *cbPrint = nullptr;
    QCheckBox *cbCheckStore = nullptr;
    QCheckBox *cbQuickScan = nullptr;
    QGroupBox *rgRetailPrintMode = nullptr;
    QGroupBox *rgBatchPrintMode = nullptr;
    QButtonGroup *m_retailPrintMode = nullptr;
    QButtonGroup *m_batchPrintMode = nullptr;
    QLabel *Panel1 = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitExit = nullptr;
};
