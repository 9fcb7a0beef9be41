/*
 * Sets up the wholesale till on the shared till window and supplies the payment window it opens.
 */
#include "sales/uJobPOS.h"

#include "sales/uPrintJobSellsData.h"

TfrmJobPOS::TfrmJobPOS(QWidget *owner) : sales::TillWindow(sales::TillKind::Wholesale, owner)
{
    setObjectName(QStringLiteral("frmJobPOS"));
    setWindowTitle(QStringLiteral("批发业务处理"));
}

TfrmBase *TfrmJobPOS::createPaymentWindow()
{
    return new TfrmPrintJobSellsData(*this, this);
}
