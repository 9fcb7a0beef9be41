// The whole payment save of a retail sale (sales::saveSale: takings row, sale header, five sale
// lines, and with stock booking on the cost allocation, the "销售" movements and the completed
// cost rows, in one transaction), timed the way "存盘Enter" runs it. Run by hand, not by ctest:
//   bench_sales [--engines sqlite,postgresql] [--runs 300] [--dir /tmp] [--synchronous full|normal] [--cache N]
// --synchronous sets SQLite's PRAGMA synchronous (the program runs with full: a commit is on disk before
// success is shown); --cache sets the prepared-statement cache per connection (0: off; the program keeps 64).
// Disk syncs per sale: strace -f -c -e trace=fsync,fdatasync bench_sales --engines sqlite --runs 200
// Each engine gets a fresh database (PostgreSQL: tw_bench_sales on localhost:5432, user sa,
// password from PGPASSWORD) with five products in stock; the sales accumulate, so the later runs
// work on a growing database. Prints the median and the 95th percentile per engine as Markdown.
#include "data/Schema.h"
#include "data/dm/uDM.h"
#include "sales/SaleSave.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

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

void setUpShop(Db &db, TfrmDM &dm)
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
        d.lines.append({QStringLiteral("P%1").arg(i), QStringLiteral("商品%1").arg(i), QString::number(10 + i),
                        QStringLiteral("100"), QString::number(i), QStringLiteral("个"), QStringLiteral("Z01")});
        total += Money::fromYuan(10 + i).times(double(i));
    }
    d.dueText = total.toString();
    d.handedText = QStringLiteral("500");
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
    parser.process(app);
    const QString synchronous = parser.value(QStringLiteral("synchronous")).toUpper();
    if (synchronous != u"FULL" && synchronous != u"NORMAL") {
        std::fprintf(stderr, "--synchronous must be full or normal\n");
        return 2;
    }
    const int cache = parser.value(QStringLiteral("cache")).toInt();
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

    std::printf("| engine | synchronous | statement cache | saves | median ms | p95 ms |\n|---|---|---|---|---|---|\n");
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
            setUpShop(db, dm);
            const sales::SaleDocument sale = fiveLineSale();
            std::vector<double> ms;
            for (int i = 0; i < runs + 5; ++i) {
                QElapsedTimer t;
                t.start();
                const sales::SaveResult r = sales::saveSale(db, dm, sale);
                const double elapsed = double(t.nsecsElapsed()) / 1e6;
                if (!r.saved())
                    throw DbError(QStringLiteral("save %1 failed: %2").arg(i).arg(r.error));
                if (i >= 5) // warm-up saves are not counted
                    ms.push_back(elapsed);
            }
            std::printf("| %s | %s | %d | %d | %.2f | %.2f |\n", qPrintable(engine),
                        db.isSqlite() ? qPrintable(synchronous.toLower()) : "-", cache, runs, percentile(ms, 0.5),
                        percentile(ms, 0.95));
            std::fflush(stdout);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(engine), e.what());
            return 1;
        }
    }
    return 0;
}
