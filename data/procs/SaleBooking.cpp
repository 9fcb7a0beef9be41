#include "data/procs/Batch.h"
#include "data/procs/Internal.h"

#include <QHash>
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
    detail::insertRows(db,
                       QStringLiteral("INSERT INTO XSCBB (XSNO, JHDNO, SPNO, SPNAME, JSDW, ZYNO, XSSL, THSL, SJ, XSJE, "
                                      "DJ, ZJE, CZDATE) VALUES "),
                       QStringLiteral("(?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, %1)").arg(db.nowExpr()), rows.size(),
                       [&](qsizetype i, QVariantList &out) {
                           const CostRow &r = rows.at(i);
                           const SaleLinePrice &sold = r.line->sold;
                           out << saleNo << r.receiptNo << r.line->productNo << sold.productName << sold.unit
                               << QVariant(sold.staffNo) << r.quantity << sold.price.toDb()
                               << sold.price.times(r.quantity).toDb() << r.cost.toDb()
                               << r.cost.times(r.quantity).toDb();
                       });
}

} // namespace

void bookSaleCosts(Db &db, const QString &saleNo, const QString &operatorNo, const QList<SaleCostLine> &lines)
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
        // The cost prices of all the products in one statement.
        QHash<QString, Money> costOf;
        {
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
        QList<CostRow> rows;
        for (const SaleCostLine &l : lines) {
            const Money cost = costOf.value(l.productNo);
            const double uncovered = detail::takeFromReceipts(
                db, l.productNo, l.quantity, true,
                [&](const QString &receiptNo, double take) { rows.append({receiptNo, &l, cost, take}); });
            // What no receipt covers is still sold: it gets a cost row of its own at the product's cost price.
            if (uncovered > kQuantityEpsilon)
                rows.append({QString(QLatin1String("")), &l, cost, uncovered});
        }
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
            const double left = line.sl - line.xssl;
            if (left <= kQuantityEpsilon)
                continue;
            const double take = std::min(left, remaining);
            const double used = take >= left - kQuantityEpsilon ? line.sl : line.xssl + take;
            db.exec(QStringLiteral("UPDATE JHDMXB SET XSSL = ? WHERE MXID = ?"), {used, line.id});
            took(line.receiptNo, take);
            remaining -= take;
        }
    }
    return remaining;
}

} // namespace detail

} // namespace procs
