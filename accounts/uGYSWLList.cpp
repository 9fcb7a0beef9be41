/*
 * Ties the two-page account window to the supplier ledger and supplies its printed reports.
 * pageReport only chooses the report and fills its labels; the base class adds the statement and
 * opens the preview.
 */
#include "accounts/uGYSWLList.h"

#include "core/Settings.h"
#include "core/uBaseDataModule.h"
#include "reports/rep/uReportFamily.h"

#include <QDateEdit>

TfrmGYSWLList::TfrmGYSWLList(QWidget *owner) : TfrmBaseWLList(accounts::Ledger::Supplier, owner)
{
    setObjectName(QStringLiteral("frmGYSWLList"));
    setWindowTitle(QStringLiteral("厂商往来明细数据"));
    FormCreate();
}

std::unique_ptr<TfrmBaseReport> TfrmGYSWLList::pageReport(int page)
{
    const QString format = settings::shortDateFormat();
    std::unique_ptr<TfrmBaseReport> rep;
    // The two reports spell their label names with different capitals, so unit and start date are
    // set per branch, while lbenddate is common to both.
    if (page == 0) {
        rep = std::make_unique<TfrmRepcswl>(&appDb(), this);
        rep->setLabel(QStringLiteral("lbUnit"), PartyName);
        rep->setLabel(QStringLiteral("lbBegDate"), dtBegDate->date().toString(format));
    } else {
        rep = std::make_unique<TfrmRepsjmx>(&appDb(), this);
        rep->setLabel(QStringLiteral("lbunit"), PartyName);
        rep->setLabel(QStringLiteral("lbbegdate"), dtBegDate->date().toString(format));
    }
    rep->setLabel(QStringLiteral("lbenddate"), dtEndDate->date().toString(format));
    return rep;
}
