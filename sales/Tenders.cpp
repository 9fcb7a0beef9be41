/*
 * Reads the payment methods, sums a cashier's takings by them, and checks and splits a sale paid
 * by several of them. SplitPayment keeps the amount due, the tenders offered at its till and the
 * lines entered; its results are computed from these on each call, so they follow every change of
 * the lines. check should return Ok before stored is used, because the way stored spreads the
 * change relies on the limits check enforces. takingsByTender works from saved sales and leaves
 * out the on-account part, which is no money received.
 */
#include "sales/Tenders.h"

#include "core/Gbk.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace sales {

QList<Tender> readTenders(Db &db)
{
    QList<Tender> all;
    QSqlQuery q = db.exec(QStringLiteral("SELECT FKNO, FKMC, ZLBZ, QXBZ, SYBZ, PFBZ FROM FKFS ORDER BY FKNO"));
    while (q.next()) {
        Tender t;
        // Codes are trimmed because they are compared exactly with the tender constants and with
        // the lines' codes.
        t.code = q.value(0).toString().trimmed();
        t.name = q.value(1).toString().trimmed();
        t.givesChange = q.value(2).toInt() != 0;
        t.opensDrawer = q.value(3).toInt() != 0;
        t.inUse = q.value(4).toInt() != 0;
        t.wholesaleOnly = q.value(5).toInt() != 0;
        all << t;
    }
    return all;
}

QList<Tender> offeredTenders(const QList<Tender> &all, TillKind kind)
{
    QList<Tender> offered;
    for (const Tender &t : all) {
        // On account is not offered as a tender: SplitPayment derives it from what remains unpaid.
        if (!t.inUse || t.code == kOnAccountTender || (t.wholesaleOnly && kind == TillKind::Retail))
            continue;
        // A stored-value card pays at the retail till; the wholesale payment is as it was.
        if (t.code == kStoredValueTender && kind == TillKind::Wholesale)
            continue;
        offered << t;
    }
    return offered;
}

Money takenFromStoreCard(const QList<TenderLine> &lines, const QString &cardNo)
{
    Money taken;
    for (const TenderLine &l : lines) {
        // Adds up all lines of the same card, since one card may be entered more than once in a
        // payment.
        if (l.code == kStoredValueTender && l.reference == cardNo)
            taken += l.amount;
    }
    return taken;
}

QList<TenderTaking> takingsByTender(Db &db, const QString &cashierNo, const QDate &day, bool openOnly,
                                    const QStringList &onlySales)
{
    QList<TenderTaking> out;
    QHash<QString, QString> names;
    QStringList order;
    for (const Tender &t : readTenders(db)) {
        names.insert(t.code, t.name);
        order << t.code;
    }
    QHash<QString, Money> sums;
    // An empty list of sales means no restriction, as the test in the loop shows.
    const QSet<QString> only(onlySales.cbegin(), onlySales.cend());
    // The day as a range of date-times, bound as values: [day 00:00, next day 00:00).
    QSqlQuery q = db.exec(QStringLiteral("SELECT K.XSNO, K.SKMONEY, F.FKNO, F.FKJE FROM SYYSKB K "
                                         "LEFT JOIN XSFKB F ON F.XSNO = K.XSNO AND F.FKNO <> ? "
                                         "WHERE K.BNNO = ? AND K.SKDATE >= ? AND K.SKDATE < ?%1")
                              .arg(openOnly ? QStringLiteral(" AND K.JKFLAG = 0") : QString()),
                          {QString::fromUtf16(kOnAccountTender), cashierNo, QDateTime(day, QTime(0, 0)),
                           QDateTime(day.addDays(1), QTime(0, 0))});
    while (q.next()) {
        if (!only.isEmpty() && !only.contains(q.value(0).toString()))
            continue;
        // A sale without tender rows comes back once with a null code, and its whole received
        // amount counts as cash. The on-account code is excluded in the join condition for this
        // reason: in the WHERE clause the comparison with null would drop such sales. Where tender
        // rows exist, SKMONEY repeats on each and is ignored.
        if (q.value(2).isNull())
            sums[QString::fromUtf16(kCashTender)] += Money::fromDb(q.value(1));
        else
            sums[q.value(2).toString().trimmed()] += Money::fromDb(q.value(3));
    }
    // Known tenders come out in code order. take removes each sum as it is used, so only codes
    // without a table entry are left for the loop below.
    for (const QString &code : std::as_const(order)) {
        if (sums.contains(code))
            out.append({code, names.value(code), sums.take(code)});
    }
    // A tender deleted from the table since still counts, under its code.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        out.append({it.key(), it.key(), it.value()});
    return out;
}

SplitPayment::SplitPayment(TillKind kind, Money due, QList<Tender> tenders)
    : m_kind(kind), m_due(due), m_tenders(offeredTenders(tenders, kind))
{
}

