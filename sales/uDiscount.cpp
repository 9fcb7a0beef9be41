/*
 * Asks the cashier for a discount and decides whether it may be given, each through a modal
 * dialog. askDiscount returns the kind and value typed; approveDiscount judges a finished request
 * against the operator's limit and brings up the manager dialog when that limit does not cover it.
 * Each dialog writes its answer through a pointer to a local of the function that opened it, just
 * before accept(), so that variable has to outlive the dialog and counts only after an Accepted
 * result.
 */
#include "sales/uDiscount.h"

#include "core/EditHelpers.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sales {

namespace {

// "确定" and "取消" side by side; 取消 closes the dialog unanswered.
QHBoxLayout *confirmButtons(QDialog *dialog, QPushButton *&yes, QPushButton *&cancel)
{
    // The confirm button is handed back unconnected, because each dialog has its own check to run
    // before it may close.
    auto *buttons = new QHBoxLayout;
    yes = new QPushButton(QStringLiteral("确定"), dialog);
    yes->setObjectName(QStringLiteral("bitYes"));
    cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("bitCancel"));
    buttons->addWidget(yes);
    buttons->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

TfrmDiscount::TfrmDiscount(const QString &what, Money before, std::optional<Asked> *asked, QWidget *owner)
    : QDialog(owner), m_asked(asked)
{
    setObjectName(QStringLiteral("frmDiscount"));
    setWindowTitle(QStringLiteral("折扣"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("%1  金额：%2").arg(what, before.toString()), this));
    auto *form = new QFormLayout;
    edRebatePercent = new QLineEdit(this);
    edRebatePercent->setObjectName(QStringLiteral("edRebatePercent"));
    edits::installNumericKeyFilter(edRebatePercent);
    edRebateMoney = new QLineEdit(this);
    edRebateMoney->setObjectName(QStringLiteral("edRebateMoney"));
    edits::installNumericKeyFilter(edRebateMoney);
    form->addRow(QStringLiteral("折扣(%)"), edRebatePercent);
    form->addRow(QStringLiteral("优惠金额"), edRebateMoney);
    layout->addLayout(form);
    layout->addLayout(confirmButtons(this, bitYes, bitCancel));
    connect(bitYes, &QPushButton::clicked, this, [this] { bitYesClick(); });
    connect(edRebatePercent, &QLineEdit::returnPressed, this, [this] { bitYesClick(); });
    connect(edRebateMoney, &QLineEdit::returnPressed, this, [this] { bitYesClick(); });
    edRebatePercent->setFocus();
}

// Refused input shows a message and leaves the dialog open with the caller's answer still unset.
void TfrmDiscount::bitYesClick()
{
    // The percent box takes precedence when both are filled: 10 in percent and 5 in amount gives
    // Percent 10, while a blank percent and 5 in amount gives Amount 5.
    const bool byAmount = edRebatePercent->text().trimmed().isEmpty();
    const auto value = Money::parse((byAmount ? edRebateMoney : edRebatePercent)->text().trimmed());
    if (!value || value->isNegative() || value->isZero()) {
        ui::info(this, discountMessage(DiscountVerdict::Invalid));
        return;
    }
    *m_asked = Asked{byAmount ? DiscountKind::Amount : DiscountKind::Percent, *value};
    accept();
}

// The request is kept as a copy, but db and approver are held by reference and pointer and must
// stay valid while the dialog is open.
TfrmManagerAuth::TfrmManagerAuth(Db &db, const QString &reason, const DiscountRequest &request, QString *approver,
                                 QWidget *owner)
    : QDialog(owner), m_db(db), m_request(request), m_approver(approver)
{
    setObjectName(QStringLiteral("frmManagerAuth"));
    setWindowTitle(QStringLiteral("主管授权"));
    auto *layout = new QVBoxLayout(this);
    lbReason = new QLabel(reason, this);
    lbReason->setObjectName(QStringLiteral("lbReason"));
    layout->addWidget(lbReason);
    auto *form = new QFormLayout;
    edManagerNo = new QLineEdit(this);
    edManagerNo->setObjectName(QStringLiteral("edManagerNo"));
    edManagerNo->setMaxLength(3);
    edManagerPassword = new QLineEdit(this);
    edManagerPassword->setObjectName(QStringLiteral("edManagerPassword"));
    edManagerPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("主管工号"), edManagerNo);
    form->addRow(QStringLiteral("密码"), edManagerPassword);
    layout->addLayout(form);
    layout->addLayout(confirmButtons(this, bitYes, bitCancel));
    connect(bitYes, &QPushButton::clicked, this, [this] { bitYesClick(); });
    connect(edManagerPassword, &QLineEdit::returnPressed, this, [this] { bitYesClick(); });
    edManagerNo->setFocus();
}

void TfrmManagerAuth::bitYesClick()
{
    // The request goes along with the credentials, so the verdict concerns this particular
    // discount as well as the manager's identity.
    const ManagerVerdict verdict = checkManager(m_db, edManagerNo->text(), edManagerPassword->text(), m_request);
    if (verdict != ManagerVerdict::Approved) {
        // The number stays in its box, so a mistyped password can be entered again by itself.
        edManagerPassword->clear();
        ui::info(this, managerMessage(verdict));
        edManagerPassword->setFocus();
        return;
    }
    *m_approver = edManagerNo->text().trimmed();
    accept();
}

std::optional<TfrmDiscount::Asked> askDiscount(QWidget *owner, const QString &what, Money before)
{
    std::optional<TfrmDiscount::Asked> asked;
    if (ui::openModal(new TfrmDiscount(what, before, &asked, owner)) != QDialog::Accepted)
        return std::nullopt;
    return asked;
}

std::optional<QString> approveDiscount(QWidget *owner, Db &db, const QString &operatorNo, const DiscountRequest &request)
{
    const DiscountVerdict verdict = judgeDiscount(readDiscountLimit(db, operatorNo), request);
    switch (verdict) {
    case DiscountVerdict::Allowed:
        // An empty but present string means allowed without a manager; callers must test the
        // optional itself, not the text.
        return QString();
    case DiscountVerdict::Invalid:
        // An invalid request ends here, since a manager's approval is no remedy for it.
        ui::info(owner, discountMessage(verdict));
        return std::nullopt;
    case DiscountVerdict::AboveLimit:
    case DiscountVerdict::BelowLowest:
        break;
    }
    // An empty approver counts as a refusal, because returning it would read as the operator's own
    // limit having sufficed.
    QString approver;
    if (ui::openModal(new TfrmManagerAuth(db, discountMessage(verdict), request, &approver, owner)) != QDialog::Accepted
        || approver.isEmpty())
        return std::nullopt;
    return approver;
}

} // namespace sales
