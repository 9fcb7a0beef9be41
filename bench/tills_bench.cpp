// Many tills on one PostgreSQL server: N processes (default 1, 2, 4, 8), each a till with its own
// operator and connection, save retail sales of five lines (stock booking on) for a fixed time; then
// N processes saving the same sales through the hand-written floor (bench/sale_floor.h: the fewest
// statements the same rows, refusals and locks need), which shows what any save of this sale costs the
// server; then, with the same number of clients on the same cluster, pgbench's TPC-B (scale = the
// largest N, prepared statements). The three run alternately round after round so all meet the same
// load on the machine.
// Run by hand, not by ctest:
//   bench_tills [--clients 1,2,4,8] [--seconds 10] [--rounds 3] [--products 2000]
// The tills' shop (database tw_bench_tills, made afresh) holds `products` products, each in stock in
// store 001 with one receipt line that covers every sale, so a sale takes 11 round trips; each sale
// picks five distinct products at random, so two tills meet on a row only now and then, as at a shop.
// pgbench's database is tw_bench_pgbench. Connection: localhost:5432, user sa, password from PGPASSWORD
// (TW_PG_HOST, TW_PG_PORT, TW_PG_USER override). Prints a Markdown table: per N the median over the
// rounds of sales a second (project and floor), of TPC-B transactions a second, the ratios, the tills'
// own CPU time per sale (the client's share of the work), and the load average after each run.
#include "data/Schema.h"
#include "data/dm/uDM.h"
#include "sales/SaleSave.h"

#include "bench/median.h"
#include "bench/sale_floor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <sys/resource.h>

namespace {

DbConfig tillsConfig()
{
    DbConfig c;
    c.engine = DbConfig::Engine::Postgres;
    c.host = qEnvironmentVariable("TW_PG_HOST", QStringLiteral("localhost"));
    c.port = qEnvironmentVariable("TW_PG_PORT", QStringLiteral("5432")).toInt();
    c.user = qEnvironmentVariable("TW_PG_USER", QStringLiteral("sa"));
    c.name = QStringLiteral("tw_bench_tills");
    return c;
}

QString productNo(int i)
{
    return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
}

void setUpShop(int products, int tills)
{
    DbConfig config = tillsConfig();
    schema::createPostgresDatabase(config, true);
    Db db(QStringLiteral("tills_setup"));
    QString error;
    if (!db.open(config, &error, false))
        throw DbError(error);
    schema::install(db);
    db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个')"));
    db.exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '供应商')"));
    db.exec(QStringLiteral("INSERT INTO GZRYB (ZYNO, NAME, ZW) VALUES ('Z01', '张三', '1')"));
    for (int t = 1; t <= tills; ++t) {
        db.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME) SELECT ?, ? WHERE NOT EXISTS (SELECT 1 FROM BMAN WHERE BNNO = ?)"),
                {QStringLiteral("T%1").arg(t, 2, 10, QLatin1Char('0')), QStringLiteral("收银%1").arg(t),
                 QStringLiteral("T%1").arg(t, 2, 10, QLatin1Char('0'))});
    }
    Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO JHDSJB (JHDNO, CSNO, JBR, DJDATE, BNNO) VALUES ('J1', 'S01', 'Z01', LOCALTIMESTAMP(0), 'T01')"));
    const QString series = QStringLiteral("WITH RECURSIVE N (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < ?) ");
    const QString no = QStringLiteral("'P' || LPAD(CAST(I AS TEXT), 5, '0')");
    db.exec(series + QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) SELECT %1, '商品' || %1, '个', "
                                    "120000, 50000, 80000 FROM N").arg(no),
            {products});
    db.exec(series + QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SPNAME, JSDW, SL, DJ, ZJE, XSSL) SELECT 'J1', %1, "
                                    "'商品' || %1, '个', 1000000, 80000, 800000000000, 0 FROM N").arg(no),
            {products});
    db.exec(series + QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) SELECT '001', %1, 1000000 FROM N").arg(no),
            {products});
    tx.commit();
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
    db.exec(QStringLiteral("VACUUM ANALYZE"));
}

