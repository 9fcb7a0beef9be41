#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>

// Several processes save sales and receipts into one database at once; afterwards every invariant
// must hold. The test binary re-launches itself with --worker to become one of those processes.
namespace {

constexpr int kWorkers = 8;
constexpr int kDocumentsPerWorker = 250;
constexpr int kProducts = 12;

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
}

QString product(QRandomGenerator &rng)
{
    return QStringLiteral("P%1").arg(1 + rng.bounded(kProducts));
}

// One worker: a mix of retail sales, wholesale sales on account, goods receipts and receipts whose
// last line is bad (they must leave nothing). Every number issued, and what became of each document,
// is printed for the parent to check.
int runWorker(const QStringList &args)
{
    DbConfig config;
    if (args.at(0) == u"sqlite") {
        config.engine = DbConfig::Engine::Sqlite;
        config.path = args.at(1);
    } else {
        config = testdb::postgresServer();
        config.name = args.at(1);
    }
    const int worker = args.at(2).toInt();
    const int documents = args.at(3).toInt();
    // Two workers share each operator, so serial numbers are contended for within one series too.
    const QString op = QStringLiteral("%1").arg(1 + worker % 4, 3, 10, QLatin1Char('0'));
    Db db(QStringLiteral("worker"));
    QString error;
    if (!db.open(config, &error)) {
        say(QStringLiteral("ERROR %1").arg(error));
        return 2;
    }
    TfrmDM dm(db, [op] { return op; });
    QRandomGenerator rng(quint32(1000 + worker));

    for (int i = 0; i < documents; ++i) {
        const int kind = rng.bounded(100);
        QList<shop::Line> lines;
        const int count = 1 + rng.bounded(3);
        for (int l = 0; l < count; ++l)
            lines.append({product(rng), double(1 + rng.bounded(4)) / (rng.bounded(4) == 0 ? 2 : 1),
                          QStringLiteral("%1.50").arg(2 + rng.bounded(5)),
                          rng.bounded(3) == 0 ? QStringLiteral("002") : QStringLiteral("001")});
        if (kind < 55) {
            const bool wholesale = kind < 15;
            shop::SaleNumbers n;
            try {
                n = shop::takeSaleNumbers(dm, op);
            } catch (const DbError &) {
                say(QStringLiteral("ERROR no sale number"));
                return 3;
            }
            say(QStringLiteral("SERIAL %1").arg(n.saleNo));
            say(QStringLiteral("SERIAL %1").arg(n.movementNo));
            try {
                shop::saveSale(db, dm, n, wholesale ? QStringLiteral("C01") : QStringLiteral("000"), lines,
                               *Money::parse(u"5"), op);
                say(QStringLiteral("COMMIT SALE %1 %2").arg(n.saleNo, n.movementNo));
            } catch (const DbError &) {
                // Refused for want of stock, or by a deadlock between two tills (PostgreSQL).
                say(QStringLiteral("ROLLBACK SALE %1 %2").arg(n.saleNo, n.movementNo));
            }
        } else {
            const bool poisoned = kind >= 92;
            if (poisoned)
                lines.append({QStringLiteral("P99"), 1, QStringLiteral("1.00")});
            const QString j = dm.GetSerialNo(op, QStringLiteral("J"));
            const QString f = dm.GetSerialNo(op, QStringLiteral("F"));
            const QString w = dm.GetSerialNo(op, QStringLiteral("W"));
            for (const QString &s : {j, f, w})
                say(QStringLiteral("SERIAL %1").arg(s));
            bool ok = !j.isEmpty() && !f.isEmpty() && !w.isEmpty();
            if (ok) {
                Transaction tx(db);
                const QString supplier = QStringLiteral("S0%1").arg(1 + rng.bounded(3));
                for (const shop::Line &l : lines) {
                    ok = dm.SaveInStore(j, f, QStringLiteral("D%1").arg(i), supplier, QStringLiteral("Z01"),
                                        QDateTime::currentDateTime(), QString(), l.product,
                                        QStringLiteral("名称") + l.product, QStringLiteral("个"), l.quantity,
                                        *Money::parse(l.price), w, l.store);
                    if (!ok)
                        break;
                }
                if (ok) {
                    try {
                        tx.commit();
                    } catch (const DbError &) {
                        ok = false;
                    }
                }
            }
            say(QStringLiteral("%1 RECEIPT %2 %3 %4").arg(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), j, f, w));
        }
    }
    say(QStringLiteral("DONE"));
    return 0;
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void manyProcessesSaveAtOnce_data() { testdb::addEngineRows(); }
    void manyProcessesSaveAtOnce();
};

