#include "accounts/AccountEntry.h"
#include "data/dm/uDM.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Two tills post payments for the same supplier at the same moment, each through the window's
// save. The running balance must come out as one unbroken chain. The test binary re-launches
// itself with --worker to become one of the tills. The tills post in rounds behind a barrier: each
// says "AT <entry>" and waits for the parent's "GO", which comes once both are there, so their
// postings overlap in time however the machine schedules the two processes.
namespace {

constexpr int kWorkers = 2;
constexpr int kEntriesPerWorker = 200;
constexpr int kEntriesPerRound = 20;

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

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
    const int entries = args.at(3).toInt();
    Db db(QStringLiteral("worker"));
    QString error;
    if (!db.open(config, &error)) {
        say(QStringLiteral("ERROR %1").arg(error));
        return 2;
    }
    // Each till its own operator, so that nothing but the supplier's lock keeps the two apart (one
    // operator's number series would make them wait for each other anyway).
    const QString op = QStringLiteral("%1").arg(1 + worker, 3, 10, QLatin1Char('0'));
    TfrmDM dm(db, [op] { return op; });
    QRandomGenerator rng(quint32(77 + worker));
    DocumentSave saver = accounts::makeEntrySaver(accounts::Ledger::Supplier);
    for (int i = 0; i < entries; ++i) {
        if (i % kEntriesPerRound == 0) {
            say(QStringLiteral("AT %1").arg(i));
            char go[8];
            if (!std::fgets(go, sizeof go, stdin) || std::strcmp(go, "GO\n") != 0)
                return 4;
        }
        accounts::EntryDocument doc;
        doc.ledger = accounts::Ledger::Supplier;
        doc.operatorNo = op;
        doc.partyNo = QStringLiteral("S01");
        doc.amountText = QStringLiteral("%1.%2").arg(1 + rng.bounded(999)).arg(rng.bounded(100), 2, 10, QLatin1Char('0'));
        doc.sideIndex = rng.bounded(2);
        // What a window showed from a balance read a moment ago; the save must not trust it.
        doc.shownBalance = dm.GetSupplierBalance(doc.partyNo).toString();
        const accounts::EntryResult r = accounts::saveEntry(db, doc, saver);
        if (!r.saved()) {
            say(QStringLiteral("FAILED %1 %2").arg(int(r.status)).arg(r.error));
            continue;
        }
        say(QStringLiteral("SAVED %1 %2 %3 %4").arg(r.entryNo, r.balance.toString(4)).arg(worker).arg(i / kEntriesPerRound));
        // A clerk does something else between two postings. Without a pause the till that holds
        // SQLite's write lock takes it again at once while the other sleeps in its busy wait, and the
        // two tills would post one after the other instead of in between each other.
        QThread::msleep(rng.bounded(1, 6));
    }
    say(QStringLiteral("DONE"));
    return 0;
}

} // namespace

class TestLedgerConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void twoTillsPostForOneSupplier_data() { testdb::addEngineRows(); }
    void twoTillsPostForOneSupplier();
};

