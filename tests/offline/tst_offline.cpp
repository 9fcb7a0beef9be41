#include "Relay.h"
#include "core/Log.h"
#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "core/Ui.h"
#include "reports/engine/Printing.h"
#include "reports/query/uQueryFamily.h"
#include "sales/OfflineSelling.h"
#include "sales/SaleSave.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace sales;
using namespace sales::offline;

namespace {

bool postgresUnderTest()
{
    return testdb::engines().contains(QStringLiteral("postgresql"));
}

// A shop with P1, P2 (1000 each) and P3 (3) in store 001, stock checking on.
struct Shop
{
    explicit Shop(const QString &engine = QStringLiteral("postgresql"))
        : tdb(engine), db(tdb.connect(QStringLiteral("shop"))), dm(*db, [] { return QStringLiteral("001"); })
    {
        shop::seed(*db);
        shop::receive(*db, QStringLiteral("S01"), {{QStringLiteral("P1"), 1000, QStringLiteral("1.5")},
                                                   {QStringLiteral("P2"), 1000, QStringLiteral("4")},
                                                   {QStringLiteral("P3"), 3, QStringLiteral("0.5")}});
        db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
    }
    int count(const QString &table, const QString &where = {}, const QVariantList &values = {})
    {
        return shop::count(*db, table, where, values);
    }
    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
};

SaleDocument sale(const QString &op = QStringLiteral("001"),
                  const QList<std::pair<QString, double>> &lines = {{QStringLiteral("P1"), 1}, {QStringLiteral("P2"), 1}})
{
    SaleDocument d;
    d.kind = TillKind::Retail;
    d.operatorNo = op;
    d.customerNo = QStringLiteral("000");
    d.storeNo = QStringLiteral("001");
    Money due;
    for (const auto &[p, n] : lines) {
        d.lines.append({p, p, Money::fromYuan(2), Money::fromYuan(100), n, QStringLiteral("个"), QString()});
        due += d.lines.last().amount();
    }
    d.due = due;
    d.handed = due;
    return d;
}

// A till on its own connection through a relay, with its journal prepared while the server was reachable.
struct Till
{
    Till(Shop &shop, const QString &journalPath, const QString &op = QStringLiteral("001"))
        : relay(shop.tdb.config().port), db(QStringLiteral("till_") + QString::number(++serial)),
          dm(db, [op] { return op; }), operatorNo(op)
    {
        DbConfig via = shop.tdb.config();
        via.host = QStringLiteral("127.0.0.1");
        via.port = relay.port();
        opened = db.open(via);
        if (!opened)
            return;
        journal.open(journalPath, shopIdentity(db));
        journal.refreshSnapshot(db, QStringLiteral("小店"), QStringLiteral("123"), QString());
        topUpNumbers(db, journal, op);
    }
    // Sells while the server is unreachable: the save finds the connection gone, the journal takes it.
    QString sellOffline(const SaleDocument &d)
    {
        const std::optional<QString> no = journal.storeSale(d, QDateTime::currentDateTime());
        return no.value_or(QString());
    }
    static inline int serial = 0;
    Relay relay;
    Db db;
    TfrmDM dm;
    Journal journal;
    QString operatorNo;
    bool opened = false;
};

// The rows of one sale without its numbers and times, to compare a sale sent later with one sold online.
QStringList saleShape(Db &db, const QString &saleNo)
{
    QStringList rows;
    const QString statements[] = {
        QStringLiteral("SELECT 'XSB', SPZE, SKZE, KHNO, KHLX, BNNO = SUBSTR(XSNO, 10, 3) FROM XSB WHERE XSNO = ?"),
        QStringLiteral("SELECT 'SYYSKB', SKMONEY, JKFLAG FROM SYYSKB WHERE XSNO = ?"),
        QStringLiteral("SELECT 'XSMXB', SPNO, SPSL, SPDJ, ZKL, ZJE FROM XSMXB WHERE XSNO = ? ORDER BY SPNO"),
        QStringLiteral("SELECT 'XSCBB', SPNO, XSSL, SJ, XSJE, DJ, ZJE FROM XSCBB WHERE XSNO = ? ORDER BY SPNO"),
        QStringLiteral("SELECT 'QTJHDMXB', SPNO, SL, CKNO, WLTYPE FROM QTJHDMXB WHERE JHDNO = ? ORDER BY SPNO"),
    };
    for (const QString &sql : statements) {
        QSqlQuery q = db.exec(sql, {saleNo});
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            rows << cells.join(u'|');
        }
    }
    return rows;
}

