// The whole payment save of a retail sale (sales::saveSale: takings row, sale header, five sale
// lines, and with stock booking on the cost allocation, the "销售" movements and the completed
// cost rows, in one transaction), timed the way "存盘Enter" runs it. Run by hand, not by ctest:
//   bench_sales [--engines sqlite,postgresql] [--runs 300] [--dir /tmp] [--synchronous full|normal] [--cache N]
// --synchronous sets SQLite's PRAGMA synchronous (the program runs with full: a commit is on disk before
// success is shown); --cache sets the prepared-statement cache per connection (0: off; the program keeps 64).
// Disk syncs per sale: strace -f -c -e trace=fsync,fdatasync bench_sales --engines sqlite --runs 200
// Beside it, in the same run and on the same database, the floor: the same five-line sale as plain
// statements prepared once and reused through the same Qt driver (numbers, takings, header, lines,
// cost rows from the oldest receipt lines, movements and stock), so every run prints project/floor.
// The floor refuses what the project must refuse: a receipt line is never used beyond its quantity
// and a store's stock never goes below zero (each checked by the row count of its UPDATE).
// Then the same for a goods receipt of ten lines (stock::saveReceipt against bench/receipt_floor.cpp).
// Both tables print the statements per save: the project's counted by Db (run, and prepared when the
// statement cache had to prepare one), the floor's by hand. On PostgreSQL each is one round trip.
// Each engine gets a fresh database (PostgreSQL: tw_bench_sales on localhost:5432, user sa,
// password from PGPASSWORD) with five products in stock; the sales accumulate, so the later runs
// work on a growing database. Prints the median and the 95th percentile per engine as Markdown.
#include "data/Schema.h"
#include "bench/floor_statements.h"
#include "bench/receipt_floor.h"
#include "data/dm/uDM.h"
#include "sales/SaleSave.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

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
        d.lines.append({QStringLiteral("P%1").arg(i), QStringLiteral("商品%1").arg(i), Money::fromYuan(10 + i),
                        Money::fromYuan(100), double(i), QStringLiteral("个"), QStringLiteral("Z01")});
        total += Money::fromYuan(10 + i).times(double(i));
    }
    d.due = total;
    d.handed = Money::fromYuan(500);
    return d;
}

// The floor: what the save must do at least, written by hand with prepared statements kept
// across saves. Same rows as the project's save, without its checks, logging and helpers.
class FloorSale : public benchfloor::FloorStatements
{
public:
    FloorSale(QSqlDatabase handle, bool postgres) : FloorStatements(handle, postgres, QStringLiteral("floor"))
    {
        const QString now = this->now();
        if (postgres) // SQLite's BEGIN IMMEDIATE takes the write lock for the whole save
            prepare(m_lockStock, QStringLiteral("SELECT CKKCSL FROM YPDSJB WHERE CKNO = '001' AND SPNO IN (?, ?, ?, ?, ?) "
                                                "ORDER BY SPNO FOR UPDATE"));
        prepare(m_takings, QStringLiteral("INSERT INTO SYYSKB (XSNO, SKDATE, SKMONEY, BNNO, JKFLAG) VALUES (?, %1, ?, ?, 0)").arg(now));
        prepare(m_product, QStringLiteral("SELECT CBJG FROM SPB WHERE SPNO = ?"));
        prepare(m_receiptLine, QStringLiteral("SELECT MXID, JHDNO FROM JHDMXB WHERE SPNO = ? AND SL > XSSL ORDER BY MXID LIMIT 1")
                                   + (postgres ? QStringLiteral(" FOR UPDATE") : QString()));
        prepare(m_takeReceipt, QStringLiteral("UPDATE JHDMXB SET XSSL = XSSL + ? WHERE MXID = ? AND SL - XSSL >= ?"));
        prepare(m_cost, QStringLiteral("INSERT INTO XSCBB (XSNO, JHDNO, SPNO, SPNAME, JSDW, ZYNO, XSSL, THSL, SJ, XSJE, DJ, ZJE, CZDATE) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, %1)").arg(now));
        prepare(m_header, QStringLiteral("INSERT INTO XSB (XSNO, SPZE, SKZE, BNNO, XSDATE, KHNO, KHNAME, KHDZ, LXDH, KHLX) "
                                         "VALUES (?, ?, ?, ?, %1, '000', ?, '', '', 'L')").arg(now));
        QStringList five(5, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        prepare(m_lines, QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPNAME, JLDW, SPSL, SPDJ, ZKL, ZJE, ZYNO) VALUES ")
                             + five.join(u", "));
        QStringList moves(5, QStringLiteral("(?, ?, ?, ?, ?, ?, '001', '销售', ?, %1)").arg(now));
        prepare(m_movements, QStringLiteral("INSERT INTO QTJHDMXB (WLNO, JHDNO, SPNO, SPNAME, JSDW, SL, CKNO, WLTYPE, BNNO, CZRQ) VALUES ")
                                 + moves.join(u", "));
        prepare(m_stock, QStringLiteral("UPDATE YPDSJB SET CKKCSL = CKKCSL - ? WHERE CKNO = '001' AND SPNO = ? AND CKKCSL >= ?"));
    }

