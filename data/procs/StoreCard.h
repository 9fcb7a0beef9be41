#pragma once

#include "core/Db.h"
#include "core/Money.h"

#include <QList>
#include <QString>

#include <optional>

// Stored-value cards (BSTORECARD): the balance BSOVERMONEY changes only through these functions, and
// every change is one row of the card ledger CZKMXB (card, document DJBH, the sale it belongs to
// XSNO, kind, signed change JE, balance after YE, time, operator). So for every card:
//   BSOVERMONEY = BSTOTALMONEY + the sum of JE over its rows that are not top-ups,
// since a top-up raises the loaded total BSTOTALMONEY and the balance alike.
//
// Each function runs on the caller's connection inside the caller's open transaction (or in a short
// transaction of its own when there is none), so a payment is stored with its sale or not at all.
// A refusal writes nothing and leaves the caller's transaction usable; the caller decides whether
// to roll back. A statement the database refuses throws DbError as every operation does.
namespace procs {

// The kinds of ledger rows (CZKMXB.LX).
inline const QString kCardPayment = QStringLiteral("消费");
inline const QString kCardReturn = QStringLiteral("退回");
inline const QString kCardTopUp = QStringLiteral("充值");

enum class CardStatus {
    Done,
    UnknownCard, // no card of that number: nothing written
    Overdraft,   // the balance is below the amount: nothing written
    BadAmount    // the amount is not above zero or finer than a cent: nothing written
};

struct CardResult
{
    CardStatus status = CardStatus::UnknownCard;
    Money balance; // after the change; on an overdraft the balance that was too small
    bool done() const { return status == CardStatus::Done; }
};

// Pays `amount` of sale `saleNo` from the card: the balance drops by the amount in one conditional
// statement (UPDATE ... WHERE BSOVERMONEY >= amount), so two tills paying with one card at once can
// never take more than the balance, and one ledger row (kind 消费, JE = -amount) records it.
// The payment window's stored-value card tender ("05") calls it inside the sale's transaction:
//   CardResult r = procs::takeFromStoreCard(db, cardNo, amount, saleNo, CurrentOperatorNo);
//   if (!r.done()) -> roll the sale back and say why (storeCardMessage(r)).
CardResult takeFromStoreCard(Db &db, const QString &cardNo, Money amount, const QString &saleNo,
                             const QString &operatorNo);

// Puts `amount` back on the card for document `documentNo` (a customer return) of sale `saleNo`
// that the card paid: balance up by the amount, one ledger row (kind 退回, JE = +amount). The loaded
// total stays.
CardResult putBackOnStoreCard(Db &db, const QString &cardNo, Money amount, const QString &documentNo,
                              const QString &saleNo, const QString &operatorNo);

// Loads `amount` more onto the card: loaded total and balance both up, one ledger row (kind 充值).
CardResult topUpStoreCard(Db &db, const QString &cardNo, Money amount, const QString &operatorNo);

// The card's balance; nullopt for an unknown card.
std::optional<Money> storeCardBalance(Db &db, const QString &cardNo);

// What the sale took from each card it was paid with, less what was put back for that sale since.
struct CardPaid
{
    QString cardNo;
    Money net;
};
QList<CardPaid> storeCardPaidForSale(Db &db, const QString &saleNo);

// A customer return puts back on the stored-value cards what it returns of the sales they paid,
// inside the return's transaction: for each sale, the return's amount (rounded to the cent) goes back
// to the cards that paid it, in card order, each up to what it paid of that sale and has not had back
// yet; the rest was paid otherwise. The cards are locked first (in card order), so two returns of one
// sale cannot both give back the same payment. Returns what each card got back.
struct SaleRefund
{
    QString saleNo;
    Money amount;
};
struct CardRefund
{
    QString cardNo;
    QString saleNo;
    Money amount;
    Money balance; // after
};
QList<CardRefund> putReturnBackOnStoreCards(Db &db, const QString &returnNo, const QList<SaleRefund> &refunds,
                                           const QString &operatorNo);

// One ledger row as the card statement shows it.
struct CardLedgerRow
{
    qint64 id = 0;
    QString time;       // yyyy-MM-dd hh:mm:ss
    QString kind;       // 消费 / 退回 / 充值
    QString documentNo; // the sale or return; empty for a top-up
    QString saleNo;     // the sale paid or returned; empty for a top-up
    Money change;       // signed change of the balance
    Money balance;      // after the change
    QString operatorNo;
};
// The card's ledger in the order it was written.
QList<CardLedgerRow> storeCardLedger(Db &db, const QString &cardNo);

// The cashier's text for a refusal ("储值卡余额不足，余额为3.50元！"); empty when done.
QString storeCardMessage(const CardResult &result);

} // namespace procs
