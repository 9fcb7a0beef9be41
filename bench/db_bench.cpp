// Database benchmarks, run by hand (not by ctest):
//   bench_db [--engines sqlite,postgresql] [--sizes 10000,1000000] [--runs 30] [--reuse] [--dir /tmp]
// For each engine and size it generates a shop (bench/db_generate.h), closes its stock periods up
// to the last full one, then times the saves and reports the way the windows run them, the sizes
// taking turns run by run, and prints the medians as a Markdown table. PostgreSQL: localhost:5432, user sa (TW_PG_HOST, TW_PG_PORT,
// TW_PG_USER; password from PGPASSWORD); databases tw_bench_<size> are dropped and created again.
#include "bench/db_generate.h"

#include "data/Schema.h"
#include "data/dm/uDM.h"
#include "data/procs/Period.h"
#include "data/procs/ReportProcs.h"
#include "sales/SaleSave.h"

#include "bench/median.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>

namespace {

const QString kOperator = QStringLiteral("002");

void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
    std::fflush(stderr);
}

DbConfig configFor(const QString &engine, int size, const QString &dir)
{
    DbConfig c;
    if (engine == u"sqlite") {
        c.engine = DbConfig::Engine::Sqlite;
        c.path = QDir(dir).filePath(QStringLiteral("tw_bench_%1.db").arg(size));
        return c;
    }
    c.engine = DbConfig::Engine::Postgres;
    c.host = qEnvironmentVariable("TW_PG_HOST", QStringLiteral("localhost"));
    c.port = qEnvironmentVariable("TW_PG_PORT", QStringLiteral("5432")).toInt();
    c.user = qEnvironmentVariable("TW_PG_USER", QStringLiteral("sa"));
    c.name = QStringLiteral("tw_bench_%1").arg(size);
    return c;
}

using bench::median;

struct Stocked
{
    QString product;
    QString name;
};

class Bench
{
public:
    Bench(Db &db, std::mt19937 &rng) : m_db(db), m_dm(db, [] { return kOperator; }), m_rng(rng) {}

    std::vector<Stocked> stocked(const QString &store, double atLeast)
    {
        std::vector<Stocked> out;
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT Y.SPNO, P.SPNAME FROM YPDSJB Y JOIN SPB P ON P.SPNO = Y.SPNO"
                                               " WHERE Y.CKNO = ? AND Y.CKKCSL >= ?"),
                                {store, atLeast});
        while (q.next())
            out.push_back({q.value(0).toString(), q.value(1).toString()});
        if (out.size() < 10)
            throw DbError(QStringLiteral("store %1 holds too few stocked products").arg(store));
        return out;
    }

    std::vector<Stocked> pick(const std::vector<Stocked> &from, int n)
    {
        std::vector<Stocked> out;
        std::sample(from.begin(), from.end(), std::back_inserter(out), n, m_rng);
        return out;
    }

    // The retail payment window's save with stock checking on (sales::saveSale, as "存盘Enter" runs
    // it): numbers, takings, cost allocation, header, lines, "销售" movements, one transaction.
    void retailSale(const std::vector<Stocked> &lines, const QString &store)
    {
        sales::SaleDocument sale;
        sale.operatorNo = kOperator;
        sale.customerNo = QStringLiteral("000");
        sale.storeNo = store;
        const Money price = Money::fromYuan(5);
        for (const Stocked &l : lines) {
            sales::SaleLine line;
            line.code = l.product;
            line.name = l.name;
            line.price = price;
            line.count = 1;
            line.unit = QStringLiteral("个");
            line.staffNo = QStringLiteral("Z01");
            sale.lines << line;
        }
        sale.due = price.times(double(lines.size()));
        sale.handed = sale.due;
        const sales::SaveResult r = sales::saveSale(m_db, m_dm, sale);
        if (!r.saved())
            throw DbError(QStringLiteral("sale refused: %1").arg(r.error));
    }

    void receipt(const std::vector<Stocked> &lines, const QString &store)
    {
        const QString receiptNo = m_dm.GetSerialNo(kOperator, QStringLiteral("J"));
        const QString entryNo = m_dm.GetSerialNo(kOperator, QStringLiteral("F"));
        const QString movementNo = m_dm.GetSerialNo(kOperator, QStringLiteral("W"));
        Transaction tx(m_db);
        for (const Stocked &l : lines)
            require(m_dm.SaveInStore(receiptNo, entryNo, QStringLiteral("GH001"), QStringLiteral("001"), QStringLiteral("Z21"),
                                     QDateTime::currentDateTime(), QString(), l.product, l.name, QStringLiteral("个"), 10,
                                     Money::fromYuan(3), movementNo, store),
                    "spSaveInStore");
        tx.commit();
    }

    void transfer(const std::vector<Stocked> &lines, const QString &from, const QString &to)
    {
        const QString movementNo = m_dm.GetSerialNo(kOperator, QStringLiteral("W"));
        Transaction tx(m_db);
        for (const Stocked &l : lines)
            require(m_dm.SaveDPCL(movementNo, to, from, 1, l.product, l.name, QStringLiteral("个")), "spDPCL");
        tx.commit();
    }

