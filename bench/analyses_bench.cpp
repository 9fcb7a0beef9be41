// The analyses of a large shop, each against the one statement that computes the same figures:
//   bench_analyses [--engines sqlite,postgresql] [--lines 1000000] [--runs 5] [--dir /tmp] [--only NAME,...]
// reuses the query benchmark's shop tw_qbench_<lines> (generated when missing, as bench_jxc does)
// and times, in turns, each analysis as its window runs it and its floor: one hand-written
// statement over the same tables. The figures of both are compared row by row; a difference is
// reported and fails the run. Further analyses that have no floor are timed once, to tell which
// of them can keep a window waiting.
#include "bench/db_generate.h"
#include "bench/median.h"
#include "core/Db.h"
#include "core/Money.h"
#include "core/DateText.h"
#include "data/procs/Period.h"
#include "data/procs/ReportProcs.h"
#include "data/procs/StatProcs.h"
#include "reports/stat/JxcLayout.h"
#include "reports/stat/uJXC.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

using Rows = std::vector<QStringList>;

DbConfig configFor(const QString &engine, int lines, const QString &dir)
{
    DbConfig c;
    if (engine == u"sqlite") {
        c.engine = DbConfig::Engine::Sqlite;
        c.path = QDir(dir).filePath(QStringLiteral("tw_qbench_%1.db").arg(lines));
        return c;
    }
    c.engine = DbConfig::Engine::Postgres;
    c.host = qEnvironmentVariable("TW_PG_HOST", QStringLiteral("localhost"));
    c.port = qEnvironmentVariable("TW_PG_PORT", QStringLiteral("5432")).toInt();
    c.user = qEnvironmentVariable("TW_PG_USER", QStringLiteral("sa"));
    c.name = QStringLiteral("tw_qbench_%1").arg(lines);
    return c;
}

// Figures written alike whichever side computed them: quantities to four places (sums taken in
// another order differ in the last bits), money as its exact raw value.
QString qty(const QVariant &v)
{
    const double d = v.toDouble();
    return QString::number(std::abs(d) < 5e-5 ? 0.0 : d, 'f', 4);
}
QString raw(const QVariant &v)
{
    return QString::number(Money::fromDb(v).toDb().toLongLong());
}

// A statement with named values (:B, :E ...) run with positional ones, so that a name may recur.
QSqlQuery runNamed(Db &db, QString sql, const QVariantMap &values)
{
    static const QRegularExpression name(QStringLiteral(":([A-Z][A-Z0-9]*)"));
    QVariantList bound;
    QString out;
    qsizetype at = 0;
    for (auto it = name.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        out += sql.mid(at, m.capturedStart() - at) + u'?';
        bound << values.value(m.captured(1));
        at = m.capturedEnd();
    }
    out += sql.mid(at);
    return db.exec(out, bound);
}

Rows readRows(QSqlQuery q, const std::function<QStringList(const QSqlQuery &)> &row)
{
    Rows out;
    while (q.next())
        out.push_back(row(q));
    return out;
}

Rows fromResult(const procs::ResultRows &r, const std::function<QStringList(const procs::ResultRows &, int)> &row)
{
    Rows out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.push_back(row(r, i));
    return out;
}

