#include "masterdata/uInputStoreCard.h"

#include "core/Db.h"
#include "core/Log.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/procs/StoreCard.h"
#include "masterdata/uCardStatement.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmInputStoreCard::TfrmInputStoreCard(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputStoreCard"));
    KeyFieldName = QStringLiteral("BSCARDNO");
    AllowEdit = false;
    using C = InputField::Control;
    using K = EditorModel::Kind;
    setupTable(QStringLiteral("储值卡信息维护"), QStringLiteral("储值卡表"), QStringLiteral("BSTORECARD"), QString(),
               QStringLiteral("BSCARDNO"),
               {
                   {QStringLiteral("BSCARDNO"), QStringLiteral("卡号"), QString(), K::Text, 20, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("BSTOTALMONEY"), QStringLiteral("总额"), QStringLiteral("面值总额"), K::Money, 0, C::Edit, {}, {}, 2,
                    QString()},
                   {QStringLiteral("BSOVERMONEY"), QStringLiteral("余额"), QString(), K::Money, 0, C::None, {}, {}, 2, QString()},
               });
    edTopUp = new QLineEdit(this);
    edTopUp->setObjectName(QStringLiteral("edTopUp"));
    edTopUp->setMaxLength(12);
    bitTopUp = new QPushButton(QStringLiteral("充值"), this);
    bitTopUp->setObjectName(QStringLiteral("bitTopUp"));
    bitStatement = new QPushButton(QStringLiteral("对帐单"), this);
    bitStatement->setObjectName(QStringLiteral("bitStatement"));
    auto *row = new QHBoxLayout;
    row->addWidget(edTopUp, 1);
    row->addWidget(bitTopUp);
    row->addWidget(bitStatement);
    m_form->addRow(QStringLiteral("充值金额"), row);
    connect(bitTopUp, &QPushButton::clicked, this, [this] { bitTopUpClick(); });
    connect(bitStatement, &QPushButton::clicked, this, [this] { bitStatementClick(); });
    FormCreate();
}

bool TfrmInputStoreCard::beforePost()
{
    const QVariant total = fieldValue(QStringLiteral("BSTOTALMONEY"));
    const int row = currentRow();
    return row >= 0 && qy->QSqlTableModel::setData(qy->index(row, qy->columnOf(QStringLiteral("BSOVERMONEY"))), total);
}

QString TfrmInputStoreCard::browsedCard() const
{
    if (state() != State::Browse || currentRow() < 0)
        return QString();
    return fieldValue(QStringLiteral("BSCARDNO")).toString();
}

void TfrmInputStoreCard::bitTopUpClick()
{
    const QString card = browsedCard();
    if (card.isEmpty()) {
        ui::info(this, QStringLiteral("请先选择储值卡！"));
        return;
    }
    const std::optional<Money> amount = Money::parse(edTopUp->text());
    procs::CardResult r;
    r.status = procs::CardStatus::BadAmount;
    if (amount) {
        try {
            r = procs::topUpStoreCard(appDb(), card, *amount, CurrentOperatorNo);
        } catch (const DbError &e) {
            applog::error(QStringLiteral("card"), QStringLiteral("top-up of card %1 failed: %2").arg(card, e.text()));
            ui::info(this, QStringLiteral("数据库忙，请稍后再试！"));
            return;
        }
    }
    if (!r.done()) {
        ui::info(this, procs::storeCardMessage(r));
        edTopUp->setFocus();
        edTopUp->selectAll();
        return;
    }
    applog::info(QStringLiteral("card"), QStringLiteral("card %1 topped up by %2 by operator %3")
                                             .arg(card, amount->toString(), CurrentOperatorNo));
    edTopUp->clear();
    reopenAt(card);
    ui::info(this, QStringLiteral("充值成功，余额为%1元！").arg(r.balance.toString()));
}

void TfrmInputStoreCard::bitStatementClick()
{
    const QString card = browsedCard();
    if (card.isEmpty()) {
        ui::info(this, QStringLiteral("请先选择储值卡！"));
        return;
    }
    ui::openModal(new TfrmCardStatement(card, this));
}
