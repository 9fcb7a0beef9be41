/*
 * Collects one cashier's figures for one day, turns them into report rows and records that the
 * final report was done. shiftFigures runs a separate statement for each figure, most of them
 * through countAndSum, and shiftRows only formats the result without touching the database.
 * recordVoidedLines supplies the table from which the deleted-line figures are later read.
 * recordFinal writes the row that shiftFigures looks for when it sets finalPrinted, so both must
 * use the same ISO text for the day.
 */
#include "sales/ShiftReport.h"

#include <QDateTime>
#include <QSqlQuery>

namespace sales {

namespace {

QVariantList dayRange(const QDate &day)
{
    // The end is the next midnight and is meant to be compared with <, so a sale at 23:59:59
    // belongs to the day and one at 00:00 to the next.
    return {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))};
}

// One row of count and money for a statement whose values are the cashier and the day's range.
std::pair<int, Money> countAndSum(Db &db, const QString &sql, const QString &cashierNo, const QDate &day)
{
    // Every statement passed in must have its placeholders in this order: cashier, start of day,
    // start of next day.
    QVariantList values{cashierNo};
    values += dayRange(day);
    QSqlQuery q = db.exec(sql, values);
    std::pair<int, Money> out;
    if (q.next()) {
        out.first = q.value(0).toInt();
        // SUM over no rows yields NULL, which counts as zero money.
        out.second = q.value(1).isNull() ? Money() : Money::fromDb(q.value(1));
    }
    q.finish();
    return out;
}

} // namespace

void recordVoidedLines(Db &db, const QString &operatorNo, const QList<VoidedLine> &lines)
{
    if (lines.isEmpty())
        return;
    QStringList tuples;
    QVariantList values;
    for (const VoidedLine &l : lines) {
        // Each line adds one tuple with five placeholders, the time coming from the database
        // expression. Two lines make two tuples and ten values, so the values below must keep the
        // column order of the INSERT, without the date.
        tuples << QStringLiteral("(?, %1, ?, ?, ?, ?)").arg(db.nowExpr());
        values << operatorNo << l.code << l.name << l.count << l.amount.toDb();
    }
    db.exec(QStringLiteral("INSERT INTO SCMXB (BNNO, SCDATE, SPNO, SPNAME, SPSL, ZJE) VALUES ") + tuples.join(u", "),
            values);
}

ShiftFigures shiftFigures(Db &db, const QString &cashierNo, const QDate &day)
{
    ShiftFigures f;
    f.cashierNo = cashierNo;
    f.day = day;
    f.cashierName = db.scalar(QStringLiteral("SELECT BNNAME FROM BMAN WHERE BNNO = ?"), {cashierNo}).toString();

    std::tie(f.salesCount, f.salesAmount) = countAndSum(
        db, QStringLiteral("SELECT COUNT(*), SUM(SPZE) FROM XSB WHERE BNNO = ? AND XSDATE >= ? AND XSDATE < ?"),
        cashierNo, day);
    // The join repeats a return for each of its detail lines, hence the DISTINCT: a return with
    // three lines counts once while its three amounts are summed. The LEFT JOIN keeps a return
    // without lines in the count.
    std::tie(f.returnsCount, f.returnsAmount) = countAndSum(
        db, QStringLiteral("SELECT COUNT(DISTINCT H.THDNO), SUM(M.JE) FROM KHTHSJB H LEFT JOIN KHTHMXB M ON M.THDNO = H.THDNO "
                           "WHERE H.BNNO = ? AND H.CZDATE >= ? AND H.CZDATE < ?"),
        cashierNo, day);
    std::tie(f.discountedLines, f.discounts) = countAndSum(
        db, QStringLiteral("SELECT COUNT(*), SUM(M.ZKJE) FROM XSMXB M JOIN XSB X ON X.XSNO = M.XSNO "
                           "WHERE X.BNNO = ? AND X.XSDATE >= ? AND X.XSDATE < ? AND M.ZKJE > 0"),
        cashierNo, day);
    // The account share is the amount due less the amount received, so 100 due and 60 received
    // adds 40.
    std::tie(f.onAccountCount, f.onAccount) = countAndSum(
        db, QStringLiteral("SELECT COUNT(*), SUM(SPZE - SKZE) FROM XSB WHERE BNNO = ? AND XSDATE >= ? AND XSDATE < ? "
                           "AND KHLX = 'P' AND SPZE > SKZE"),
        cashierNo, day);
    std::tie(f.heldCount, f.heldAmount) = countAndSum(
        db, QStringLiteral("SELECT COUNT(*), SUM(HJJE) FROM GDB WHERE CZYNO = ? AND GDDATE >= ? AND GDDATE < ?"),
        cashierNo, day);
    std::tie(f.voidedCount, f.voidedAmount) = countAndSum(
        db, QStringLiteral("SELECT COUNT(*), SUM(ZJE) FROM SCMXB WHERE BNNO = ? AND SCDATE >= ? AND SCDATE < ?"),
        cashierNo, day);
    // With openOnly false, takings already handed in are included.
    f.tenders = takingsByTender(db, cashierNo, day, false);
    for (const TenderTaking &t : std::as_const(f.tenders))
        f.takings += t.due;
    f.finalPrinted = db.scalar(QStringLiteral("SELECT COUNT(*) FROM SYYZB WHERE SYYNO = ? AND ZBDATE = ?"),
                               {cashierNo, day.toString(Qt::ISODate)})
                         .toInt()
        > 0;
    return f;
}