void checkInvariants(Db &db)
{
    QCOMPARE(shop::stockMismatches(db), QStringList());
    QCOMPARE(shop::overusedLines(db), QStringList());
    QCOMPARE(shop::receiptUseMismatches(db), QStringList());
}

// Every journal sale is on the server exactly once, with the rows an online sale of the same lines has.
void checkAllStoredOnce(Shop &s, const QStringList &numbers, const QStringList &onlineShape)
{
    QCOMPARE(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), numbers.size());
    for (const QString &no : numbers) {
        QCOMPARE(s.count(QStringLiteral("XSB"), QStringLiteral("XSNO = ?"), {no}), 1);
        QCOMPARE(s.count(QStringLiteral("SYYSKB"), QStringLiteral("XSNO = ?"), {no}), 1);
        QCOMPARE(saleShape(*s.db, no), onlineShape);
    }
    checkInvariants(*s.db);
}

} // namespace

class TestOffline : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reservedBlocksStayApart_data() { testdb::addEngineRows(); }
    void reservedBlocksStayApart();
    void journalUsesEachNumberOnce();
    void journalFormatRoundTrip();
    void refusedJournalKeptAside_data();
    void refusedJournalKeptAside();
    void offlineSalesSentExactlyOnce_data();
    void offlineSalesSentExactlyOnce();
    void tillKilledWhileSending_data();
    void tillKilledWhileSending();
    void twoTillsSellOffline_data();
    void twoTillsSellOffline();
    void shortfallStoredAndListed();
    void shortfallListWindow_data() { testdb::addEngineRows(); }
    void shortfallListWindow();
    void snapshotAndTillRefusals();
    void otherWindowsNeedTheServer();

private:
    QTemporaryDir m_dir;
};

void TestOffline::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("TALLYWICK_LOG", m_dir.filePath(QStringLiteral("tallywick.log")).toUtf8());
    applog::setEchoToStderr(false);
    Db::setReconnectDelays({0, 100, 200});
    Db::setExpectedSchemaVersion(0);
}

void TestOffline::reservedBlocksStayApart()
{
    QFETCH(QString, engine);
    Shop s(engine);
    const QString op1 = QStringLiteral("001");
    const QString x = QStringLiteral("X");
    const QString before = procs::spGetSerialNo(*s.db, op1, x);
    const procs::SerialBlock a = procs::reserveSerialBlock(*s.db, op1, x, 5, QStringLiteral("till-a"));
    const QString between = procs::spGetSerialNo(*s.db, op1, x);
    const procs::SerialBlock b = procs::reserveSerialBlock(*s.db, op1, x, 5, QStringLiteral("till-b"));
    const procs::SerialBlock other = procs::reserveSerialBlock(*s.db, QStringLiteral("002"), x, 5, QStringLiteral("till-a"));
    const QString after = procs::spGetSerialNo(*s.db, op1, x);

    QStringList all = QStringList{before, between, after} + a.numbers + b.numbers + other.numbers;
    QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), 18);
    for (const QString &n : std::as_const(all))
        QCOMPARE(n.size(), 15);
    // Online numbers run on as if nothing was reserved; the blocks come down from the end of the series.
    QCOMPARE(before.right(3), QStringLiteral("001"));
    QCOMPARE(between.right(3), QStringLiteral("002"));
    QCOMPARE(after.right(3), QStringLiteral("003"));
    QCOMPARE(a.numbers.size(), 5);
    QCOMPARE(a.last, procs::kMaxRunningNo);
    QCOMPARE(a.first, procs::kMaxRunningNo - 4);
    QCOMPARE(b.last, a.first - 1);
    QCOMPARE(other.last, procs::kMaxRunningNo);
    QCOMPARE(a.numbers.first(), before.left(12) + procs::serialSuffix(a.first));
    QCOMPARE(a.numbers.last(), before.left(12) + QStringLiteral("ZZZ"));
    QCOMPARE(s.count(QStringLiteral("LSHYLB")), 3);
    QCOMPARE(s.count(QStringLiteral("LSHYLB"), QStringLiteral("YLZ = 'till-b' AND FIRSTNO = ? AND LASTNO = ?"), {b.first, b.last}), 1);

    // The online series meets the reserved numbers (10 of them): its last free number is issued, the
    // next is refused and leaves the series as it was.
    const QString series = QStringLiteral("STYPE = 'X' AND BNNO = '001'");
    s.db->exec(QStringLiteral("UPDATE SERIALNO SET LASTNO = ? WHERE ") + series, {procs::kMaxRunningNo - 11});
    QCOMPARE(procs::spGetSerialNo(*s.db, op1, x).right(3), procs::serialSuffix(procs::kMaxRunningNo - 10));
    try {
        procs::spGetSerialNo(*s.db, op1, x);
        QFAIL("a number inside the reserved blocks was issued");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("脱机销售预留")), qPrintable(e.text()));
    }
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT LASTNO FROM SERIALNO WHERE ") + series).toInt(), procs::kMaxRunningNo - 10);
    // A document taking several series at once is refused whole.
    const QString lastW = QStringLiteral("SELECT SUM(LASTNO) FROM SERIALNO WHERE STYPE = 'W' AND BNNO = '001'");
    const int wBefore = s.db->scalar(lastW).toInt();
    QVERIFY_THROWS_EXCEPTION(DbError, procs::takeSerialNos(*s.db, op1, {QStringLiteral("W"), x}));
    QCOMPARE(s.db->scalar(lastW).toInt(), wBefore);

    // A block that would meet the online numbers is refused whole: the reserved count stays.
    s.db->exec(QStringLiteral("UPDATE SERIALNO SET LASTNO = ? WHERE STYPE = 'X' AND BNNO = '002'"), {procs::kMaxRunningNo - 9});
    QVERIFY_THROWS_EXCEPTION(DbError, procs::reserveSerialBlock(*s.db, QStringLiteral("002"), x, 5, QStringLiteral("till-a")));
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT YLSL FROM SERIALNO WHERE STYPE = 'X' AND BNNO = '002'")).toInt(), 5);
    QCOMPARE(s.count(QStringLiteral("LSHYLB")), 3);
    // Exactly the numbers left between them can still be reserved.
    QCOMPARE(procs::reserveSerialBlock(*s.db, QStringLiteral("002"), x, 4, QStringLiteral("till-a")).first,
             procs::kMaxRunningNo - 8);
}

