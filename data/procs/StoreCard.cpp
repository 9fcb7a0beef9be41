/*
 * Moves money on and off stored-value cards and reports on the ledger those moves leave. Taking,
 * putting back and topping up check the amount, then pass through inTransaction to moveCard, which
 * does the conditional update and the ledger insert. The sums per sale and the return distribution
 * are worked out from the signed ledger rows, so a refund depends on earlier payments carrying
 * their sale number. Refusals come back as a CardResult, except in the return distribution, which
 * turns them into a DbError.
 */
#include "data/procs/StoreCard.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace procs {

namespace {

QVariant textOrNull(const QString &text);

// Money holds a hundred raw units to the cent here: raw 300 is three cents and passes, raw 350 is
// three and a half and is refused. Zero and negative amounts fail too, so callers choose the
// direction of the change themselves.
bool isWholeCents(Money m)
{
    return m.raw() > 0 && m.raw() % 100 == 0;
}

// Runs `work` in the caller's transaction, or in one of its own committed when it succeeded.
template<typename Work>
CardResult inTransaction(Db &db, Work work)
{
    // With a transaction already open, commit and rollback stay with the caller, even after a
    // refusal.
    if (db.inTransaction())
        return work();
    Transaction tx(db);
    const CardResult r = work();
    if (r.done())
        tx.commit();
    return r;
}

// Changes the balance by `change` (and the loaded total by `loaded`), refusing to go below zero in
// the statement itself, then writes the ledger row with the balance the statement left.
CardResult moveCard(Db &db, const QString &cardNoAsGiven, Money change, Money loaded, const QString &kind,
                    const QString &documentNo, const QString &saleNo, const QString &operatorNo)
{
    CardResult r;
    // A scanner may send blanks around the number; the card is stored without them.
    const QString cardNo = cardNoAsGiven.trimmed();
    // The change is bound twice, once to add and once to test. With a balance of 3.50 and a change
    // of -5.00 the test gives -1.50, so no row is updated and none is returned.
    QSqlQuery q = db.exec(QStringLiteral("UPDATE BSTORECARD SET BSOVERMONEY = BSOVERMONEY + ?, "
                                         "BSTOTALMONEY = BSTOTALMONEY + ? "
                                         "WHERE BSCARDNO = ? AND BSOVERMONEY + ? >= 0 RETURNING BSOVERMONEY"),
                          {change.toDb(), loaded.toDb(), cardNo, change.toDb()});
    const bool moved = q.next();
    if (moved)
        r.balance = Money::fromDb(q.value(0));
    q.finish();
    if (!moved) {
        // No row means either a missing card or too little money; this second read tells them
        // apart and supplies the balance for the message.
        const std::optional<Money> balance = storeCardBalance(db, cardNo);
        r.status = balance ? CardStatus::Overdraft : CardStatus::UnknownCard;
        r.balance = balance.value_or(Money());
        return r;
    }
    db.exec(QStringLiteral("INSERT INTO CZKMXB (BSCARDNO, DJBH, XSNO, LX, JE, YE, CZRQ, BNNO) "
                           "VALUES (?, ?, ?, ?, ?, ?, %1, ?)")
                .arg(db.nowExpr()),
            {cardNo, textOrNull(documentNo), textOrNull(saleNo), kind, change.toDb(), r.balance.toDb(), operatorNo});
    r.status = CardStatus::Done;
    return r;
}

QVariant textOrNull(const QString &text)
{
    // Top-ups pass empty numbers, stored as NULL rather than as an empty text, so a search by sale
    // number does not match them.
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

CardResult refuseAmount()
{
    CardResult r;
    r.status = CardStatus::BadAmount;
    return r;
}

} // namespace

CardResult takeFromStoreCard(Db &db, const QString &cardNo, Money amount, const QString &saleNo,
                             const QString &operatorNo)
{
    if (!isWholeCents(amount))
        return refuseAmount();
    // A payment's document is the sale itself, so the sale number fills both ledger columns. The
    // loaded total changes by zero.
    return inTransaction(db, [&] { return moveCard(db, cardNo, -amount, Money(), kCardPayment, saleNo, saleNo, operatorNo); });
}

CardResult putBackOnStoreCard(Db &db, const QString &cardNo, Money amount, const QString &documentNo,
                              const QString &saleNo, const QString &operatorNo)
{
    if (!isWholeCents(amount))
        return refuseAmount();
    return inTransaction(db, [&] { return moveCard(db, cardNo, amount, Money(), kCardReturn, documentNo, saleNo, operatorNo); });
}

CardResult topUpStoreCard(Db &db, const QString &cardNo, Money amount, const QString &operatorNo)
{
    if (!isWholeCents(amount))
        return refuseAmount();
    return inTransaction(db, [&] { return moveCard(db, cardNo, amount, amount, kCardTopUp, QString(), QString(), operatorNo); });
}

std::optional<Money> storeCardBalance(Db &db, const QString &cardNo)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT BSOVERMONEY FROM BSTORECARD WHERE BSCARDNO = ?"), {cardNo});
    if (!v.isValid())
        return std::nullopt;
    return Money::fromDb(v);
}

