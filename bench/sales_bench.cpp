// The whole payment save of a retail sale (sales::saveSale: takings row, sale header, five sale
// lines, and with stock booking on the cost allocation, the "销售" movements and the completed
// cost rows, in one transaction), timed the way "存盘Enter" runs it. Run by hand, not by ctest:
//   bench_sales [--engines sqlite,postgresql] [--runs 300] [--dir /tmp] [--synchronous full|normal] [--cache N]
// --synchronous sets SQLite's PRAGMA synchronous (the program runs with full: a commit is on disk before
// success is shown); --cache sets the prepared-statement cache per connection (0: off; the program keeps 64).
// Disk syncs per sale: strace -f -c -e trace=fsync,fdatasync bench_sales --engines sqlite --runs 200
// Beside it, in the same run and on the same database, the floor (FloorSale below): the fewest
// statements a hand-written save of the same five-line sale needs, prepared once and reused through the
// same Qt driver, so every run prints project/floor. The floor refuses what the project must refuse: a
// receipt line is never used beyond its quantity and a store's stock never goes below zero (each
// checked by the row count of its UPDATE), and it takes its locks in the same order.
// --receipt-line sets the units each receipt line holds (default 2: the sale's lines of 1..5 units take
// from one to three receipt lines each; 1000: each line from one).
// Then the same for a goods receipt of ten lines (stock::saveReceipt against bench/receipt_floor.cpp).
// Both tables print the statements per save: the project's counted by Db (run, and prepared when the
// statement cache had to prepare one), the floor's by hand. On PostgreSQL each is one round trip.
// Each engine gets a fresh database (PostgreSQL: tw_bench_sales on localhost:5432, user sa,
// password from PGPASSWORD) with five products in stock; the sales accumulate, so the later runs
// work on a growing database. Prints the median and the 95th percentile per engine as Markdown.
#include "data/Schema.h"
#include "bench/floor_statements.h"
#include "bench/receipt_floor.h"
#include "bench/sale_floor.h"
#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "sales/SaleSave.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const QString kOperator = QStringLiteral("001");

DbConfig configFor(const QString &engine, const QString &dir)
{
    DbConfig c;
    if (engine == u"sqlite") {
        c.engine = DbConfig::Engine::Sqlite;
        c.path = QDir(dir).filePath(QStringLiteral("tw_bench_sales.db"));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(c.path + suffix);
        return c;
    }
    c.engine = DbConfig::Engine::Postgres;
    c.host = qEnvironmentVariable("TW_PG_HOST", QStringLiteral("localhost"));
    c.port = qEnvironmentVariable("TW_PG_PORT", QStringLiteral("5432")).toInt();
    c.user = qEnvironmentVariable("TW_PG_USER", QStringLiteral("sa"));
    c.name = QStringLiteral("tw_bench_sales");
    schema::createPostgresDatabase(c, true);
    return c;
}

// Five products; each product's stock arrives in receipt lines of `perLine` units (the first receipt
// line, from the data module's receipt, is used up), enough for `sales` sales of both saves, so that a
// sale line of n units takes from about n / perLine receipt lines.
void setUpShop(Db &db, TfrmDM &dm, double perLine, int sales)
{
    db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个')"));
    db.exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '供应商')"));
    db.exec(QStringLiteral("INSERT INTO GZRYB (ZYNO, NAME, ZW) VALUES ('Z01', '张三', '1')"));
    Transaction tx(db);
    for (int i = 1; i <= 5; ++i) {
        const QString no = QStringLiteral("P%1").arg(i);
        db.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) VALUES (?, ?, '个', ?, ?, ?)"),
                {no, QStringLiteral("商品%1").arg(i), Money::fromYuan(10 + i).toDb(), Money::fromYuan(5).toDb(),
                 Money::fromYuan(4 + i).toDb()});
        if (!dm.SaveInStore(QStringLiteral("J1"), QStringLiteral("F1"), QString(), QStringLiteral("S01"), QString(),
                            QDateTime::currentDateTime(), QString(), no, QString(), QStringLiteral("个"), 1e6,
                            Money::fromYuan(4 + i), QStringLiteral("W1"), QStringLiteral("001")))
            throw DbError(QStringLiteral("cannot receive the stock"));
        db.exec(QStringLiteral("UPDATE JHDMXB SET XSSL = SL WHERE SPNO = ?"), {no});
        // Both saves take i units a sale.
        const int lines = int(std::ceil(2.0 * sales * i / perLine)) + 2;
        db.exec(QStringLiteral("WITH RECURSIVE N (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < ?) "
                               "INSERT INTO JHDMXB (JHDNO, SPNO, SPNAME, JSDW, SL, DJ, ZJE, XSSL) "
                               "SELECT 'J1', ?, ?, '个', ?, ?, ?, 0 FROM N"),
                {lines, no, QStringLiteral("商品%1").arg(i), perLine, Money::fromYuan(4 + i).toDb(),
                 Money::fromYuan(4 + i).times(perLine).toDb()});
    }
    tx.commit();
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
}

