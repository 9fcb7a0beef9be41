#pragma once

#include "accounts/AccountQueries.h"
#include "core/uBase.h"

#include <memory>

class QDateEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;
class TfrmBaseReport;

namespace query {
class LazyQueryModel;
}

// One party's account over a range of days on two pages ("显示往来明细基类"): its ledger entries
// and the business documents behind them, each printable. Opened from the balance queries, which
// set PartyNo, PartyName and the two dates before showing it.
class TfrmBaseWLList : public TfrmBase
{
    Q_OBJECT
public:
    QString PartyNo;
    QString PartyName;
    QDateEdit *dtBegDate = nullptr;
    QDateEdit *dtEndDate = nullptr;

    // Refills both pages with the dates shown; a failure leaves the pages as they were.
    void bitYesClick();
    // Previews the report of the active page.
    void BitBtn1Click();

protected:
    TfrmBaseWLList(accounts::Ledger ledger, QWidget *owner);
    // The report of a page (0 ledger, 1 documents) with the party and dates in its labels.
    virtual std::unique_ptr<TfrmBaseReport> pageReport(int page) = 0;

    void FormCreate();
    void FormActivate();
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    QTabWidget *pcWL = nullptr;
    QWidget *tsWLMX = nullptr;
    QWidget *tsSJMX = nullptr;
    QTableView *dgWL = nullptr;
    QTableView *dgSJ = nullptr;
    query::LazyQueryModel *qyWL = nullptr;
    query::LazyQueryModel *qySJ = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *bitExit = nullptr;

private:
    void buildControls();
    // Opens the statement into a fresh model and shows it; the old rows stay on failure.
    void refill(QTableView *grid, query::LazyQueryModel *&model, const QList<query::Column> &columns,
                const query::Statement &statement);

    accounts::Ledger m_ledger;
};
