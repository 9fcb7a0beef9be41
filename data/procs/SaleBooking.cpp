#include "data/procs/Batch.h"
#include "data/procs/Internal.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>

#include <algorithm>

namespace procs {

namespace {

struct CostRow
{
    QString receiptNo;
    const SaleCostLine *line;
    Money cost;
    double quantity;
};

void insertCostRows(Db &db, const QString &saleNo, const QList<CostRow> &rows)
{
    // Each row's selling amount is price x its quantity; a line of fixed amount gives its last row
    // what the rows before it left, so the line's rows add up to the amount to the ten-thousandth.
    QList<Money> amounts;
    amounts.reserve(rows.size());
    QHash<const SaleCostLine *, qsizetype> lastRow;
    for (qsizetype i = 0; i < rows.size(); ++i)
        lastRow.insert(rows.at(i).line, i);
    QHash<const SaleCostLine *, Money> given;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CostRow &r = rows.at(i);
        const SaleLinePrice &sold = r.line->sold;
        Money amount = sold.price.times(r.quantity);
        if (sold.amount && lastRow.value(r.line) == i)
            amount = *sold.amount - given.value(r.line);
        given[r.line] += amount;
        amounts.append(amount);
    }
    detail::insertRows(db,
                       QStringLiteral("INSERT INTO XSCBB (XSNO, JHDNO, SPNO, SPNAME, JSDW, ZYNO, XSSL, THSL, SJ, XSJE, "
                                      "DJ, ZJE, CZDATE) VALUES "),
                       QStringLiteral("(?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, %1)").arg(db.nowExpr()), rows.size(),
                       [&](qsizetype i, QVariantList &out) {
                           const CostRow &r = rows.at(i);
                           const SaleLinePrice &sold = r.line->sold;
                           out << saleNo << r.receiptNo << r.line->productNo << sold.productName << sold.unit
                               << QVariant(sold.staffNo) << r.quantity << sold.price.toDb()
                               << amounts.at(i).toDb() << r.cost.toDb()
                               << r.cost.times(r.quantity).toDb();
                       },
                       detail::kRowsPerSaleInsert);
}

} // namespace