// One till: saves sales until `until` (ms since the epoch), after 20 saves not counted, through the
// project's save or (floor) the hand-written one. Prints the number of sales saved and refused in the
// timed part, the time it took and the till's CPU time.
int runTill(int till, qint64 start, qint64 until, int products, bool floor)
{
    const QString op = QStringLiteral("T%1").arg(till, 2, 10, QLatin1Char('0'));
    Db db(QStringLiteral("till"));
    QString error;
    if (!db.open(tillsConfig(), &error)) {
        std::fprintf(stderr, "till %d: %s\n", till, qPrintable(error));
        return 1;
    }
    TfrmDM dm(db, [op] { return op; });
    QRandomGenerator random(quint32(till * 7919 + QDateTime::currentMSecsSinceEpoch()));
    const auto sale = [&] {
        sales::SaleDocument d;
        d.operatorNo = op;
        d.customerNo = QStringLiteral("000");
        d.storeNo = QStringLiteral("001");
        QList<int> picked;
        while (picked.size() < 5) {
            const int p = 1 + int(random.bounded(quint32(products)));
            if (!picked.contains(p))
                picked << p;
        }
        Money total;
        for (int p : std::as_const(picked)) {
            d.lines.append({productNo(p), QStringLiteral("商品") + productNo(p), Money::fromYuan(12), Money::fromYuan(100),
                            1.0, QStringLiteral("个"), QStringLiteral("Z01")});
            total += Money::fromYuan(12);
        }
        d.due = total;
        d.handed = total;
        return d;
    };
    DocumentSave saver = sales::makeSaleSaver();
    // The floor's numbers are a series of its own ("F" and the till), never an operator's.
    std::unique_ptr<benchfloor::FloorSale> floorSale;
    if (floor)
        floorSale = std::make_unique<benchfloor::FloorSale>(db.handle(), true, QStringLiteral("F%1").arg(till, 2, 10, QLatin1Char('0')), op);
    const auto save = [&](QString *error) {
        if (!floorSale) {
            const sales::SaveResult r = sales::saveSale(db, dm, sale(), saver);
            if (error)
                *error = r.error;
            return r.saved();
        }
        try {
            floorSale->save(sale());
            return true;
        } catch (const DbError &e) {
            if (error)
                *error = QString::fromUtf8(e.what());
            return false;
        }
    };
    for (int i = 0; i < 20; ++i) { // warm-up: the statements are prepared
        QString error;
        if (!save(&error)) {
            std::fprintf(stderr, "till %d: %s\n", till, qPrintable(error));
            return 1;
        }
    }
    // Everyone starts at once.
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::msleep(1);
    qint64 saved = 0;
    qint64 failed = 0;
    const auto cpuMs = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    const double cpuBefore = cpuMs();
    QElapsedTimer t;
    t.start();
    while (QDateTime::currentMSecsSinceEpoch() < until) {
        if (save(nullptr))
            ++saved;
        else
            ++failed;
    }
    std::printf("%lld %lld %lld %.1f\n", saved, failed, t.elapsed(), cpuMs() - cpuBefore);
    return 0;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

using bench::median;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("clients"), QStringLiteral("numbers of tills"), QStringLiteral("LIST"),
                      QStringLiteral("1,2,4,8")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("timed seconds per run"), QStringLiteral("S"),
                      QStringLiteral("10")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("rounds of all the runs"), QStringLiteral("N"),
                      QStringLiteral("3")});
    parser.addOption({QStringLiteral("products"), QStringLiteral("products of the shop"), QStringLiteral("N"),
                      QStringLiteral("2000")});
    parser.addOption({QStringLiteral("till"), QStringLiteral("(internal) run one till"), QStringLiteral("K")});
    parser.addOption({QStringLiteral("until"), QStringLiteral("(internal) end, ms since the epoch"), QStringLiteral("MS")});
    parser.addOption({QStringLiteral("floor"), QStringLiteral("(internal) the till saves through the floor")});
    parser.process(app);
    const int products = std::max(10, parser.value(QStringLiteral("products")).toInt());
    if (parser.isSet(QStringLiteral("till")))
        return runTill(parser.value(QStringLiteral("till")).toInt(),
                       parser.value(QStringLiteral("until")).toLongLong()
                           - qint64(std::max(1, parser.value(QStringLiteral("seconds")).toInt())) * 1000,
                       parser.value(QStringLiteral("until")).toLongLong(), products,
                       parser.isSet(QStringLiteral("floor")));

    QList<int> clients;
    for (const QString &c : parser.value(QStringLiteral("clients")).split(u',', Qt::SkipEmptyParts))
        clients << std::max(1, c.toInt());
    const int seconds = std::max(1, parser.value(QStringLiteral("seconds")).toInt());
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    const int most = *std::max_element(clients.cbegin(), clients.cend());
    const DbConfig config = tillsConfig();
    const QStringList pgArgs{QStringLiteral("-h"), config.host, QStringLiteral("-p"), QString::number(config.port),
                             QStringLiteral("-U"), config.user};
    try {
        setUpShop(products, most);
        // pgbench's own database, at the scale of the most clients (one branch row each).
        DbConfig pgb = config;
        pgb.name = QStringLiteral("tw_bench_pgbench");
        schema::createPostgresDatabase(pgb, true);
        QProcess init;
        init.start(QStringLiteral("pgbench"), pgArgs + QStringList{QStringLiteral("-i"), QStringLiteral("-q"),
                                                                   QStringLiteral("-s"), QString::number(most), pgb.name});
        if (!init.waitForFinished(600000) || init.exitCode() != 0)
            throw DbError(QStringLiteral("pgbench -i: ") + QString::fromLocal8Bit(init.readAllStandardError()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    QHash<int, std::vector<double>> tills;
    QHash<int, std::vector<double>> floors;
    QHash<int, std::vector<double>> tpcb;
    QHash<int, std::vector<double>> tillCpu; // the tills' own CPU time per sale, ms
    QHash<int, QStringList> loads;
    // N tills at once, through the project's save or the floor's: sales a second and CPU ms a sale.
    const auto runTills = [&](int n, bool floor) -> std::optional<std::pair<double, double>> {
        const qint64 until = QDateTime::currentMSecsSinceEpoch() + 4000 + qint64(seconds) * 1000;
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int k = 1; k <= n; ++k) {
            QStringList args{QStringLiteral("--till"), QString::number(k), QStringLiteral("--until"), QString::number(until),
                             QStringLiteral("--seconds"), QString::number(seconds), QStringLiteral("--products"),
                             QString::number(products)};
            if (floor)
                args << QStringLiteral("--floor");
            auto p = std::make_unique<QProcess>();
            p->start(QCoreApplication::applicationFilePath(), args);
            procs.push_back(std::move(p));
        }
        double salesPerSecond = 0;
        double cpu = 0;
        double sales = 0;
        for (auto &p : procs) {
            p->waitForFinished(-1);
            const QStringList out = QString::fromLocal8Bit(p->readAllStandardOutput()).split(u' ');
            if (p->exitCode() != 0 || out.size() < 3) {
                std::fprintf(stderr, "a till failed: %s\n", p->readAllStandardError().constData());
                return std::nullopt;
            }
            salesPerSecond += out.at(0).toDouble() * 1000.0 / std::max(1.0, out.at(2).toDouble());
            sales += out.at(0).toDouble();
            cpu += out.value(3).toDouble();
        }
        return std::make_pair(salesPerSecond, sales > 0 ? cpu / sales : 0);
    };
    const QRegularExpression tpsLine(QStringLiteral("tps = ([0-9.]+) \\(without initial connection time\\)"));
    for (int round = 0; round < rounds; ++round) {
        for (int n : std::as_const(clients)) {
            const auto project = runTills(n, false);
            const auto floor = runTills(n, true);
            if (!project || !floor)
                return 1;
            tills[n].push_back(project->first);
            tillCpu[n].push_back(project->second);
            floors[n].push_back(floor->first);
            // pgbench with as many clients.
            QProcess bench;
            bench.start(QStringLiteral("pgbench"),
                        pgArgs + QStringList{QStringLiteral("-n"), QStringLiteral("-M"), QStringLiteral("prepared"),
                                             QStringLiteral("-c"), QString::number(n), QStringLiteral("-j"),
                                             QString::number(n), QStringLiteral("-T"), QString::number(seconds),
                                             QStringLiteral("tw_bench_pgbench")});
            bench.waitForFinished(-1);
            const auto m = tpsLine.match(QString::fromLocal8Bit(bench.readAllStandardOutput()));
            if (!m.hasMatch()) {
                std::fprintf(stderr, "pgbench: %s\n", bench.readAllStandardError().constData());
                return 1;
            }
            tpcb[n].push_back(m.captured(1).toDouble());
            loads[n] << loadAverage();
            std::fprintf(stderr, "round %d, %d clients: %.0f sales/s, floor %.0f sales/s, %.0f TPC-B tps (load %s)\n",
                         round + 1, n, project->first, floor->first, tpcb[n].back(), qPrintable(loads[n].back()));
        }
    }
    std::printf("| clients | sales/s (median of %d) | floor sales/s | TPC-B tps | sales/TPC-B | floor/TPC-B | sales/floor "
                "| till CPU ms/sale | load average after each run |\n"
                "|---|---|---|---|---|---|---|---|---|\n",
                rounds);
    for (int n : std::as_const(clients)) {
        const double s = median(tills[n]);
        const double f = median(floors[n]);
        const double b = median(tpcb[n]);
        std::printf("| %d | %.0f | %.0f | %.0f | %.2f | %.2f | %.2f | %.2f | %s |\n", n, s, f, b, b > 0 ? s / b : 0.0,
                    b > 0 ? f / b : 0.0, f > 0 ? s / f : 0.0, median(tillCpu[n]), qPrintable(loads[n].join(u"; ")));
    }
    return 0;
}
