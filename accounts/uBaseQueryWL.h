#pragma once

#include "accounts/AccountQueries.h"
#include "core/uBase.h"

class QDateEdit;
class QPushButton;
class QTableView;
class TfrmBaseWLList;

namespace query {
class LazyQueryModel;
}

// The balance of every party whose latest entry falls in a range of days, after a total row
// ("往来查询基类"); a double click opens the party's account ledger over the same range.
class TfrmBaseQueryWL : public TfrmBase
{
    Q_OBJECT
public:
    QDateEdit *dtBegDate = nullptr;
    QDateEdit *dtEndDate = nullptr;

    // Runs the balance query with the two dates shown; a refused statement throws DbError.
    void bitYesClick();
    // Opens the ledger of the current row's party.
    void dgBaseDblClick();

protected:
    TfrmBaseQueryWL(accounts::Ledger ledger, QWidget *owner);
    // The derived window's ledger window for a double-clicked party.
    virtual TfrmBaseWLList *createLedgerWindow() = 0;
    // The base creation, then the begin date moved to the ledger's earliest entry and a first
    // run whose failure leaves the grid empty.
    void FormCreate();

    QPushButton *bitYes = nullptr;
    QPushButton *bitExit = nullptr;
    QTableView *dgBase = nullptr;
    query::LazyQueryModel *qy = nullptr;

private:
    void buildControls();

    accounts::Ledger m_ledger;
};