private:
    static void require(bool ok, const char *what)
    {
        if (!ok)
            throw DbError(QStringLiteral("%1 refused").arg(QString::fromUtf8(what)));
    }

    Db &m_db;
    TfrmDM m_dm;
    std::mt19937 &m_rng;
};

// Closes every stock period that ends before the last full one; returns the last full period.
procs::StockPeriod closePastPeriods(Db &db, const QDate &firstDay, double *closeMs, int *closed)
{
    QDate lastEnd(firstDay.year(), firstDay.month(), 25);
    if (lastEnd >= firstDay)
        lastEnd = lastEnd.addMonths(-1);
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '25' WHERE VRNAME = 'CheckedDate'"));
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = 'BalaBegDate'"),
            {lastEnd.addMonths(-1).addDays(1).toString(Qt::ISODate)});
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = 'BalaEndDate'"), {lastEnd.toString(Qt::ISODate)});
    const QDate today = QDate::currentDate();
    std::vector<double> ms;
    while (true) {
        const procs::StockPeriod p = procs::currentPeriod(db);
        if (procs::periodAfter(p.end, 25).end >= today) {
            *closeMs = ms.empty() ? 0 : median(ms);
            *closed = int(ms.size());
            return p;
        }
        QElapsedTimer t;
        t.start();
        procs::spMonthJZ(db, p.begin, p.end, kOperator);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
}

struct Figures
{
    double generateS = 0;
    qint64 rows = 0;
    std::map<QString, double> ms;
    QString load; // the machine's load averages while the figures were taken
};

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// One generated shop, ready to be timed.
struct Shop
{
    int size = 0;
    std::unique_ptr<Db> db;
    std::mt19937 rng;
    std::unique_ptr<Bench> bench;
    procs::StockPeriod month;
    QString storeA;
    QString storeB;
    std::vector<Stocked> inA;
    std::vector<Stocked> inB;
    Figures figures;
};

std::unique_ptr<Shop> prepare(const QString &engine, int size, bool reuse, const QString &dir)
{
    auto shop = std::make_unique<Shop>();
    shop->size = size;
    Figures &f = shop->figures;
    const DbConfig config = configFor(engine, size, dir);
    shop->db = std::make_unique<Db>(QStringLiteral("bench_%1_%2").arg(engine).arg(size));
    Db &db = *shop->db;
    QString error;
    say(QStringLiteral("%1 %2: opening (generating when needed)").arg(engine).arg(size));
    const std::optional<benchdb::GeneratedShop> generated = benchdb::openShop(db, config, size, reuse);
    QDate firstDay;
    if (generated) {
        const benchdb::GeneratedShop &g = *generated;
        f.generateS = g.seconds;
        f.rows = g.rows;
        firstDay = g.firstDay;
        say(QStringLiteral("%1 %2: %3 rows in %4 s (load %5)")
                .arg(engine)
                .arg(size)
                .arg(g.rows)
                .arg(f.generateS, 0, 'f', 1)
                .arg(loadAverage()));
        // Time the shop as it stands after a day's restart, not in the wake of the bulk load: the
        // connection that wrote four million rows in one transaction carries its write-ahead log
        // and cache with it.
        if (db.isSqlite())
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
        if (!db.open(config, &error, true))
            throw DbError(error);
    } else {
        firstDay = QDate::fromString(db.scalar(QStringLiteral("SELECT MIN(") + db.dateTextExpr(QStringLiteral("XSDATE"))
                                               + QStringLiteral(") FROM XSB"))
                                         .toString(),
                                     QStringLiteral("yyyy-MM-dd"));
    }

    double closeMs = 0;
    int closed = 0;
    shop->month = closePastPeriods(db, firstDay, &closeMs, &closed);
    f.ms[QStringLiteral("spMonthJZ, one past period (median over the closes)")] = closeMs;
    say(QStringLiteral("%1 %2: closed %3 periods; month %4..%5")
            .arg(engine)
            .arg(size)
            .arg(closed)
            .arg(shop->month.begin.toString(Qt::ISODate), shop->month.end.toString(Qt::ISODate)));

    shop->rng.seed(size);
    shop->bench = std::make_unique<Bench>(db, shop->rng);
    // the two stores holding the most well-stocked products
    QStringList stores;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT CKNO FROM YPDSJB WHERE CKKCSL >= 40 GROUP BY CKNO ORDER BY COUNT(*) DESC, CKNO"));
        while (q.next() && stores.size() < 2)
            stores << q.value(0).toString();
    }
    if (stores.size() < 2)
        throw DbError(QStringLiteral("too few stocked stores"));
    shop->storeA = stores.at(0);
    shop->storeB = stores.at(1);
    shop->inA = shop->bench->stocked(shop->storeA, 40);
    shop->inB = shop->bench->stocked(shop->storeB, 40);
    return shop;
}

