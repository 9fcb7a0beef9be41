/*
 * Builds the grouped queries behind the sales and stock charts and returns their rows in one
 * common shape. The sales functions pass a condition to salesNetOfReturnsRows, which places it in
 * two arms, so the bound values are passed through twice before statRows runs the statement.
 * rankStock reads the vwChecked view and needs no values. Date parts are written differently for
 * SQLite and PostgreSQL, and small helpers hide that from the queries.
 */
#include "data/procs/StatProcs.h"

#include <QDateTime>
#include <QSqlQuery>

#include <stdexcept>

namespace procs {

namespace {

// SQLite's strftime gives text with a leading zero, such as '05'. The cast turns it into 5, which
// compares equal to a bound month number and matches what PostgreSQL extracts. The column is
// spliced into the SQL as it stands, so pass a column name and never user input.
QString monthOf(const Db &db, const QString &column)
{
    return db.isSqlite() ? QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(column)
                         : QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(column);
}

QString dayOf(const Db &db, const QString &column)
{
    return db.isSqlite() ? QStringLiteral("CAST(strftime('%d', %1) AS INTEGER)").arg(column)
                         : QStringLiteral("CAST(EXTRACT(DAY FROM %1) AS INTEGER)").arg(column);
}

QString asText(const Db &db, const QString &expr)
{
    return db.isSqlite() ? QStringLiteral("CAST(%1 AS TEXT)").arg(expr) : QStringLiteral("CAST(%1 AS VARCHAR)").arg(expr);
}

ResultRows statRows(Db &db, const QString &sql, const QVariantList &values)
{
    // Columns are read by position, so a query given to this function must select name, count,
    // money and cost in that order. Money is read as an integer and does not pass through a
    // double.
    ResultRows out({QStringLiteral("Name"), QStringLiteral("Count"), QStringLiteral("Money"), QStringLiteral("Cost")});
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toDouble(), q.value(2).toLongLong(), q.value(3).toLongLong()});
    return out;
}

// The arm condition's values once for the cost rows and once for the returns.
QVariantList twice(const QVariantList &values)
{
    // Placeholders are filled by position: the values a, b become a, b, a, b, which serves the
    // first arm and then the second.
    return values + values;
}

// Sales of the products of a category whose time satisfies `when`, grouped by product name.
ResultRows rankSales(Db &db, const QString &when, const QVariantList &whenValues, const QString &categoryNo)
{
    // The category's placeholder stands before those of `when`, so categoryNo must also come first
    // in the value list.
    const QString rows =
        salesNetOfReturnsRows(db, QStringLiteral("SPNO IN (SELECT SPNO FROM SPB WHERE SPLB = ?) AND ") + when);
    // Grouping is by name, so products that share a name are counted as one. The name also breaks
    // ties in quantity, which keeps the choice of ten rows stable.
    return statRows(db,
                    QStringLiteral("SELECT S.SPNAME, SUM(X.XSSL) AS CNT, CAST(SUM(X.XSJE) AS BIGINT),"
                                   " CAST(SUM(X.ZJE) AS BIGINT) FROM %1 X JOIN SPB S ON S.SPNO = X.SPNO"
                                   " GROUP BY S.SPNAME ORDER BY CNT DESC, S.SPNAME LIMIT 10")
                        .arg(rows),
                    twice(QVariantList{categoryNo} + whenValues));
}

} // namespace

ResultRows rankSalesOfDay(Db &db, const QDate &day, const QString &categoryNo)
{
    // The range includes midnight of the day and excludes midnight of the next, so a sale at
    // 23:59:59.5 still counts and no sale falls into two days.
    return rankSales(db, QStringLiteral("CZDATE >= ? AND CZDATE < ?"),
                     {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))}, categoryNo);
}

ResultRows rankSalesOfMonth(Db &db, int month, const QString &categoryNo)
{
    return rankSales(db, monthOf(db, QStringLiteral("CZDATE")) + QStringLiteral(" = ?"), {month}, categoryNo);
}

ResultRows traceProductSalesOfDay(Db &db, const QString &productNo, const QDate &day)
{
    // Both parts are cast to text before they are joined with '-'. The whole expression is used in
    // SELECT and again in GROUP BY, so the two must stay the same.
    const QString label = asText(db, monthOf(db, QStringLiteral("CZDATE"))) + QStringLiteral(" || '-' || ")
                          + asText(db, dayOf(db, QStringLiteral("CZDATE")));
    const QString rows = salesNetOfReturnsRows(db, QStringLiteral("SPNO = ? AND CZDATE >= ? AND CZDATE < ?"));
    return statRows(db,
                    QStringLiteral("SELECT %1 AS LABEL, SUM(XSSL), CAST(SUM(XSJE) AS BIGINT), CAST(SUM(ZJE) AS BIGINT)"
                                   " FROM %2 X GROUP BY %1 ORDER BY LABEL LIMIT 10")
                        .arg(label, rows),
                    twice({productNo, QDateTime(day.addDays(-10), QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))}));
}

ResultRows traceProductSalesOfMonth(Db &db, const QString &productNo, int month)
{
    const QString m = monthOf(db, QStringLiteral("CZDATE"));
    // Month 12 takes months 2 to 12. Month 3 takes 1 to 3, because from April on the difference is
    // negative.
    const QString rows = salesNetOfReturnsRows(db, QStringLiteral("SPNO = ? AND ? - %1 BETWEEN 0 AND 10").arg(m));
    return statRows(db,
                    QStringLiteral("SELECT %1 AS LABEL, SUM(XSSL), CAST(SUM(XSJE) AS BIGINT), CAST(SUM(ZJE) AS BIGINT)"
                                   " FROM %2 X GROUP BY %1 ORDER BY LABEL DESC LIMIT 10")
                        .arg(asText(db, m), rows),
                    twice({productNo, month}));
}

ResultRows rankStock(Db &db, int kind)
{
    if (kind < 0 || kind > 2)
        throw std::invalid_argument(QStringLiteral("统计类型无效：%1").arg(kind).toStdString());
    // The expression is picked from three fixed texts after the range check above, so no caller
    // text reaches the SQL. Money and Cost are constant zeros here.
    const QString count = kind == 0   ? QStringLiteral("CDSTORAGEEXISTCOUNT + CDGOODSEXISTCOUNT")
                          : kind == 1 ? QStringLiteral("CDSTORAGEEXISTCOUNT")
                                      : QStringLiteral("CDGOODSEXISTCOUNT");
    return statRows(db,
                    QStringLiteral("SELECT BPNAME, %1 AS CNT, 0, 0 FROM vwChecked ORDER BY CNT DESC, BPNAME LIMIT 10")
                        .arg(count),
                    {});
}

} // namespace procs