QVariant ts(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

QString monthOf(const Db &db, const QString &column)
{
    return db.isSqlite() ? QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(column)
                         : QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(column);
}

// The cost of the returned quantity, rounded as the project rounds money.
QString returnCost(const Db &db, const QString &unitCost, const QString &quantity)
{
    return db.isPostgres()
        ? QStringLiteral("ROUND(CAST(%1 AS NUMERIC) * CAST(%2 AS NUMERIC))").arg(unitCost, quantity)
        : QStringLiteral("ROUND(%1 * %2)").arg(unitCost, quantity);
}

// What a customer return's unit cost is (the cost row of the same sale, product and receipt, else
// of the sale and product, else the product's cost price).
const QString kReturnUnitCost = QStringLiteral(
    "COALESCE((SELECT MAX(C.DJ) FROM XSCBB C WHERE C.XSNO = M.XSNO AND C.SPNO = M.SPNO"
    " AND COALESCE(C.JHDNO, '') = COALESCE(M.JHDNO, '')),"
    " (SELECT MAX(C.DJ) FROM XSCBB C WHERE C.XSNO = M.XSNO AND C.SPNO = M.SPNO),"
    " (SELECT S.CBJG FROM SPB S WHERE S.SPNO = M.SPNO), 0)");

struct Analysis
{
    QString name;
    std::function<Rows(Db &)> project;
    std::function<Rows(Db &)> floor;
};

// ---- the floors: one statement each ----

Rows supplierSalesFloor(Db &db, const QDate &b, const QDate &e)
{
    return readRows(
        runNamed(db,
                  QStringLiteral(
                      "SELECT G.K, COALESCE(C.CSNAME, ''), G.S FROM ("
                      " SELECT COALESCE(J.CSNO, P.QSGYS, '') AS K, SUM(X.XSJE) AS S FROM ("
                      "  SELECT SPNO, JHDNO, XSJE FROM XSCBB WHERE CZDATE >= :B AND CZDATE < :E"
                      "  UNION ALL SELECT M.SPNO, M.JHDNO, -M.JE FROM KHTHMXB M JOIN KHTHSJB H ON H.THDNO = M.THDNO"
                      "  WHERE H.CZDATE >= :B AND H.CZDATE < :E) X"
                      " JOIN SPB P ON P.SPNO = X.SPNO LEFT JOIN JHDSJB J ON J.JHDNO = X.JHDNO"
                      " GROUP BY COALESCE(J.CSNO, P.QSGYS, '')) G LEFT JOIN CSB C ON C.CSNO = G.K"),
                  {{QStringLiteral("B"), ts(b)}, {QStringLiteral("E"), ts(e.addDays(1))}}),
        [](const QSqlQuery &q) { return QStringList{q.value(0).toString(), q.value(1).toString(), raw(q.value(2))}; });
}

// The summary in two statements: the latest close before the period; then, in one pass, its balances,
// every document since that close up to the period's end, each source grouped by product and split at
// the period's first day, and the products' names, merged by product in the client. The close is read
// first so that the server plans the pass knowing where it starts (as a subquery of the same statement
// PostgreSQL guesses, and reads a year of cost rows through the date index where one pass over the
// table is faster); and the rows come back per source, not summed again by the server in twelve
// columns at once (an aggregate that spills to disk at this size).
Rows summaryFloor(Db &db, const QDate &b, const QDate &e)
{
    QVariant closeEnd; // no close: no balances, every document counts
    QVariant cutoff = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    {
        QSqlQuery close = runNamed(db, QStringLiteral("SELECT ENDDATE, CUTOFF FROM YZJZB WHERE CUTOFF <= :B "
                                                      "ORDER BY ENDDATE DESC LIMIT 1"),
                                   {{QStringLiteral("B"), ts(b)}});
        if (close.next()) {
            closeEnd = close.value(0);
            cutoff = close.value(1);
        }
    }
    // Each row: KIND (0 close balance, 1 in, 2 sales, 3 returns to suppliers, 4 write-offs, 5 the
    // stocktake's net gain, 9 a name), the product, A (0 before the period, 1 in it), count, money.
    const QString part = QStringLiteral("CASE WHEN %1 < :B THEN 0 ELSE 1 END");
    const QString sql = QStringLiteral(
        "SELECT 0 AS KIND, SPNO, 0 AS A, JZSL AS N, JZJE AS M, NULL AS NAME FROM YZJZMXB WHERE ENDDATE = :D"
        " UNION ALL SELECT 1, M.SPNO, %H, SUM(M.SL), CAST(SUM(M.ZJE) AS BIGINT), NULL"
        "  FROM JHDMXB M JOIN JHDSJB H ON H.JHDNO = M.JHDNO WHERE H.CZDATE >= :S AND H.CZDATE < :E GROUP BY 2, 3"
        " UNION ALL SELECT 2, SPNO, %X, SUM(XSSL), CAST(SUM(ZJE) AS BIGINT), NULL FROM XSCBB WHERE CZDATE >= :S AND CZDATE < :E GROUP BY 2, 3"
        " UNION ALL SELECT 2, M.SPNO, %H, -M.SL, CAST(-%RC AS BIGINT), NULL"
        "  FROM KHTHMXB M JOIN KHTHSJB H ON H.THDNO = M.THDNO WHERE H.CZDATE >= :S AND H.CZDATE < :E"
        " UNION ALL SELECT 3, M.SPNO, %H, SUM(M.SL), CAST(SUM(M.JE) AS BIGINT), NULL"
        "  FROM GYSTHMXB M JOIN GYSTHSJB H ON H.THDNO = M.THDNO WHERE H.CZDATE >= :S AND H.CZDATE < :E GROUP BY 2, 3"
        " UNION ALL SELECT 4, SPNO, %R, SUM(SL), CAST(SUM(JE) AS BIGINT), NULL FROM BSB WHERE CZRQ >= :S AND CZRQ < :E GROUP BY 2, 3"
        " UNION ALL SELECT 5, SPNO, A, N, CAST(%CC AS BIGINT), NULL FROM ("
        "  SELECT M.SPNO, %Q AS A, SUM(CASE WHEN M.WLTYPE = '盘盈' THEN M.SL ELSE -M.SL END) AS N,"
        "   MAX(P.CBJG) AS PRICE FROM QTJHDMXB M LEFT JOIN SPB P ON P.SPNO = M.SPNO"
        "  WHERE M.WLTYPE IN ('盘盈', '盘亏') AND M.CZRQ >= :S AND M.CZRQ < :E GROUP BY 1, 2) K"
        " UNION ALL SELECT 9, SPNO, 0, 0, 0, SPNAME FROM SPB")
                            .replace(QStringLiteral("%H"), part.arg(QStringLiteral("H.CZDATE")))
                            .replace(QStringLiteral("%X"), part.arg(QStringLiteral("CZDATE")))
                            .replace(QStringLiteral("%RC"), returnCost(db, kReturnUnitCost, QStringLiteral("M.SL")))
                            .replace(QStringLiteral("%R"), part.arg(QStringLiteral("CZRQ")))
                            .replace(QStringLiteral("%Q"), part.arg(QStringLiteral("M.CZRQ")))
                            .replace(QStringLiteral("%CC"), returnCost(db, QStringLiteral("PRICE"), QStringLiteral("N")));
    QSqlQuery q = runNamed(db, sql,
                           {{QStringLiteral("B"), ts(b)},
                            {QStringLiteral("E"), ts(e.addDays(1))},
                            {QStringLiteral("S"), cutoff},
                            {QStringLiteral("D"), closeEnd}});
    struct Figures
    {
        double on = 0;
        Money om;
        double n[5] = {0, 0, 0, 0, 0};
        Money m[5];
    };
    std::map<QString, Figures> figures;
    QHash<QString, QString> names;
    while (q.next()) {
        const int kind = q.value(0).toInt();
        const QString product = q.value(1).toString();
        if (kind == 9) {
            names.insert(product, q.value(5).toString());
            continue;
        }
        Figures &f = figures[product];
        const double n = q.value(3).toDouble();
        const Money m = Money::fromDb(q.value(4));
        if (kind == 0 || q.value(2).toInt() == 0) {
            const bool adds = kind == 0 || kind == 1 || kind == 5;
            f.on += adds ? n : -n;
            f.om += adds ? m : -m;
        } else {
            f.n[kind - 1] += n;
            f.m[kind - 1] += m;
        }
    }
    // The row's arithmetic (opening value of a sold-out product, the loss column, the unit price)
    // is the client's, as before.
    Rows out;
    const auto zero = [](double n) { return std::abs(n) < 1e-9; };
    for (const auto &[product, f] : figures) {
        const double on = f.on;
        const Money om = zero(on) ? Money() : f.om;
        const double *n = f.n;
        const Money *m = f.m;
        const double closeCount = on + n[0] - n[1] - n[2] - n[3] + n[4];
        const Money closeMoney = om + m[0] - m[1] - m[2] - m[3] + m[4];
        const Money closed = zero(closeCount) ? Money() : closeMoney;
        bool nothing = zero(on) && om.isZero();
        for (int i = 0; i < 5; ++i)
            nothing = nothing && zero(n[i]) && m[i].isZero();
        if (nothing)
            continue;
        const Money price = zero(on) ? Money() : om.dividedBy(on);
        out.push_back({product, names.value(product), raw(price.toDb()), qty(on), raw(om.toDb()),
                       qty(n[0]), raw(m[0].toDb()), qty(n[1]), raw((m[1] + closeMoney - closed).toDb()), qty(n[2]),
                       raw(m[2].toDb()), qty(n[3] - n[4]), raw((m[3] - m[4]).toDb()), qty(closeCount),
                       raw(closed.toDb())});
    }
    return out;
}

Rows statFloor(Db &db, const QString &sql, const QVariantMap &values)
{
    return readRows(runNamed(db, sql, values), [](const QSqlQuery &q) {
        return QStringList{q.value(0).toString(), qty(q.value(1)), raw(q.value(2)), raw(q.value(3))};
    });
}

// The sales and returns of the products that pass `cond` (over SPNO and CZDATE), as one derived table.
QString salesAndReturns(const Db &db, const QString &cond)
{
    return QStringLiteral(
               "(SELECT SPNO, XSSL, XSJE, ZJE, CZDATE FROM XSCBB WHERE %1"
               " UNION ALL SELECT SPNO, -XSSL, -XSJE, -RC, CZDATE FROM (SELECT M.SPNO, M.SL AS XSSL, M.JE AS XSJE,"
               " %2 AS RC, H.CZDATE FROM KHTHMXB M JOIN KHTHSJB H ON H.THDNO = M.THDNO) R WHERE %1)")
        .arg(cond, returnCost(db, kReturnUnitCost, QStringLiteral("M.SL")));
}

Rows monthRankingFloor(Db &db, int month, const QString &category)
{
    return statFloor(db,
                     QStringLiteral("SELECT S.SPNAME, SUM(X.XSSL) AS CNT, SUM(X.XSJE), SUM(X.ZJE) FROM %1 X"
                                    " JOIN SPB S ON S.SPNO = X.SPNO GROUP BY S.SPNAME ORDER BY CNT DESC, S.SPNAME LIMIT 10")
                         .arg(salesAndReturns(db, QStringLiteral("SPNO IN (SELECT SPNO FROM SPB WHERE SPLB = :C) AND %1 = :M")
                                                      .arg(monthOf(db, QStringLiteral("CZDATE"))))),
                     {{QStringLiteral("C"), category}, {QStringLiteral("M"), month}});
}

Rows productByMonthFloor(Db &db, const QString &product, int month)
{
    const QString m = monthOf(db, QStringLiteral("CZDATE"));
    const QString label = db.isSqlite() ? QStringLiteral("CAST(%1 AS TEXT)").arg(m) : QStringLiteral("CAST(%1 AS VARCHAR)").arg(m);
    return statFloor(db,
                     QStringLiteral("SELECT %1 AS L, SUM(XSSL), SUM(XSJE), SUM(ZJE) FROM %2 X GROUP BY %1"
                                    " ORDER BY L DESC LIMIT 10")
                         .arg(label, salesAndReturns(db, QStringLiteral("SPNO = :P AND :M - %1 BETWEEN 0 AND 10").arg(m))),
                     {{QStringLiteral("P"), product}, {QStringLiteral("M"), month}});
}

Rows statRows(const procs::ResultRows &r)
{
    return fromResult(r, [](const procs::ResultRows &rows, int i) {
        return QStringList{rows.value(i, 0).toString(), qty(rows.value(i, 1)), raw(rows.value(i, 2)), raw(rows.value(i, 3))};
    });
}

// The summary window's opening: the years its boxes offer and the period they start on.
Rows openingFloor(Db &db)
{
    const procs::StockPeriod p = procs::currentPeriod(db);
    QSqlQuery q = db.exec(QStringLiteral("SELECT (SELECT MIN(CZDATE) FROM JHDSJB), (SELECT MAX(CZDATE) FROM JHDSJB),"
                                         " (SELECT MIN(CZDATE) FROM XSCBB), (SELECT MAX(CZDATE) FROM XSCBB)"));
    int low = std::min(2003, QDate::currentDate().year());
    int high = std::max(2010, QDate::currentDate().year());
    if (q.next())
        for (int i = 0; i < 4; ++i)
            if (!q.value(i).isNull()) {
                const int y = q.value(i).toString().left(4).toInt();
                low = std::min(low, y);
                high = std::max(high, y);
            }
    return {{QString::number(low), QString::number(high), p.begin.toString(Qt::ISODate), p.end.toString(Qt::ISODate)}};
}

// The statements the window runs as it opens: the years of the shop's business and the period.
Rows openingProject(Db &db)
{
    const jxc::YearRange years = jxc::yearRange(db);
    const procs::CheckedDates dates = procs::spGetCheckedDate(db);
    return {{QString::number(years.low), QString::number(years.high),
             settings::readShortDate(dates.beginDate).toString(Qt::ISODate),
             settings::readShortDate(dates.endDate).toString(Qt::ISODate)}};
}

// The whole window as it opens, its controls included.
Rows openingWindow(Db &db)
{
    TfrmJXC w(nullptr, &db);
    const auto *by = w.findChild<QSpinBox *>(QStringLiteral("seBegYear"));
    const auto *bm = w.findChild<QSpinBox *>(QStringLiteral("seBegMonth"));
    const auto *bd = w.findChild<QSpinBox *>(QStringLiteral("seBegDay"));
    const auto *ey = w.findChild<QSpinBox *>(QStringLiteral("seEndYear"));
    const auto *em = w.findChild<QSpinBox *>(QStringLiteral("seEndMonth"));
    const auto *ed = w.findChild<QSpinBox *>(QStringLiteral("seEndDay"));
    return {{QString::number(by->minimum()), QString::number(by->maximum()),
             QDate(by->value(), bm->value(), bd->value()).toString(Qt::ISODate),
             QDate(ey->value(), em->value(), ed->value()).toString(Qt::ISODate)}};
}

bool sameRows(Rows a, Rows b, QString *first)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a == b)
        return true;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i].join(u'|') : QStringLiteral("(none)");
        const QString y = i < b.size() ? b[i].join(u'|') : QStringLiteral("(none)");
        if (x != y) {
            *first = QStringLiteral("%1 rows against %2; first difference: %3  /  %4").arg(a.size()).arg(b.size()).arg(x, y);
            break;
        }
    }
    return false;
}

