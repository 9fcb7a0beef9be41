#include "accounts/uBaseWLBala.h"

#include "core/Application.h"
#include "core/EditHelpers.h"
#include "core/Look.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/dm/uDM.h"
#include "reports/query/LazyQueryModel.h"
#include "reports/rep/uReportFamily.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

using accounts::Ledger;

namespace {

// The balance column stands out from the rest of the ledger.
class HighlightDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = QColor(255, 255, 200);
        option->font.setBold(true);
    }
};

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TfrmBaseWLBala::TfrmBaseWLBala(const Design &design, QWidget *owner)
    : TfrmBase(owner), m_design(design), m_saver(accounts::makeEntrySaver(design.ledger))
{
    setObjectName(QStringLiteral("frmBaseWLBala"));
    setWindowTitle(QStringLiteral("往来结算基类"));
    resize(790, 560);
    buildControls();
}

void TfrmBaseWLBala::buildControls()
{
    auto *layout = new QVBoxLayout(pnBaseHint);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);

    lcbParty = new QComboBox(pnBaseHint);
    lcbParty->setObjectName(m_design.partyListName);
    lcbParty->setMinimumWidth(220);
    edNo = edit(pnBaseHint, "edNo");
    edits::limitWidth(edNo, 15);
    edRemark = edit(pnBaseHint, "edRemark");
    edits::limitWidth(edRemark, 50);
    edMoney = edit(pnBaseHint, "edMoney");

    rgInOrOut = new QGroupBox(pnBaseHint);
    rgInOrOut->setObjectName(QStringLiteral("rgInOrOut"));
    rgInOrOut->setStyleSheet(QStringLiteral("QRadioButton { color: blue; }"));
    rgInOrOutItems = new QButtonGroup(rgInOrOut);
    auto *sides = new QHBoxLayout(rgInOrOut);
    const accounts::LedgerKind &kind = accounts::kindOf(m_design.ledger);
    for (int i = 0; i < 2; ++i) {
        auto *item = new QRadioButton(kind.sides[i], rgInOrOut);
        sides->addWidget(item);
        rgInOrOutItems->addButton(item, i);
    }
    rgInOrOutItems->button(0)->setChecked(true);

    // The new balance is shown, never typed.
    edYE = edit(pnBaseHint, "edYE");
    edYE->setReadOnly(true);
    edYE->setFocusPolicy(Qt::NoFocus);
    edYE->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: black; }")
                            .arg(look::colour(look::Colour::EntryField).name()));

    const std::pair<QString, QWidget *> rows[] = {{m_design.partyLabel, lcbParty},
                                                  {QStringLiteral("凭证号码"), edNo},
                                                  {QStringLiteral("摘要"), edRemark},
                                                  {QStringLiteral("金额"), edMoney}};
    int r = 0;
    for (const auto &[caption, control] : rows) {
        grid->addWidget(new QLabel(caption, pnBaseHint), r / 2, (r % 2) * 2);
        grid->addWidget(control, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    grid->addWidget(rgInOrOut, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("余额"), pnBaseHint), 2, 2);
    grid->addWidget(edYE, 2, 3);

    qy = new query::LazyQueryModel(this);
    qy->setColumns({{QStringLiteral("JSNO"), QStringLiteral("编号")},
                    {QStringLiteral("ZY"), QStringLiteral("摘要")},
                    {QStringLiteral("PZHM"), QStringLiteral("凭证号码")},
                    {QStringLiteral("DJBH"), QStringLiteral("单据编号")},
                    {QStringLiteral("JF"), QStringLiteral("借方"), query::FieldKind::Money},
                    {QStringLiteral("DF"), QStringLiteral("贷方"), query::FieldKind::Money},
                    {QStringLiteral("JD"), QStringLiteral("借贷")},
                    {QStringLiteral("YE"), QStringLiteral("余额"), query::FieldKind::Money},
                    {QStringLiteral("CZRQ"), QStringLiteral("操作日期")}});
    dgBase = new QTableView(pnBaseHint);
    dgBase->setObjectName(QStringLiteral("dgBase"));
    dgBase->setModel(qy);
    dgBase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgBase->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgBase->setItemDelegateForColumn(7, new HighlightDelegate(dgBase));
    dgBase->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    dgBase->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(dgBase, 1);

    auto *buttons = new QHBoxLayout;
    bitNext = button(pnBaseHint, "bitNext", QStringLiteral("下笔"));
    bitSave = button(pnBaseHint, "bitSave", QStringLiteral("存盘"));
    bitPreview = button(pnBaseHint, "bitPreview", QStringLiteral("预览"));
    bitPrint = button(pnBaseHint, "bitPrint", QStringLiteral("打印"));
    bitClose = button(pnBaseHint, "bitClose", QStringLiteral("退出"));
    buttons->addStretch();
    for (QPushButton *b : {bitNext, bitSave, bitPreview, bitPrint, bitClose})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    setTabOrder(lcbParty, edNo);
    setTabOrder(edNo, edRemark);
    setTabOrder(edRemark, edMoney);
    setTabOrder(edMoney, rgInOrOutItems->button(0));
    setTabOrder(rgInOrOutItems->button(0), rgInOrOutItems->button(1));

    onExit(lcbParty, [this] { lcbPartyExit(); });
    onExit(edMoney, [this] { edMoneyExit(); });
    connect(rgInOrOutItems, &QButtonGroup::idClicked, this, [this] { rgInOrOutClick(); });
    connect(bitNext, &QPushButton::clicked, this, [this] { bitNextClick(); });
    connect(bitSave, &QPushButton::clicked, this, [this] { bitSaveClick(); });
    connect(bitPreview, &QPushButton::clicked, this, [this] { bitPreviewClick(); });
    connect(bitPrint, &QPushButton::clicked, this, [this] { bitPrintClick(); });
    connect(bitClose, &QPushButton::clicked, this, [this] { bitCloseClick(); });
}

