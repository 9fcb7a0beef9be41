#pragma once

#include "core/uBase.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// 系统变量设置: the installation-wide settings of SYSVARIABLE on one screen. A stored value that
// does not read (a print mode or switch that is not a number) leaves its control as designed and
// is named in a message; the other values are filled.
// The receipt printer's settings as the window holds them.
struct ReceiptPrinterChoice
{
    QString printer; // ReceiptPrinter
    QString paper;   // ReceiptPaper: "58" or "80"
    bool cashDrawer = true;
};

class TfrmVarSet final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmVarSet(QWidget *owner = nullptr);

    // "测试打印": prints a test receipt on the printer chosen in the window (not yet saved) and
    // opens the drawer; returns the printer's reason on failure, empty on success. The tills'
    // layer sets it, so that this window knows no printer itself.
    using TestPrinter = std::function<QString(const ReceiptPrinterChoice &)>;
    static void setTestPrinter(TestPrinter printer);

private:
    void buildControls();
    void FormCreate();
    void bitYesClick();
    void bitExitClick();
    void bitTestPrintClick();
    ReceiptPrinterChoice printerChoice() const;

    QLineEdit *edReceiptPrinter = nullptr;
    QComboBox *cbReceiptPaper = nullptr;
    QCheckBox *cbCashDrawer = nullptr;
    QPushButton *bitTestPrint = nullptr;

    QDateEdit *edBalaBegDate = nullptr;
    QDateEdit *edBalaEndDate = nullptr;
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
