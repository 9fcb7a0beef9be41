/*
 * Sets up the shared settlement window for the supplier ledger, calling FormCreate once the name
 * and title are set.
 */
#include "accounts/uSuppBala.h"

TfrmSuppBala::TfrmSuppBala(QWidget *owner)
    : TfrmBaseWLBala({accounts::Ledger::Supplier, QStringLiteral("付款"), QStringLiteral("lcbSupply"),
                      QStringLiteral("厂商"), QStringLiteral("Select CSNO, CSNAME From CSB Order By CSNO")},
                     owner)
{
    setObjectName(QStringLiteral("frmSuppBala"));
    setWindowTitle(QStringLiteral("付款"));
    FormCreate();
}