void TfrmBaseWLBala::FormCreate()
{
    TfrmBase::FormCreate();
    openPartyList();
}

void TfrmBaseWLBala::openPartyList()
{
    lcbParty->clear();
    try {
        QSqlQuery q = appDb().exec(m_design.partySql);
        while (q.next())
            lcbParty->addItem(q.value(1).toString(), q.value(0).toString());
    } catch (const DbError &) {
        // The list stays empty; the save then asks for a party.
    }
    lcbParty->setCurrentIndex(-1);
}

QString TfrmBaseWLBala::partyNo() const
{
    return lcbParty->currentIndex() < 0 ? QString() : lcbParty->currentData().toString();
}

int TfrmBaseWLBala::sideIndex() const
{
    return rgInOrOutItems->checkedId() == 1 ? 1 : 0;
}

void TfrmBaseWLBala::lcbPartyExit()
{
    if (lcbParty->currentText().isEmpty())
        return;
    m_ledgerParty = partyNo();
    qy->open(appDb(), {accounts::partyLedgerSql(appDb(), m_design.ledger), {m_ledgerParty}});
}

void TfrmBaseWLBala::edMoneyExit()
{
    if (!edMoney->text().isEmpty())
        rgInOrOutClick();
}

void TfrmBaseWLBala::rgInOrOutClick()
{
    TfrmDM *dm = TfrmDM::instance();
    if (!dm)
        return;
    const QString party = partyNo();
    const Money last = party.isEmpty() ? Money()
        : m_design.ledger == Ledger::Supplier ? dm->GetSupplierBalance(party)
                                              : dm->GetClientBalance(party);
    const std::optional<Money> amount = Money::parse(edMoney->text());
    if (!amount) {
        // The conversion error goes to the general error box; the balance stays as it was.
        app::reportError(std::invalid_argument(QStringLiteral("“%1”不是有效的金额").arg(edMoney->text()).toStdString()));
        return;
    }
    try {
        edYE->setText(accounts::continued(last, *amount, sideIndex()).toString());
    } catch (const MoneyOverflow &) {
        edYE->clear();
        ui::info(this, accounts::outOfRangeText());
    }
}

void TfrmBaseWLBala::bitSaveClick()
{
    if (m_saving)
        return;
    accounts::EntryDocument doc;
    doc.ledger = m_design.ledger;
    doc.operatorNo = CurrentOperatorNo;
    doc.partyNo = partyNo();
    doc.voucherNo = edNo->text();
    doc.summary = edRemark->text();
    doc.amountText = edMoney->text();
    doc.sideIndex = sideIndex();
    doc.shownBalance = edYE->text();

    m_saving = true;
    bitSave->setEnabled(false);
    accounts::EntryResult result;
    {
        // Whatever leaves the save, the button comes back.
        const auto again = qScopeGuard([this] {
            m_saving = false;
            bitSave->setEnabled(true);
        });
        result = accounts::saveEntry(appDb(), doc, m_saver);
    }

    switch (result.status) {
    case accounts::EntryStatus::Saved:
        break;
    case accounts::EntryStatus::NotANumber:
    case accounts::EntryStatus::NotPositive:
    case accounts::EntryStatus::OutOfRange:
        ui::info(this, accounts::entryMessage(m_design.ledger, result.status));
        focusAndSelect(edMoney);
        return;
    case accounts::EntryStatus::NoParty:
        ui::info(this, accounts::entryMessage(m_design.ledger, result.status));
        lcbParty->setFocus();
        return;
    case accounts::EntryStatus::NoSerialNumber:
    case accounts::EntryStatus::Failed:
    case accounts::EntryStatus::ConnectionLost:
    case accounts::EntryStatus::Unknown:
        // The typed values stay for another try; after an unknown outcome that try first looks
        // the entry up, so it is never stored twice.
        ui::info(this, accounts::entryMessage(m_design.ledger, result));
        return;
    }

    CurrentDocumentNo = result.entryNo;
    bitNextClick();
    // The balance stored with the entry, which another till's entry may have moved since the
    // amount was left.
    edYE->setText(result.balance.toString());
    ui::info(this, accounts::entryMessage(m_design.ledger, result.status));
}

void TfrmBaseWLBala::bitNextClick()
{
    ClearEdits();
    if (m_ledgerParty.isEmpty())
        return;
    try {
        qy->open(appDb(), {accounts::partyLedgerSql(appDb(), m_design.ledger), {m_ledgerParty}});
    } catch (const DbError &) {
        ui::info(this, QStringLiteral("系统忙，请退出后重新进入！"));
        close();
    }
}

void TfrmBaseWLBala::voucher(bool preview)
{
    // The entry saved last by this window or by any document window.
    if (m_design.ledger == Ledger::Supplier) {
        TfrmRepgysjs rep(&appDb(), this);
        rep.setParam(QStringLiteral("no"), CurrentDocumentNo);
        preview ? rep.preview() : rep.print();
    } else {
        TfrmRepkhjs rep(&appDb(), this);
        rep.setParam(QStringLiteral("NO"), CurrentDocumentNo);
        preview ? rep.preview() : rep.print();
    }
}

void TfrmBaseWLBala::bitPreviewClick()
{
    voucher(true);
}

void TfrmBaseWLBala::bitPrintClick()
{
    voucher(false);
}

void TfrmBaseWLBala::bitCloseClick()
{
    close();
}
