/*
 * Sets up the shared settlement window for the customer ledger. The base receives the Design
 * first, and FormCreate runs last, after the window has its own name and title.
 */
#include "accounts/uClientBala.h"

TfrmClientBala::TfrmClientBala(QWidget *owner)
    : TfrmBaseWLBala({accounts::Ledger::Customer, QStringLiteral("收款"), QStringLiteral("lcbClient"),
                      QStringLiteral("客户"),
                      // "000" is the anonymous retail customer, who has no account.
                      QStringLiteral("Select KHNO, KHNAME From KHB Where KHNO <> '000' Order By KHNO")},
                     owner)
{
    setObjectName(QStringLiteral("frmClientBala"));
    setWindowTitle(QStringLiteral("收款"));
    FormCreate();
}
