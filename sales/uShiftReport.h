#pragma once

#include "core/uBase.h"
#include "sales/ShiftReport.h"

class QComboBox;
class QDateEdit;
class QPushButton;
class QTableWidget;

// 收银员交班报表: a cashier's figures of a day; "X报表" prints them as often as wanted, "Z报表"
// prints the final report once per cashier and day.
class TfrmShiftReport final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmShiftReport(QWidget *owner = nullptr);

private:
    void buildControls();
    void FormCreate();
    void showFigures();
    void bitPrintXClick();
    void bitPrintZClick();
    void print(bool final);

    QDateEdit *dtShiftDate = nullptr;
    QComboBox *lcbOperatorNo = nullptr;
    QTableWidget *sgShift = nullptr;
    QPushButton *bitPrintX = nullptr;
    QPushButton *bitPrintZ = nullptr;
    QPushButton *bitClose = nullptr;
    std::optional<sales::ShiftFigures> m_figures;
};