namespace {

// The products of single sale lines in one statement, where each one's oldest open receipt line holds
// the line's quantity: those lines are locked (in product order, PostgreSQL) and used up by the
// quantity (a line left with no more than the tolerance up to its SL, as takeFromReceipts uses it).
// Returns the receipt number each product took its quantity from; a product whose oldest line no
// longer holds it (another sale took from it meanwhile) is not in it.
QHash<QString, QString> takeOldestLines(Db &db, const QStringList &products, const QHash<QString, double> &quantity)
{
    QHash<QString, QString> covered;
    if (products.isEmpty())
        return covered;
    QVariantList values;
    for (const QString &p : products)
        values << p << quantity.value(p);
    values << kQuantityEpsilon << kQuantityEpsilon;
    const QString sql
        = QStringLiteral("WITH V (SPNO, Q) AS (VALUES ")
          + QStringList(products.size(), QStringLiteral("(?, CAST(? AS DOUBLE PRECISION))")).join(u", ")
          // F is materialised so each product's oldest line is found through the product index and then
          // fetched by its key: joined on the subquery instead, PostgreSQL may hash the whole table.
          + QStringLiteral("), F AS MATERIALIZED (SELECT (SELECT K.MXID FROM JHDMXB K WHERE K.SPNO = V.SPNO"
                           " AND K.SL - K.XSSL > ? ORDER BY K.MXID LIMIT 1) AS MXID, V.Q FROM V),"
                           " O AS (SELECT J.MXID, F.Q FROM F JOIN JHDMXB J ON J.MXID = F.MXID ORDER BY J.SPNO%1)"
                           " UPDATE JHDMXB SET XSSL = CASE WHEN O.Q >= JHDMXB.SL - JHDMXB.XSSL - ? THEN JHDMXB.SL"
                           " ELSE JHDMXB.XSSL + O.Q END FROM O WHERE JHDMXB.MXID = O.MXID"
                           " AND JHDMXB.SL - JHDMXB.XSSL >= O.Q RETURNING SPNO, JHDNO")
                .arg(db.forUpdateOf(QStringLiteral("J")));
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        covered.insert(q.value(0).toString(), q.value(1).toString());
    q.finish();
    return covered;
}

// The receipt lines of any number of sale lines in two statements: one picks the open receipt lines
// each product needs for the total of its lines, oldest first (the running sum of what the older ones
// hold), and locks them in product order (PostgreSQL); each sale line then takes from them in the
// given order as takeFromReceipts would, and one statement writes their new used quantities. Returns
// per sale line what the picked lines did not cover (all receipt lines used up, or another sale took
// from one meanwhile): the caller takes that one line at a time.
QList<double> takeManyLines(Db &db, const QList<const SaleCostLine *> &lines,
                            const std::function<void(qsizetype, const QString &, double)> &took)
{
    QMap<QString, double> total;
    for (const SaleCostLine *l : lines)
        total[l->productNo] += l->quantity;
    QList<double> uncovered;
    if (lines.isEmpty())
        return uncovered;
    struct Open
    {
        qint64 id;
        QString receiptNo;
        double sl;
        double xssl;
        double before;
    };
    QHash<QString, QList<Open>> open;
    {
        QVariantList values;
        for (auto it = total.cbegin(); it != total.cend(); ++it)
            values << it.key() << it.value();
        values << kQuantityEpsilon << kQuantityEpsilon;
        QSqlQuery q = db.exec(
            QStringLiteral("WITH V (SPNO, Q) AS (VALUES ")
                + QStringList(total.size(), QStringLiteral("(?, CAST(? AS DOUBLE PRECISION))")).join(u", ")
                + QStringLiteral(") SELECT J.MXID, J.JHDNO, J.SPNO, J.SL, J.XSSL FROM JHDMXB J WHERE J.MXID IN ("
                                 "SELECT T.MXID FROM (SELECT K.MXID, V.Q, SUM(K.SL - K.XSSL) OVER (PARTITION BY K.SPNO"
                                 " ORDER BY K.MXID ROWS UNBOUNDED PRECEDING) - (K.SL - K.XSSL) AS BEFORE FROM V JOIN"
                                 " JHDMXB K ON K.SPNO = V.SPNO WHERE K.SL - K.XSSL > ?) T WHERE T.BEFORE < T.Q - ?)"
                                 " ORDER BY J.SPNO, J.MXID")
                + db.forUpdate(),
            values);
        while (q.next()) {
            open[q.value(2).toString()].append(
                {q.value(0).toLongLong(), q.value(1).toString(), q.value(3).toDouble(), q.value(4).toDouble(), 0});
        }
        q.finish();
    }
    // Each sale line in turn, oldest receipt line first, as takeFromReceipts takes them.
    QList<std::pair<qint64, std::pair<double, double>>> changed; // id: (used before, used now)
    QHash<qint64, qsizetype> changedAt;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        double remaining = lines.at(i)->quantity;
        for (Open &o : open[lines.at(i)->productNo]) {
            if (remaining <= kQuantityEpsilon)
                break;
            const auto taken = detail::takeFromLine(o.sl, o.xssl, remaining);
            if (!taken)
                continue;
            const auto [take, used] = *taken;
            if (!changedAt.contains(o.id)) {
                changedAt.insert(o.id, changed.size());
                changed.append({o.id, {o.xssl, used}});
            } else {
                changed[changedAt.value(o.id)].second.second = used;
            }
            o.xssl = used;
            took(i, o.receiptNo, take);
            remaining -= take;
        }
        uncovered << remaining;
    }
    if (!changed.isEmpty()) {
        QVariantList values;
        for (const auto &[id, use] : std::as_const(changed))
            values << id << use.first << use.second;
        // The lines are locked: each still holds what the pick read.
        const int n = db.execCount(
            QStringLiteral("WITH V (MXID, USEDBEFORE, USEDNOW) AS (VALUES ")
                + QStringList(changed.size(), QStringLiteral("(CAST(? AS BIGINT), CAST(? AS DOUBLE PRECISION), "
                                                             "CAST(? AS DOUBLE PRECISION))"))
                      .join(u", ")
                + QStringLiteral(") UPDATE JHDMXB SET XSSL = V.USEDNOW FROM V WHERE JHDMXB.MXID = V.MXID "
                                 "AND JHDMXB.XSSL = V.USEDBEFORE"),
            values);
        if (n != changed.size())
            throw DbError(QStringLiteral("进货明细已被改动"));
    }
    return uncovered;
}

} // namespace

