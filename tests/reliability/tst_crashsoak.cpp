#include "data/dm/uDM.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <csignal>

// A till process saving sales is killed (SIGKILL) 25 times at random moments. After each kill:
// no half-written sale, stock equal to the sum of its movements, and every sale the till reported
// saved stored exactly once. The soak is bounded by its number of kills, not by time: each wait is
// for a condition (the till saving, the server ending its session) and fails only when that never comes.
class TestCrashSoak : public QObject
{
    Q_OBJECT
private slots:
    void killedTill_data() { testdb::addEngineRows(); }
    void killedTill();
};

void TestCrashSoak::killedTill()
{
    QFETCH(QString, engine);
    constexpr int kKills = 25;
    // Enough stock that the till never runs short however fast it saves: a refusal here is a fault.
    constexpr int kStock = 1000000;
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("checker"));
    shop::seed(*db);
    shop::receive(*db, QStringLiteral("S01"), {{QStringLiteral("P1"), kStock, QStringLiteral("1.5")},
                                               {QStringLiteral("P2"), kStock, QStringLiteral("4")},
                                               {QStringLiteral("P3"), kStock, QStringLiteral("0.5")}});
    db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
    const QString target = engine == u"sqlite" ? tdb.config().path : tdb.config().name;

    QRandomGenerator rng(20261215);
    QElapsedTimer clock;
    clock.start();
    QStringList reported;
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess till;
        till.start(QStringLiteral(TW_TILL_WORKER), {engine, target, QStringLiteral("P1,P2,P3"), QStringLiteral("0")});
        QVERIFY(till.waitForStarted());
        // Kill it at a random moment once it is saving: mostly mid-save, now and then between saves.
        QTRY_VERIFY2_WITH_TIMEOUT(till.bytesAvailable() > 0 || till.state() != QProcess::Running,
                                  "the till saved nothing within 60 s of its start", 60000);
        QTest::qWait(int(rng.bounded(5, 300)));
        ::kill(pid_t(till.processId()), SIGKILL);
        QVERIFY2(till.waitForFinished(60000), "the killed till did not end");
        // The server finishes the killed till's session (committing what it had received, or
        // rolling back) before the checks read.
        if (engine == u"postgresql")
            QTRY_VERIFY2_WITH_TIMEOUT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                                "current_database() AND pid <> pg_backend_pid()"))
                                              .toInt()
                                          == 0,
                                      "the server did not end the killed till's session within 60 s", 60000);
        const QByteArray out = till.readAllStandardOutput();
        QByteArrayList refused;
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("SAVED "))
                reported << QString::fromLatin1(line.mid(6)).trimmed();
            else if (line.startsWith("REFUSED "))
                refused << line;
        }
        QVERIFY2(refused.isEmpty(), refused.join('\n').constData());

        // Every sale reported saved is stored exactly once.
        const int stored = db->scalar(QStringLiteral("SELECT COUNT(*) FROM XSB")).toInt();
        QVERIFY2(stored >= reported.size(), qPrintable(QStringLiteral("%1 stored, %2 reported").arg(stored).arg(reported.size())));
        QCOMPARE(QSet<QString>(reported.cbegin(), reported.cend()).size(), reported.size());
        for (const QString &no : std::as_const(reported))
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM XSB WHERE XSNO = ?"), {no}).toInt(), 1);
        // No half-written sale: each has its takings, its three lines, its cost rows and its movements.
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM XSB X WHERE "
                                           "(SELECT COUNT(*) FROM SYYSKB S WHERE S.XSNO = X.XSNO) <> 1 "
                                           "OR (SELECT COUNT(*) FROM XSMXB M WHERE M.XSNO = X.XSNO) <> 3 "
                                           "OR (SELECT COUNT(*) FROM QTJHDMXB Q WHERE Q.JHDNO = X.XSNO) <> 3 "
                                           "OR (SELECT COUNT(*) FROM XSCBB C WHERE C.XSNO = X.XSNO) < 3"))
                     .toInt(),
                 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM SYYSKB")).toInt(), stored);
        // Stock equals the sum of its movements, and the receipts' use matches the cost rows.
        QCOMPARE(shop::stockMismatches(*db), QStringList());
        QCOMPARE(shop::receiptUseMismatches(*db), QStringList());
        QCOMPARE(shop::stock(*db, QStringLiteral("P1")), double(kStock) - stored);
    }
    QVERIFY2(!reported.isEmpty(), "the till saved sales between the kills");
    qInfo("%s: %d kills, %d sales reported saved, %lld ms", qPrintable(engine), kKills, int(reported.size()),
          clock.elapsed());
}

QTEST_GUILESS_MAIN(TestCrashSoak)
#include "tst_crashsoak.moc"
