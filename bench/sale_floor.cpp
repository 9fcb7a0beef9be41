/*
 * Saves a five-line sale with a small fixed set of prepared statements, as a lower bound to
 * compare other saves with. save wraps saveInTransaction and rolls back on DbError. Inside, the
 * numbers come first because later rows carry them; then stock rows and open receipt lines are
 * read, the sale's quantities are spread over those receipt lines in memory, and the results are
 * written in multi-row statements. Two updates carry their own condition and are checked by row
 * count. Values are bound by position, so each value list must follow its statement's column
 * order.
 */
#include "bench/sale_floor.h"

#include "data/procs/Procedures.h"

namespace benchfloor {

FloorSale::FloorSale(QSqlDatabase handle, bool postgres, const QString &seriesOwner, const QString &operatorNo)
    : FloorStatements(handle, postgres, QStringLiteral("floor")), m_seriesOwner(seriesOwner), m_operator(operatorNo)
{
    const QString now = this->now();
    prepare(m_numbers, QStringLiteral("INSERT INTO SERIALNO (STYPE, BNNO, SDATE, LASTNO) VALUES ('W', ?, %1, 1), "
                                      "('X', ?, %1, 1) ON CONFLICT (STYPE, BNNO, SDATE) DO UPDATE SET "
                                      "LASTNO = SERIALNO.LASTNO + 1 RETURNING STYPE, LASTNO, SDATE")
                           .arg(today()));
    // ORDER BY, not the order of the codes in IN, decides the locking order. OF S limits the locks
    // to the stock rows and leaves the joined product rows unlocked.
    prepare(m_lockStock, QStringLiteral("SELECT S.SPNO, P.CBJG FROM YPDSJB S JOIN SPB P ON P.SPNO = S.SPNO "
                                        "WHERE S.CKNO = '001' AND S.SPNO IN (?, ?, ?, ?, ?) ORDER BY S.CKNO, S.SPNO")
                             + (postgres ? QStringLiteral(" FOR UPDATE OF S") : QString()));
    prepare(m_takings, QStringLiteral("INSERT INTO SYYSKB (XSNO, SKDATE, SKMONEY, BNNO, JKFLAG) VALUES (?, %1, ?, ?, 0)").arg(now));
    // BEFORE is what older open lines of the same product hold together, and a line is picked
    // while that is less than Q. With 3, 4 and 5 left and 6 wanted, BEFORE is 0, 3 and 7, so the
    // first two are picked. The window sum sits in a subquery because PostgreSQL does not allow
    // FOR UPDATE beside window functions. The casts give the bound quantities a numeric type.
    prepare(m_pick, QStringLiteral("WITH V (SPNO, Q) AS (VALUES ")
                        + QStringList(5, QStringLiteral("(?, CAST(? AS DOUBLE PRECISION))")).join(u", ")
                        + QStringLiteral(") SELECT J.MXID, J.JHDNO, J.SPNO, J.SL - J.XSSL FROM JHDMXB J WHERE J.MXID IN ("
                                         "SELECT T.MXID FROM (SELECT K.MXID, V.Q, SUM(K.SL - K.XSSL) OVER (PARTITION BY "
                                         "K.SPNO ORDER BY K.MXID ROWS UNBOUNDED PRECEDING) - (K.SL - K.XSSL) AS BEFORE "
                                         "FROM V JOIN JHDMXB K ON K.SPNO = V.SPNO WHERE K.SL > K.XSSL) T WHERE T.BEFORE < T.Q)"
                                         " ORDER BY J.SPNO, J.MXID")
                        + (postgres ? QStringLiteral(" FOR UPDATE") : QString()));
    prepare(m_header, QStringLiteral("INSERT INTO XSB (XSNO, SPZE, SKZE, BNNO, XSDATE, KHNO, KHNAME, KHDZ, LXDH, KHLX) "
                                     "VALUES (?, ?, ?, ?, %1, '000', ?, '', '', 'L')").arg(now));
    QStringList five(5, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    prepare(m_lines, QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPNAME, JLDW, SPSL, SPDJ, ZKL, ZJE, ZYNO) VALUES ")
                         + five.join(u", "));
    // The date is filled in before the groups are joined; seven placeholders a group remain to
    // bind.
    QStringList moves(5, QStringLiteral("(?, ?, ?, ?, ?, ?, '001', '销售', ?, %1)").arg(now));
    prepare(m_movements, QStringLiteral("INSERT INTO QTJHDMXB (WLNO, JHDNO, SPNO, SPNAME, JSDW, SL, CKNO, WLTYPE, BNNO, CZRQ) VALUES ")
                             + moves.join(u", "));
    // A row with too little stock fails the WHERE and is left unchanged, which shows only in the
    // number of rows affected.
    prepare(m_stock, QStringLiteral("WITH V (SPNO, Q) AS (VALUES ")
                         + QStringList(5, QStringLiteral("(?, CAST(? AS DOUBLE PRECISION))")).join(u", ")
                         + QStringLiteral(") UPDATE YPDSJB SET CKKCSL = YPDSJB.CKKCSL - V.Q FROM V WHERE "
                                          "YPDSJB.CKNO = '001' AND YPDSJB.SPNO = V.SPNO AND YPDSJB.CKKCSL >= V.Q"));
}

void FloorSale::save(const sales::SaleDocument &sale)
{
    try {
        saveInTransaction(sale);
    } catch (const DbError &) {
        // Runs as a plain query whose result is ignored, so a failing rollback cannot replace the
        // error that is rethrown.
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void FloorSale::saveInTransaction(const sales::SaleDocument &sale)
{
    begin();
    bind(m_numbers, {m_seriesOwner, m_seriesOwner});
    exec(m_numbers);
    QString saleNo;
    QString movementNo;
    while (m_numbers.next()) {
        // RETURNING promises no row order, so the type in column 0 decides which of the two
        // numbers is set.
        const QString no = m_numbers.value(0).toString() + m_numbers.value(2).toString() + m_seriesOwner
                           + procs::serialSuffix(m_numbers.value(1).toInt());
        (m_numbers.value(0).toString() == u"X" ? saleNo : movementNo) = no;
    }
    m_numbers.finish();
    // The statement has five placeholders and the indexes are fixed, so the sale must have five
    // lines.
    bind(m_lockStock, {sale.lines.at(0).code, sale.lines.at(1).code, sale.lines.at(2).code, sale.lines.at(3).code,
                       sale.lines.at(4).code});
    exec(m_lockStock);
    // A product without a stock row in store 001 gets no entry here; such a sale cannot pass the
    // row count check after the stock update.
    QHash<QString, Money> cost;
    while (m_lockStock.next())
        cost.insert(m_lockStock.value(0).toString(), Money::fromDb(m_lockStock.value(1)));
    m_lockStock.finish();
    bind(m_takings, {saleNo, sale.due.toDb(), m_operator});
    exec(m_takings);

    QVariantList wanted;
    for (const sales::SaleLine &l : sale.lines)
        wanted << l.code << l.count;
    bind(m_pick, wanted);
    exec(m_pick);
    struct Open
    {
        QVariant id;
        QString receiptNo;
        double left;
    };
    // Grouped by product; appending keeps the MXID order of the query, which the loop below relies
    // on to use older lines first.
    QHash<QString, QList<Open>> open;
    while (m_pick.next())
        open[m_pick.value(2).toString()].append({m_pick.value(0), m_pick.value(1).toString(), m_pick.value(3).toDouble()});
    m_pick.finish();
    QVariantList used;
    QVariantList costRows;
    int usedCount = 0;
    int costCount = 0;
    // Takes from each receipt line the smaller of what it has left and what is still needed: for 6
    // wanted with 3 and 4 left, it takes 3 and then 3. Each take adds one row to both value lists,
    // with sales amount and cost worked out for that part alone.
    for (const sales::SaleLine &l : sale.lines) {
        double remaining = l.count;
        const Money c = cost.value(l.code);
        for (const Open &o : open.value(l.code)) {
            const double take = std::min(o.left, remaining);
            used << o.id << take;
            costRows << saleNo << o.receiptNo << l.code << l.name << l.unit << l.staffNo << take << l.price.toDb()
                     << l.price.times(take).toDb() << c.toDb() << c.times(take).toDb();
            ++usedCount;
            ++costCount;
            remaining -= take;
        }
        if (remaining > 0)
            throw DbError(QStringLiteral("floor: the receipt lines do not cover %1").arg(l.code));
    }
    // What each receipt line gives, never beyond what it holds (checked by the row count).
    QSqlQuery &use = cached(m_use, usedCount, [&] {
        return QStringLiteral("WITH V (MXID, Q) AS (VALUES ")
               + QStringList(usedCount, QStringLiteral("(CAST(? AS BIGINT), CAST(? AS DOUBLE PRECISION))")).join(u", ")
               + QStringLiteral(") UPDATE JHDMXB SET XSSL = JHDMXB.XSSL + V.Q FROM V WHERE JHDMXB.MXID = V.MXID "
                                "AND JHDMXB.SL - JHDMXB.XSSL >= V.Q");
    });
    bind(use, used);
    exec(use);
    // An update skips a line holding less than its Q, so a lower count means at least one was not
    // booked.
    if (use.numRowsAffected() != usedCount)
        throw DbError(QStringLiteral("floor: a receipt line was used beyond its quantity"));
    QSqlQuery &costs = cached(m_costs, costCount, [&] {
        return QStringLiteral("INSERT INTO XSCBB (XSNO, JHDNO, SPNO, SPNAME, JSDW, ZYNO, XSSL, THSL, SJ, XSJE, DJ, ZJE, "
                              "CZDATE) VALUES ")
               + QStringList(costCount, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, %1)").arg(now())).join(u", ");
    });
    bind(costs, costRows);
    exec(costs);

    bind(m_header, {saleNo, sale.due.toDb(), sale.handed.toDb(), m_operator, sale.customerName});
    exec(m_header);
    QVariantList lines;
    QVariantList moves;
    QVariantList stock;
    for (const sales::SaleLine &l : sale.lines) {
        // Nine values a line in the column order of m_lines; ZKL gets a fixed 100, and the amount
        // is price times count.
        lines << saleNo << l.code << l.name << l.unit << l.count << l.price.toDb() << 100 << l.price.times(l.count).toDb()
              << l.staffNo;
        moves << movementNo << saleNo << l.code << l.name << l.unit << l.count << m_operator;
        stock << l.code << l.count;
    }
    bind(m_lines, lines);
    exec(m_lines);
    bind(m_stock, stock);
    exec(m_stock);
    // The count is 5 only if five different products each had enough stock; two lines of one
    // product would match a single row and be refused.
    if (m_stock.numRowsAffected() != 5)
        throw DbError(QStringLiteral("floor: a store's stock went below zero"));
    bind(m_movements, moves);
    exec(m_movements);
    // Reached only when coverage, receipt line and stock checks have all passed; a DbError before
    // this point undoes everything.
    run(QStringLiteral("COMMIT"));
}

// Calls `sql` only when no statement for n exists yet. The returned reference points into the
// hash, and a later insert into the same hash may move it; m_use and m_costs are separate, so
// fetching one leaves the other's reference valid.
QSqlQuery &FloorSale::cached(QHash<int, QSqlQuery> &cache, int n, const std::function<QString()> &sql)
{
    auto it = cache.find(n);
    if (it == cache.end()) {
        it = cache.insert(n, QSqlQuery());
        prepare(*it, sql());
    }
    return *it;
}

} // namespace benchfloor
