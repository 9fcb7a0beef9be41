// A till that only pays with a stored-value card, for the card tests: started as a separate process,
// it says READY, then for every line on its standard input (the test's go, so that two workers pay at
// the same moment) pays AMOUNT from CARD in a transaction of its own and prints one line:
//   TAKEN <balance after>    committed
//   REFUSED <status> <balance>   refused; rolled back with nothing written
// It stops after COUNT payments or at the end of its input.
// Arguments: ENGINE TARGET CARD COUNT AMOUNT TAG
//   ENGINE sqlite|postgresql; TARGET the SQLite file or PostgreSQL database; TAG starts the sale numbers.
#include "data/procs/StoreCard.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 7) {
        std::fputs("usage: card_worker ENGINE TARGET CARD COUNT AMOUNT TAG\n", stderr);
        return 2;
    }
    DbConfig config;
    if (args.at(1) == u"sqlite") {
        config.engine = DbConfig::Engine::Sqlite;
        config.path = args.at(2);
    } else {
        config = testdb::postgresServer();
        config.name = args.at(2);
    }
    const QString card = args.at(3);
    const int count = args.at(4).toInt();
    const Money amount = Money::parse(args.at(5)).value_or(Money());
    const QString tag = args.at(6);

    Db db(QStringLiteral("card"));
    QString error;
    if (!db.open(config, &error)) {
        std::fprintf(stderr, "card_worker: %s\n", qPrintable(error));
        return 3;
    }
    std::puts("READY");
    std::fflush(stdout);
    char go[16];
    for (int i = 0; i < count && std::fgets(go, sizeof go, stdin); ++i) {
        try {
            Transaction tx(db);
            const procs::CardResult r = procs::takeFromStoreCard(
                db, card, amount, tag + QString::number(i).rightJustified(4, u'0'), QStringLiteral("001"));
            if (r.done()) {
                tx.commit();
                std::printf("TAKEN %s\n", qPrintable(r.balance.toString()));
            } else {
                std::printf("REFUSED %d %s\n", int(r.status), qPrintable(r.balance.toString()));
            }
        } catch (const DbError &e) {
            std::printf("ERROR %s\n", qPrintable(e.text().simplified()));
        }
        std::fflush(stdout);
    }
    return 0;
}