void bookSaleCosts(Db &db, const QString &saleNo, const QString &operatorNo, const QList<SaleCostLine> &lines,
                   const SaleStock *stock)
{
    requireKey(saleNo, 15, "销售单号");
    requireKey(operatorNo, 6, "操作员");
    for (const SaleCostLine &l : lines) {
        requireKey(l.productNo, 15, "商品编号");
        requireQuantity(l.quantity);
        requireWidth(l.sold.productName, 40, "商品名称");
        requireWidth(l.sold.unit, 4, "单位");
        requireWidth(l.sold.staffNo, 3, "营业员");
        detail::requireMoney(l.sold.price, "售价");
    }
    if (lines.isEmpty())
        return;
    atomically(db, [&] {
        // The cost prices of all the products: as lockSaleStock read them, or read in one statement.
        QHash<QString, Money> costOf;
        bool known = stock != nullptr;
        for (const SaleCostLine &l : lines) {
            if (!known)
                break;
            const auto c = stock->cost.constFind(l.productNo);
            if (c == stock->cost.cend())
                known = false;
            else
                costOf.insert(l.productNo, *c);
        }
        if (!known) {
            costOf.clear();
            QStringList marks;
            QVariantList values;
            for (const SaleCostLine &l : lines) {
                if (costOf.contains(l.productNo))
                    continue;
                costOf.insert(l.productNo, Money());
                marks << QStringLiteral("?");
                values << l.productNo;
            }
            QSqlQuery q = db.exec(QStringLiteral("SELECT SPNO, CBJG FROM SPB WHERE SPNO IN (%1)").arg(marks.join(u", ")),
                                  values);
            qsizetype found = 0;
            while (q.next()) {
                costOf[q.value(0).toString()] = Money::fromDb(q.value(1));
                ++found;
            }
            q.finish();
            if (found != costOf.size()) {
                for (const SaleCostLine &l : lines) {
                    if (!db.scalar(QStringLiteral("SELECT 1 FROM SPB WHERE SPNO = ?"), {l.productNo}).isValid())
                        throw DbError(QStringLiteral("商品不存在：%1").arg(l.productNo));
                }
            }
        }
        // The lines that take anything. When each stands alone for its product and that product's oldest
        // open receipt line (as lockSaleStock saw it) holds the line's quantity, one statement takes
        // them all; otherwise one picks the receipt lines of all of them and one writes what they took.
        QList<const SaleCostLine *> taking;
        QHash<QString, double> single;
        bool oneEach = stock != nullptr;
        for (const SaleCostLine &l : lines) {
            if (l.quantity <= kQuantityEpsilon)
                continue;
            taking << &l;
            if (single.contains(l.productNo) || !(stock && stock->oldestOpen.value(l.productNo, 0) >= l.quantity))
                oneEach = false;
            single.insert(l.productNo, l.quantity);
        }
        QHash<const SaleCostLine *, QList<CostRow>> rowsOf;
        QList<const SaleCostLine *> rest = taking;
        if (oneEach && !taking.isEmpty()) {
            QStringList products = single.keys();
            std::sort(products.begin(), products.end());
            const QHash<QString, QString> covered = takeOldestLines(db, products, single);
            rest.clear();
            for (const SaleCostLine *l : std::as_const(taking)) {
                const auto c = covered.constFind(l->productNo);
                if (c != covered.cend())
                    rowsOf[l].append({*c, l, costOf.value(l->productNo), l->quantity});
                else
                    rest << l;
            }
        }
        const QList<double> uncovered = takeManyLines(db, rest, [&](qsizetype i, const QString &receiptNo, double take) {
            rowsOf[rest.at(i)].append({receiptNo, rest.at(i), costOf.value(rest.at(i)->productNo), take});
        });
        // What the picked lines did not cover, one line at a time as spDayOver takes it; what no receipt
        // covers is still sold: it gets a cost row of its own at the product's cost price.
        for (qsizetype i = 0; i < rest.size(); ++i) {
            const SaleCostLine *l = rest.at(i);
            if (uncovered.at(i) <= kQuantityEpsilon)
                continue;
            const Money cost = costOf.value(l->productNo);
            const double left = detail::takeFromReceipts(
                db, l->productNo, uncovered.at(i), false,
                [&](const QString &receiptNo, double take) { rowsOf[l].append({receiptNo, l, cost, take}); });
            if (left > kQuantityEpsilon)
                rowsOf[l].append({QString(QLatin1String("")), l, cost, left});
        }
        QList<CostRow> rows;
        for (const SaleCostLine &l : lines)
            rows += rowsOf.value(&l);
        insertCostRows(db, saleNo, rows);
    });
}