void TestOffline::journalUsesEachNumberOnce()
{
    const QString path = m_dir.filePath(QStringLiteral("once.db"));
    // Two programs on one file: each takes the lowest free number under the file's write lock.
    Journal first;
    QCOMPARE(first.open(path, QStringLiteral("shop-1")).status, Journal::OpenStatus::Created);
    first.addNumbers(QStringLiteral("001"), {QStringLiteral("X20261218001011"), QStringLiteral("X20261218001012"),
                                             QStringLiteral("X20261218001013")});
    first.addNumbers(QStringLiteral("002"), {QStringLiteral("X20261218002001")});
    Journal second;
    QCOMPARE(second.open(path, QStringLiteral("shop-1")).status, Journal::OpenStatus::Opened);

    const QDateTime at(QDate(2026, 12, 18), QTime(9, 30, 5));
    QCOMPARE(first.storeSale(sale(), at).value_or(QString()), QStringLiteral("X20261218001011"));
    QCOMPARE(second.storeSale(sale(), at).value_or(QString()), QStringLiteral("X20261218001012"));
    QCOMPARE(first.storeSale(sale(QStringLiteral("002")), at).value_or(QString()), QStringLiteral("X20261218002001"));
    QCOMPARE(first.storeSale(sale(), at).value_or(QString()), QStringLiteral("X20261218001013"));
    // No reserved number left: the sale is not stored.
    QVERIFY(!second.storeSale(sale(), at).has_value());
    QCOMPARE(first.freeNumbers(QStringLiteral("001")), 0);

    QCOMPARE(second.waitingCount(), 4);
    QCOMPARE(second.waitingCount(QStringLiteral("001")), 3);
    const QList<Journal::Entry> waiting = second.waiting();
    QStringList order;
    for (const Journal::Entry &e : waiting)
        order << e.doc.offlineSaleNo;
    QCOMPARE(order, (QStringList{QStringLiteral("X20261218001011"), QStringLiteral("X20261218001012"),
                                 QStringLiteral("X20261218002001"), QStringLiteral("X20261218001013")}));
    QCOMPARE(waiting.first().doc.soldAt, at);
    first.remove(QStringLiteral("X20261218001012"));
    QCOMPARE(second.waitingCount(QStringLiteral("001")), 2);
}

