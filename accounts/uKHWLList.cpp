/*
 * Ties the two-page account window to the customer ledger and supplies its printed reports, to
 * which the base class then adds the statement.
 */
#include "accounts/uKHWLList.h"

#include "core/Settings.h"
#include "core/uBaseDataModule.h"
#include "reports/rep/uReportFamily.h"

#include <QDateEdit>

TfrmKHWLList::TfrmKHWLList(QWidget *owner) : TfrmBaseWLList(accounts::Ledger::Customer, owner)
{
    setObjectName(QStringLiteral("frmKHWLList"));
    setWindowTitle(QStringLiteral("客户往来数据"));
    FormCreate();
}

std::unique_ptr<TfrmBaseReport> TfrmKHWLList::pageReport(int page)
{
    std::unique_ptr<TfrmBaseReport> rep;
    // Both reports use the same label names here, so the labels are set once after the choice.
    if (page == 0)
        rep = std::make_unique<TfrmRepkhwl>(&appDb(), this);
    else
        rep = std::make_unique<TfrmRepkhsj>(&appDb(), this);
    const QString format = settings::shortDateFormat();
    rep->setLabel(QStringLiteral("lbUnit"), PartyName);
    rep->setLabel(QStringLiteral("lbbegdate"), dtBegDate->date().toString(format));
    rep->setLabel(QStringLiteral("lbenddate"), dtEndDate->date().toString(format));
    return rep;
}
