#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "sales/SaleSave.h"
#include "stock/MovementSave.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <QHash>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Several processes save sales and receipts into one database at once; afterwards every invariant
// must hold. The test binary re-launches itself with --worker to become one of those processes.
namespace {

constexpr int kWorkers = 8;
constexpr int kDocumentsPerWorker = 250;
constexpr int kProducts = 12;
// Sized for about a minute per engine on two cores.
constexpr int kMovementDocumentsPerWorker = 250;

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout); // the parent reads progress as it comes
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
        // Every document takes its row locks in one order, as the program's saves do: all its stock
        // rows first (lockStock), then per line a sale's receipt lines, which go by product, then the
        // party. In any other order two tills deadlock.
        std::stable_sort(lines.begin(), lines.end(), [](const shop::Line &a, const shop::Line &b) {
            return a.product != b.product ? a.product < b.product : a.store < b.store;
        });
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
                // Refused for want of stock; any other cause is in the log, which the parent checks.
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
                // All its stock rows first, in the canonical order, as a receipt window's save does.
                QList<procs::StockKey> keys;
                for (const shop::Line &l : lines)
                    keys.append({l.store, l.product});
                try {
                    procs::lockStock(db, keys);
                } catch (const DbError &) {
                    ok = false; // in the log, which the parent checks
                }
                const QString supplier = QStringLiteral("S0%1").arg(1 + rng.bounded(3));
                for (const shop::Line &l : lines) {
                    if (!ok)
                        break;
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

DbConfig workerConfig(const QStringList &args)
{
    DbConfig config;
    if (args.at(0) == u"sqlite") {
        config.engine = DbConfig::Engine::Sqlite;
        config.path = args.at(1);
    } else {
        config = testdb::postgresServer();
        config.name = args.at(1);
    }
    return config;
}

// Half units, so that sums of quantities are exact in binary.
double halves(QRandomGenerator &rng, int most)
{
    return double(1 + rng.bounded(2 * most)) / 2;
}

QString storeOf(QRandomGenerator &rng)
{
    return rng.bounded(2) == 0 ? QStringLiteral("001") : QStringLiteral("002");
}

// A source line some document may draw on, read from what is stored at the moment.
struct Source
{
    QString sale;
    QString receipt;
    QString product;
    QString party;
    QString store;
    double left = 0;
};

QList<Source> sources(Db &db, const QString &sql)
{
    QList<Source> out;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(), q.value(5).toDouble()});
    return out;
}