void TestOffline::journalFormatRoundTrip()
{
    SaleDocument d = sale(QStringLiteral("003"), {{QStringLiteral("P1"), 0.1}, {QStringLiteral("P2"), 3}});
    d.lines[0].price = Money::fromRaw(123457);
    d.lines[0].staffNo = QStringLiteral("Y01");
    d.lines[1].labelAmount = Money::fromRaw(56700);
    d.customerName = QStringLiteral("王先生");
    d.handed = Money::fromYuan(100);
    d.offlineSaleNo = QStringLiteral("X20261218003001");
    d.soldAt = QDateTime(QDate(2026, 12, 18), QTime(23, 59, 59));
    const auto back = Journal::decode(Journal::encode(d));
    QVERIFY(back.has_value());
    QCOMPARE(back->offlineSaleNo, d.offlineSaleNo);
    QCOMPARE(back->soldAt, d.soldAt);
    QCOMPARE(back->handed, d.handed);
    QCOMPARE(back->due, d.due);
    QCOMPARE(back->customerName, d.customerName);
    QCOMPARE(back->lines.size(), 2);
    QCOMPARE(back->lines[0].count, 0.1);
    QCOMPARE(back->lines[0].price, d.lines[0].price);
    QCOMPARE(back->lines[0].staffNo, QStringLiteral("Y01"));
    QVERIFY(!back->lines[0].labelAmount.has_value());
    QCOMPARE(back->lines[1].labelAmount.value_or(Money()), Money::fromRaw(56700));
    QCOMPARE(back->lines[1].amount(), Money::fromRaw(56700));
    // Damaged entries are refused, not read as an empty sale.
    QVERIFY(!Journal::decode("{").has_value());
    QVERIFY(!Journal::decode(Journal::encode(d).replace("\"count\":\"3\"", "\"count\":\"x\"")).has_value());
}

void TestOffline::refusedJournalKeptAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("garbage") << QStringLiteral("garbage") << int(Journal::OpenStatus::Corrupt);
    QTest::newRow("another SQLite file") << QStringLiteral("sqlite") << int(Journal::OpenStatus::Corrupt);
    QTest::newRow("another shop's journal") << QStringLiteral("foreign") << int(Journal::OpenStatus::Foreign);
}

void TestOffline::refusedJournalKeptAside()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    if (kind == u"garbage") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
    } else if (kind == u"sqlite") {
        Db other(QStringLiteral("other_file"));
        DbConfig c;
        c.engine = DbConfig::Engine::Sqlite;
        c.path = path;
        QVERIFY(other.open(c, nullptr, false));
        other.exec(QStringLiteral("CREATE TABLE T (A)"));
        other.exec(QStringLiteral("INSERT INTO T VALUES (1)"));
    } else {
        Journal theirs;
        theirs.open(path, QStringLiteral("shop-A"));
        theirs.addNumbers(QStringLiteral("001"), {QStringLiteral("X20261218001001")});
        QVERIFY(theirs.storeSale(sale(), QDateTime::currentDateTime()).has_value());
    }
    Journal j;
    const Journal::OpenResult r = j.open(path, QStringLiteral("shop-B"));
    QCOMPARE(int(r.status), status);
    QVERIFY(!r.keptAs.isEmpty());
    QVERIFY(r.message.contains(r.keptAs));
    QVERIFY(QFile::exists(r.keptAs));
    if (kind == u"garbage") {
        QFile kept(r.keptAs);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray(4096, '\x5a'));
    } else if (kind == u"foreign") {
        // The other shop's waiting sale is still in the kept file.
        Journal kept;
        QCOMPARE(kept.open(r.keptAs, QStringLiteral("shop-A")).status, Journal::OpenStatus::Opened);
        QCOMPARE(kept.waitingCount(), 1);
    }
    // A new journal of this shop took the place.
    QCOMPARE(j.waitingCount(), 0);
    Journal again;
    QCOMPARE(again.open(path, QStringLiteral("shop-B")).status, Journal::OpenStatus::Opened);
}

void TestOffline::offlineSalesSentExactlyOnce_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sendsNeeded");
    QTest::newRow("connection back") << int(Relay::Mode::Pass) << 1;
    // The 7th sale's COMMIT reaches the server and the answer is lost: found stored, not sent again.
    QTest::newRow("cut after the 7th COMMIT") << int(Relay::Mode::CutAfterCommit) << 1;
    // The 7th sale's COMMIT never arrives: the send stops there and the next one sends the rest.
    QTest::newRow("cut before the 7th COMMIT") << int(Relay::Mode::CutBeforeCommit) << 2;
}

