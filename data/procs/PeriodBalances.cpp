#include "data/procs/PeriodBalances.h"

#include <QSqlQuery>

#include <cmath>

namespace procs::detail {

namespace {

// The condition "column lies in [from, to)" and its values; an invalid from leaves that side open.
QString range(const QString &column, const QDateTime &from, const QDateTime &to, QVariantList &values)
{
    QString cond = QStringLiteral("%1 < ?").arg(column);
    values << to;
    if (from.isValid()) {
        cond += QStringLiteral(" AND %1 >= ?").arg(column);
        values << from;
    }
    return cond;
}

template <typename Apply>
void sumInto(Db &db, const QString &sql, const QVariantList &values, Apply apply)
{
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        apply(q, q.value(2).toDouble(), Money::fromDb(q.value(3)));
}

} // namespace

Money closingValue(double count, Money money)
{
    return std::abs(count) < 1e-9 ? Money() : money;
}

QDateTime dayStart(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

QDateTime readDateTime(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString().left(19).replace(u'T', u' ');
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = dayStart(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")));
    return dt;
}

namespace {

// The documents recorded in [from, to), each added to before[product] when it was recorded before
// split and to after[product] otherwise (an invalid split: all to after). One statement a kind of
// document, whichever the split.
void flowsInto(Db &db, const QDateTime &from, const QDateTime &split, const QDateTime &to, QHash<QString, Flows> &before,
               QHash<QString, Flows> &after)
{
    QVariantList v;
    // The part a row belongs to, grouped on beside the product: 0 before the split, 1 after it.
    const auto part = [&split, &v](const QString &column) {
        if (!split.isValid())
            return QStringLiteral("1");
        v << split;
        return QStringLiteral("CASE WHEN %1 < ? THEN 0 ELSE 1 END").arg(column);
    };
    // The statement with its part (%1) and range (%2) on the column, their values bound in that order.
    const auto splitSql = [&](const QString &sql, const QString &column) {
        const QString p = part(column);
        const QString r = range(column, from, to, v);
        return sql.arg(p, r);
    };
    const auto flowsOf = [&before, &after](const QSqlQuery &q) -> Flows & {
        return (q.value(1).toInt() == 0 ? before : after)[q.value(0).toString()];
    };

    v.clear();
    sumInto(db,
            splitSql(QStringLiteral("SELECT M.SPNO, %1 AS PART, SUM(M.SL), CAST(SUM(M.ZJE) AS BIGINT) FROM JHDMXB M"
                                    " JOIN JHDSJB H ON H.JHDNO = M.JHDNO WHERE %2 GROUP BY M.SPNO, PART"),
                     QStringLiteral("H.CZDATE")),
            v, [&](const QSqlQuery &q, double n, Money m) {
                Flows &f = flowsOf(q);
                f.inCount += n;
                f.inMoney += m;
            });

    v.clear();
    sumInto(db,
            splitSql(QStringLiteral("SELECT SPNO, %1 AS PART, SUM(XSSL), CAST(SUM(ZJE) AS BIGINT) FROM XSCBB WHERE %2"
                                    " GROUP BY SPNO, PART"),
                     QStringLiteral("CZDATE")),
            v, [&](const QSqlQuery &q, double n, Money m) {
                Flows &f = flowsOf(q);
                f.saleCount += n;
                f.saleMoney += m;
            });

    // A customer return takes back the cost at which that sale's quantity left stock: the cost
    // row of the same sale, product and receipt, else any cost row of the sale and product,
    // else the product's cost price.
    v.clear();
    {
        QSqlQuery q = db.exec(
            splitSql(QStringLiteral(
                         "SELECT M.SPNO, %1 AS PART, M.SL, COALESCE("
                         " (SELECT MAX(X.DJ) FROM XSCBB X WHERE X.XSNO = M.XSNO AND X.SPNO = M.SPNO"
                         "   AND COALESCE(X.JHDNO, '') = COALESCE(M.JHDNO, '')),"
                         " (SELECT MAX(X.DJ) FROM XSCBB X WHERE X.XSNO = M.XSNO AND X.SPNO = M.SPNO),"
                         " P.CBJG, 0)"
                         " FROM KHTHMXB M JOIN KHTHSJB H ON H.THDNO = M.THDNO JOIN SPB P ON P.SPNO = M.SPNO WHERE %2"),
                     QStringLiteral("H.CZDATE")),
            v);
        while (q.next()) {
            const double n = q.value(2).toDouble();
            Flows &f = flowsOf(q);
            f.saleCount -= n;
            f.saleMoney -= Money::fromDb(q.value(3)).times(n);
        }
    }

    v.clear();
    sumInto(db,
            splitSql(QStringLiteral("SELECT M.SPNO, %1 AS PART, SUM(M.SL), CAST(SUM(M.JE) AS BIGINT) FROM GYSTHMXB M"
                                    " JOIN GYSTHSJB H ON H.THDNO = M.THDNO WHERE %2 GROUP BY M.SPNO, PART"),
                     QStringLiteral("H.CZDATE")),
            v, [&](const QSqlQuery &q, double n, Money m) {
                Flows &f = flowsOf(q);
                f.retuCount += n;
                f.retuMoney += m;
            });

    v.clear();
    sumInto(db,
            splitSql(QStringLiteral("SELECT SPNO, %1 AS PART, SUM(SL), CAST(SUM(JE) AS BIGINT) FROM BSB WHERE %2"
                                    " GROUP BY SPNO, PART"),
                     QStringLiteral("CZRQ")),
            v, [&](const QSqlQuery &q, double n, Money m) {
                Flows &f = flowsOf(q);
                f.bsCount += n;
                f.bsMoney += m;
            });

    // What "更新库存" corrected: a gain adds to the stock, a loss takes from it, both at the
    // product's cost price.
    v.clear();
    {
        QSqlQuery q = db.exec(
            splitSql(QStringLiteral("SELECT M.SPNO, %1 AS PART, SUM(CASE WHEN M.WLTYPE = '盘盈' THEN M.SL ELSE -M.SL END),"
                                    " MAX(P.CBJG) FROM QTJHDMXB M LEFT JOIN SPB P ON P.SPNO = M.SPNO"
                                    " WHERE M.WLTYPE IN ('盘盈', '盘亏') AND %2 GROUP BY M.SPNO, PART"),
                     QStringLiteral("M.CZRQ")),
            v);
        while (q.next()) {
            const double n = q.value(2).toDouble();
            Flows &f = flowsOf(q);
            f.checkCount += n;
            f.checkMoney += Money::fromDb(q.value(3)).times(n);
        }
    }
}

} // namespace

QHash<QString, Flows> flowsBetween(Db &db, const QDateTime &from, const QDateTime &to)
{
    QHash<QString, Flows> none;
    QHash<QString, Flows> flows;
    flowsInto(db, from, QDateTime(), to, none, flows);
    return flows;
}

namespace {

// The latest close whose cut-off lies at or before `at`: its balances, and the cut-off (invalid
// when there is no such close).
QDateTime closeBefore(Db &db, const QDateTime &at, QHash<QString, Balance> &balances)
{
    QSqlQuery close = db.exec(
        QStringLiteral("SELECT ENDDATE, CUTOFF FROM YZJZB WHERE CUTOFF <= ? ORDER BY ENDDATE DESC LIMIT 1"), {at});
    if (!close.next())
        return {};
    const QString endDate = close.value(0).toString();
    const QDateTime since = readDateTime(close.value(1));
    QSqlQuery rows = db.exec(QStringLiteral("SELECT SPNO, JZSL, JZJE FROM YZJZMXB WHERE ENDDATE = ?"), {endDate});
    while (rows.next())
        balances.insert(rows.value(0).toString(), {rows.value(1).toDouble(), Money::fromDb(rows.value(2))});
    return since;
}

void addFlows(QHash<QString, Balance> &balances, const QHash<QString, Flows> &flows)
{
    for (auto it = flows.cbegin(); it != flows.cend(); ++it) {
        Balance &b = balances[it.key()];
        b.count += it->netCount();
        b.money += it->netMoney();
    }
    for (Balance &b : balances)
        b.money = closingValue(b.count, b.money);
}

} // namespace

QHash<QString, Balance> balanceAt(Db &db, const QDateTime &at)
{
    QHash<QString, Balance> balances;
    const QDateTime since = closeBefore(db, at, balances);
    addFlows(balances, flowsBetween(db, since, at));
    return balances;
}

BalanceAndFlows balanceAndFlows(Db &db, const QDateTime &from, const QDateTime &to)
{
    BalanceAndFlows out;
    const QDateTime since = closeBefore(db, from, out.opening);
    QHash<QString, Flows> before;
    flowsInto(db, since, from, to, before, out.flows);
    addFlows(out.opening, before);
    return out;
}

} // namespace procs::detail