    void save(const sales::SaleDocument &sale)
    {
        begin();
        const QString saleNo = serial(QStringLiteral("X"));
        const QString movementNo = serial(QStringLiteral("W"));
        if (m_postgres) {
            for (int i = 0; i < 5; ++i)
                m_lockStock.bindValue(i, sale.lines.at(i).code);
            exec(m_lockStock);
        }
        m_takings.bindValue(0, saleNo);
        m_takings.bindValue(1, sale.due.toDb());
        m_takings.bindValue(2, kOperator);
        exec(m_takings);
        for (const sales::SaleLine &l : sale.lines) {
            const double n = l.count;
            const Money price = l.price;
            m_product.bindValue(0, l.code);
            exec(m_product);
            m_product.next();
            const Money cost = Money::fromDb(m_product.value(0));
            m_product.finish();
            m_receiptLine.bindValue(0, l.code);
            exec(m_receiptLine);
            m_receiptLine.next();
            const QVariant mxid = m_receiptLine.value(0);
            const QVariant receiptNo = m_receiptLine.value(1);
            m_receiptLine.finish();
            m_takeReceipt.bindValue(0, n);
            m_takeReceipt.bindValue(1, mxid);
            m_takeReceipt.bindValue(2, n);
            exec(m_takeReceipt);
            requireOneRow(m_takeReceipt);
            const QVariantList values{saleNo, receiptNo, l.code, l.name, l.unit, l.staffNo, n, price.toDb(),
                                      price.times(n).toDb(), cost.toDb(), cost.times(n).toDb()};
            for (int i = 0; i < values.size(); ++i)
                m_cost.bindValue(i, values.at(i));
            exec(m_cost);
        }
        const QVariantList header{saleNo, sale.due.toDb(), sale.handed.toDb(),
                                  kOperator, sale.customerName};
        for (int i = 0; i < header.size(); ++i)
            m_header.bindValue(i, header.at(i));
        exec(m_header);
        int k = 0;
        int m = 0;
        for (const sales::SaleLine &l : sale.lines) {
            const double n = l.count;
            const Money price = l.price;
            for (const QVariant &v : QVariantList{saleNo, l.code, l.name, l.unit, n, price.toDb(), 100,
                                                  price.times(n).toDb(), l.staffNo})
                m_lines.bindValue(k++, v);
            for (const QVariant &v : QVariantList{movementNo, saleNo, l.code, l.name, l.unit, n, kOperator})
                m_movements.bindValue(m++, v);
        }
        exec(m_lines);
        exec(m_movements);
        for (const sales::SaleLine &l : sale.lines) {
            m_stock.bindValue(0, l.count);
            m_stock.bindValue(1, l.code);
            m_stock.bindValue(2, l.count);
            exec(m_stock);
            requireOneRow(m_stock);
        }
        run(QStringLiteral("COMMIT"));
    }

private:
    QSqlQuery m_lockStock, m_takings, m_product, m_receiptLine, m_takeReceipt, m_cost, m_header, m_lines, m_movements,
        m_stock;
};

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

    std::printf("| engine | synchronous | statement cache | saves | median ms | p95 ms | floor median ms | project/floor "
                "| statements/save (prepared) | floor statements/save |\n"
                "|---|---|---|---|---|---|---|---|---|---|\n");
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
            setUpShop(db, dm);
            const sales::SaleDocument sale = fiveLineSale();
            FloorSale floor(db.handle(), db.isPostgres());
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
            std::printf("| %s | %s | %d | %d | %.2f | %.2f | %.2f | %.2f | %.1f (%.1f) | %.1f |\n", qPrintable(engine),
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
