/*
 * Records the cash a cashier hands in against the takings summed for a day. One handIn stores a
 * single amount; the other also stores a row per tender. tenderTakings splits the summed sales by
 * tender, cashDue picks the cash part from that split, and the same split goes to the second
 * handIn. The outcome is a HandInStatus, which handInMessage turns into text.
 */
#include "sales/DayBalance.h"

#include "sales/Tenders.h"
#include "sales/TillLogic.h"

#include <QSet>
#include <QSqlQuery>

namespace sales {

QString handInMessage(HandInStatus status)
{
    // Both database outcomes leave the switch and share the busy message at the end.
    switch (status) {
    case HandInStatus::Saved:
        return QStringLiteral("数据已保存！");
    case HandInStatus::NotANumber:
        return QStringLiteral("实缴款额不是有效的金额，请重新输入！");
    case HandInStatus::NoSerialNumber:
    case HandInStatus::Failed:
        break;
    }
    return QStringLiteral("数据库忙，请稍后再试！");
}

HandInStatus handIn(TfrmDM &dm, const QString &operatorNo, const CashierTakings &takings,
                    const QDateTime &balanceDate, const QString &cashierName, const QString &handedText)
{
    // A hand-in is cash: whole cents and not negative.
    const auto handed = Money::parse(handedText);
    // The input is checked before a serial number is requested, so a mistyped amount uses none up.
    if (!handed || checkCash(handedText) != CashVerdict::Ok)
        return HandInStatus::NotANumber;
    const QString no = dm.GetSerialNo(operatorNo, QStringLiteral("j"));
    if (no.isEmpty())
        return HandInStatus::NoSerialNumber;
    // The hand-in is dated on the day whose takings it marks, whatever the date picker was moved to
    // after the sum.
    const QDateTime recorded = takings.day.isValid() ? QDateTime(takings.day, balanceDate.time()) : balanceDate;
    if (!dm.SaveCashierHandIn(no, recorded, takings.cashierNo, cashierName, *handed, takings))
        return HandInStatus::Failed;
    return HandInStatus::Saved;
}

QList<TenderTaking> tenderTakings(Db &db, const CashierTakings &takings)
{
    // The same rows the total was summed from: open, this cashier's, this day's, and among the sales summed.
    if (takings.saleNos.isEmpty())
        return {};
    return takingsByTender(db, takings.cashierNo, takings.day, true, takings.saleNos);
}

Money cashDue(const QList<TenderTaking> &byTender)
{
    for (const TenderTaking &t : byTender) {
        if (t.code == kCashTender)
            return t.due;
    }
    // No cash entry means no cash is due, which is not an error.
    return Money();
}

HandInStatus handIn(TfrmDM &dm, const QString &operatorNo, const CashierTakings &takings,
                    const QList<TenderTaking> &byTender, const QDateTime &balanceDate, const QString &cashierName,
                    const QString &cashCountedText, QString *handInNo)
{
    const auto counted = Money::parse(cashCountedText);
    if (!counted || checkCash(cashCountedText) != CashVerdict::Ok)
        return HandInStatus::NotANumber;
    // Only cash is counted by hand. With 480.00 counted and 120.00 due by card, the hand-in is
    // saved as 600.00.
    Money others;
    for (const TenderTaking &t : byTender) {
        if (t.code != kCashTender)
            others += t.due;
    }
    Db &db = dm.database();
    try {
        // The hand-in and its tender rows belong together, so commit comes only after both are
        // written.
        Transaction tx(db);
        const QString no = dm.GetSerialNo(operatorNo, QStringLiteral("j"));
        if (no.isEmpty())
            return HandInStatus::NoSerialNumber;
        const QDateTime recorded = takings.day.isValid() ? QDateTime(takings.day, balanceDate.time()) : balanceDate;
        if (!dm.SaveCashierHandIn(no, recorded, takings.cashierNo, cashierName, *counted + others, takings))
            return HandInStatus::Failed;
        // Cash as counted, the others as recorded; cash is listed even when none was taken but some counted.
        QList<TenderTaking> rows = byTender;
        // The added row has nothing due and the counted sum as paid, so the tender rows still add
        // up to the saved total.
        if (!std::any_of(rows.cbegin(), rows.cend(), [](const TenderTaking &t) { return t.code == kCashTender; })
            && !counted->isZero())
            rows.prepend({QString::fromUtf16(kCashTender), QString(), Money()});
        if (!rows.isEmpty()) {
            QStringList tuples;
            QVariantList values;
            for (const TenderTaking &t : std::as_const(rows)) {
                tuples << QStringLiteral("(?, ?, ?, ?)");
                // Four values per tuple, in the column order: number, tender, due, paid. Cash due
                // 500.00 but counted 480.00 gives 500.00 and 480.00; other tenders repeat the due
                // sum.
                values << no << t.code << t.due.toDb() << (t.code == kCashTender ? *counted : t.due).toDb();
            }
            db.exec(QStringLiteral("INSERT INTO SYYJKMXB (JKLSNO, FKNO, YJJE, SJJE) VALUES ") + tuples.join(u", "), values);
        }
        tx.commit();
        // Set only after the commit, so on failure the caller's string is unchanged. A null
        // pointer means the number is not wanted.
        if (handInNo)
            *handInNo = no;
    } catch (const DbError &) {
        return HandInStatus::Failed;
    }
    return HandInStatus::Saved;
}

} // namespace sales
