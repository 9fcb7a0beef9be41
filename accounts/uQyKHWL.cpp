/*
 * Sets up the balance query for the customer ledger and creates the customer detail window with
 * itself as owner.
 */
#include "accounts/uQyKHWL.h"

#include "accounts/uKHWLList.h"

TfrmQyKHWL::TfrmQyKHWL(QWidget *owner) : TfrmBaseQueryWL(accounts::Ledger::Customer, owner)
{
    setObjectName(QStringLiteral("frmQyKHWL"));
    setWindowTitle(QStringLiteral("客户往来查询"));
    FormCreate();
}

TfrmBaseWLList *TfrmQyKHWL::createLedgerWindow()
{
    return new TfrmKHWLList(this);
}
