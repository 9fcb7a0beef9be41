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
        apply(q.value(0).toString(), q.value(1).toDouble(), Money::fromDb(q.value(2)));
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

QHash<QString, Flows> flowsBetween(Db &db, const QDateTime &from, const QDateTime &to)
{
    QHash<QString, Flows> flows;
    QVariantList v;

    v.clear();
    sumInto(db,
            QStringLiteral("SELECT M.SPNO, SUM(M.SL), CAST(SUM(M.ZJE) AS BIGINT) FROM JHDMXB M"
                           " JOIN JHDSJB H ON H.JHDNO = M.JHDNO WHERE %1 GROUP BY M.SPNO")
                .arg(range(QStringLiteral("H.CZDATE"), from, to, v)),
            v, [&](const QString &spno, double n, Money m) {
                flows[spno].inCount += n;
                flows[spno].inMoney += m;
            });

    v.clear();
    sumInto(db,
            QStringLiteral("SELECT SPNO, SUM(XSSL), CAST(SUM(ZJE) AS BIGINT) FROM XSCBB WHERE %1 GROUP BY SPNO")
                .arg(range(QStringLiteral("CZDATE"), from, to, v)),
            v, [&](const QString &spno, double n, Money m) {
                flows[spno].saleCount += n;
                flows[spno].saleMoney += m;
            });

    // A customer return takes back the cost at which that sale's quantity left stock: the cost
    // row of the same sale, product and receipt, else any cost row of the sale and product,
    // else the product's cost price.
    v.clear();
    {
        QSqlQuery q = db.exec(
            QStringLiteral(
                "SELECT M.SPNO, M.SL, COALESCE("
                " (SELECT MAX(X.DJ) FROM XSCBB X WHERE X.XSNO = M.XSNO AND X.SPNO = M.SPNO"
                "   AND COALESCE(X.JHDNO, '') = COALESCE(M.JHDNO, '')),"
                " (SELECT MAX(X.DJ) FROM XSCBB X WHERE X.XSNO = M.XSNO AND X.SPNO = M.SPNO),"
                " P.CBJG, 0)"
                " FROM KHTHMXB M JOIN KHTHSJB H ON H.THDNO = M.THDNO JOIN SPB P ON P.SPNO = M.SPNO WHERE %1")
                .arg(range(QStringLiteral("H.CZDATE"), from, to, v)),
            v);
        while (q.next()) {
            const double n = q.value(1).toDouble();
            Flows &f = flows[q.value(0).toString()];
            f.saleCount -= n;
            f.saleMoney -= Money::fromDb(q.value(2)).times(n);
        }
    }

    v.clear();
    sumInto(db,
            QStringLiteral("SELECT M.SPNO, SUM(M.SL), CAST(SUM(M.JE) AS BIGINT) FROM GYSTHMXB M"
                           " JOIN GYSTHSJB H ON H.THDNO = M.THDNO WHERE %1 GROUP BY M.SPNO")
                .arg(range(QStringLiteral("H.CZDATE"), from, to, v)),
            v, [&](const QString &spno, double n, Money m) {
                flows[spno].retuCount += n;
                flows[spno].retuMoney += m;
            });

    v.clear();
    sumInto(db,
            QStringLiteral("SELECT SPNO, SUM(SL), CAST(SUM(JE) AS BIGINT) FROM BSB WHERE %1 GROUP BY SPNO")
                .arg(range(QStringLiteral("CZRQ"), from, to, v)),
            v, [&](const QString &spno, double n, Money m) {
                flows[spno].bsCount += n;
                flows[spno].bsMoney += m;
            });

    // What "更新库存" corrected: a gain adds to the stock, a loss takes from it, both at the
    // product's cost price.
    v.clear();
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT M.SPNO, SUM(CASE WHEN M.WLTYPE = '盘盈' THEN M.SL ELSE -M.SL END), MAX(P.CBJG)"
                           " FROM QTJHDMXB M LEFT JOIN SPB P ON P.SPNO = M.SPNO"
                           " WHERE M.WLTYPE IN ('盘盈', '盘亏') AND %1 GROUP BY M.SPNO")
                .arg(range(QStringLiteral("M.CZRQ"), from, to, v)),
            v);
        while (q.next()) {
            const double n = q.value(1).toDouble();
            Flows &f = flows[q.value(0).toString()];
            f.checkCount += n;
            f.checkMoney += Money::fromDb(q.value(2)).times(n);
        }
    }

    return flows;
}

QHash<QString, Balance> balanceAt(Db &db, const QDateTime &at)
{
    QHash<QString, Balance> balances;
    QDateTime since;
    QSqlQuery close = db.exec(
        QStringLiteral("SELECT ENDDATE, CUTOFF FROM YZJZB WHERE CUTOFF <= ? ORDER BY ENDDATE DESC LIMIT 1"), {at});
    if (close.next()) {
        const QString endDate = close.value(0).toString();
        since = readDateTime(close.value(1));
        QSqlQuery rows = db.exec(QStringLiteral("SELECT SPNO, JZSL, JZJE FROM YZJZMXB WHERE ENDDATE = ?"), {endDate});
        while (rows.next())
            balances.insert(rows.value(0).toString(), {rows.value(1).toDouble(), Money::fromDb(rows.value(2))});
    }
    const QHash<QString, Flows> flows = flowsBetween(db, since, at);
    for (auto it = flows.cbegin(); it != flows.cend(); ++it) {
        Balance &b = balances[it.key()];
        b.count += it->netCount();
        b.money += it->netMoney();
    }
    for (Balance &b : balances)
        b.money = closingValue(b.count, b.money);
    return balances;
}

} // namespace procs::detail
