/*
 * Gives the shared payment window the name and title for retail receipts.
 */
#include "sales/uPrintSellsData.h"

TfrmPrintSellsData::TfrmPrintSellsData(sales::TillWindow &till, QWidget *owner) : sales::PaymentWindow(till, owner)
{
    setObjectName(QStringLiteral("frmPrintSellsData"));
    setWindowTitle(QStringLiteral("打印零售收款单"));
}