// Times every operation on every size, the sizes taking turns run by run, so that a change in
// the machine's load falls on all sizes alike and the growth stays comparable.
void measure(std::vector<std::unique_ptr<Shop>> &shops, int runs)
{
    struct Operation
    {
        QString name;
        int runs;
        std::function<void(Shop &)> work;
    };
    const int reportRuns = std::max(3, runs / 6);
    const std::vector<Operation> operations = {
        {QStringLiteral("retail sale, 5 lines, stock booking"), runs,
         [](Shop &s) { s.bench->retailSale(s.bench->pick(s.inA, 5), s.storeA); }},
        {QStringLiteral("goods receipt, 10 lines"), runs,
         [](Shop &s) { s.bench->receipt(s.bench->pick(s.inA, 10), s.storeA); }},
        {QStringLiteral("transfer, 5 lines"), runs,
         [](Shop &s) { s.bench->transfer(s.bench->pick(s.inB, 5), s.storeB, s.storeA); }},
        {QStringLiteral("spSelYZJZ, one month"), reportRuns,
         [](Shop &s) { procs::spSelYZJZ(*s.db, s.month.begin, s.month.end); }},
        {QStringLiteral("spSelDaySell, one month"), reportRuns,
         [](Shop &s) { procs::spSelDaySell(*s.db, s.month.begin, s.month.end, QStringLiteral("0")); }},
    };
    const QString loadBefore = loadAverage();
    for (const Operation &op : operations) {
        std::vector<std::vector<double>> ms(shops.size());
        for (int i = -2; i < op.runs; ++i) {
            for (size_t k = 0; k < shops.size(); ++k) {
                QElapsedTimer t;
                t.start();
                op.work(*shops[k]);
                if (i >= 0)
                    ms[k].push_back(double(t.nsecsElapsed()) / 1e6);
            }
        }
        for (size_t k = 0; k < shops.size(); ++k)
            shops[k]->figures.ms[op.name] = median(ms[k]);
    }
    for (auto &s : shops)
        s->figures.load = loadBefore + QStringLiteral(" → ") + loadAverage();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList engines = {QStringLiteral("sqlite"), QStringLiteral("postgresql")};
    QList<int> sizes = {10000, 1000000};
    int runs = 30;
    bool reuse = false;
    QString dir = QDir::tempPath();
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == u"--engines") {
            engines = next.split(u',');
            ++i;
        } else if (a == u"--sizes") {
            sizes.clear();
            for (const QString &s : next.split(u','))
                sizes << s.toInt();
            ++i;
        } else if (a == u"--runs") {
            runs = std::max(1, next.toInt());
            ++i;
        } else if (a == u"--dir") {
            dir = next;
            ++i;
        } else if (a == u"--reuse") {
            reuse = true;
        } else {
            say(QStringLiteral("usage: bench_db [--engines sqlite,postgresql] [--sizes 10000,1000000] [--runs 30] [--reuse] [--dir DIR]"));
            return 2;
        }
    }

    std::map<QString, std::map<int, Figures>> all;
    try {
        for (const QString &engine : engines) {
            std::vector<std::unique_ptr<Shop>> shops;
            for (int size : sizes)
                shops.push_back(prepare(engine, size, reuse, dir));
            measure(shops, runs);
            for (const auto &s : shops)
                all[engine][s->size] = s->figures;
        }
    } catch (const DbError &e) {
        say(QStringLiteral("failed: ") + e.text());
        return 1;
    }

    // Markdown: one table per engine, a column per size and the growth from the first size to the last.
    for (const auto &[engine, bySize] : all) {
        QString head = QStringLiteral("| %1 |").arg(engine);
        QString rule = QStringLiteral("|---|");
        for (const auto &[size, f] : bySize) {
            head += QStringLiteral(" %1 sale lines (ms) |").arg(size);
            rule += QStringLiteral("---:|");
        }
        if (bySize.size() > 1) {
            head += QStringLiteral(" growth |");
            rule += QStringLiteral("---:|");
        }
        std::printf("%s\n%s\n", qPrintable(head), qPrintable(rule));
        for (const auto &[op, ms] : bySize.begin()->second.ms) {
            QString line = QStringLiteral("| %1 |").arg(op);
            for (const auto &[size, f] : bySize)
                line += QStringLiteral(" %1 |").arg(f.ms.count(op) ? f.ms.at(op) : 0.0, 0, 'f', 2);
            if (bySize.size() > 1 && bySize.rbegin()->second.ms.count(op) && ms > 0)
                line += QStringLiteral(" %1× |").arg(bySize.rbegin()->second.ms.at(op) / ms, 0, 'f', 2);
            std::printf("%s\n", qPrintable(line));
        }
        QString gen = QStringLiteral("| generation (s, rows) |");
        for (const auto &[size, f] : bySize)
            gen += QStringLiteral(" %1 s, %2 |").arg(f.generateS, 0, 'f', 1).arg(f.rows);
        std::printf("%s\n", qPrintable(gen));
        QString load = QStringLiteral("| load average (1, 5, 15 min) before → after |");
        for (const auto &[size, f] : bySize)
            load += QStringLiteral(" %1 |").arg(f.load);
        std::printf("%s\n\n", qPrintable(load));
    }
    return 0;
}
