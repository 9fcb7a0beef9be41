#include "data/procs/StoreCard.h"
#include "tests/support/TestDb.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTest>

using namespace procs;

namespace {

const QString kOp = QStringLiteral("001");

void issueCard(Db &db, const QString &cardNo, Money loaded)
{
    db.exec(QStringLiteral("INSERT INTO BSTORECARD (BSCARDNO, BSTOTALMONEY, BSOVERMONEY) VALUES (?, ?, ?)"),
            {cardNo, loaded.toDb(), loaded.toDb()});
}

Money money(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// The card's row and ledger as text: "total|balance" then one "kind|document|sale|change|balance after".
QStringList cardState(Db &db, const QString &cardNo)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT BSTOTALMONEY, BSOVERMONEY FROM BSTORECARD WHERE BSCARDNO = ?"), {cardNo});
    if (q.next())
        out << Money::fromDb(q.value(0)).toString() + u'|' + Money::fromDb(q.value(1)).toString();
    for (const CardLedgerRow &r : storeCardLedger(db, cardNo))
        out << QStringList{r.kind, r.documentNo, r.saleNo, r.change.toString(), r.balance.toString()}.join(u'|');
    return out;
}

// Balance = loaded total + every change that is not a top-up, and no balance after below zero.
void checkLedgerAgrees(Db &db, const QString &cardNo)
{
    const Money total = Money::fromDb(db.scalar(QStringLiteral("SELECT BSTOTALMONEY FROM BSTORECARD WHERE BSCARDNO = ?"), {cardNo}));
    const Money balance = *storeCardBalance(db, cardNo);
    const Money used = Money::fromDb(db.scalar(
        QStringLiteral("SELECT COALESCE(SUM(JE), 0) FROM CZKMXB WHERE BSCARDNO = ? AND LX <> ?"), {cardNo, kCardTopUp}));
    QCOMPARE(balance, total + used);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CZKMXB WHERE YE < 0")).toInt(), 0);
    QVERIFY(!balance.isNegative());
}

} // namespace

class TestStoreCard : public QObject
{
    Q_OBJECT

private slots:
    void paymentsInPartAndInFull_data() { testdb::addEngineRows(); }
    void paymentsInPartAndInFull();
    void refusalWritesNothing_data();
    void refusalWritesNothing();
    void returnsAndTopUps_data() { testdb::addEngineRows(); }
    void returnsAndTopUps();
    void twoProcessesNeverOverdraw_data() { testdb::addEngineRows(); }
    void twoProcessesNeverOverdraw();
};

void TestStoreCard::paymentsInPartAndInFull()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("t"));
    issueCard(*db, QStringLiteral("C100"), money("100"));

    // Part of a sale: 30 of it inside the sale's transaction, stored with the commit.
    {
        Transaction tx(*db);
        const CardResult r = takeFromStoreCard(*db, QStringLiteral("C100"), money("30"), QStringLiteral("X1"), kOp);
        QVERIFY(r.done());
        QCOMPARE(r.balance, money("70"));
        tx.commit();
    }
    QCOMPARE(cardState(*db, QStringLiteral("C100")),
             (QStringList{"100.00|70.00", "消费|X1|X1|-30.00|70.00"}));

    // A rolled-back sale takes nothing from the card.
    {
        Transaction tx(*db);
        QVERIFY(takeFromStoreCard(*db, QStringLiteral("C100"), money("10"), QStringLiteral("X2"), kOp).done());
    }
    QCOMPARE(*storeCardBalance(*db, QStringLiteral("C100")), money("70"));

    // The whole balance, without a transaction of the caller's: one of its own; a scanned number's
    // blanks do not count.
    const CardResult all = takeFromStoreCard(*db, QStringLiteral(" C100\t"), money("70"), QStringLiteral("X3"), kOp);
    QVERIFY(all.done());
    QCOMPARE(all.balance, Money());
    QCOMPARE(cardState(*db, QStringLiteral("C100")),
             (QStringList{"100.00|0.00", "消费|X1|X1|-30.00|70.00", "消费|X3|X3|-70.00|0.00"}));
    QCOMPARE(db->scalar(QStringLiteral("SELECT BNNO FROM CZKMXB WHERE DJBH = 'X3'")).toString(), kOp);
    QVERIFY(db->scalar(QStringLiteral("SELECT CZRQ FROM CZKMXB WHERE DJBH = 'X3'")).isValid());
    checkLedgerAgrees(*db, QStringLiteral("C100"));
}