void TestConcurrency::manyProcessesSaveAtOnce()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("parent"));
    shop::seed(*db);
    // Opening stock: every product in both stores, so most sales go through and some run dry.
    QList<shop::Line> opening;
    for (int p = 1; p <= kProducts; ++p) {
        opening.append({QStringLiteral("P%1").arg(p), 20, QStringLiteral("1.00"), QStringLiteral("001")});
        opening.append({QStringLiteral("P%1").arg(p), 8, QStringLiteral("1.00"), QStringLiteral("002")});
    }
    shop::receive(*db, QStringLiteral("S01"), opening);

    QList<QProcess *> workers;
    for (int w = 0; w < kWorkers; ++w) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        const QString where = tdb.config().engine == DbConfig::Engine::Sqlite ? tdb.config().path : tdb.config().name;
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), engine == u"sqlite" ? QStringLiteral("sqlite") : QStringLiteral("postgresql"),
                  where, QString::number(w), QString::number(kDocumentsPerWorker)});
        workers.append(p);
    }
    QStringList output;
    for (QProcess *p : workers) {
        QVERIFY2(p->waitForFinished(240000), "a worker did not finish in time");
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        const QString err = QString::fromUtf8(p->readAllStandardError());
        QVERIFY2(p->exitCode() == 0, qPrintable(err));
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty() && lines.last() == u"DONE", qPrintable(lines.value(lines.size() - 1) + err));
        output += lines;
    }

    // Every number distinct, 15 characters.
    QSet<QString> serials;
    for (const QString &l : output) {
        if (!l.startsWith(u"SERIAL "))
            continue;
        const QString no = l.mid(7);
        QCOMPARE(no.size(), 15);
        QVERIFY2(!serials.contains(no), qPrintable(QStringLiteral("issued twice: ") + no));
        serials.insert(no);
    }

    Db &d = *db;
    QCOMPARE(shop::stockMismatches(d), QStringList());
    QCOMPARE(shop::overusedLines(d), QStringList());
    QCOMPARE(shop::receiptUseMismatches(d), QStringList());
    // Sales only take what a store holds, however many tills sell the same goods at once.
    QCOMPARE(shop::count(d, QStringLiteral("YPDSJB"), QStringLiteral("CKKCSL < -1e-9")), 0);
    QCOMPARE(shop::brokenLedgerChains(d), QStringList());

    int sales = 0, receipts = 0, rolledBack = 0, refused = 0;
    QSet<QString> committedSales;
    for (const QString &l : output) {
        const QStringList f = l.split(u' ');
        if (f.value(0) == u"COMMIT" && f.value(1) == u"SALE") {
            ++sales;
            const QString x = f.at(2);
            committedSales.insert(x);
            QCOMPARE(shop::count(d, QStringLiteral("XSB"), QStringLiteral("XSNO = ?"), {x}), 1);
            QCOMPARE(shop::count(d, QStringLiteral("SYYSKB"), QStringLiteral("XSNO = ?"), {x}), 1);
            // Each line's cost rows add up to what was sold, and the stock left once.
            QSqlQuery q = d.exec(QStringLiteral("SELECT M.SPNO, SUM(M.SPSL), (SELECT SUM(C.XSSL) FROM XSCBB C WHERE "
                                                "C.XSNO = M.XSNO AND C.SPNO = M.SPNO), (SELECT SUM(Q.SL) FROM QTJHDMXB Q "
                                                "WHERE Q.JHDNO = M.XSNO AND Q.SPNO = M.SPNO AND Q.WLTYPE = '销售') "
                                                "FROM XSMXB M WHERE M.XSNO = ? GROUP BY M.XSNO, M.SPNO"),
                                 {x});
            int products = 0;
            while (q.next()) {
                ++products;
                // Lines of one product sold twice in a sale book cost rows twice per line.
                QVERIFY(std::abs(q.value(3).toDouble() - q.value(1).toDouble()) < 1e-9);
                QVERIFY(q.value(2).toDouble() >= q.value(1).toDouble() - 1e-9);
            }
            QVERIFY(products > 0);
        } else if (f.value(0) == u"COMMIT" && f.value(1) == u"RECEIPT") {
            ++receipts;
            QCOMPARE(shop::count(d, QStringLiteral("JHDSJB"), QStringLiteral("JHDNO = ?"), {f.at(2)}), 1);
            QCOMPARE(shop::count(d, QStringLiteral("GYSJSWLB"), QStringLiteral("JSNO = ? AND DJBH = ?"), {f.at(3), f.at(2)}), 1);
            QCOMPARE(shop::count(d, QStringLiteral("JHDMXB"), QStringLiteral("JHDNO = ?"), {f.at(2)}),
                     shop::count(d, QStringLiteral("QTJHDMXB"), QStringLiteral("WLNO = ? AND WLTYPE = '入库'"), {f.at(4)}));
        } else if (f.value(0) == u"ROLLBACK" && f.value(1) == u"SALE") {
            ++refused;
            for (const char *table : {"XSB", "XSMXB", "XSCBB", "SYYSKB", "KHJSWLB"}) {
                const QString column = QString::fromLatin1(table) == u"KHJSWLB" ? QStringLiteral("DJBH") : QStringLiteral("XSNO");
                QCOMPARE(shop::count(d, QString::fromLatin1(table), column + QStringLiteral(" = ?"), {f.at(2)}), 0);
            }
            QCOMPARE(shop::count(d, QStringLiteral("QTJHDMXB"), QStringLiteral("WLNO = ? OR JHDNO = ?"), {f.at(3), f.at(2)}), 0);
        } else if (f.value(0) == u"ROLLBACK") {
            ++rolledBack;
            for (const auto &[table, column] : {std::pair{"JHDSJB", "JHDNO"}, std::pair{"JHDMXB", "JHDNO"},
                                                std::pair{"QTJHDMXB", "JHDNO"}, std::pair{"GYSJSWLB", "DJBH"}}) {
                QCOMPARE(shop::count(d, QString::fromLatin1(table), QString::fromLatin1(column) + QStringLiteral(" = ?"),
                                     {f.at(2)}),
                         0);
            }
            QCOMPARE(shop::count(d, QStringLiteral("QTJHDMXB"), QStringLiteral("WLNO = ?"), {f.at(4)}), 0);
            QCOMPARE(shop::count(d, QStringLiteral("GYSJSWLB"), QStringLiteral("JSNO = ?"), {f.at(3)}), 0);
        }
    }
    // Nothing of a refused sale remains: every sale-side row belongs to a committed sale.
    for (const char *table : {"XSB", "XSMXB", "XSCBB", "SYYSKB"}) {
        QSqlQuery q = d.exec(QStringLiteral("SELECT DISTINCT XSNO FROM %1").arg(QString::fromLatin1(table)));
        while (q.next())
            QVERIFY2(committedSales.contains(q.value(0).toString()),
                     qPrintable(QStringLiteral("%1 holds rows of sale %2 that was not saved")
                                    .arg(QString::fromLatin1(table), q.value(0).toString())));
    }
    QSqlQuery moves = d.exec(QStringLiteral("SELECT DISTINCT JHDNO FROM QTJHDMXB WHERE WLTYPE = '销售'"));
    while (moves.next())
        QVERIFY(committedSales.contains(moves.value(0).toString()));
    QCOMPARE(sales + receipts + rolledBack + refused, kWorkers * kDocumentsPerWorker);
    // The run exercised every path.
    QVERIFY(sales > 0);
    QVERIFY(receipts > 0);
    QVERIFY(rolledBack > 0);
    qInfo("%s: %d sales, %d receipts saved; %d receipts rolled back, %d sales refused", qPrintable(engine), sales,
          receipts, rolledBack, refused);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 6 && args.at(1) == u"--worker")
        return runWorker(args.mid(2));
    TestConcurrency test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrency.moc"