QList<CardPaid> storeCardPaidForSale(Db &db, const QString &saleNo)
{
    // Payments and the returns of the sale both carry its number.
    QSqlQuery q = db.exec(QStringLiteral("SELECT BSCARDNO, SUM(JE) FROM CZKMXB WHERE XSNO = ? AND LX IN (?, ?) "
                                         "GROUP BY BSCARDNO ORDER BY BSCARDNO"),
                          {saleNo, kCardPayment, kCardReturn});
    QList<CardPaid> paid;
    while (q.next()) {
        // Payments are stored negative and returns positive, hence the sign change: -10.00 and
        // +4.00 sum to -6.00, a net of 6.00. A card that has had everything back is left out.
        const Money net = -Money::fromDb(q.value(1));
        if (net.raw() > 0)
            paid.append({q.value(0).toString(), net});
    }
    return paid;
}

QList<CardRefund> putReturnBackOnStoreCards(Db &db, const QString &returnNo, const QList<SaleRefund> &refunds,
                                           const QString &operatorNo)
{
    QStringList sales;
    QHash<QString, Money> owed;
    for (const SaleRefund &r : refunds) {
        if (r.saleNo.isEmpty() || r.amount.raw() <= 0)
            continue;
        // A sale may occur in several refunds: it is listed once, to match the placeholders, while
        // its amounts add up in the hash.
        if (!sales.contains(r.saleNo))
            sales << r.saleNo;
        owed[r.saleNo] += r.amount;
    }
    QList<CardRefund> done;
    if (sales.isEmpty())
        return done;
    std::sort(sales.begin(), sales.end());
    const QString marks = QStringList(sales.size(), QStringLiteral("?")).join(u", ");
    QVariantList values;
    for (const QString &sale : std::as_const(sales))
        values << sale;
    // Most sales are not paid by card: one look at the ledger, and nothing more for them.
    QVariantList lockValues = values;
    lockValues << kCardPayment;
    // No transaction is opened in this function, so the row locks last as long as the caller's.
    QSqlQuery lock = db.exec(QStringLiteral("SELECT BSCARDNO FROM BSTORECARD WHERE BSCARDNO IN "
                                            "(SELECT BSCARDNO FROM CZKMXB WHERE XSNO IN (%1) AND LX = ?) "
                                            "ORDER BY BSCARDNO%2")
                                 .arg(marks, db.forUpdate()),
                             lockValues);
    bool any = false;
    while (lock.next())
        any = true;
    lock.finish();
    if (!any)
        return done;
    values << kCardPayment << kCardReturn;
    // The sums are read after the locks are taken; read earlier, they could miss what another
    // return was just putting back on the same cards.
    QSqlQuery q = db.exec(QStringLiteral("SELECT XSNO, BSCARDNO, SUM(JE) FROM CZKMXB WHERE XSNO IN (%1) AND LX IN (?, ?) "
                                         "GROUP BY XSNO, BSCARDNO ORDER BY XSNO, BSCARDNO")
                              .arg(marks),
                          values);
    struct Paid
    {
        QString saleNo;
        QString cardNo;
        Money net;
    };
    QList<Paid> paid;
    while (q.next())
        paid.append({q.value(0).toString(), q.value(1).toString(), -Money::fromDb(q.value(2))});
    q.finish();
    for (const Paid &p : std::as_const(paid)) {
        // A reference, so that what one card takes reduces what the next card of the same sale can
        // get.
        Money &left = owed[p.saleNo];
        // With 10.00 owed and cards that paid 6.00 and 7.00, the first gets 6.00 and the second
        // the remaining 4.00.
        const Money back = std::min(left.roundedToCents(), p.net);
        // Nothing is left to give or this card has been repaid; putBackOnStoreCard would refuse
        // such an amount as BadAmount.
        if (back.raw() <= 0)
            continue;
        const CardResult r = putBackOnStoreCard(db, p.cardNo, back, returnNo, p.saleNo, operatorNo);
        // Earlier cards may already be credited at this point, so a refusal is thrown instead of
        // returned as a partial list.
        if (!r.done())
            throw DbError(QStringLiteral("card %1 refused the return %2 of sale %3: %4")
                              .arg(p.cardNo, returnNo, p.saleNo, storeCardMessage(r)));
        left -= back;
        done.append({p.cardNo, p.saleNo, back, r.balance});
    }
    return done;
}

QList<CardLedgerRow> storeCardLedger(Db &db, const QString &cardNo)
{
    // The result columns are read by position below, so their order must match. The NULL numbers
    // of a top-up become empty strings through toString.
    QSqlQuery q = db.exec(QStringLiteral("SELECT MXNO, %1, LX, DJBH, XSNO, JE, YE, BNNO FROM CZKMXB WHERE BSCARDNO = ? "
                                         "ORDER BY MXNO")
                              .arg(db.dateTimeTextExpr(QStringLiteral("CZRQ"))),
                          {cardNo});
    QList<CardLedgerRow> rows;
    while (q.next()) {
        CardLedgerRow r;
        r.id = q.value(0).toLongLong();
        r.time = q.value(1).toString();
        r.kind = q.value(2).toString();
        r.documentNo = q.value(3).toString();
        r.saleNo = q.value(4).toString();
        r.change = Money::fromDb(q.value(5));
        r.balance = Money::fromDb(q.value(6));
        r.operatorNo = q.value(7).toString();
        rows.append(r);
    }
    return rows;
}

QString storeCardMessage(const CardResult &result)
{
    switch (result.status) {
    case CardStatus::Done:
        return QString();
    case CardStatus::UnknownCard:
        return QStringLiteral("该储值卡不存在，请重新刷卡！");
    case CardStatus::Overdraft:
        return QStringLiteral("储值卡余额不足，余额为%1元！").arg(result.balance.toString());
    case CardStatus::BadAmount:
        return QStringLiteral("金额必须大于零且精确到分，请重新输入！");
    }
    return QString();
}

} // namespace procs