void TestStoreCard::refusalWritesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("one cent over"))))
            << engine << "C1" << "20.01" << int(CardStatus::Overdraft) << "储值卡余额不足，余额为20.00元！";
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("unknown card"))))
            << engine << "C9" << "1" << int(CardStatus::UnknownCard) << "该储值卡不存在，请重新刷卡！";
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("zero"))))
            << engine << "C1" << "0" << int(CardStatus::BadAmount) << "金额必须大于零且精确到分，请重新输入！";
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("negative"))))
            << engine << "C1" << "-5" << int(CardStatus::BadAmount) << "金额必须大于零且精确到分，请重新输入！";
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("below a cent"))))
            << engine << "C1" << "0.005" << int(CardStatus::BadAmount) << "金额必须大于零且精确到分，请重新输入！";
    }
}

void TestStoreCard::refusalWritesNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, card);
    QFETCH(QString, amount);
    QFETCH(int, status);
    QFETCH(QString, message);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("t"));
    issueCard(*db, QStringLiteral("C1"), money("20"));
    {
        Transaction tx(*db);
        const CardResult r = takeFromStoreCard(*db, card, *Money::parse(amount), QStringLiteral("X1"), kOp);
        QCOMPARE(int(r.status), status);
        QCOMPARE(storeCardMessage(r), message);
        // The caller's transaction is still usable after a refusal: a later statement of it commits.
        db->exec(QStringLiteral("INSERT INTO BSTORECARD (BSCARDNO, BSTOTALMONEY, BSOVERMONEY) VALUES ('C2', 0, 0)"));
        tx.commit();
    }
    QCOMPARE(cardState(*db, QStringLiteral("C1")), QStringList{"20.00|20.00"});
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM CZKMXB")).toInt(), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM BSTORECARD WHERE BSCARDNO = 'C2'")).toInt(), 1);
}

void TestStoreCard::returnsAndTopUps()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("t"));
    issueCard(*db, QStringLiteral("C1"), money("50"));
    issueCard(*db, QStringLiteral("C2"), money("50"));
    QVERIFY(takeFromStoreCard(*db, QStringLiteral("C1"), money("40"), QStringLiteral("X1"), kOp).done());
    QVERIFY(takeFromStoreCard(*db, QStringLiteral("C2"), money("5"), QStringLiteral("X1"), kOp).done());
    QVERIFY(takeFromStoreCard(*db, QStringLiteral("C1"), money("3"), QStringLiteral("X2"), kOp).done());

    // Part of sale X1 comes back to C1: the balance rises, the loaded total does not.
    const CardResult back = putBackOnStoreCard(*db, QStringLiteral("C1"), money("15.50"), QStringLiteral("c1"),
                                               QStringLiteral("X1"), kOp);
    QVERIFY(back.done());
    QCOMPARE(back.balance, money("22.50"));
    // What each card still holds of a sale: C1 paid 40 of X1 and got 15.50 back; X2 is apart.
    const QList<CardPaid> paid = storeCardPaidForSale(*db, QStringLiteral("X1"));
    QCOMPARE(paid.size(), 2);
    QCOMPARE(paid.at(0).cardNo, QStringLiteral("C1"));
    QCOMPARE(paid.at(0).net, money("24.50"));
    QCOMPARE(paid.at(1).cardNo, QStringLiteral("C2"));
    QCOMPARE(paid.at(1).net, money("5"));

    // A top-up raises both the loaded total and the balance.
    const CardResult up = topUpStoreCard(*db, QStringLiteral("C1"), money("100"), kOp);
    QVERIFY(up.done());
    QCOMPARE(up.balance, money("122.50"));
    QCOMPARE(cardState(*db, QStringLiteral("C1")),
             (QStringList{"150.00|122.50", "消费|X1|X1|-40.00|10.00", "消费|X2|X2|-3.00|7.00",
                          "退回|c1|X1|15.50|22.50", "充值|||100.00|122.50"}));
    checkLedgerAgrees(*db, QStringLiteral("C1"));
    checkLedgerAgrees(*db, QStringLiteral("C2"));

    QCOMPARE(int(topUpStoreCard(*db, QStringLiteral("C7"), money("1"), kOp).status), int(CardStatus::UnknownCard));
    QCOMPARE(int(topUpStoreCard(*db, QStringLiteral("C1"), money("0"), kOp).status), int(CardStatus::BadAmount));
    QCOMPARE(int(putBackOnStoreCard(*db, QStringLiteral("C1"), money("-1"), QStringLiteral("c2"), QStringLiteral("X1"), kOp).status),
             int(CardStatus::BadAmount));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM CZKMXB")).toInt(), 5);
}

