/*
 * Sets up the balance query for the supplier ledger and makes the matching detail window, owned by
 * this one.
 */
#include "accounts/uQyGYSWL.h"

#include "accounts/uGYSWLList.h"

TfrmQyGYSWL::TfrmQyGYSWL(QWidget *owner) : TfrmBaseQueryWL(accounts::Ledger::Supplier, owner)
{
    setObjectName(QStringLiteral("frmQyGYSWL"));
    setWindowTitle(QStringLiteral("供应商往来查询"));
    FormCreate();
}

TfrmBaseWLList *TfrmQyGYSWL::createLedgerWindow()
{
    return new TfrmGYSWLList(this);
}