sales::SaleDocument fiveLineSale()
{
    sales::SaleDocument d;
    d.kind = sales::TillKind::Retail;
    d.operatorNo = kOperator;
    d.customerNo = QStringLiteral("000");
    d.customerName = QStringLiteral("顾客");
    d.storeNo = QStringLiteral("001");
    Money total;
    for (int i = 1; i <= 5; ++i) {
        d.lines.append({QStringLiteral("P%1").arg(i), QStringLiteral("商品%1").arg(i), Money::fromYuan(10 + i),
                        Money::fromYuan(100), double(i), QStringLiteral("个"), QStringLiteral("Z01")});
        total += Money::fromYuan(10 + i).times(double(i));
    }
    d.due = total;
    d.handed = Money::fromYuan(500);
    return d;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("engines"), QStringLiteral("sqlite,postgresql"), QStringLiteral("LIST"),
                      QStringLiteral("sqlite,postgresql")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("timed saves per engine"), QStringLiteral("N"),
                      QStringLiteral("300")});
    parser.addOption({QStringLiteral("dir"), QStringLiteral("folder of the SQLite file"), QStringLiteral("DIR"),
                      QDir::tempPath()});
    parser.addOption({QStringLiteral("synchronous"), QStringLiteral("SQLite synchronous: full or normal"),
                      QStringLiteral("MODE"), QStringLiteral("full")});
    parser.addOption({QStringLiteral("cache"), QStringLiteral("prepared statements kept per connection (0: off)"),
                      QStringLiteral("N"), QStringLiteral("64")});
    parser.addOption({QStringLiteral("receipt-line"), QStringLiteral("units per receipt line (2: a sale line of n units "
                                                                     "takes from about n/2 of them; 1000: from one)"),
                      QStringLiteral("N"), QStringLiteral("2")});
    parser.process(app);
    const QString synchronous = parser.value(QStringLiteral("synchronous")).toUpper();
    if (synchronous != u"FULL" && synchronous != u"NORMAL") {
        std::fprintf(stderr, "--synchronous must be full or normal\n");
        return 2;
    }
    const int cache = parser.value(QStringLiteral("cache")).toInt();
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    const double perLine = std::max(1, parser.value(QStringLiteral("receipt-line")).toInt());

    std::printf("| engine | units per receipt line | synchronous | statement cache | saves | median ms | p95 ms | floor median ms | project/floor "
                "| statements/save (prepared) | floor statements/save |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<std::pair<QString, benchfloor::Timings>> receipts;
    for (const QString &engine : parser.value(QStringLiteral("engines")).split(u',', Qt::SkipEmptyParts)) {
        try {
            const DbConfig config = configFor(engine, parser.value(QStringLiteral("dir")));
            Db db(QStringLiteral("bench_") + engine);
            QString error;
            if (!db.open(config, &error, false))
                throw DbError(error);
            schema::install(db);
            db.setStatementCacheSize(cache);
            if (db.isSqlite())
                db.exec(QStringLiteral("PRAGMA synchronous = %1").arg(synchronous));
            TfrmDM dm(db, [] { return kOperator; });
            setUpShop(db, dm, perLine, runs + 5);
            const sales::SaleDocument sale = fiveLineSale();
            benchfloor::FloorSale floor(db.handle(), db.isPostgres(), QStringLiteral("flr"), kOperator);
            // The project's save and the floor take turns, so both meet the same growing database
            // and the same load on the machine.
            std::vector<double> ms;
            std::vector<double> floorMs;
            qint64 executed = 0;
            qint64 prepared = 0;
            qint64 floorStatements = 0;
            for (int i = 0; i < runs + 5; ++i) {
                const Db::Counts before = db.counts();
                const qint64 floorBefore = floor.statements();
                QElapsedTimer t;
                t.start();
                const sales::SaveResult r = sales::saveSale(db, dm, sale);
                const double elapsed = double(t.nsecsElapsed()) / 1e6;
                if (!r.saved())
                    throw DbError(QStringLiteral("save %1 failed: %2").arg(i).arg(r.error));
                const Db::Counts after = db.counts();
                t.restart();
                floor.save(sale);
                const double floorElapsed = double(t.nsecsElapsed()) / 1e6;
                if (i >= 5) { // warm-up saves are not counted
                    ms.push_back(elapsed);
                    floorMs.push_back(floorElapsed);
                    executed += after.executed - before.executed;
                    prepared += after.prepared - before.prepared;
                    floorStatements += floor.statements() - floorBefore;
                }
            }
            const double median = percentile(ms, 0.5);
            const double floorMedian = percentile(floorMs, 0.5);
            std::printf("| %s | %g | %s | %d | %d | %.2f | %.2f | %.2f | %.2f | %.1f (%.1f) | %.1f |\n", qPrintable(engine), perLine,
                        db.isSqlite() ? qPrintable(synchronous.toLower()) : "-", cache, runs, median,
                        percentile(ms, 0.95), floorMedian, median / floorMedian, double(executed) / runs,
                        double(prepared) / runs, double(floorStatements) / runs);
            std::fflush(stdout);
            receipts.emplace_back(engine, benchfloor::timeReceipts(db, dm, runs, 5));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(engine), e.what());
            return 1;
        }
    }
    std::printf("\n| engine | goods receipts, 10 lines | median ms | p95 ms | floor median ms | project/floor "
                "| statements/save (prepared) | floor statements/save |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (const auto &[engine, t] : receipts) {
        const double median = percentile(t.projectMs, 0.5);
        const double floorMedian = percentile(t.floorMs, 0.5);
        std::printf("| %s | %d | %.2f | %.2f | %.2f | %.2f | %.1f (%.1f) | %.1f |\n", qPrintable(engine),
                    int(t.projectMs.size()), median, percentile(t.projectMs, 0.95), floorMedian, median / floorMedian,
                    t.projectStatements, t.projectPrepared, t.floorStatements);
    }
    return 0;
}
