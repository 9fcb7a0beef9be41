#pragma once

#include "core/uBase.h"
#include "data/dm/uDM.h"
#include "sales/DayBalance.h"

class QComboBox;
class QTableWidget;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// 收银员日结: a cashier's open takings of a day are summed and handed in. The hand-in marks
// exactly the takings that were summed and shown: a sale saved after the amount was shown
// stays open for the next hand-in.
class TfrmOperatorDayBalance final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmOperatorDayBalance(QWidget *owner = nullptr);

private:
    void buildControls();
    void FormCreate();
    void lcbOperatorNoCloseUp();
    bool sumTakings(); // the chosen cashier's open takings of the chosen day; true when there are any
    void bitYesClick();
    void bitCloseClick();
    void bitPrintClick(); // the last hand-in's slip, each tender apart

    QDateTimeEdit *dtBalanceDate = nullptr;
    QComboBox *lcbOperatorNo = nullptr;
    QLabel *pnOperatorName = nullptr;
    QLabel *pnMoney = nullptr;
    QLineEdit *edTrueMoney = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitClose = nullptr;

    CashierTakings m_takings; // the rows behind the amount shown in pnMoney
    QList<sales::TenderTaking> m_byTender; // the same per tender, as sgTenders shows it
    QTableWidget *sgTenders = nullptr;
    QPushButton *bitPrint = nullptr;
    QString m_lastHandIn;
};