void TestOffline::offlineSalesSentExactlyOnce()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not under test");
    QFETCH(int, mode);
    QFETCH(int, sendsNeeded);
    Shop s;
    const QString online = shop::sell(*s.db, s.dm, QStringLiteral("000"), {{QStringLiteral("P1"), 1, QStringLiteral("2")},
                                                                           {QStringLiteral("P2"), 1, QStringLiteral("2")}})
                               .saleNo;
    Q_UNUSED(online);
    QTemporaryDir dir;
    Till till(s, dir.filePath(QStringLiteral("journal.db")));
    QVERIFY(till.opened);
    // The reference: the same sale saved online by the till.
    const SaveResult ref = saveSale(till.db, till.dm, sale());
    QVERIFY(ref.saved());
    const QStringList onlineShape = saleShape(*s.db, ref.saleNo);

    // The server goes away: the save finds the connection gone, and the till sells into its journal.
    till.relay.setRefusing(true);
    const SaveResult lost = saveSale(till.db, till.dm, sale());
    QCOMPARE(int(lost.status), int(SaveStatus::ConnectionLost));
    QStringList numbers;
    for (int i = 0; i < 20; ++i)
        numbers << till.sellOffline(sale());
    QCOMPARE(till.journal.waitingCount(), 20);
    QCOMPARE(s.count(QStringLiteral("XSB")), 2);

    till.relay.setRefusing(false);
    till.relay.setMode(Relay::Mode(mode), 6);
    int sends = 0;
    SyncReport report;
    do {
        report = sendWaiting(till.db, till.dm, till.journal);
        ++sends;
    } while (!report.complete() && sends < 3);
    QCOMPARE(sends, sendsNeeded);
    QCOMPARE(report.left, 0);
    QCOMPARE(till.journal.waitingCount(), 0);
    QCOMPARE(till.relay.cuts(), mode == int(Relay::Mode::Pass) ? 0 : 1);
    QCOMPARE(s.count(QStringLiteral("XSB")), 22);
    QCOMPARE(shop::stock(*s.db, QStringLiteral("P1")), 1000.0 - 22);
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT SUM(SKMONEY) FROM SYYSKB")).toLongLong(), 22 * 40000LL);
    checkAllStoredOnce(s, numbers, onlineShape);
}

void TestOffline::tillKilledWhileSending_data()
{
    QTest::addColumn<int>("dieAt");
    // The worst moment: the server has stored the 7th sale, the journal still holds it.
    QTest::newRow("killed between COMMIT and journal") << 7;
    // Killed from outside as soon as it has sent one.
    QTest::newRow("killed while sending") << 0;
}

void TestOffline::tillKilledWhileSending()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not under test");
    QFETCH(int, dieAt);
    Shop s;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    QStringList numbers;
    int port = 0;
    QStringList onlineShape;
    auto till = std::make_unique<Till>(s, path);
    QVERIFY(till->opened);
    const SaveResult ref = saveSale(till->db, till->dm, sale());
    QVERIFY(ref.saved());
    onlineShape = saleShape(*s.db, ref.saleNo);
    for (int i = 0; i < 20; ++i)
        numbers << till->sellOffline(sale());
    port = till->relay.port();

    const auto runWorker = [&](int die, bool killOnFirst) -> QByteArray {
        QProcess worker;
        worker.start(QStringLiteral(TW_OFFLINE_WORKER),
                     {path, s.tdb.config().name, QString::number(port), QString::number(die)});
        if (!worker.waitForStarted())
            return QByteArray("not started");
        QByteArray out;
        if (killOnFirst) {
            if (!QTest::qWaitFor([&] { return (out += worker.readAllStandardOutput()).contains("CONFIRMED"); }, 60000))
                return QByteArray("never confirmed a sale");
            worker.kill(); // SIGKILL
        }
        worker.waitForFinished(120000);
        return out + worker.readAllStandardOutput();
    };
    const QByteArray first = runWorker(dieAt, dieAt == 0);
    QVERIFY2(!first.contains("LEFT"), first.constData()); // it died during the send
    if (dieAt > 0)
        QCOMPARE(first.count("CONFIRMED"), dieAt);
    const int storedAfterKill = s.count(QStringLiteral("XSB")) - 1;
    QVERIFY(storedAfterKill >= 1);
    // Restarted: it finds what the dead one stored and sends only the rest.
    const QByteArray second = runWorker(0, false);
    QVERIFY2(second.contains("LEFT 0"), second.constData());
    QCOMPARE(s.count(QStringLiteral("XSB")), 21);
    checkAllStoredOnce(s, numbers, onlineShape);
}

void TestOffline::twoTillsSellOffline_data()
{
    QTest::addColumn<QString>("secondOperator");
    QTest::newRow("same operator at two tills") << QStringLiteral("001");
    QTest::newRow("different operators") << QStringLiteral("002");
}