FinalStatus recordFinal(Db &db, const QString &cashierNo, const QDate &day, const QString &operatorNo)
{
    const QString dayText = day.toString(Qt::ISODate);
    try {
        // The key (cashier, day) lets one final report through; of two at once the second fails here.
        const int added = db.execCount(QStringLiteral("INSERT INTO SYYZB (SYYNO, ZBDATE, CZDATE, BNNO) SELECT ?, ?, %1, ? "
                                                      "WHERE NOT EXISTS (SELECT 1 FROM SYYZB WHERE SYYNO = ? AND ZBDATE = ?)")
                                           .arg(db.nowExpr()),
                                       {cashierNo, dayText, operatorNo, cashierNo, dayText});
        // The NOT EXISTS test makes the insert add no row when the report is already recorded, so
        // the row count tells the two outcomes apart.
        return added == 1 ? FinalStatus::Recorded : FinalStatus::AlreadyDone;
    } catch (const DbError &) {
        // The exception does not say whether the key or the database itself refused the insert.
        // Looking for the row decides it: if it is there, another call got in first; if not, or if
        // this query fails too, the result is Failed.
        try {
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM SYYZB WHERE SYYNO = ? AND ZBDATE = ?"), {cashierNo, dayText})
                    .toInt()
                > 0)
                return FinalStatus::AlreadyDone;
        } catch (const DbError &) {
        }
        return FinalStatus::Failed;
    }
}

QString finalMessage(FinalStatus status)
{
    switch (status) {
    case FinalStatus::Recorded:
        return {};
    case FinalStatus::AlreadyDone:
        return QStringLiteral("该收银员当日已打印Z报表，不能重复打印！");
    case FinalStatus::Failed:
        // Failed leaves the switch and shares the text below with any value outside the enum.
        break;
    }
    return QStringLiteral("数据库忙，请稍后再试！");
}

QString shiftTitle(bool final)
{
    return final ? QStringLiteral("收银员交班报表（Z）") : QStringLiteral("收银员交班报表（X）");
}

reports::DataSet shiftRows(const ShiftFigures &f, bool final)
{
    // The field order here must match the order of values in add below.
    reports::DataSet rows(
        {QStringLiteral("SYYNAME"), QStringLiteral("RQ"), QStringLiteral("LX"), QStringLiteral("XM"), QStringLiteral("BS"),
         QStringLiteral("JE")});
    const QString name = QStringLiteral("%1 %2").arg(f.cashierNo, f.cashierName);
    const QString day = f.day.toString(Qt::ISODate);
    const QString kind = final ? QStringLiteral("Z（终结）") : QStringLiteral("X（中间）");
    const auto add = [&](const QString &item, QVariant count, Money amount) {
        // Money goes into the row as its raw scaled integer, not as a decimal number.
        rows.addRow({name, day, kind, item, count, QVariant(qlonglong(amount.raw()))});
    };
    add(QStringLiteral("销售"), f.salesCount, f.salesAmount);
    add(QStringLiteral("退货"), f.returnsCount, f.returnsAmount);
    add(QStringLiteral("折扣"), f.discountedLines, f.discounts);
    // Tender rows and their sum have no count, so an empty variant leaves that field blank.
    for (const TenderTaking &t : f.tenders)
        add(QStringLiteral("收款：") + t.name, QVariant(), t.due);
    add(QStringLiteral("收款合计"), QVariant(), f.takings);
    add(QStringLiteral("挂账"), f.onAccountCount, f.onAccount);
    add(QStringLiteral("未结挂单"), f.heldCount, f.heldAmount);
    add(QStringLiteral("删除商品行"), f.voidedCount, f.voidedAmount);
    return rows;
}

} // namespace sales