double timeIt(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

bool runEngine(const QString &engine, int lines, int runs, const QString &dir, const QStringList &only)
{
    Db db(QStringLiteral("bench_analyses_") + engine);
    if (const auto g = benchdb::openShop(db, configFor(engine, lines, dir), lines, true))
        say(QStringLiteral("%1: generated %2 rows in %3 s").arg(engine).arg(g->rows).arg(g->seconds, 0, 'f', 1));
    const QDate last = db.scalar(QStringLiteral("SELECT MAX(CZDATE) FROM XSCBB")).toDateTime().date();
    const QDate monthBegin = QDate(last.year(), last.month(), 1).addMonths(-1);
    const QDate monthEnd = monthBegin.addMonths(1).addDays(-1);
    const QDate yearBegin(last.year() - 1, 1, 1);
    const QDate yearEnd(last.year() - 1, 12, 31);
    // The best-selling product and category, so that the product's trace and the ranking have most to do.
    const QString product =
        db.scalar(QStringLiteral("SELECT SPNO FROM XSCBB GROUP BY SPNO ORDER BY COUNT(*) DESC, SPNO LIMIT 1")).toString();
    const QString category = db.scalar(QStringLiteral("SELECT P.SPLB FROM XSCBB X JOIN SPB P ON P.SPNO = X.SPNO"
                                                      " GROUP BY P.SPLB ORDER BY COUNT(*) DESC, P.SPLB LIMIT 1"))
                                 .toString();
    const int month = monthBegin.month();

    const std::vector<Analysis> analyses{
        {QStringLiteral("supplier-sales-year"),
         [&](Db &d) {
             return fromResult(procs::spSelSellsMoney(d, yearBegin, yearEnd, QStringLiteral("2")),
                               [](const procs::ResultRows &r, int i) {
                                   return QStringList{r.value(i, 2).toString(), r.value(i, 0).toString(), raw(r.value(i, 1))};
                               });
         },
         [&](Db &d) { return supplierSalesFloor(d, yearBegin, yearEnd); }},
        {QStringLiteral("summary-month"),
         [&](Db &d) {
             return fromResult(procs::spSelYZJZ(d, monthBegin, monthEnd), [](const procs::ResultRows &r, int i) {
                 QStringList row{r.value(i, 0).toString(), r.value(i, 1).toString()};
                 for (int c = 2; c < 15; ++c)
                     row << (c % 2 == 0 ? raw(r.value(i, c)) : qty(r.value(i, c)));
                 return row;
             });
         },
         [&](Db &d) { return summaryFloor(d, monthBegin, monthEnd); }},
        {QStringLiteral("product-by-month"),
         [&](Db &d) { return statRows(procs::traceProductSalesOfMonth(d, product, month)); },
         [&](Db &d) { return productByMonthFloor(d, product, month); }},
        {QStringLiteral("month-ranking"), [&](Db &d) { return statRows(procs::rankSalesOfMonth(d, month, category)); },
         [&](Db &d) { return monthRankingFloor(d, month, category); }},
        {QStringLiteral("summary-opening"), openingProject, openingFloor},
    };

    bool agreed = true;
    for (const Analysis &a : analyses) {
        if (!only.isEmpty() && !only.contains(a.name))
            continue;
        Rows mine;
        Rows floor;
        // One untimed run of each, then the runs in turns.
        mine = a.project(db);
        floor = a.floor(db);
        QString difference;
        const bool same = sameRows(mine, floor, &difference);
        agreed = agreed && same;
        std::vector<double> tp;
        std::vector<double> tf;
        for (int i = 0; i < runs; ++i) {
            tp.push_back(timeIt([&] { mine = a.project(db); }));
            tf.push_back(timeIt([&] { floor = a.floor(db); }));
        }
        const double p = bench::median(tp);
        const double f = bench::median(tf);
        say(QStringLiteral("%1 %2: %3 rows; project %4 ms (%5..%6), floor %7 ms (%8..%9): %10x; figures %11")
                .arg(engine, a.name)
                .arg(mine.size())
                .arg(p, 0, 'f', 1)
                .arg(*std::min_element(tp.begin(), tp.end()), 0, 'f', 1)
                .arg(*std::max_element(tp.begin(), tp.end()), 0, 'f', 1)
                .arg(f, 0, 'f', 1)
                .arg(*std::min_element(tf.begin(), tf.end()), 0, 'f', 1)
                .arg(*std::max_element(tf.begin(), tf.end()), 0, 'f', 1)
                .arg(f > 0 ? p / f : 0, 0, 'f', 2)
                .arg(same ? QStringLiteral("agree") : QStringLiteral("DIFFER: ") + difference));
    }

    // Without a floor: how long the other analyses keep their window waiting.
    std::vector<std::pair<QString, std::function<int(Db &)>>> others{
        {QStringLiteral("day-ranking"), [&](Db &d) { return procs::rankSalesOfDay(d, monthEnd, category).rowCount(); }},
        {QStringLiteral("product-by-day"),
         [&](Db &d) { return procs::traceProductSalesOfDay(d, product, monthEnd).rowCount(); }},
        {QStringLiteral("stock-ranking"), [&](Db &d) { return procs::rankStock(d, 0).rowCount(); }},
        {QStringLiteral("store-stock-all"), [&](Db &d) { return procs::spSelYPStore(d, QStringLiteral("ZZZ")).rowCount(); }},
        {QStringLiteral("quick-stock-all"),
         [&](Db &d) {
             return procs::spSelChecked(d, QStringLiteral("zzz"), QStringLiteral("zzz"), QStringLiteral("0")).rowCount();
         }},
        {QStringLiteral("daily-sales-year"),
         [&](Db &d) { return procs::spSelDaySell(d, yearBegin, yearEnd, QStringLiteral("0")).rowCount(); }},
        {QStringLiteral("performance-year"),
         [&](Db &d) { return procs::spSelSellsStat(d, yearBegin, yearEnd, QStringLiteral("1")).rowCount(); }},
    };
    others.push_back({QStringLiteral("summary-window-open"), [](Db &d) { return int(openingWindow(d).size()); }});
    for (const auto &[name, run] : others) {
        if (!only.isEmpty() && !only.contains(name))
            continue;
        int rows = run(db);
        std::vector<double> t;
        for (int i = 0; i < std::max(1, runs / 2); ++i)
            t.push_back(timeIt([&] { rows = run(db); }));
        say(QStringLiteral("%1 %2: %3 rows; %4 ms").arg(engine, name).arg(rows).arg(bench::median(t), 0, 'f', 1));
    }
    return agreed;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList engines{QStringLiteral("sqlite"), QStringLiteral("postgresql")};
    int lines = 1000000;
    int runs = 5;
    QString dir = QDir::tempPath();
    QStringList only;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == u"--engines" && i + 1 < args.size()) {
            engines = args.at(++i).split(u',');
        } else if (a == u"--lines" && i + 1 < args.size()) {
            lines = args.at(++i).toInt();
        } else if (a == u"--runs" && i + 1 < args.size()) {
            runs = std::max(1, args.at(++i).toInt());
        } else if (a == u"--dir" && i + 1 < args.size()) {
            dir = args.at(++i);
        } else if (a == u"--only" && i + 1 < args.size()) {
            only = args.at(++i).split(u',');
        } else {
            say(QStringLiteral("usage: bench_analyses [--engines sqlite,postgresql] [--lines 1000000] [--runs 5] [--dir DIR]"
                               " [--only NAME,...]"));
            return a == u"--help" ? 0 : 2;
        }
    }
    bool agreed = true;
    try {
        for (const QString &engine : engines)
            agreed = runEngine(engine, lines, runs, dir, only) && agreed;
    } catch (const std::exception &e) {
        say(QStringLiteral("failed: ") + QString::fromStdString(e.what()));
        return 1;
    }
    return agreed ? 0 : 3;
}