void TestOffline::twoTillsSellOffline()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not under test");
    QFETCH(QString, secondOperator);
    Shop s;
    QTemporaryDir dir;
    Till a(s, dir.filePath(QStringLiteral("a.db")));
    Till b(s, dir.filePath(QStringLiteral("b.db")), secondOperator);
    QVERIFY(a.opened && b.opened);
    // Online sales by both go on between the reservations.
    QVERIFY(saveSale(a.db, a.dm, sale()).saved());
    QVERIFY(saveSale(b.db, b.dm, sale(secondOperator)).saved());
    const QStringList shape = saleShape(*s.db, s.db->scalar(QStringLiteral("SELECT MIN(XSNO) FROM XSB")).toString());
    a.relay.setRefusing(true);
    b.relay.setRefusing(true);
    QStringList numbers;
    for (int i = 0; i < 10; ++i) {
        numbers << a.sellOffline(sale());
        numbers << b.sellOffline(sale(secondOperator));
    }
    QVERIFY(!numbers.contains(QString()));
    a.relay.setRefusing(false);
    b.relay.setRefusing(false);
    QCOMPARE(sendWaiting(b.db, b.dm, b.journal).left, 0);
    QCOMPARE(sendWaiting(a.db, a.dm, a.journal).left, 0);
    QCOMPARE(s.count(QStringLiteral("XSB")), 22);
    checkAllStoredOnce(s, numbers, shape);
}

void TestOffline::shortfallStoredAndListed()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not under test");
    Shop s;
    QTemporaryDir dir;
    Till till(s, dir.filePath(QStringLiteral("journal.db")));
    QVERIFY(till.opened);
    till.relay.setRefusing(true);
    // The store holds 3 of P3: the first sale takes 2, the second wants 2 and finds 1.
    const QString first = till.sellOffline(sale(QStringLiteral("001"), {{QStringLiteral("P3"), 2}}));
    const QString second = till.sellOffline(sale(QStringLiteral("001"), {{QStringLiteral("P3"), 2}, {QStringLiteral("P1"), 1}}));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    till.relay.setRefusing(false);
    // Meanwhile the price changes on the server: the sale keeps the price the customer paid.
    s.db->exec(QStringLiteral("UPDATE SPB SET BZJG = ? WHERE SPNO = 'P3'"), {Money::fromYuan(9).toDb()});

    const SyncReport report = sendWaiting(till.db, till.dm, till.journal);
    QCOMPARE(report.left, 0);
    QCOMPARE(report.shortfalls, 1);
    QCOMPARE(shop::stock(*s.db, QStringLiteral("P3")), -1.0);
    QSqlQuery q = s.db->exec(QStringLiteral("SELECT XSNO, SPNO, CKNO, QHSL, KCSL, BNNO FROM TJQHB"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), second);
    QCOMPARE(q.value(1).toString(), QStringLiteral("P3"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("001"));
    QCOMPARE(q.value(3).toDouble(), 1.0);
    QCOMPARE(q.value(4).toDouble(), -1.0);
    QCOMPARE(q.value(5).toString(), QStringLiteral("001"));
    QVERIFY(!q.next());
    q.finish();
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT SPDJ FROM XSMXB WHERE XSNO = ? AND SPNO = 'P3'"), {second}).toLongLong(),
             Money::fromYuan(2).toDb().toLongLong());
    QCOMPARE(s.count(QStringLiteral("QTJHDMXB"), QStringLiteral("JHDNO = ? AND WLTYPE = '销售'"), {second}), 2);
    checkInvariants(*s.db);
}