// One worker of the movement documents, saved through the documents' own saves: goods receipts,
// transfers with lines both ways between stores 001 and 002, customer returns of stored sales,
// returns to supplier and losses drawn on stored receipts, and retail and wholesale sales. The
// documents compete for the same stock, receipt lines and sale lines, so a shortage refusal is an
// expected outcome; any other outcome is printed as FAIL. Each saved document is printed with its
// numbers and its quantity, for the parent to compare with what is stored.
int runMovementWorker(const QStringList &args)
{
    const DbConfig config = workerConfig(args);
    const int worker = args.at(2).toInt();
    const int documents = args.at(3).toInt();
    // Two processes share each operator, as one cashier logged in at two tills: a document holds its
    // operator's number series until it ends, and the documents share series (a sale "X", "W" and, on
    // account, "K"; a receipt "J", "F", "W"; a customer return "c", "K", "W"; a return to supplier
    // "T", "F", "W"; a loss "B", "W"). Every save takes its numbers in the same order, so none of them
    // may fail on a lock.
    const QString op = QStringLiteral("%1").arg(1 + worker % (kWorkers / 2), 3, 10, QLatin1Char('0'));
    Db db(QStringLiteral("worker"));
    QString error;
    if (!db.open(config, &error)) {
        say(QStringLiteral("ERROR %1").arg(error));
        return 2;
    }
    TfrmDM dm(db, [op] { return op; });
    DocumentSave saleSaver = sales::makeSaleSaver();
    QRandomGenerator rng(quint32(5000 + worker));

    const auto report = [](const QString &kind, const stock::SaveResult &r, double quantity) {
        if (r.saved()) {
            say(QStringLiteral("COMMIT %1 %2 %3").arg(kind).arg(quantity).arg(r.numbers.join(u' ')));
            for (const QString &n : r.numbers)
                say(QStringLiteral("SERIAL %1").arg(n));
        } else if (r.status == stock::SaveStatus::Refused && r.error.isEmpty()) {
            // A line the database refused (a document saved as a whole names no line): for want of
            // stock or of a source line's quantity (the inputs are valid otherwise). A lock failure
            // there shows in the log (the parent checks).
            say(QStringLiteral("REFUSED %1").arg(kind));
        } else {
            say(QStringLiteral("FAIL %1 status %2 line %3: %4").arg(kind).arg(int(r.status)).arg(r.refusedLine).arg(r.error));
        }
    };
    // Up to three distinct (store, product) lines: a document names each stock row once.
    const auto products = [&](int most) {
        QList<int> picked;
        const int count = 1 + rng.bounded(most);
        while (picked.size() < count) {
            const int p = 1 + rng.bounded(kProducts);
            if (!picked.contains(p))
                picked << p;
        }
        return picked;
    };

    for (int i = 0; i < documents; ++i) {
        const int kind = rng.bounded(100);
        if (kind < 20) {
            stock::ReceiptDocument doc;
            doc.supplierDocNo = QStringLiteral("D%1-%2").arg(worker).arg(i);
            doc.supplierNo = QStringLiteral("S0%1").arg(1 + rng.bounded(3));
            doc.handlerNo = QStringLiteral("Z01");
            doc.date = QDateTime::currentDateTime();
            double total = 0;
            for (int p : products(3)) {
                const double q = halves(rng, 4);
                total += q;
                doc.lines.append({QStringLiteral("P%1").arg(p), QStringLiteral("名称P%1").arg(p), QStringLiteral("个"),
                                  *Money::parse(QStringLiteral("%1.50").arg(1 + rng.bounded(4))), q, storeOf(rng)});
            }
            report(QStringLiteral("RECEIPT"), stock::saveReceipt(db, dm, op, doc), total);
        } else if (kind < 42) {
            // Lines both ways in one document, and documents both ways at once.
            QList<stock::TransferLine> lines;
            double total = 0;
            for (int p : products(3)) {
                const bool out = rng.bounded(2) == 0;
                const double q = halves(rng, 3);
                total += q;
                lines.append({QStringLiteral("P%1").arg(p), QStringLiteral("名称P%1").arg(p), QStringLiteral("个"), q,
                              out ? QStringLiteral("002") : QStringLiteral("001"),
                              out ? QStringLiteral("001") : QStringLiteral("002")});
            }
            report(QStringLiteral("TRANSFER"), stock::saveTransfer(db, dm, op, lines), total);
        } else if (kind < 56) {
            // Lines of the latest sales still returnable, to the store they left.
            const QList<Source> open = sources(db, QStringLiteral(
                "SELECT C.XSNO, C.JHDNO, C.SPNO, X.KHNO, "
                " (SELECT MIN(M.CKNO) FROM QTJHDMXB M WHERE M.JHDNO = C.XSNO AND M.SPNO = C.SPNO), C.XSSL - C.THSL "
                "FROM XSCBB C JOIN XSB X ON X.XSNO = C.XSNO WHERE C.XSSL - C.THSL > 1e-9 AND C.JHDNO <> '' "
                "ORDER BY C.CZDATE DESC, C.XSNO DESC, C.SPNO LIMIT 16"));
            if (open.isEmpty()) {
                say(QStringLiteral("SKIPPED RETURN"));
                continue;
            }
            QList<stock::ReturnLine> lines;
            double total = 0;
            QSet<QString> rows;
            for (int n = 1 + rng.bounded(2); n > 0; --n) {
                const Source s = open.at(rng.bounded(open.size()));
                if (rows.contains(s.store + s.product))
                    continue;
                rows.insert(s.store + s.product);
                // Mostly what is left, sometimes all of it: two returns of one line then compete.
                const double q = rng.bounded(3) == 0 ? s.left : std::min(s.left, halves(rng, 2));
                total += q;
                lines.append({s.product, QStringLiteral("名称") + s.product, QStringLiteral("个"),
                              *Money::parse(u"3.00"), q, s.receipt, s.sale, s.party, s.store});
            }
            report(QStringLiteral("CUSTOMER_RETURN"), stock::saveCustomerReturn(db, dm, op, lines), total);
        } else if (kind < 80) {
            // Receipt lines with quantity left, returned to their supplier or written off as lost.
            const bool loss = kind >= 68;
            const QList<Source> open = sources(db, QStringLiteral(
                "SELECT '', M.JHDNO, M.SPNO, H.CSNO, '', M.SL - M.XSSL FROM JHDMXB M JOIN JHDSJB H ON H.JHDNO = M.JHDNO "
                "WHERE M.SL - M.XSSL > 1e-9 ORDER BY M.MXID DESC LIMIT 24"));
            if (open.isEmpty()) {
                say(QStringLiteral("SKIPPED SOURCE"));
                continue;
            }
            QList<stock::ReturnLine> returns;
            QList<stock::LossLine> losses;
            double total = 0;
            QSet<QString> rows;
            for (int n = 1 + rng.bounded(2); n > 0; --n) {
                const Source s = open.at(rng.bounded(open.size()));
                const QString store = storeOf(rng);
                if (rows.contains(store + s.product))
                    continue;
                rows.insert(store + s.product);
                const double q = rng.bounded(3) == 0 ? s.left : std::min(s.left, halves(rng, 2));
                total += q;
                const Money price = *Money::parse(u"2.00");
                if (loss)
                    losses.append({s.product, QStringLiteral("名称") + s.product, QStringLiteral("个"), price, q,
                                   price.times(q), s.receipt, store});
                else
                    returns.append({s.product, QStringLiteral("名称") + s.product, QStringLiteral("个"), price, q,
                                    s.receipt, QString(), s.party, store});
            }
            if (loss)
                report(QStringLiteral("LOSS"), stock::saveLoss(db, dm, op, losses), total);
            else
                report(QStringLiteral("SUPPLIER_RETURN"), stock::saveSupplierReturn(db, dm, op, returns), total);
        } else {
            const bool wholesale = kind >= 92;
            sales::SaleDocument doc;
            doc.kind = wholesale ? sales::TillKind::Wholesale : sales::TillKind::Retail;
            doc.operatorNo = op;
            doc.customerNo = wholesale ? QStringLiteral("C0%1").arg(1 + rng.bounded(2)) : QStringLiteral("000");
            doc.customerName = wholesale ? QStringLiteral("客户") : QString();
            doc.storeNo = storeOf(rng);
            Money due;
            double total = 0;
            for (int p : products(3)) {
                const double q = halves(rng, 3);
                total += q;
                const Money price = *Money::parse(QStringLiteral("%1.00").arg(3 + rng.bounded(3)));
                due += price.times(q);
                doc.lines.append({QStringLiteral("P%1").arg(p), QStringLiteral("名称P%1").arg(p), price,
                                  Money::fromYuan(100), q, QStringLiteral("个"), QStringLiteral("Y01")});
            }
            doc.due = due;
            // On account: some wholesale sales are paid in part, some not at all.
            doc.handed = wholesale && rng.bounded(2) == 0 ? Money::fromYuan(rng.bounded(3)) : due;
            const sales::SaveResult r = sales::saveSale(db, dm, doc, saleSaver);
            if (r.saved()) {
                say(QStringLiteral("COMMIT SALE %1 %2 %3").arg(total).arg(r.saleNo, r.movementNo));
                say(QStringLiteral("SERIAL %1").arg(r.saleNo));
                say(QStringLiteral("SERIAL %1").arg(r.movementNo));
            } else if (r.status == sales::SaveStatus::Shortage) {
                say(QStringLiteral("REFUSED SALE"));
            } else {
                say(QStringLiteral("FAIL SALE status %1: %2").arg(int(r.status)).arg(r.error));
            }
        }
    }
    say(QStringLiteral("DONE"));
    return 0;
}

