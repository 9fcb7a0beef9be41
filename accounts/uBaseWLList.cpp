/*
 * Builds a window with two read-only grids and fills them by query for the party in PartyNo and
 * the dates in the two pickers. Showing or activating the window leads through FormActivate to
 * bitYesClick, the same path as the confirm button, and refill then swaps a new model into each
 * grid. PartyNo must be set before the window shows, because showing it already runs the queries.
 * Printing doesn't read the grids: it builds the statement again and hands it to the report that
 * the derived class makes in pageReport.
 */
#include "accounts/uBaseWLList.h"

#include "core/Settings.h"
#include "core/uBaseDataModule.h"
#include "reports/query/LazyQueryModel.h"
#include "reports/rep/uBaseReport.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QTableView *grid(QWidget *parent, const char *name)
{
    auto *g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Starts at today, so an opener that sets no date gets a range of one day.
QDateEdit *datePicker(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(settings::shortDateFormat());
    return d;
}

} // namespace

// The name and title set here are placeholders that the derived constructors replace before they
// call FormCreate.
TfrmBaseWLList::TfrmBaseWLList(accounts::Ledger ledger, QWidget *owner) : TfrmBase(owner), m_ledger(ledger)
{
    setObjectName(QStringLiteral("frmBaseWLList"));
    setWindowTitle(QStringLiteral("显示往来明细基类"));
    resize(980, 600);
    buildControls();
}

void TfrmBaseWLList::buildControls()
{
    auto *layout = new QVBoxLayout(pnBaseHint);
    pcWL = new QTabWidget(pnBaseHint);
    pcWL->setObjectName(QStringLiteral("pcWL"));
    tsWLMX = new QWidget(pcWL);
    tsWLMX->setObjectName(QStringLiteral("tsWLMX"));
    tsSJMX = new QWidget(pcWL);
    tsSJMX->setObjectName(QStringLiteral("tsSJMX"));
    dgWL = grid(tsWLMX, "dgWL");
    dgSJ = grid(tsSJMX, "dgSJ");
    (new QVBoxLayout(tsWLMX))->addWidget(dgWL);
    (new QVBoxLayout(tsSJMX))->addWidget(dgSJ);
    pcWL->addTab(tsWLMX, QStringLiteral("往来帐明细"));
    pcWL->addTab(tsSJMX, QStringLiteral("数据明细"));
    layout->addWidget(pcWL, 1);

    // These first models have columns but no statement. refill later deletes each one and puts its
    // successor in the same member.
    qyWL = new query::LazyQueryModel(this);
    qyWL->setColumns(accounts::ledgerPageColumns(m_ledger));
    dgWL->setModel(qyWL);
    qySJ = new query::LazyQueryModel(this);
    qySJ->setColumns(accounts::documentPageColumns(m_ledger));
    dgSJ->setModel(qySJ);

    auto *bar = new QHBoxLayout;
    dtBegDate = datePicker(pnBaseHint, "dtBegDate");
    dtEndDate = datePicker(pnBaseHint, "dtEndDate");
    bar->addWidget(new QLabel(QStringLiteral("起期"), pnBaseHint));
    bar->addWidget(dtBegDate);
    bar->addWidget(new QLabel(QStringLiteral("止期"), pnBaseHint));
    bar->addWidget(dtEndDate);
    bar->addStretch();
    bitYes = new QPushButton(QStringLiteral("确定"), pnBaseHint);
    bitYes->setObjectName(QStringLiteral("bitYes"));
    BitBtn1 = new QPushButton(QStringLiteral("打印"), pnBaseHint);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bitExit = new QPushButton(QStringLiteral("关闭"), pnBaseHint);
    bitExit->setObjectName(QStringLiteral("bitExit"));
    for (QPushButton *b : {bitYes, BitBtn1, bitExit})
        bar->addWidget(b);
    layout->addLayout(bar);

    connect(bitYes, &QPushButton::clicked, this, [this] { bitYesClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(bitExit, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmBaseWLList::FormCreate()
{
    TfrmBase::FormCreate();
}

void TfrmBaseWLList::FormActivate()
{
    bitYesClick();
}

void TfrmBaseWLList::changeEvent(QEvent *event)
{
    TfrmBase::changeEvent(event);
    // Qt sends ActivationChange when the window loses activation as well as when it gains it. The
    // isActiveWindow test keeps the queries to the gaining side.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmBaseWLList::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // The pages are filled when the window first shows, whether or not the platform activates it.
    FormActivate();
}

// The model is taken as a reference to the pointer, so qyWL or qySJ itself is moved on to the new
// model.
void TfrmBaseWLList::refill(QTableView *grid, query::LazyQueryModel *&model, const QList<query::Column> &columns,
                            const query::Statement &statement)
{
    auto *fresh = new query::LazyQueryModel(this);
    fresh->setColumns(columns);
    try {
        fresh->open(appDb(), statement);
    } catch (const std::exception &) {
        // The failed model is a child of the window and would otherwise stay in memory until the
        // window is destroyed.
        delete fresh;
        return;
    }
    // The grid gets the new model before the old one is deleted, so it is never left showing a
    // destroyed model.
    grid->setModel(fresh);
    delete model;
    model = fresh;
}

void TfrmBaseWLList::bitYesClick()
{
    const QDate begin = dtBegDate->date();
    const QDate end = dtEndDate->date();
    refill(dgWL, qyWL, accounts::ledgerPageColumns(m_ledger),
           accounts::ledgerPage(appDb(), m_ledger, PartyNo, begin, end));
    refill(dgSJ, qySJ, accounts::documentPageColumns(m_ledger),
           accounts::documentPage(appDb(), m_ledger, PartyNo, begin, end));
}

void TfrmBaseWLList::BitBtn1Click()
{
    // Tab order gives the page number: ledger 0, documents 1. An index other than 1 counts as the
    // ledger page.
    const int page = pcWL->currentIndex() == 1 ? 1 : 0;
    std::unique_ptr<TfrmBaseReport> rep = pageReport(page);
    const QDate begin = dtBegDate->date();
    const QDate end = dtEndDate->date();
    // Uses the dates now in the pickers, so a date changed without pressing bitYes is printed
    // although the grid still shows the earlier range.
    const query::Statement s = page == 0 ? accounts::ledgerPage(appDb(), m_ledger, PartyNo, begin, end)
                                         : accounts::documentPage(appDb(), m_ledger, PartyNo, begin, end);
    rep->setSql(s.sql, s.values);
    rep->preview();
}