// The manager's list over what the send recorded: each short product of each sale, with its quantity.
void TestOffline::shortfallListWindow()
{
    QFETCH(QString, engine);
    Shop s(engine);
    QTemporaryDir dir;
    Journal j;
    j.open(dir.filePath(QStringLiteral("journal.db")), shopIdentity(*s.db));
    j.addNumbers(QStringLiteral("001"), procs::reserveSerialBlock(*s.db, QStringLiteral("001"), QStringLiteral("X"), 3,
                                                                  QStringLiteral("till")).numbers);
    // 3 of P3 in store: 2, then 2 more (1 short), then 4 P3 and 2000 P2 (4 and 1000 short).
    const auto at = QDateTime::currentDateTime();
    QVERIFY(j.storeSale(sale(QStringLiteral("001"), {{QStringLiteral("P3"), 2}}), at));
    const QString second = j.storeSale(sale(QStringLiteral("001"), {{QStringLiteral("P3"), 2}, {QStringLiteral("P1"), 1}}), at).value_or(QString());
    const QString third = j.storeSale(sale(QStringLiteral("001"), {{QStringLiteral("P3"), 4}, {QStringLiteral("P2"), 2000}}), at).value_or(QString());
    QCOMPARE(sendWaiting(*s.db, s.dm, j).left, 0);

    QList<ui::MessageRequest> messages;
    ui::setMessageHook([&](const ui::MessageRequest &r) {
        messages << r;
        return ui::Answer::Ok;
    });
    printing::setRedirectDir(dir.filePath(QStringLiteral("print")));
    TfrmQueryOfflineShortfall w(nullptr, s.db.get());
    QCOMPARE(w.windowTitle(), QStringLiteral("脱机销售库存不足"));
    auto *items = w.findChild<QComboBox *>(QStringLiteral("cbSelectItem"));
    auto *compares = w.findChild<QComboBox *>(QStringLiteral("cbSelectCompare"));
    auto *content = w.findChild<QComboBox *>(QStringLiteral("cbSelectContent"));
    QVERIFY(items && compares && content);
    items->setCurrentIndex(items->findText(QStringLiteral("缺货数量")));
    compares->setCurrentIndex(compares->findText(QStringLiteral("大于")));
    content->setFocus();
    QTest::keyClicks(content->lineEdit(), QStringLiteral("0"));
    w.bitSelectClick();
    QTRY_COMPARE(w.findChild<QLabel *>(QStringLiteral("lbCount"))->text(), QStringLiteral("3"));
    const QAbstractItemModel *grid = w.findChild<QTableView *>(QStringLiteral("dgDisplayData"))->model();
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c : {0, 2, 5, 6, 7, 9})
            cells << grid->index(r, c).data().toString();
        rows << cells.join(u'|');
    }
    const QString name = s.db->scalar(QStringLiteral("SELECT BNNAME FROM BMAN WHERE BNNO = '001'")).toString();
    const QString store = s.db->scalar(QStringLiteral("SELECT CKNAME FROM STORE WHERE CKNO = '001'")).toString();
    QCOMPARE(rows, (QStringList{second + QStringLiteral("|P3|") + store + QStringLiteral("|1|-1|") + name,
                                third + QStringLiteral("|P2|") + store + QStringLiteral("|1000|-1000|") + name,
                                third + QStringLiteral("|P3|") + store + QStringLiteral("|4|-5|") + name}));
    QCOMPARE(grid->index(0, 1).data().toString(), at.date().toString(QStringLiteral("yyyy-MM-dd")));
    w.bitPrintClick();
    ui::setMessageHook({});
    QVERIFY(messages.isEmpty());
    QVERIFY(printing::lastText().contains(third));
    checkInvariants(*s.db);
}