namespace detail {

namespace {

struct ReceiptLine
{
    qint64 id;
    QString receiptNo;
    double sl;
    double xssl;
};

QList<ReceiptLine> readLines(QSqlQuery q)
{
    QList<ReceiptLine> lines;
    while (q.next())
        lines.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()});
    q.finish();
    return lines;
}

} // namespace

double takeFromReceipts(Db &db, const QString &productNo, double quantity, bool oldestFirst,
                        const std::function<void(const QString &, double)> &took)
{
    const QString oldest = QStringLiteral("SELECT MXID, JHDNO, SL, XSSL FROM JHDMXB WHERE SPNO = ? AND SL - XSSL > ? "
                                          "ORDER BY MXID LIMIT 1")
                           + db.forUpdate();
    const QString pick = QStringLiteral(
                             "SELECT MXID, JHDNO, SL, XSSL FROM JHDMXB WHERE MXID IN ("
                             " SELECT MXID FROM (SELECT MXID, SUM(SL - XSSL) OVER (ORDER BY MXID ROWS UNBOUNDED PRECEDING)"
                             " - (SL - XSSL) AS BEFORE FROM JHDMXB WHERE SPNO = ? AND SL - XSSL > ?) T WHERE BEFORE < ?)"
                             " ORDER BY MXID")
                         + db.forUpdate();
    double remaining = quantity;
    for (int round = oldestFirst ? 0 : 1; round < 101 && remaining > kQuantityEpsilon; ++round) {
        const QList<ReceiptLine> open
            = round == 0 ? readLines(db.exec(oldest, {productNo, kQuantityEpsilon}))
                         : readLines(db.exec(pick, {productNo, kQuantityEpsilon, remaining - kQuantityEpsilon}));
        if (open.isEmpty()) {
            if (round == 0)
                continue; // the general pick decides
            break;
        }
        for (const ReceiptLine &line : open) {
            if (remaining <= kQuantityEpsilon)
                break;
            const auto taken = detail::takeFromLine(line.sl, line.xssl, remaining);
            if (!taken)
                continue;
            const auto [take, used] = *taken;
            db.exec(QStringLiteral("UPDATE JHDMXB SET XSSL = ? WHERE MXID = ?"), {used, line.id});
            took(line.receiptNo, take);
            remaining -= take;
        }
    }
    return remaining;
}

} // namespace detail

} // namespace procs
