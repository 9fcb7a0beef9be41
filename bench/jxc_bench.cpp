// The purchase-sale-stock summary over a large shop:
//   bench_jxc [--engines sqlite,postgresql] [--lines 1000000] [--runs 3] [--reuse] [--dir /tmp]
// generates (or, with --reuse, keeps) the shop of the query benchmark, tw_qbench_<lines>, and
// times the summary of the last whole month and of the last whole year of its business as the
// window runs it: the procedure, then the pages laid out as for printing (no printer).
#include "bench/db_generate.h"
#include "core/Db.h"
#include "data/procs/ReportProcs.h"
#include "reports/stat/JxcLayout.h"
#include "reports/stat/uRepJXCList.h"

#include "bench/median.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

using bench::median;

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

struct Timing
{
    double procMs = 0;
    double pagesMs = 0;
    int rows = 0;
    int pages = 0;
};

Timing timeOnce(Db &db, const QDate &begin, const QDate &end)
{
    Timing t;
    QElapsedTimer clock;
    clock.start();
    const procs::ResultRows rows = procs::spSelYZJZ(db, begin, end);
    t.procMs = double(clock.nsecsElapsed()) / 1e6;
    t.rows = rows.rowCount();
    JxcLayout layout;
    layout.reset();
    clock.restart();
    t.pages = runJxcPages(layout, rows, jxc::designWidths(), false, nullptr, [](TfrmRepJXCList &) {});
    t.pagesMs = double(clock.nsecsElapsed()) / 1e6;
    return t;
}

void runEngine(const QString &engine, int lines, int runs, bool reuse, const QString &dir)
{
    Db db(QStringLiteral("bench_jxc_") + engine);
    const DbConfig config = configFor(engine, lines, dir);
    if (const auto g = benchdb::openShop(db, config, lines, reuse))
        say(QStringLiteral("%1: generated %2 rows in %3 s").arg(engine).arg(g->rows).arg(g->seconds, 0, 'f', 1));
    const QDate last = db.scalar(QStringLiteral("SELECT MAX(CZDATE) FROM XSCBB")).toDateTime().date();
    // The last whole month and the last whole year before the last day of business.
    const QDate monthBegin = QDate(last.year(), last.month(), 1).addMonths(-1);
    const QDate monthEnd = monthBegin.addMonths(1).addDays(-1);
    const QDate yearBegin = QDate(last.year() - 1, 1, 1);
    const QDate yearEnd = QDate(last.year() - 1, 12, 31);
    for (const auto &[label, begin, end] :
         {std::tuple{QStringLiteral("month"), monthBegin, monthEnd}, std::tuple{QStringLiteral("year"), yearBegin, yearEnd}}) {
        std::vector<double> proc;
        std::vector<double> pages;
        Timing t;
        timeOnce(db, begin, end); // warm the caches once
        for (int i = 0; i < runs; ++i) {
            t = timeOnce(db, begin, end);
            proc.push_back(t.procMs);
            pages.push_back(t.pagesMs);
        }
        say(QStringLiteral("%1 %2 %3..%4: %5 products, %6 pages; procedure median %7 ms (min %8, max %9); pages %10 ms")
                .arg(engine, label, begin.toString(Qt::ISODate), end.toString(Qt::ISODate))
                .arg(t.rows)
                .arg(t.pages)
                .arg(median(proc), 0, 'f', 0)
                .arg(*std::min_element(proc.begin(), proc.end()), 0, 'f', 0)
                .arg(*std::max_element(proc.begin(), proc.end()), 0, 'f', 0)
                .arg(median(pages), 0, 'f', 0));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList engines{QStringLiteral("sqlite"), QStringLiteral("postgresql")};
    int lines = 1000000;
    int runs = 3;
    bool reuse = false;
    QString dir = QDir::tempPath();
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == u"--engines" && i + 1 < args.size()) {
            engines = args.at(++i).split(u',');
        } else if (a == u"--lines" && i + 1 < args.size()) {
            lines = args.at(++i).toInt();
        } else if (a == u"--runs" && i + 1 < args.size()) {
            runs = std::max(1, args.at(++i).toInt());
        } else if (a == u"--reuse") {
            reuse = true;
        } else if (a == u"--dir" && i + 1 < args.size()) {
            dir = args.at(++i);
        } else {
            say(QStringLiteral("usage: bench_jxc [--engines sqlite,postgresql] [--lines 1000000] [--runs 3] [--reuse] [--dir DIR]"));
            return a == u"--help" ? 0 : 2;
        }
    }
    try {
        for (const QString &engine : engines)
            runEngine(engine, lines, runs, reuse, dir);
    } catch (const std::exception &e) {
        say(QStringLiteral("failed: ") + QString::fromStdString(e.what()));
        return 1;
    }
    return 0;
}
