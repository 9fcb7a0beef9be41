#include "accounts/uBaseQueryWL.h"

#include "accounts/uBaseWLList.h"
#include "core/Settings.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "reports/query/LazyQueryModel.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmBaseQueryWL::TfrmBaseQueryWL(accounts::Ledger ledger, QWidget *owner) : TfrmBase(owner), m_ledger(ledger)
{
    setObjectName(QStringLiteral("frmBaseQueryWL"));
    setWindowTitle(QStringLiteral("往来查询基类"));
    resize(640, 520);
    buildControls();
}

void TfrmBaseQueryWL::buildControls()
{
    auto *layout = new QVBoxLayout(pnBaseHint);
    auto *bar = new QHBoxLayout;
    const auto picker = [this](const char *name) {
        auto *d = new QDateEdit(QDate::currentDate(), pnBaseHint);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(settings::shortDateFormat());
        return d;
    };
    dtBegDate = picker("dtBegDate");
    dtEndDate = picker("dtEndDate");
    bar->addWidget(new QLabel(QStringLiteral("起期"), pnBaseHint));
    bar->addWidget(dtBegDate);
    bar->addWidget(new QLabel(QStringLiteral("止期"), pnBaseHint));
    bar->addWidget(dtEndDate);
    bar->addStretch();
    bitYes = new QPushButton(QStringLiteral("确定"), pnBaseHint);
    bitYes->setObjectName(QStringLiteral("bitYes"));
    bitExit = new QPushButton(QStringLiteral("退出"), pnBaseHint);
    bitExit->setObjectName(QStringLiteral("bitExit"));
    bar->addWidget(bitYes);
    bar->addWidget(bitExit);
    layout->addLayout(bar);

    qy = new query::LazyQueryModel(this);
    qy->setColumns(accounts::balanceColumns(m_ledger));
    dgBase = new QTableView(pnBaseHint);
    dgBase->setObjectName(QStringLiteral("dgBase"));
    dgBase->setModel(qy);
    dgBase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgBase->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgBase->setSelectionMode(QAbstractItemView::SingleSelection);
    dgBase->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    dgBase->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(dgBase, 1);

    connect(bitYes, &QPushButton::clicked, this, [this] { bitYesClick(); });
    connect(bitExit, &QPushButton::clicked, this, [this] { close(); });
    connect(dgBase, &QTableView::doubleClicked, this, [this] { dgBaseDblClick(); });
}

void TfrmBaseQueryWL::FormCreate()
{
    TfrmBase::FormCreate();
    dtBegDate->setDate(QDate::currentDate());
    dtEndDate->setDate(QDate::currentDate());
    try {
        if (const auto earliest = accounts::earliestEntryDay(appDb(), m_ledger))
            dtBegDate->setDate(*earliest);
        bitYesClick();
    } catch (const std::exception &) {
        // The grid stays empty; "确定" reports the cause.
    }
}

void TfrmBaseQueryWL::bitYesClick()
{
    qy->open(appDb(), accounts::balanceQuery(appDb(), m_ledger, dtBegDate->date(), dtEndDate->date()));
}

void TfrmBaseQueryWL::dgBaseDblClick()
{
    const int row = dgBase->currentIndex().row();
    if (row < 0)
        return;
    TfrmBaseWLList *ledger = createLedgerWindow();
    ledger->PartyNo = qy->rawValue(row, 0).toString();
    ledger->PartyName = qy->rawValue(row, 1).toString();
    ledger->dtBegDate->setDate(dtBegDate->date());
    ledger->dtEndDate->setDate(dtEndDate->date());
    ui::openModal(ledger);
}