void TestOffline::snapshotAndTillRefusals()
{
    // The snapshot is a copy of the server's tables the till reads; any engine serves as the source.
    Shop s(QStringLiteral("sqlite"));
    s.db->exec(QStringLiteral("UPDATE SPB SET ZDJG = ? WHERE SPNO = 'P2'"), {Money::fromYuan(3).toDb()});
    QTemporaryDir dir;
    Selling &selling = Selling::instance();
    QCOMPARE(selling.openJournal(dir.filePath(QStringLiteral("j.db")), QStringLiteral("shop-1")).status,
             Journal::OpenStatus::Created);
    Journal &j = selling.journal();
    QVERIFY(!j.hasSnapshot());
    j.refreshSnapshot(*s.db, QStringLiteral("小店"), QStringLiteral("0571-1"), QStringLiteral("其他"));
    QVERIFY(j.hasSnapshot());
    QCOMPARE(j.shopHeader(QStringLiteral("NAME")), QStringLiteral("小店"));
    // The till's own look-ups read the same values from it.
    const QString lookup = QStringLiteral("SELECT SPNAME, BZJG, ZDJG, SPDW FROM SPB WHERE SPNO = ?");
    for (const QString &p : {QStringLiteral("P1"), QStringLiteral("P2")}) {
        QSqlQuery server = s.db->exec(lookup, {p});
        QSqlQuery local = j.db().exec(lookup, {p});
        QVERIFY(server.next() && local.next());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(local.value(i).toString(), server.value(i).toString());
    }
    QCOMPARE(j.db().scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString(),
             s.db->scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString());
    QCOMPARE(j.db().scalar(QStringLiteral("SELECT COUNT(*) FROM SYSRIGHTSET")).toInt(), s.count(QStringLiteral("SYSRIGHTSET")));
    // A product added on the server reaches the snapshot at the next refresh, and nothing is doubled.
    s.db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, CBJG) VALUES ('P99', 'new', '个', 10000, 5000)"));
    j.refreshSnapshot(*s.db, QStringLiteral("小店"), QString(), QString());
    QCOMPARE(j.db().scalar(QStringLiteral("SELECT COUNT(*) FROM SPB")).toInt(), s.count(QStringLiteral("SPB")));

    selling.setOffline(true);
    QCOMPARE(selling.statusText(), QStringLiteral("脱机销售 待上传0笔"));
    j.addNumbers(QStringLiteral("001"), {QStringLiteral("X20261218001001")});
    // A product the snapshot does not know is refused, and uses no number.
    SaveResult r = selling.saveOffline(sale(QStringLiteral("001"), {{QStringLiteral("P1"), 1}, {QStringLiteral("NOPE"), 1}}));
    QCOMPARE(int(r.status), int(SaveStatus::Failed));
    QCOMPARE(r.amountMessage, unknownProductMessage(QStringLiteral("NOPE")));
    QCOMPARE(j.freeNumbers(QStringLiteral("001")), 1);
    r = selling.saveOffline(sale());
    QVERIFY(r.saved());
    QCOMPARE(r.saleNo, QStringLiteral("X20261218001001"));
    QCOMPARE(selling.statusText(), QStringLiteral("脱机销售 待上传1笔"));
    // No reserved number left: refused with its own message.
    r = selling.saveOffline(sale());
    QCOMPARE(int(r.status), int(SaveStatus::Failed));
    QVERIFY(r.amountMessage.contains(QStringLiteral("单号已用完")));
    // The cashier's day-end waits for the sale; another cashier's does not.
    QCOMPARE(selling.dayEndRefusal(QStringLiteral("001")), QStringLiteral("该收银员还有1笔脱机销售未上传，上传后才能日结！"));
    QCOMPARE(selling.dayEndRefusal(QStringLiteral("002")), QString());
    j.remove(r.saleNo.isEmpty() ? QStringLiteral("X20261218001001") : r.saleNo);
    QCOMPARE(selling.dayEndRefusal(QStringLiteral("001")), QString());
    selling.setOffline(false);
    QCOMPARE(selling.statusText(), QString());
    selling.closeJournal();
}

// While offline only the retail till opens, under the right the snapshot holds; the rest say they need
// the server. A server that answers again ends offline selling and gives the usual checks back.
void TestOffline::otherWindowsNeedTheServer()
{
    Shop s(QStringLiteral("sqlite"));
    QTemporaryDir dir;
    Selling &selling = Selling::instance();
    QCOMPARE(selling.openJournal(dir.filePath(QStringLiteral("j.db")), QStringLiteral("shop-1")).status,
             Journal::OpenStatus::Created);
    selling.journal().refreshSnapshot(*s.db, QStringLiteral("小店"), QString(), QString());
    // A server that cannot be reached: its folder is gone.
    auto goneDir = std::make_unique<QTemporaryDir>();
    Db gone(QStringLiteral("gone_server"));
    DbConfig c;
    c.engine = DbConfig::Engine::Sqlite;
    c.path = goneDir->filePath(QStringLiteral("server.db"));
    QVERIFY(gone.open(c, nullptr, false));
    gone.close();
    goneDir.reset();

    QCOMPARE(selling.commandGate(gone, QStringLiteral("miQyBs"), QStringLiteral("001")), std::nullopt);
    selling.setOffline(true);
    struct Case
    {
        const char *command;
        const char *operatorNo;
        QString expected;
    };
    const Case cases[] = {
        {"miQyBs", "001", kNeedsServer},
        {"miDayOver", "001", kNeedsServer},
        {"miPOS", "001", QString()},
        {"miPOS", "009", QStringLiteral("您没有使用此功能的权限！")},
    };
    for (const Case &k : cases)
        QCOMPARE(selling.commandGate(gone, QLatin1String(k.command), QLatin1String(k.operatorNo)), std::optional<QString>(k.expected));
    QVERIFY(selling.isOffline());
    // The server answers: nothing waits, the till is online again and the usual checks apply.
    QCOMPARE(selling.commandGate(*s.db, QStringLiteral("miQyBs"), QStringLiteral("001")), std::nullopt);
    QVERIFY(!selling.isOffline());
    selling.closeJournal();
}

QTEST_MAIN(TestOffline)
#include "tst_offline.moc"