// A seeded shop whose every product is received into store 001 and 002 in the given quantities.
std::unique_ptr<Db> openShop(testdb::TestDatabase &tdb, double in001, double in002)
{
    auto db = tdb.connect(QStringLiteral("parent"));
    shop::seed(*db);
    QList<shop::Line> opening;
    for (int p = 1; p <= kProducts; ++p) {
        opening.append({QStringLiteral("P%1").arg(p), in001, QStringLiteral("1.00"), QStringLiteral("001")});
        opening.append({QStringLiteral("P%1").arg(p), in002, QStringLiteral("1.00"), QStringLiteral("002")});
    }
    shop::receive(*db, QStringLiteral("S01"), opening);
    return db;
}

// This test binary started again as `role` (--worker, --movement-worker) number `w` on the database.
QProcess *startWorker(QObject *owner, const testdb::TestDatabase &tdb, const QString &engine, const QString &role, int w,
                      int documents, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    auto *p = new QProcess(owner);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->setProcessEnvironment(env);
    const QString where = tdb.config().engine == DbConfig::Engine::Sqlite ? tdb.config().path : tdb.config().name;
    p->start(QCoreApplication::applicationFilePath(),
             {role, engine == u"sqlite" ? QStringLiteral("sqlite") : QStringLiteral("postgresql"), where,
              QString::number(w), QString::number(documents)});
    return p;
}

