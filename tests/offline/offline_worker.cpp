// A till that only sends its offline journal, for the offline tests: started as a separate process,
// it sends the waiting sales of JOURNAL to the PostgreSQL database DBNAME through PORT and prints
//   CONFIRMED <sale number>   the server holds the sale (printed before it leaves the journal)
//   LEFT <n>                  at the end: sales still waiting
// Arguments: JOURNAL DBNAME PORT [DIE_AT]
//   DIE_AT: the process kills itself (SIGKILL) when the server has confirmed that many sales, before
//   the last of them leaves the journal.
#include "data/dm/uDM.h"
#include "sales/OfflineSelling.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: offline_worker JOURNAL DBNAME PORT [DIE_AT]\n", stderr);
        return 2;
    }
    DbConfig config = testdb::postgresServer();
    config.name = args.at(2);
    config.host = QStringLiteral("127.0.0.1");
    config.port = args.at(3).toInt();
    const int dieAt = args.size() > 4 ? args.at(4).toInt() : 0;

    Db db(QStringLiteral("till"));
    QString error;
    if (!db.open(config, &error)) {
        std::fprintf(stderr, "offline_worker: %s\n", qPrintable(error));
        return 3;
    }
    sales::offline::Journal journal;
    const auto opened = journal.open(args.at(1), sales::offline::shopIdentity(db));
    if (opened.status != sales::offline::Journal::OpenStatus::Opened) {
        std::fprintf(stderr, "offline_worker: journal not opened: %s\n", qPrintable(opened.message));
        return 4;
    }
    TfrmDM dm(db, [] { return QStringLiteral("001"); });
    int confirmed = 0;
    const auto report = sales::offline::sendWaiting(db, dm, journal, [&](const QString &no) {
        std::printf("CONFIRMED %s\n", qPrintable(no));
        std::fflush(stdout);
        if (++confirmed == dieAt)
            std::raise(SIGKILL);
    });
    std::printf("LEFT %d\n", report.left);
    return 0;
}
