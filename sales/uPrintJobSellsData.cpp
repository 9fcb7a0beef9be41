/*
 * Gives the shared payment window the name and title for wholesale receipts.
 */
#include "sales/uPrintJobSellsData.h"

TfrmPrintJobSellsData::TfrmPrintJobSellsData(sales::TillWindow &till, QWidget *owner)
    : sales::PaymentWindow(till, owner)
{
    setObjectName(QStringLiteral("frmPrintJobSellsData"));
    setWindowTitle(QStringLiteral("打印批发收款单"));
}