// The pointer refers into m_tenders and holds only while that list is unchanged. Null means the
// tender is not offered at this till.
const Tender *SplitPayment::tender(const QString &code) const
{
    for (const Tender &t : m_tenders) {
        if (t.code == code)
            return &t;
    }
    return nullptr;
}

Money SplitPayment::tendered() const
{
    Money sum;
    for (const TenderLine &l : m_lines)
        sum += l.amount;
    return sum;
}

// Lines are tested in order and the first fault found is returned; the totals are compared only
// after every line has passed.
TenderVerdict SplitPayment::check() const
{
    if (m_lines.isEmpty())
        return TenderVerdict::Empty;
    Money noChange;
    for (const TenderLine &l : m_lines) {
        // Raw amounts have four decimals, so a whole cent is a multiple of 100: 12.34 is 123400
        // and passes, 12.345 is 123450 and is refused.
        if (l.amount.isNegative() || l.amount.isZero() || l.amount.raw() % 100 != 0)
            return TenderVerdict::BadAmount;
        const Tender *t = tender(l.code);
        if (!t)
            return TenderVerdict::UnknownTender;
        if (!gbk::fits(l.reference, 40))
            return TenderVerdict::ReferenceTooLong;
        if (!t->givesChange)
            noChange += l.amount;
    }
    // A card or phone payment is taken exactly: no change can come from it.
    if (noChange > m_due)
        return TenderVerdict::NonCashOver;
    // Only retail must be paid in full; at the wholesale till the shortfall becomes the on-account
    // amount.
    if (m_kind == TillKind::Retail && tendered() < m_due)
        return TenderVerdict::Short;
    return TenderVerdict::Ok;
}

QString SplitPayment::message(TenderVerdict verdict) const
{
    switch (verdict) {
    case TenderVerdict::Ok:
        return {};
    case TenderVerdict::Empty:
        return QStringLiteral("请输入付款方式和金额！");
    case TenderVerdict::BadAmount:
        return QStringLiteral("付款金额必须大于零并精确到分，请重新输入！");
    case TenderVerdict::UnknownTender:
        return QStringLiteral("该付款方式不可用，请重新选择！");
    case TenderVerdict::NonCashOver:
        return QStringLiteral("非现金付款超过应收金额，只有现金可以找零，请修改！");
    case TenderVerdict::Short:
        // The missing amount is computed now, so the lines must still be those that check judged.
        return QStringLiteral("付款金额不足，还差%1元！").arg((m_due - tendered()).toString());
    case TenderVerdict::ReferenceTooLong:
        return QStringLiteral("付款凭证号超过40个字节，请修改！");
    }
    return {};
}

Money SplitPayment::change() const
{
    // With 60 due, 50 by card and 20 in cash give 10 change.
    const Money over = tendered() - m_due;
    return over.isNegative() ? Money() : over;
}

Money SplitPayment::onAccount() const
{
    if (m_kind == TillKind::Retail)
        return Money();
    const Money rest = m_due - tendered();
    return rest.isNegative() ? Money() : rest;
}

bool SplitPayment::allCash() const
{
    // The size is tested first because front needs a non-empty list.
    return m_lines.size() == 1 && m_lines.front().code == kCashTender && m_lines.front().reference.trimmed().isEmpty();
}

bool SplitPayment::opensDrawer() const
{
    for (const TenderLine &l : m_lines) {
        const Tender *t = tender(l.code);
        // One such line is enough; a line whose tender is not offered is passed over.
        if (t && t->opensDrawer)
            return true;
    }
    return false;
}

QList<StoredTender> SplitPayment::stored() const
{
    QList<StoredTender> rows;
    // Change is paid from the change-giving lines, the last one first.
    Money change = this->change();
    // Both amounts start equal; only taken is reduced below, so tendered keeps what the customer
    // gave.
    for (const TenderLine &l : m_lines)
        rows.append({l.code, l.amount, l.amount, l.reference.trimmed()});
    for (qsizetype i = rows.size() - 1; i >= 0 && !change.isZero(); --i) {
        const Tender *t = tender(rows[i].code);
        if (!t || !t->givesChange)
            continue;
        // With 30 due and cash lines of 50 and 5, the change is 25: the last line gives 5 and
        // keeps 0, the first gives 20 and keeps 30. After a passed check the change-giving lines
        // can cover all of it, because the other tenders do not exceed the due amount.
        const Money part = std::min(change, rows[i].tendered);
        rows[i].taken -= part;
        change -= part;
    }
    // The extra row makes the taken amounts add up to the amount due: 60 paid on 100 gets a row of
    // 40 with nothing tendered.
    if (!onAccount().isZero())
        rows.append({QString::fromUtf16(kOnAccountTender), onAccount(), Money(), QString()});
    return rows;
}

} // namespace sales
