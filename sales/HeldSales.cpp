/*
 * Keeps put-aside sales in GDB, with their lines in GDMXB, and lends each to one till at a time.
 * hold stores a sale, list shows what a till may recall, and take marks the row with the till's
 * name and the time. A marked sale stays stored until removeRecalled deletes it with the payment,
 * discard drops it, or hold replaces it. The deletes in hold and discard match the till's name as
 * well as the number, so they miss a sale that another till has since taken. restore puts a taken
 * sale back on the grid.
 */
#include "sales/HeldSales.h"

#include "data/AuditLog.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSysInfo>

#include <algorithm>

namespace sales::held {

namespace {

// These numbers are stored in GDKIND and read back by take, so changing them would misread sales
// already held.
int kindValue(TillKind kind)
{
    return kind == TillKind::Wholesale ? 1 : 0;
}

// Copies the cells as text, so prices and amounts are stored as the grid shows them and not
// calculated again.
SellsGrid::Entry entryOfRow(const SellsGrid &grid, int row)
{
    SellsGrid::Entry e;
    e.productNo = grid.cell(row, SellsGrid::ColCode);
    e.productName = grid.cell(row, SellsGrid::ColName);
    e.price = grid.cell(row, SellsGrid::ColPrice);
    e.rebate = grid.cell(row, SellsGrid::ColRebate);
    e.count = grid.cell(row, SellsGrid::ColCount);
    e.memPrice = grid.cell(row, SellsGrid::ColMemPrice);
    e.store = grid.cell(row, SellsGrid::ColStore);
    e.unit = grid.cell(row, SellsGrid::ColUnit);
    e.offName = grid.cell(row, SellsGrid::ColOffName);
    e.offNo = grid.cell(row, SellsGrid::ColOffNo);
    e.labelAmount = grid.cell(row, SellsGrid::ColLabelAmount);
    e.listPrice = grid.cell(row, SellsGrid::ColListPrice);
    e.approver = grid.cell(row, SellsGrid::ColApprover);
    e.preMemberPrice = grid.cell(row, SellsGrid::ColPreMemberPrice);
    return e;
}

// Shared by the whole process; list and take bind it where mayTake expects the seconds.
int g_takenTimeoutSeconds = 600;

// Rows this till may take: free, its own, or taken longer ago than the timeout (server time).
QString mayTake(const Db &db)
{
    // Both forms leave one placeholder for the seconds: 600 makes SQLite's modifier '-600
    // seconds'.
    const QString expired = db.isSqlite()
                                ? QStringLiteral("QDSJ <= datetime('now','localtime', '-' || ? || ' seconds')")
                                : QStringLiteral("QDSJ <= LOCALTIMESTAMP(0) - make_interval(secs => ?)");
    // Callers bind the till first and the seconds second. The outer brackets are needed because
    // callers join this with AND: without them the OR would let through rows of another number or
    // kind.
    return QStringLiteral("(QDZD IS NULL OR QDZD = ? OR %1)").arg(expired);
}

} // namespace

QString thisTill()
{
    // Built once and kept, because a new random part on each call would stop the till from
    // recognising its own marks. A restarted program gets a new name, so what it had recalled
    // before is offered again only after the timeout.
    static const QString till = QStringLiteral("%1/%2/%3")
                                    .arg(QSysInfo::machineHostName().left(40))
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(QRandomGenerator::global()->generate() & 0xffff, 4, 16, QLatin1Char('0'));
    return till;
}

int takenTimeoutSeconds()
{
    return g_takenTimeoutSeconds;
}

void setTakenTimeoutSeconds(int seconds)
{
    // A negative value becomes 0, and a mark then no longer keeps other tills away once its time
    // is reached.
    g_takenTimeoutSeconds = std::max(0, seconds);
}

qint64 hold(Db &db, const HeldSale &h, const SellsGrid &grid, qint64 replaces, const QString &till)
{
    Transaction tx(db);
    if (replaces > 0) {
        // The lines go first, since they are found through the GDB row; after that row's deletion
        // the subquery would match nothing and they would be left behind.
        db.exec(QStringLiteral("DELETE FROM GDMXB WHERE GDNO IN (SELECT GDNO FROM GDB WHERE GDNO = ? AND QDZD = ?)"),
                {replaces, till});
        db.exec(QStringLiteral("DELETE FROM GDB WHERE GDNO = ? AND QDZD = ?"), {replaces, till});
    }
    // A sale without a member stores NULL, not an empty text.
    const QVariant card = grid.hasMember() ? QVariant(grid.memberCardNo()) : QVariant(QMetaType::fromType<QString>());
    // The total and the card come from the grid; header fields such as h.total, h.memberCardNo and
    // h.lines are not read. RETURNING hands back the number the database gave the row, which the
    // lines need as their key.
    QSqlQuery ins = db.exec(QStringLiteral("INSERT INTO GDB (GDKIND, CZYNO, CKNO, KHNO, KHNAME, ADDR, PHONE, GDDATE, HJJE, HYKH)"
                                           " VALUES (?, ?, ?, ?, ?, ?, ?, %1, ?, ?) RETURNING GDNO")
                                .arg(db.nowExpr()),
                            {kindValue(h.kind), h.operatorNo, h.storeNo, h.customerNo, h.customerName, h.address,
                             h.phone, grid.total().toDb(), card});
    if (!ins.next())
        throw DbError(QStringLiteral("the held sale got no number"));
    const qint64 id = ins.value(0).toLongLong();
    ins.finish();
    const QString insertLine = QStringLiteral(
        "INSERT INTO GDMXB (GDNO, HH, SPNO, SPNAME, SJ, ZK, SL, ZDJG, CKNAME, DW, YYNAME, YYNO, BQJE, PJ, HYQJ, ZKSP)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int row = 1; grid.isLineRow(row); ++row) {
        const SellsGrid::Entry e = entryOfRow(grid, row);
        // The values must follow the column list above. Its last three are list price, price
        // before the member price and approver, which is not the order entryOfRow fills them in.
        // The row number goes into HH, by which take sorts.
        db.exec(insertLine, {id, row, e.productNo, e.productName, e.price, e.rebate, e.count, e.memPrice, e.store,
                             e.unit, e.offName, e.offNo, e.labelAmount, e.listPrice, e.preMemberPrice, e.approver});
    }
    tx.commit();
    return id;
}

QList<HeldSale> list(Db &db, TillKind kind, const QString &till)
{
    QList<HeldSale> out;
    // Bound in order: the kind, then the till and the seconds for mayTake. Counting in a subquery
    // keeps a sale without lines in the list, with a count of 0.
    QSqlQuery q = db.exec(QStringLiteral("SELECT G.GDNO, G.CZYNO, G.CKNO, G.KHNO, G.KHNAME, G.ADDR, G.PHONE, %1, G.HJJE,"
                                         " (SELECT COUNT(*) FROM GDMXB M WHERE M.GDNO = G.GDNO)"
                                         " FROM GDB G WHERE G.GDKIND = ? AND %2 ORDER BY G.GDNO")
                              .arg(db.dateTimeTextExpr(QStringLiteral("G.GDDATE")), mayTake(db)),
                          {kindValue(kind), till, g_takenTimeoutSeconds});
    while (q.next()) {
        // HYKH is not selected, so memberCardNo stays empty here even for a sale with a card; take
        // reads it.
        HeldSale h;
        h.id = q.value(0).toLongLong();
        h.kind = kind;
        h.operatorNo = q.value(1).toString();
        h.storeNo = q.value(2).toString();
        h.customerNo = q.value(3).toString();
        h.customerName = q.value(4).toString();
        h.address = q.value(5).toString();
        h.phone = q.value(6).toString();
        // The format must match the text the query produces, or heldAt becomes an invalid date.
        h.heldAt = QDateTime::fromString(q.value(7).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        h.total = Money::fromDb(q.value(8));
        h.lineCount = q.value(9).toInt();
        out.append(h);
    }
    return out;
}

// An update count other than 1 means the sale is gone or marked by another till within the
// timeout, and both give nullopt. The till's name is bound twice, as the new mark and for
// mayTake's test. A till may take its own sale again, which renews QDSJ and restarts the timeout.
std::optional<HeldSale> take(Db &db, qint64 id, const QString &till)
{
    Transaction tx(db);
    // The mark is set first: of two tills taking the same sale, the second one's update waits for
    // (PostgreSQL: the row lock) or comes after (SQLite: the write lock taken at BEGIN) the first
    // one's commit, and then no longer finds the row free.
    if (db.execCount(QStringLiteral("UPDATE GDB SET QDZD = ?, QDSJ = %1 WHERE GDNO = ? AND %2").arg(db.nowExpr(), mayTake(db)),
                     {till, id, till, g_takenTimeoutSeconds})
        != 1)
        return std::nullopt;
    QSqlQuery h = db.exec(QStringLiteral("SELECT GDKIND, CZYNO, CKNO, KHNO, KHNAME, ADDR, PHONE, HJJE, HYKH FROM GDB WHERE GDNO = ?"),
                          {id});
    if (!h.next())
        return std::nullopt;
    // GDDATE is not read, so heldAt stays unset in a recalled sale.
    HeldSale sale;
    sale.id = id;
    // Any stored value other than 1 counts as retail.
    sale.kind = h.value(0).toInt() == 1 ? TillKind::Wholesale : TillKind::Retail;
    sale.operatorNo = h.value(1).toString();
    sale.storeNo = h.value(2).toString();
    sale.customerNo = h.value(3).toString();
    sale.customerName = h.value(4).toString();
    sale.address = h.value(5).toString();
    sale.phone = h.value(6).toString();
    sale.total = Money::fromDb(h.value(7));
    sale.memberCardNo = h.value(8).toString();
    h.finish();
    // HH is the row number hold wrote; restore relies on this order to rebuild the grid.
    QSqlQuery q = db.exec(QStringLiteral("SELECT SPNO, SPNAME, SJ, ZK, SL, ZDJG, CKNAME, DW, YYNAME, YYNO, BQJE,"
                                         " PJ, HYQJ, ZKSP FROM GDMXB WHERE GDNO = ? ORDER BY HH"),
                          {id});
    while (q.next()) {
        SellsGrid::Entry e;
        e.productNo = q.value(0).toString();
        e.productName = q.value(1).toString();
        e.price = q.value(2).toString();
        e.rebate = q.value(3).toString();
        e.count = q.value(4).toString();
        e.memPrice = q.value(5).toString();
        e.store = q.value(6).toString();
        e.unit = q.value(7).toString();
        e.offName = q.value(8).toString();
        e.offNo = q.value(9).toString();
        e.labelAmount = q.value(10).toString();
        // NULL in a sale held before these were kept: the line comes back as it was then.
        e.listPrice = q.value(11).toString();
        e.preMemberPrice = q.value(12).toString();
        e.approver = q.value(13).toString();
        sale.lines.append(e);
    }
    q.finish();
    sale.lineCount = int(sale.lines.size());
    tx.commit();
    return sale;
}

void removeRecalled(Db &db, qint64 id)
{
    // Outside a transaction the deletes would stand apart from the sale's own save, and a failure
    // between them could lose the held sale or leave it on offer after payment.
    if (!db.inTransaction())
        throw DbError(QStringLiteral("removeRecalled needs the sale's open transaction"));
    // Goes by the number alone, without testing the mark, so the id must be one the caller got
    // from take.
    db.exec(QStringLiteral("DELETE FROM GDMXB WHERE GDNO = ?"), {id});
    db.exec(QStringLiteral("DELETE FROM GDB WHERE GDNO = ?"), {id});
}

bool discard(Db &db, qint64 id, const QString &till)
{
    Transaction tx(db);
    // The lines as they were held, for the audit log's row.
    QVariantMap lines;
    // Read before the deletes below, after which the old lines could no longer be logged.
    QSqlQuery q = db.exec(QStringLiteral("SELECT m.HH, m.SPNO, m.SPNAME, m.SL, m.SJ FROM GDMXB m JOIN GDB g ON g.GDNO = m.GDNO"
                                         " WHERE g.GDNO = ? AND g.QDZD = ? ORDER BY m.HH"),
                          {id, till});
    // Row numbers are padded to two digits because the map sorts its keys as text: 行02 comes
    // before 行10. The four texts go in with one arg call, so a "%1" inside a product name is not
    // replaced in turn.
    while (q.next())
        lines.insert(QStringLiteral("行%1").arg(q.value(0).toInt(), 2, 10, QLatin1Char('0')),
                     QStringLiteral("%1 %2 %3 × %4").arg(q.value(1).toString(), q.value(2).toString(),
                                                        q.value(3).toString(), q.value(4).toString()));
    q.finish();
    db.exec(QStringLiteral("DELETE FROM GDMXB WHERE GDNO IN (SELECT GDNO FROM GDB WHERE GDNO = ? AND QDZD = ?)"), {id, till});
    // The count tells whether this till still had the sale; only then is a log row written, in the
    // same transaction as the deletion.
    const bool discarded = db.execCount(QStringLiteral("DELETE FROM GDB WHERE GDNO = ? AND QDZD = ?"), {id, till}) > 0;
    if (discarded) {
        audit::Entry e;
        e.action = audit::action::kHeldSaleDiscarded;
        e.table = QStringLiteral("GDB");
        e.key = QString::number(id);
        e.before = lines;
        // A sale held without lines logs a line count of 0 in place of an empty map.
        if (e.before.isEmpty())
            e.before.insert(QStringLiteral("行数"), 0);
        audit::write(db, e);
    }
    tx.commit();
    return discarded;
}

// Needs a sale from take: one from list has no lines and would leave the grid empty. The database
// is not touched, so the held rows remain.
void restore(SellsGrid &grid, const HeldSale &sale)
{
    grid.clear();
    // A new line goes on top, so the lines are added from the bottom one up.
    for (auto it = sale.lines.crbegin(); it != sale.lines.crend(); ++it)
        grid.addLine(*it);
    // The card after the lines: they were held at the prices sold, which setMember leaves as they are
    // (a member line is already at its member price, and its price before it is kept).
    if (!sale.memberCardNo.isEmpty())
        grid.setMember(sale.memberCardNo);
}

} // namespace sales::held