// Two tills pay 1.00 with one card holding 1.00 at the same moment, 200 times (the card topped up by
// 1.00 after each round): exactly one of each pair goes through, and the balance never drops below zero.
void TestStoreCard::twoProcessesNeverOverdraw()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("t"));
    issueCard(*db, QStringLiteral("C1"), money("1"));
    const QString target = engine == u"sqlite" ? tdb.config().path : tdb.config().name;
    constexpr int kRounds = 200;

    QProcess a;
    QProcess b;
    for (auto [p, tag] : {std::pair{&a, "A"}, std::pair{&b, "B"}}) {
        p->start(QStringLiteral(TW_CARD_WORKER), {engine, target, QStringLiteral("C1"), QString::number(kRounds),
                                                  QStringLiteral("1"), QString::fromLatin1(tag)});
        QVERIFY(p->waitForStarted());
    }
    QTRY_VERIFY_WITH_TIMEOUT(a.canReadLine() && b.canReadLine(), 30000);
    QCOMPARE(a.readLine().trimmed(), QByteArray("READY"));
    QCOMPARE(b.readLine().trimmed(), QByteArray("READY"));

    for (int round = 0; round < kRounds; ++round) {
        a.write("go\n");
        b.write("go\n");
        QTRY_VERIFY_WITH_TIMEOUT(a.canReadLine() && b.canReadLine(), 30000);
        const QByteArray lineA = a.readLine().trimmed();
        const QByteArray lineB = b.readLine().trimmed();
        const QByteArray both = lineA + " / " + lineB;
        // One pays the last yuan, the other is refused with the balance it found: zero.
        QVERIFY2((lineA == "TAKEN 0.00") != (lineB == "TAKEN 0.00"), both.constData());
        const QByteArray refused = "REFUSED " + QByteArray::number(int(CardStatus::Overdraft)) + " 0.00";
        QVERIFY2(lineA == refused || lineB == refused, both.constData());
        QCOMPARE(*storeCardBalance(*db, QStringLiteral("C1")), Money());
        QVERIFY(topUpStoreCard(*db, QStringLiteral("C1"), money("1"), kOp).done());
    }
    a.closeWriteChannel();
    b.closeWriteChannel();
    // Each stops after its last payment (it may have done so already).
    QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning && b.state() == QProcess::NotRunning, 30000);
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);

    QCOMPARE(*storeCardBalance(*db, QStringLiteral("C1")), money("1"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM CZKMXB WHERE LX = ?"), {kCardPayment}).toInt(), kRounds);
    checkLedgerAgrees(*db, QStringLiteral("C1"));
}

QTEST_GUILESS_MAIN(TestStoreCard)
#include "tst_storecard.moc"
