// A till that only saves sales, for the reliability tests: started as a separate process, it saves
// retail sales of the given products (one of each per sale, in the given order) through the payment
// window's save and prints one line per save as soon as it knows the outcome:
//   SAVED <sale number>     the commit returned: the sale must be stored exactly once
//   REFUSED <status> <no>   the save was refused and rolled back
// Arguments: ENGINE TARGET PRODUCTS COUNT [OPERATOR]
//   ENGINE sqlite|postgresql; TARGET the SQLite file or PostgreSQL database; PRODUCTS "P1,P2";
//   COUNT the number of sales (0: until killed).
#include "data/dm/uDM.h"
#include "sales/SaleSave.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fputs("usage: till_worker ENGINE TARGET PRODUCTS COUNT\n", stderr);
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
    const QStringList products = args.at(3).split(u',', Qt::SkipEmptyParts);
    const int count = args.at(4).toInt();
    const QString op = args.size() > 5 ? args.at(5) : QStringLiteral("001");

    Db db(QStringLiteral("till"));
    QString error;
    if (!db.open(config, &error)) {
        std::fprintf(stderr, "till_worker: %s\n", qPrintable(error));
        return 3;
    }
    TfrmDM dm(db, [op] { return op; });
    DocumentSave saver = sales::makeSaleSaver();
    for (int i = 0; count == 0 || i < count; ++i) {
        sales::SaleDocument d;
        d.kind = sales::TillKind::Retail;
        d.operatorNo = op;
        d.customerNo = QStringLiteral("000");
        d.storeNo = QStringLiteral("001");
        for (const QString &p : products)
            d.lines.append({p, p, Money::fromYuan(2), Money::fromYuan(100), 1.0, QStringLiteral("个"), QString()});
        d.due = Money::fromYuan(2 * products.size());
        d.handed = d.due;
        const sales::SaveResult r = sales::saveSale(db, dm, d, saver);
        if (r.saved())
            std::printf("SAVED %s\n", qPrintable(r.saleNo));
        else
            std::printf("REFUSED %d %s %s\n", int(r.status), qPrintable(r.saleNo), qPrintable(r.error.simplified()));
        std::fflush(stdout);
    }
    return 0;
}
