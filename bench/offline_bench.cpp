// Sending the offline journal (sales::offline::sendWaiting: each waiting sale in its own transaction
// through saveSale, looked up by its number first, then removed from the journal) against the online
// save of the same sales (saveSale as the till's payment window runs it), in the same run and on the
// same database, alternated round by round. Run by hand, not by ctest:
//   bench_offline [--engines postgresql,sqlite] [--sales 200] [--rounds 3] [--dir /tmp]
// Each engine gets a fresh database (PostgreSQL: tw_bench_offline on localhost:5432, user sa, password
// from PGPASSWORD) with five products in stock; a sale is five lines of 1..5 units with stock booking.
// The journal is an SQLite file in --dir, synchronous=FULL as at the till; the sales of a round are
// stored in it first (not timed), then sent (timed). Prints sales a second per round and their medians.
#include "bench/median.h"
#include "core/Db.h"
#include "data/Schema.h"
#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "sales/OfflineJournal.h"
#include "sales/OfflineSelling.h"
#include "sales/SaleSave.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

const QString kOperator = QStringLiteral("001");

DbConfig configFor(const QString &engine, const QString &dir)
{
    DbConfig c;
    if (engine == u"sqlite") {
        c.engine = DbConfig::Engine::Sqlite;
        c.path = QDir(dir).filePath(QStringLiteral("tw_bench_offline.db"));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(c.path + suffix);
        return c;
    }
    c.engine = DbConfig::Engine::Postgres;
    c.host = qEnvironmentVariable("TW_PG_HOST", QStringLiteral("localhost"));
    c.port = qEnvironmentVariable("TW_PG_PORT", QStringLiteral("5432")).toInt();
    c.user = qEnvironmentVariable("TW_PG_USER", QStringLiteral("sa"));
    c.name = QStringLiteral("tw_bench_offline");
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Offline journal send against the online save of the same sales"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("engines"), QStringLiteral("engines"), QStringLiteral("LIST"), QStringLiteral("postgresql,sqlite")});
    parser.addOption({QStringLiteral("sales"), QStringLiteral("sales a round"), QStringLiteral("N"), QStringLiteral("200")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("rounds"), QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("dir"), QStringLiteral("working folder"), QStringLiteral("DIR"), QDir::tempPath()});
    parser.process(app);
    const int salesPerRound = std::clamp(parser.value(QStringLiteral("sales")).toInt(), 1, 900);
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    const QString dir = parser.value(QStringLiteral("dir"));

    std::printf("| engine | round | online save, sales/s | journal send, sales/s | send / online |\n|---|---:|---:|---:|---:|\n");
    for (const QString &engine : parser.value(QStringLiteral("engines")).split(u',', Qt::SkipEmptyParts)) {
        try {
            const DbConfig config = configFor(engine, dir);
            Db db(QStringLiteral("bench_") + engine);
            QString error;
            if (!db.open(config, &error, false))
                throw DbError(error);
            schema::install(db);
            TfrmDM dm(db, [] { return kOperator; });
            setUpShop(db, dm);
            const QString journalPath = QDir(dir).filePath(QStringLiteral("tw_bench_offline_journal.db"));
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(journalPath + suffix);
            sales::offline::Journal journal;
            journal.open(journalPath, sales::offline::shopIdentity(db));
            std::vector<double> online, sent;
            for (int round = 1; round <= rounds; ++round) {
                // Online: the payment window's save, one sale after the other.
                QElapsedTimer t;
                t.start();
                for (int i = 0; i < salesPerRound; ++i) {
                    if (!sales::saveSale(db, dm, fiveLineSale()).saved())
                        throw DbError(QStringLiteral("online save failed"));
                }
                online.push_back(salesPerRound * 1000.0 / std::max<qint64>(1, t.elapsed()));
                // Offline: the same sales stored in the journal under reserved numbers, then sent.
                journal.addNumbers(kOperator, procs::reserveSerialBlock(db, kOperator, QStringLiteral("X"), salesPerRound,
                                                                        QStringLiteral("bench"))
                                                  .numbers);
                for (int i = 0; i < salesPerRound; ++i) {
                    if (!journal.storeSale(fiveLineSale(), QDateTime::currentDateTime()))
                        throw DbError(QStringLiteral("journal store failed"));
                }
                t.restart();
                const sales::offline::SyncReport report = sales::offline::sendWaiting(db, dm, journal);
                const qint64 ms = std::max<qint64>(1, t.elapsed());
                if (report.sent != salesPerRound || report.left != 0)
                    throw DbError(QStringLiteral("send stopped: %1").arg(report.error));
                sent.push_back(salesPerRound * 1000.0 / ms);
                std::printf("| %s | %d | %.1f | %.1f | %.2f |\n", qPrintable(engine), round, online.back(), sent.back(),
                            sent.back() / online.back());
                std::fflush(stdout);
            }
            const double o = bench::median(online), s = bench::median(sent);
            std::printf("| %s | median | %.1f | %.1f | %.2f |\n", qPrintable(engine), o, s, s / o);
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(engine), qPrintable(e.text()));
            return 1;
        }
    }
    return 0;
}