void TestLedgerConcurrency::twoTillsPostForOneSupplier()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("parent"));
    db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '东方文具')"));
    db->exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME) VALUES ('002', '收银员')"));

    QList<QProcess *> workers;
    for (int w = 0; w < kWorkers; ++w) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        const QString where = engine == u"sqlite" ? tdb.config().path : tdb.config().name;
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), engine, where, QString::number(w), QString::number(kEntriesPerWorker)});
        workers.append(p);
    }
    // Each round starts when both tills have reached it. A till is given up on only when it neither
    // reaches the next round nor ends for two minutes.
    QList<QByteArray> out(kWorkers, QByteArray("\n"));
    const auto readAll = [&] {
        for (int w = 0; w < kWorkers; ++w)
            out[w] += workers.at(w)->readAllStandardOutput();
    };
    for (int round = 0; round * kEntriesPerRound < kEntriesPerWorker; ++round) {
        const QByteArray mark = "\nAT " + QByteArray::number(round * kEntriesPerRound) + '\n';
        const bool reached = QTest::qWaitFor([&] {
            readAll();
            return std::all_of(out.cbegin(), out.cend(), [&](const QByteArray &o) { return o.contains(mark); });
        }, 120000);
        QVERIFY2(reached, qPrintable(QStringLiteral("a till did not reach entry %1:\n%2\n%3")
                                         .arg(round * kEntriesPerRound)
                                         .arg(QString::fromUtf8(out.at(0).right(500)), QString::fromUtf8(out.at(1).right(500)))));
        for (QProcess *p : workers)
            p->write("GO\n");
    }
    QStringList saved;
    for (int w = 0; w < kWorkers; ++w) {
        QProcess *p = workers.at(w);
        const bool ended = QTest::qWaitFor([&] {
            readAll();
            return p->state() == QProcess::NotRunning;
        }, 120000);
        QVERIFY2(ended, "a till did not end after its last round");
        readAll();
        const QString err = QString::fromUtf8(p->readAllStandardError());
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(err));
        const QStringList lines = QString::fromUtf8(out.at(w)).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty() && lines.last() == u"DONE", qPrintable(lines.join(u'\n') + err));
        for (const QString &l : lines) {
            QVERIFY2(!l.startsWith(u"FAILED"), qPrintable(l));
            if (l.startsWith(u"SAVED "))
                saved << l;
        }
    }
    QCOMPARE(saved.size(), kWorkers * kEntriesPerWorker);

    // In writing order every balance continues the one before by its own amount.
    QSqlQuery q = db->exec(QStringLiteral("SELECT JSNO, XH, JF, DF, JD, YE FROM GYSJSWLB WHERE CSNO = 'S01' "
                                          "ORDER BY XH"));
    Money previous;
    Money sum;
    qint64 expectedXh = 1;
    QSet<QString> numbers;
    QHash<QString, QString> stored;
    QStringList writingOrder;
    while (q.next()) {
        const QString no = q.value(0).toString();
        QCOMPARE(q.value(1).toLongLong(), expectedXh++);
        const bool debit = q.value(4).toString() == u"借";
        const Money amount = Money::fromDb(debit ? q.value(2) : q.value(3));
        QVERIFY(!amount.isZero());
        QVERIFY(debit ? q.value(3).isNull() : q.value(2).isNull());
        const Money signedAmount = debit ? amount : -amount;
        const Money balance = Money::fromDb(q.value(5));
        QVERIFY2(balance == previous + signedAmount,
                 qPrintable(QStringLiteral("%1: %2 after %3 with %4").arg(no, balance.toString(4), previous.toString(4),
                                                                           signedAmount.toString(4))));
        previous = balance;
        sum += signedAmount;
        numbers.insert(no);
        stored.insert(no, balance.toString(4));
        writingOrder << no;
    }
    QCOMPARE(numbers.size(), kWorkers * kEntriesPerWorker);
    QCOMPARE(previous, sum);
    // Each till was told the balance its entry was stored with.
    QHash<QString, QString> tillOf;
    QHash<QString, int> roundOf;
    for (const QString &l : saved) {
        const QStringList f = l.split(u' ');
        QCOMPARE(stored.value(f.at(1)), f.at(2));
        tillOf.insert(f.at(1), f.at(3));
        roundOf.insert(f.at(1), f.at(4).toInt());
    }
    // The barrier held: no entry of a round was written before every entry of the round before.
    for (qsizetype i = 1; i < writingOrder.size(); ++i)
        QVERIFY(roundOf.value(writingOrder.at(i)) >= roundOf.value(writingOrder.at(i - 1)));
    // The tills really posted in between each other: in some round one of them posted, then the
    // other, then the first again (SQLite's busy wait lets one writer win several times in a row,
    // so a round may well go one till after the other; not all ten of them).
    int turns = 0;
    int interleavedRounds = 0;
    int turnsThisRound = 0;
    for (qsizetype i = 1; i <= writingOrder.size(); ++i) {
        if (i == writingOrder.size() || roundOf.value(writingOrder.at(i)) != roundOf.value(writingOrder.at(i - 1))) {
            interleavedRounds += turnsThisRound >= 2 ? 1 : 0;
            turnsThisRound = 0;
            continue;
        }
        if (tillOf.value(writingOrder.at(i)) != tillOf.value(writingOrder.at(i - 1))) {
            ++turns;
            ++turnsThisRound;
        }
    }
    qInfo("%s: the tills took turns %d times, in between each other in %d of %d rounds", qPrintable(engine), turns,
          interleavedRounds, kEntriesPerWorker / kEntriesPerRound);
    QVERIFY2(interleavedRounds > 0, "the tills never posted in between each other");
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 6 && args.at(1) == u"--worker")
        return runWorker(args.mid(2));
    TestLedgerConcurrency test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ledgerconcurrency.moc"