// What PostgreSQL and SQLite say when a lock could not be had: none of it may happen.
const QRegularExpression &lockFailure()
{
    static const QRegularExpression re(
        QStringLiteral("deadlock|lock timeout|could not serialize|database is locked|\\[(40P01|40001|55P03|5|6)\\]"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The environment of a worker whose log goes to standard error only: every driver error is written
// there with its code, and every refusal with its cause.
QProcessEnvironment loggingEnvironment(const QTemporaryDir &logs, int worker)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALLYWICK_LOG"), logs.filePath(QStringLiteral("worker%1.log").arg(worker)));
    env.remove(QStringLiteral("TALLYWICK_LOG_QUIET"));
    return env;
}

// A worker ends on its own; it is given up on only when no worker has printed anything for this
// long, so a stuck worker fails the test while a slow machine does not.
constexpr int kIdleLimitMs = 180000;

struct WorkerOutput
{
    QByteArray out;
    QByteArray err;
};

// Waits until every worker has ended, collecting what each prints meanwhile. Returns why it gave up,
// or nothing when all ended.
QString awaitWorkers(const QList<QProcess *> &workers, QList<WorkerOutput> &output)
{
    output.resize(workers.size());
    const auto collect = [&] {
        bool progress = false;
        for (qsizetype i = 0; i < workers.size(); ++i) {
            const QByteArray out = workers.at(i)->readAllStandardOutput();
            const QByteArray err = workers.at(i)->readAllStandardError();
            progress = progress || !out.isEmpty() || !err.isEmpty();
            output[i].out += out;
            output[i].err += err;
        }
        return progress;
    };
    const auto allEnded = [&] {
        return std::all_of(workers.cbegin(), workers.cend(),
                           [](const QProcess *p) { return p->state() == QProcess::NotRunning; });
    };
    while (!allEnded()) {
        if (!QTest::qWaitFor([&] { return collect() || allEnded(); }, kIdleLimitMs))
            return QStringLiteral("no worker printed anything for %1 s: stuck").arg(kIdleLimitMs / 1000);
    }
    collect();
    return {};
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void manyProcessesSaveAtOnce_data() { testdb::addEngineRows(); }
    void manyProcessesSaveAtOnce();
    void movementDocumentsAtOnce_data() { testdb::addEngineRows(); }
    void movementDocumentsAtOnce();
};

void TestConcurrency::manyProcessesSaveAtOnce()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    // Opening stock: every product in both stores, so most sales go through and some run dry.
    auto db = openShop(tdb, 20, 8);

    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    QList<QProcess *> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.append(startWorker(this, tdb, engine, QStringLiteral("--worker"), w, kDocumentsPerWorker,
                                   loggingEnvironment(logs, w)));
    QList<WorkerOutput> printed;
    const QString stuck = awaitWorkers(workers, printed);
    QVERIFY2(stuck.isEmpty(), qPrintable(stuck));
    QStringList output;
    for (qsizetype i = 0; i < workers.size(); ++i) {
        QProcess *p = workers.at(i);
        const QString err = QString::fromUtf8(printed.at(i).err);
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(err.right(3000)));
        // A sale may be refused for want of stock only, a receipt for its bad last line only: a lock
        // failure between two tills is a fault.
        static const QRegularExpression refusal(QStringLiteral("refused: ([^\n]*)"));
        for (auto it = refusal.globalMatch(err); it.hasNext();) {
            const QString cause = it.next().captured(1);
            QVERIFY2(cause.contains(QStringLiteral("不足")) || cause.contains(QStringLiteral("商品不存在：P99")), qPrintable(cause));
        }
        const QRegularExpressionMatch m = lockFailure().match(err);
        QVERIFY2(!m.hasMatch(), qPrintable(QStringLiteral("lock failure logged: ") + err.mid(std::max(0, int(m.capturedStart()) - 300), 600)));
        const QStringList lines = QString::fromUtf8(printed.at(i).out).split(u'\n', Qt::SkipEmptyParts);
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

// The movement documents from 8 processes at once. Afterwards: no save failed for any reason but a
// shortage, no lock failure was logged, every number is distinct, every stock row equals the sum of
// its movements, and each kind's stored rows and quantities are exactly those of its saved documents
// (a refused document left nothing).
void TestConcurrency::movementDocumentsAtOnce()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = openShop(tdb, 12, 6);
    const double openingQuantity = kProducts * 18.0;

    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    QElapsedTimer clock;
    clock.start();
    QList<QProcess *> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.append(startWorker(this, tdb, engine, QStringLiteral("--movement-worker"), w,
                                   kMovementDocumentsPerWorker, loggingEnvironment(logs, w)));
    QList<WorkerOutput> printed;
    const QString stuck = awaitWorkers(workers, printed);
    QVERIFY2(stuck.isEmpty(), qPrintable(stuck));
    QStringList output;
    for (qsizetype i = 0; i < workers.size(); ++i) {
        QProcess *p = workers.at(i);
        const QString err = QString::fromUtf8(printed.at(i).err);
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(err.right(3000)));
        // Every document the data module refused was refused for want of stock or of a source line.
        static const QRegularExpression refusal(QStringLiteral("refused: ([^\n]*)"));
        for (auto it = refusal.globalMatch(err); it.hasNext();) {
            const QString cause = it.next().captured(1);
            QVERIFY2(cause.contains(QStringLiteral("不足")), qPrintable(cause));
        }
        const QRegularExpressionMatch m = lockFailure().match(err);
        QVERIFY2(!m.hasMatch(), qPrintable(QStringLiteral("lock failure logged: ") + err.mid(std::max(0, int(m.capturedStart()) - 300), 600)));
        const QStringList lines = QString::fromUtf8(printed.at(i).out).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty() && lines.last() == u"DONE", qPrintable(lines.value(lines.size() - 1) + err));
        for (const QString &l : lines)
            QVERIFY2(!l.startsWith(u"FAIL"), qPrintable(l + u'\n' + err.right(2000)));
        output += lines;
    }
    const qint64 elapsed = clock.elapsed();

    QSet<QString> serials;
    QHash<QString, int> saved, refused;
    QHash<QString, double> quantity;
    for (const QString &l : output) {
        const QStringList f = l.split(u' ');
        if (f.at(0) == u"SERIAL") {
            QCOMPARE(f.at(1).size(), 15);
            QVERIFY2(!serials.contains(f.at(1)), qPrintable(QStringLiteral("issued twice: ") + f.at(1)));
            serials.insert(f.at(1));
        } else if (f.at(0) == u"COMMIT") {
            ++saved[f.at(1)];
            quantity[f.at(1)] += f.at(2).toDouble();
        } else if (f.at(0) == u"REFUSED") {
            ++refused[f.at(1)];
        }
    }

    Db &d = *db;
    QCOMPARE(shop::stockMismatches(d), QStringList());
    QCOMPARE(shop::overusedLines(d), QStringList());
    QCOMPARE(shop::brokenLedgerChains(d), QStringList());
    // Stock is managed (isCheckStore "-1"): transfers out, returns to supplier, losses and sales
    // beyond what a store holds are all refused, so no store goes below zero.
    QCOMPARE(d.scalar(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = 'isCheckStore'")).toString(),
             QStringLiteral("-1"));
    QCOMPARE(shop::count(d, QStringLiteral("YPDSJB Y"), QStringLiteral("Y.CKKCSL < -1e-9")), 0);
    // What receipt lines gave per product is what sales, returns to supplier and losses took from them.
    QSqlQuery use = d.exec(QStringLiteral(
        "SELECT P.SPNO, (SELECT COALESCE(SUM(XSSL), 0) FROM JHDMXB M WHERE M.SPNO = P.SPNO), "
        " (SELECT COALESCE(SUM(XSSL), 0) FROM XSCBB C WHERE C.SPNO = P.SPNO AND C.JHDNO <> '') "
        " + (SELECT COALESCE(SUM(SL), 0) FROM GYSTHMXB G WHERE G.SPNO = P.SPNO) "
        " + (SELECT COALESCE(SUM(SL), 0) FROM BSB B WHERE B.SPNO = P.SPNO) FROM SPB P"));
    while (use.next())
        QVERIFY2(std::abs(use.value(1).toDouble() - use.value(2).toDouble()) < 1e-6,
                 qPrintable(QStringLiteral("%1: receipt lines used %2, taken %3")
                                .arg(use.value(0).toString()).arg(use.value(1).toDouble()).arg(use.value(2).toDouble())));

    // Per kind: its stored documents and quantities are those of the saved documents, nothing more.
    const auto sum = [&](const QString &sql) { return d.scalar(sql).toDouble(); };
    const auto moved = [&](const QString &kind) {
        return sum(QStringLiteral("SELECT COALESCE(SUM(SL), 0) FROM QTJHDMXB WHERE WLTYPE = '%1'").arg(kind));
    };
    const auto documents = [&](const QString &table, const QString &column) {
        return int(sum(QStringLiteral("SELECT COUNT(DISTINCT %1) FROM %2").arg(column, table)));
    };
    QCOMPARE(documents(QStringLiteral("JHDSJB"), QStringLiteral("JHDNO")), saved.value(QStringLiteral("RECEIPT")) + 1);
    QCOMPARE(moved(QStringLiteral("入库")), quantity.value(QStringLiteral("RECEIPT")) + openingQuantity);
    QCOMPARE(sum(QStringLiteral("SELECT COALESCE(SUM(SL), 0) FROM JHDMXB")), quantity.value(QStringLiteral("RECEIPT")) + openingQuantity);
    QCOMPARE(documents(QStringLiteral("GYSJSWLB WHERE JD = '借'"), QStringLiteral("JSNO")), saved.value(QStringLiteral("RECEIPT")) + 1);

    QCOMPARE(documents(QStringLiteral("QTJHDMXB WHERE WLTYPE = '调出'"), QStringLiteral("WLNO")), saved.value(QStringLiteral("TRANSFER")));
    QCOMPARE(moved(QStringLiteral("调出")), quantity.value(QStringLiteral("TRANSFER")));
    QCOMPARE(moved(QStringLiteral("调入")), quantity.value(QStringLiteral("TRANSFER")));
    QCOMPARE(shop::count(d, QStringLiteral("QTJHDMXB"), QStringLiteral("WLTYPE = '调出'")),
             shop::count(d, QStringLiteral("QTJHDMXB"), QStringLiteral("WLTYPE = '调入'")));

    QCOMPARE(documents(QStringLiteral("KHTHSJB"), QStringLiteral("THDNO")), saved.value(QStringLiteral("CUSTOMER_RETURN")));
    QCOMPARE(moved(QStringLiteral("客户退货")), quantity.value(QStringLiteral("CUSTOMER_RETURN")));
    QCOMPARE(sum(QStringLiteral("SELECT COALESCE(SUM(SL), 0) FROM KHTHMXB")), quantity.value(QStringLiteral("CUSTOMER_RETURN")));
    QCOMPARE(sum(QStringLiteral("SELECT COALESCE(SUM(THSL), 0) FROM XSCBB")), quantity.value(QStringLiteral("CUSTOMER_RETURN")));

    QCOMPARE(documents(QStringLiteral("GYSTHSJB"), QStringLiteral("THDNO")), saved.value(QStringLiteral("SUPPLIER_RETURN")));
    QCOMPARE(moved(QStringLiteral("退供应商")), quantity.value(QStringLiteral("SUPPLIER_RETURN")));
    QCOMPARE(sum(QStringLiteral("SELECT COALESCE(SUM(SL), 0) FROM GYSTHMXB")), quantity.value(QStringLiteral("SUPPLIER_RETURN")));

    QCOMPARE(documents(QStringLiteral("BSB"), QStringLiteral("BSDNO")), saved.value(QStringLiteral("LOSS")));
    QCOMPARE(moved(QStringLiteral("报损")), quantity.value(QStringLiteral("LOSS")));
    QCOMPARE(sum(QStringLiteral("SELECT COALESCE(SUM(SL), 0) FROM BSB")), quantity.value(QStringLiteral("LOSS")));

    QCOMPARE(documents(QStringLiteral("XSB"), QStringLiteral("XSNO")), saved.value(QStringLiteral("SALE")));
    QCOMPARE(documents(QStringLiteral("SYYSKB"), QStringLiteral("XSNO")), saved.value(QStringLiteral("SALE")));
    QCOMPARE(moved(QStringLiteral("销售")), quantity.value(QStringLiteral("SALE")));
    QCOMPARE(sum(QStringLiteral("SELECT COALESCE(SUM(SPSL), 0) FROM XSMXB")), quantity.value(QStringLiteral("SALE")));
    QCOMPARE(sum(QStringLiteral("SELECT COALESCE(SUM(XSSL), 0) FROM XSCBB")), quantity.value(QStringLiteral("SALE")));

    // The run exercised every kind, saved and (where documents compete) refused.
    for (const char *kind : {"RECEIPT", "TRANSFER", "CUSTOMER_RETURN", "SUPPLIER_RETURN", "LOSS", "SALE"})
        QVERIFY2(saved.value(QString::fromLatin1(kind)) > 0, kind);
    QVERIFY(refused.value(QStringLiteral("TRANSFER")) + refused.value(QStringLiteral("SALE")) > 0);
    QStringList figures;
    for (const char *kind : {"RECEIPT", "TRANSFER", "CUSTOMER_RETURN", "SUPPLIER_RETURN", "LOSS", "SALE"})
        figures << QStringLiteral("%1 %2/%3").arg(QString::fromLatin1(kind)).arg(saved.value(QString::fromLatin1(kind)))
                       .arg(refused.value(QString::fromLatin1(kind)));
    qInfo("%s: %d workers x %d documents in %lld ms; saved/refused: %s", qPrintable(engine), kWorkers,
          kMovementDocumentsPerWorker, elapsed, qPrintable(figures.join(QStringLiteral(", "))));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 6 && args.at(1) == u"--worker")
        return runWorker(args.mid(2));
    if (args.size() >= 6 && args.at(1) == u"--movement-worker")
        return runMovementWorker(args.mid(2));
    TestConcurrency test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrency.moc"
