/*
 * Sets up the retail till on the shared till window and supplies its payment window.
 */
#include "sales/uPOS.h"

#include "sales/uPrintSellsData.h"

TfrmPOS::TfrmPOS(QWidget *owner) : sales::TillWindow(sales::TillKind::Retail, owner)
{
    setObjectName(QStringLiteral("frmPOS"));
    setWindowTitle(QStringLiteral("零售业务处理"));
}

TfrmBase *TfrmPOS::createPaymentWindow()
{
    return new TfrmPrintSellsData(*this, this);
}
