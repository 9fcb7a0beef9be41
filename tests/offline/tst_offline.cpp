#include "Relay.h"
#include "core/Log.h"
#include "core/Password.h"
#include "core/Settings.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/AuditLog.h"
#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "core/Ui.h"
#include "reports/engine/Printing.h"
#include "reports/query/uQueryFamily.h"
#include "sales/HeldSales.h"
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

Money yuan(const char *text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

// What a sale carries beyond its goods: takings, tenders, member card, discounts and the log row of
// its deleted lines, without its number and times.
QStringList carriedRows(Db &db, const QString &saleNo)
{
    QStringList rows;
    const QString statements[] = {
        QStringLiteral("SELECT 'XSB', CAST(SPZE AS BIGINT), CAST(SKZE AS BIGINT), HYKH FROM XSB WHERE XSNO = ?"),
        QStringLiteral("SELECT 'SYYSKB', CAST(SKMONEY AS BIGINT) FROM SYYSKB WHERE XSNO = ?"),
        QStringLiteral("SELECT 'XSMXB', SPNO, CAST(SPDJ AS BIGINT), ZKL, CAST(ZJE AS BIGINT), CAST(ZKJE AS BIGINT), ZKSP "
                       "FROM XSMXB WHERE XSNO = ? ORDER BY SPNO"),
        QStringLiteral("SELECT 'XSFKB', HH, FKNO, CAST(FKJE AS BIGINT), CAST(SFJE AS BIGINT), CKHM FROM XSFKB "
                       "WHERE XSNO = ? ORDER BY HH"),
        QStringLiteral("SELECT 'CZRZB', CZLX, DXB, BNNO, JZ FROM CZRZB WHERE DXJ = ?"),
    };
    for (const QString &sql : statements) {
        QSqlQuery q = db.exec(sql, {saleNo});
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QString() : q.value(i).toString());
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
    void journalKeepsTendersMemberDiscountsAndDeletions();
    void storedValueCardRefusedOffline();
    void refusedJournalKeptAside_data();
    void refusedJournalKeptAside();
    void offlineSalesSentExactlyOnce_data();
    void offlineSalesSentExactlyOnce();
    void offlineSaleCarriesTendersMemberAndDiscounts();
    void recalledHeldSaleGoesWithTheSentSale_data();
    void recalledHeldSaleGoesWithTheSentSale();
    void unreadableEntrySetAside();
    void heldSaleClearedOffline_data();
    void heldSaleClearedOffline();
    void tillKilledWhileSending_data();
    void tillKilledWhileSending();
    void twoTillsSellOffline_data();
    void twoTillsSellOffline();
    void shortfallStoredAndListed();
    void shortfallListWindow_data() { testdb::addEngineRows(); }
    void shortfallListWindow();
    void snapshotAndTillRefusals();
    void otherWindowsNeedTheServer();
    void retailTillGoesOfflineWhenTheServerWent();
    void loginWithoutTheServer();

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
    QCOMPARE(back->doc.offlineSaleNo, d.offlineSaleNo);
    QCOMPARE(back->doc.soldAt, d.soldAt);
    QCOMPARE(back->doc.handed, d.handed);
    QCOMPARE(back->doc.due, d.due);
    QCOMPARE(back->doc.customerName, d.customerName);
    QCOMPARE(back->doc.lines.size(), 2);
    QCOMPARE(back->doc.lines[0].count, 0.1);
    QCOMPARE(back->doc.lines[0].price, d.lines[0].price);
    QCOMPARE(back->doc.lines[0].staffNo, QStringLiteral("Y01"));
    QVERIFY(!back->doc.lines[0].labelAmount.has_value());
    QCOMPARE(back->doc.lines[1].labelAmount.value_or(Money()), Money::fromRaw(56700));
    QCOMPARE(back->doc.lines[1].amount(), Money::fromRaw(56700));
    // Without tenders, member, discounts or deletions none come back.
    QVERIFY(back->tenders.isEmpty());
    QVERIFY(!back->doc.split.has_value());
    QVERIFY(back->doc.memberCardNo.isEmpty());
    QVERIFY(!back->doc.lines[0].listPrice.has_value());
    QVERIFY(back->doc.lines[0].approver.isEmpty());
    QVERIFY(back->doc.deletedLines.isEmpty());
    // Damaged entries are refused, not read as an empty sale.
    QVERIFY(!Journal::decode("{").has_value());
    QVERIFY(!Journal::decode(Journal::encode(d).replace("\"count\":\"3\"", "\"count\":\"x\"")).has_value());
}

// A sale paid by card and cash, sold to a member, with a manager's discount and a deleted line keeps
// all of it in the journal; an entry of the older form (no such keys) still reads, as all cash.
void TestOffline::journalKeepsTendersMemberDiscountsAndDeletions()
{
    SaleDocument d = sale(QStringLiteral("003"), {{QStringLiteral("P1"), 3}, {QStringLiteral("P2"), 1}});
    d.lines[0].listPrice = Money::fromYuan(20);
    d.lines[0].rebate = Money::fromYuan(90);
    d.lines[0].approver = QStringLiteral("002");
    d.due = d.lines[0].amount() + d.lines[1].amount(); // 5.40 + 2.00
    d.memberCardNo = QStringLiteral("M000123");
    const QList<Tender> tenders{{QStringLiteral("01"), QStringLiteral("现金"), true, true, true, false},
                                {QStringLiteral("02"), QStringLiteral("银行卡"), false, false, true, false}};
    SplitPayment split(TillKind::Retail, d.due, tenders);
    split.setLines({{QStringLiteral("02"), Money::fromYuan(5), QStringLiteral("6222")},
                    {QStringLiteral("01"), Money::fromYuan(10), QString()}});
    QCOMPARE(int(split.check()), int(TenderVerdict::Ok));
    d.handed = split.tendered();
    d.split = split;
    d.deletedLines.addText(QStringLiteral("P3 P3 2 × 0.50 = 1.00"));
    d.deletedLines.addText(QStringLiteral("P2 P2 1 × 2.00 = 2.00"));
    d.heldId = 4242;
    d.offlineSaleNo = QStringLiteral("X20261218003002");
    d.soldAt = QDateTime(QDate(2026, 12, 18), QTime(10, 0, 1));

    const auto back = Journal::decode(Journal::encode(d));
    QVERIFY(back.has_value());
    QCOMPARE(back->doc.heldId, qint64(4242));
    QCOMPARE(back->tenders.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(back->tenders[i].code, split.lines()[i].code);
        QCOMPARE(back->tenders[i].amount, split.lines()[i].amount);
        QCOMPARE(back->tenders[i].reference, split.lines()[i].reference);
    }
    QCOMPARE(back->doc.handed, Money::fromYuan(15));
    QCOMPARE(back->doc.memberCardNo, QStringLiteral("M000123"));
    QCOMPARE(back->doc.lines[0].listPrice.value_or(Money()), Money::fromYuan(20));
    QCOMPARE(back->doc.lines[0].approver, QStringLiteral("002"));
    QCOMPARE(back->doc.lines[0].discount(), d.lines[0].discount());
    QVERIFY(!back->doc.lines[1].listPrice.has_value());
    QVERIFY(back->doc.lines[1].approver.isEmpty());
    QCOMPARE(back->doc.deletedLines.lines(), d.deletedLines.lines());
    const auto entry = back->doc.deletedLines.entry(QStringLiteral("XSB"), d.offlineSaleNo);
    QVERIFY(entry.has_value());
    QCOMPARE(entry->before, d.deletedLines.entry(QStringLiteral("XSB"), d.offlineSaleNo)->before);

    // The split comes back from the tender lines against a tender table: the same takings and change.
    SaleDocument rebuilt = back->doc;
    QCOMPARE(rebuildSplit(rebuilt, back->tenders, tenders), std::nullopt);
    QVERIFY(rebuilt.split.has_value());
    QCOMPARE(rebuilt.split->change(), split.change());
    QCOMPARE(rebuilt.split->stored().size(), 2);
    QCOMPARE(rebuilt.split->stored()[1].taken, split.stored()[1].taken);
    // Against a table where the card is withdrawn it is refused, naming the sale and the tender.
    QList<Tender> withdrawn = tenders;
    withdrawn[1].inUse = false;
    SaleDocument refused = back->doc;
    const auto why = rebuildSplit(refused, back->tenders, withdrawn);
    QVERIFY(why.has_value());
    QVERIFY2(why->contains(d.offlineSaleNo) && why->contains(QStringLiteral("付款方式02")), qPrintable(*why));
    QVERIFY(!refused.split.has_value());

    // An entry the older journal wrote: no tenders, member, list prices or deletions.
    const QByteArray older = R"({"kind":"L","operator":"001","due":"40000","handed":"50000","customerNo":"000",)"
                             R"("customerName":"","address":"","phone":"","store":"001","saleNo":"X20261218001007",)"
                             R"("soldAt":"2026-12-18T09:30:05","lines":[{"code":"P1","name":"P1","price":"20000",)"
                             R"("rebate":"1000000","count":"2","unit":"个","staff":""}]})";
    const auto old = Journal::decode(older);
    QVERIFY(old.has_value());
    QVERIFY(old->tenders.isEmpty());
    QCOMPARE(old->doc.handed, Money::fromYuan(5));
    QCOMPARE(old->doc.lines.size(), 1);
    QVERIFY(old->doc.memberCardNo.isEmpty());
    QVERIFY(old->doc.deletedLines.isEmpty());
    QCOMPARE(old->doc.heldId, qint64(0));
    // Tender, deletion or held-sale keys of the wrong shape are refused rather than read as none.
    for (const QByteArray &bad : {QByteArray(R"("tenders":{"code":"02"})"), QByteArray(R"("deleted":"P3")"),
                                  QByteArray(R"("tenders":[{"code":"02","amount":"x"}])"), QByteArray(R"("held":"x")"),
                                  QByteArray(R"("held":"-3")"), QByteArray(R"("held":7)")}) {
        QByteArray damaged = older;
        damaged.insert(1, bad + ',');
        QVERIFY2(!Journal::decode(damaged).has_value(), bad.constData());
    }
}

// Offline a stored-value card cannot be taken (its balance is on the server): the offline save refuses
// a sale with such a line and stores nothing; the other tenders, which the snapshot holds, are taken.
void TestOffline::storedValueCardRefusedOffline()
{
    Shop s(QStringLiteral("sqlite"));
    s.db->exec(QStringLiteral("UPDATE FKFS SET SYBZ = 1 WHERE FKNO = '05'"));
    QTemporaryDir dir;
    Selling &selling = Selling::instance();
    QCOMPARE(selling.openJournal(dir.filePath(QStringLiteral("j.db")), QStringLiteral("shop-1")).status,
             Journal::OpenStatus::Created);
    Journal &j = selling.journal();
    j.refreshSnapshot(*s.db, QStringLiteral("小店"), QString(), QString());
    // The payment window reads its tenders from the snapshot while offline.
    const QList<Tender> offline = readTenders(j.db());
    QStringList codes;
    for (const Tender &t : offline)
        codes << t.code + (t.givesChange ? QStringLiteral("+") : QString());
    QCOMPARE(codes, (QStringList{QStringLiteral("01+"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"),
                                 QStringLiteral("05"), QStringLiteral("06")}));
    j.addNumbers(QStringLiteral("001"), {QStringLiteral("X20261218001001")});
    selling.setOffline(true);

    const struct
    {
        const char *code;
        bool refused;
    } cases[] = {{"01", false}, {"02", false}, {"03", false}, {"04", false}, {"05", true}};
    for (const auto &c : cases)
        QCOMPARE(Selling::tenderRefusal(QLatin1String(c.code)),
                 c.refused ? std::optional<QString>(kNoStoredValueOffline) : std::nullopt);

    const auto paidBy = [&](const char *code) {
        SaleDocument d = sale(); // 4.00
        SplitPayment split(TillKind::Retail, d.due, offline);
        split.setLines({{QLatin1String(code), yuan("3"), QStringLiteral("8800")}, {QStringLiteral("01"), yuan("5"), QString()}});
        d.handed = split.tendered();
        d.split = split;
        return d;
    };
    SaveResult r = selling.saveOffline(paidBy("05"));
    QCOMPARE(int(r.status), int(SaveStatus::Failed));
    QCOMPARE(r.amountMessage, QStringLiteral("脱机销售时不能使用储值卡付款！"));
    QCOMPARE(j.waitingCount(), 0);
    QCOMPARE(j.freeNumbers(QStringLiteral("001")), 1);
    r = selling.saveOffline(paidBy("03"));
    QVERIFY(r.saved());
    const QList<Journal::Entry> waiting = j.waiting();
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting[0].tenders.size(), 2);
    QCOMPARE(waiting[0].tenders[0].code, QStringLiteral("03"));
    QCOMPARE(waiting[0].tenders[0].reference, QStringLiteral("8800"));
    selling.closeJournal();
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

// An offline split sale (bank card and cash with change) and a member sale with a manager's discount,
// each with a deleted line, arrive as the same sales saved online would: tender rows, member card,
// discounts and the log row. A sale whose tender the server has since withdrawn stops the send.
void TestOffline::offlineSaleCarriesTendersMemberAndDiscounts()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not under test");
    Shop s;
    QTemporaryDir dir;
    Till till(s, dir.filePath(QStringLiteral("journal.db")));
    QVERIFY(till.opened);
    const QList<Tender> tenders = readTenders(till.db);
    // P1 3 × 12.50 and P2 2 × 17.30 = 72.10: 50.00 by bank card, 30.00 cash, 7.90 change.
    const auto splitSale = [&] {
        SaleDocument d = sale(QStringLiteral("001"), {{QStringLiteral("P1"), 3}, {QStringLiteral("P2"), 2}});
        d.lines[0].price = yuan("12.5");
        d.lines[1].price = yuan("17.3");
        d.due = yuan("72.10");
        SplitPayment split(TillKind::Retail, d.due, tenders);
        split.setLines({{QStringLiteral("02"), yuan("50"), QStringLiteral("6222")}, {QStringLiteral("01"), yuan("30"), QString()}});
        d.handed = split.tendered();
        d.split = split;
        d.deletedLines.addText(QStringLiteral("P3 P3 1 × 2.00 = 2.00"));
        return d;
    };
    // A member's sale: P1 at its catalogue 2.00 with 10% off allowed by manager 002, P2 plain; 5.00 cash.
    const auto memberSale = [&] {
        SaleDocument d = sale();
        d.memberCardNo = QStringLiteral("M0001");
        d.lines[0].listPrice = yuan("2");
        d.lines[0].rebate = Money::fromYuan(90);
        d.lines[0].approver = QStringLiteral("002");
        d.due = yuan("3.80");
        d.handed = yuan("5");
        d.deletedLines.addText(QStringLiteral("P2 P2 3 × 2.00 = 6.00"));
        return d;
    };
    // The reference: the same two sales saved online.
    const SaveResult refSplit = saveSale(till.db, till.dm, splitSale());
    const SaveResult refMember = saveSale(till.db, till.dm, memberSale());
    QVERIFY(refSplit.saved() && refMember.saved());

    till.relay.setRefusing(true);
    QCOMPARE(int(saveSale(till.db, till.dm, splitSale()).status), int(SaveStatus::ConnectionLost));
    const QString splitNo = till.sellOffline(splitSale());
    const QString memberNo = till.sellOffline(memberSale());
    QVERIFY(!splitNo.isEmpty() && !memberNo.isEmpty());
    till.relay.setRefusing(false);
    const SyncReport report = sendWaiting(till.db, till.dm, till.journal);
    QCOMPARE(report.sent, 2);
    QCOMPARE(report.left, 0);

    const QStringList splitRows = carriedRows(*s.db, splitNo);
    QCOMPARE(splitRows, carriedRows(*s.db, refSplit.saleNo));
    QVERIFY(splitRows.contains(QStringLiteral("XSFKB|1|02|500000|500000|6222")));
    QVERIFY(splitRows.contains(QStringLiteral("XSFKB|2|01|221000|300000|")));
    QVERIFY(splitRows.contains(QStringLiteral("SYYSKB|721000")));
    QCOMPARE(splitRows.filter(QStringLiteral("CZRZB|删除商品行|XSB|001|")).size(), 1);
    QVERIFY(splitRows.filter(QStringLiteral("CZRZB")).first().contains(QStringLiteral("P3 P3 1 × 2.00 = 2.00")));
    const QStringList memberRows = carriedRows(*s.db, memberNo);
    QCOMPARE(memberRows, carriedRows(*s.db, refMember.saleNo));
    QVERIFY(memberRows.contains(QStringLiteral("XSB|38000|50000|M0001")));
    QVERIFY(memberRows.contains(QStringLiteral("XSMXB|P1|20000|90|18000|2000|002")));
    QCOMPARE(memberRows.filter(QStringLiteral("XSFKB")), QStringList());
    QCOMPARE(memberRows.filter(QStringLiteral("CZRZB|删除商品行")).size(), 1);
    // The shift's takings per tender count the sent sales as they were paid.
    const QList<TenderTaking> takings = takingsByTender(*s.db, QStringLiteral("001"), QDate::currentDate(), false,
                                                        {splitNo, memberNo});
    QStringList perTender;
    for (const TenderTaking &t : takings)
        perTender << t.code + u'=' + t.due.toString();
    QCOMPARE(perTender, (QStringList{QStringLiteral("01=25.90"), QStringLiteral("02=50.00")}));

    // A card sale waits while the bank card is withdrawn on the server: the send stops there, with the
    // sale behind it, and nothing of either is stored; once the card is back both go.
    const QString cardNo = till.sellOffline(splitSale());
    const QString laterNo = till.sellOffline(sale());
    s.db->exec(QStringLiteral("UPDATE FKFS SET SYBZ = 0 WHERE FKNO = '02'"));
    const SyncReport stopped = sendWaiting(till.db, till.dm, till.journal);
    QCOMPARE(stopped.sent, 0);
    QCOMPARE(stopped.left, 2);
    QCOMPARE(stopped.stoppedAt, cardNo);
    QCOMPARE(int(stopped.stoppedBy), int(SaveStatus::BadAmount));
    QVERIFY2(stopped.message.contains(cardNo) && stopped.message.contains(QStringLiteral("付款方式02")),
             qPrintable(stopped.message));
    QCOMPARE(s.count(QStringLiteral("XSB"), QStringLiteral("XSNO IN (?, ?)"), {cardNo, laterNo}), 0);
    s.db->exec(QStringLiteral("UPDATE FKFS SET SYBZ = 1 WHERE FKNO = '02'"));
    QCOMPARE(sendWaiting(till.db, till.dm, till.journal).sent, 2);
    QCOMPARE(s.count(QStringLiteral("XSFKB"), QStringLiteral("XSNO = ?"), {cardNo}), 2);
    checkInvariants(*s.db);
}

void TestOffline::recalledHeldSaleGoesWithTheSentSale_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("goneBefore");
    QTest::newRow("held rows there") << int(Relay::Mode::Pass) << false;
    // The sale's COMMIT never arrives: neither it nor the held sale's removal is stored; the next send does both.
    QTest::newRow("commit cut") << int(Relay::Mode::CutBeforeCommit) << false;
    // Another path removed the held sale meanwhile: the sale is still stored.
    QTest::newRow("held rows already gone") << int(Relay::Mode::Pass) << true;
}

// A held sale recalled at the till and paid while the server was away leaves the server with that sale
// when it is sent, in the sale's own transaction; another held sale stays.
void TestOffline::recalledHeldSaleGoesWithTheSentSale()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not under test");
    QFETCH(int, mode);
    QFETCH(bool, goneBefore);
    Shop s;
    QTemporaryDir dir;
    Till till(s, dir.filePath(QStringLiteral("journal.db")));
    QVERIFY(till.opened);
    const auto holdOne = [&](const QString &product) {
        SellsGrid grid(TillKind::Retail);
        SellsGrid::Entry e;
        e.productNo = e.productName = product;
        e.price = QStringLiteral("2");
        e.count = QStringLiteral("1");
        e.unit = QStringLiteral("个");
        grid.addLine(e);
        HeldSale h;
        h.operatorNo = QStringLiteral("001");
        h.storeNo = QStringLiteral("001");
        h.customerNo = QStringLiteral("000");
        return held::hold(till.db, h, grid);
    };
    const qint64 recalled = holdOne(QStringLiteral("P1"));
    const qint64 other = holdOne(QStringLiteral("P2"));
    const QString thisTill = QStringLiteral("till-A");
    QVERIFY(held::take(till.db, recalled, thisTill).has_value());

    // The server goes as the recalled sale is paid: the journal takes it, with the held sale's number.
    till.relay.setRefusing(true);
    SaleDocument d = sale(QStringLiteral("001"), {{QStringLiteral("P1"), 1}});
    d.heldId = recalled;
    QCOMPARE(int(saveSale(till.db, till.dm, d).status), int(SaveStatus::ConnectionLost));
    const QString no = till.sellOffline(d);
    QVERIFY(!no.isEmpty());
    QCOMPARE(till.journal.waitingHeldSales(), QSet<qint64>{recalled});
    QCOMPARE(s.count(QStringLiteral("GDB"), QStringLiteral("GDNO = ?"), {recalled}), 1);
    if (goneBefore)
        QVERIFY(held::discard(*s.db, recalled, thisTill));

    till.relay.setRefusing(false);
    till.relay.setMode(Relay::Mode(mode));
    SyncReport report = sendWaiting(till.db, till.dm, till.journal);
    if (mode == int(Relay::Mode::CutBeforeCommit)) {
        QCOMPARE(report.sent, 0);
        QCOMPARE(s.count(QStringLiteral("XSB"), QStringLiteral("XSNO = ?"), {no}), 0);
        QCOMPARE(s.count(QStringLiteral("GDB"), QStringLiteral("GDNO = ?"), {recalled}), 1);
        QCOMPARE(s.count(QStringLiteral("GDMXB"), QStringLiteral("GDNO = ?"), {recalled}), 1);
        QCOMPARE(till.journal.waitingHeldSales(), QSet<qint64>{recalled});
        report = sendWaiting(till.db, till.dm, till.journal);
    }
    QCOMPARE(report.sent, 1);
    QCOMPARE(report.left, 0);
    QVERIFY(till.journal.waitingHeldSales().isEmpty());
    QCOMPARE(s.count(QStringLiteral("XSB"), QStringLiteral("XSNO = ?"), {no}), 1);
    QCOMPARE(s.count(QStringLiteral("XSMXB"), QStringLiteral("XSNO = ?"), {no}), 1);
    QCOMPARE(s.count(QStringLiteral("GDB"), QStringLiteral("GDNO = ?"), {recalled}), 0);
    QCOMPARE(s.count(QStringLiteral("GDMXB"), QStringLiteral("GDNO = ?"), {recalled}), 0);
    QCOMPARE(s.count(QStringLiteral("GDB"), QStringLiteral("GDNO = ?"), {other}), 1);
    QCOMPARE(s.count(QStringLiteral("GDMXB"), QStringLiteral("GDNO = ?"), {other}), 1);
    // No till is offered it again.
    for (const QString &name : {thisTill, QStringLiteral("till-B")}) {
        QList<qint64> offered;
        for (const HeldSale &h : held::list(*s.db, TillKind::Retail, name))
            offered << h.id;
        QCOMPARE(offered, QList<qint64>{other});
    }
    checkInvariants(*s.db);
}

// One entry that no longer reads (its document damaged on the till's disk) is moved aside, unchanged,
// and the sales before and after it go; it stays in the file, the till and the day-end name it.
void TestOffline::unreadableEntrySetAside()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not under test");
    Shop s;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    Till till(s, path);
    QVERIFY(till.opened);
    QStringList numbers;
    for (int i = 0; i < 3; ++i)
        numbers << till.sellOffline(sale());
    QVERIFY(!numbers.contains(QString()));
    const QByteArray damaged("{\"operator\": \"001\", \"lines\": [");
    till.journal.db().exec(QStringLiteral("UPDATE SALES SET DOC = ? WHERE XSNO = ?"), {damaged, numbers.at(1)});

    SyncReport report = sendWaiting(till.db, till.dm, till.journal);
    QCOMPARE(report.sent, 2);
    QCOMPARE(report.left, 0);
    QCOMPARE(report.aside, 1);
    QVERIFY(report.complete());
    QCOMPARE(s.count(QStringLiteral("XSB"), QStringLiteral("XSNO = ?"), {numbers.at(0)}), 1);
    QCOMPARE(s.count(QStringLiteral("XSB"), QStringLiteral("XSNO = ?"), {numbers.at(1)}), 0);
    QCOMPARE(s.count(QStringLiteral("XSB"), QStringLiteral("XSNO = ?"), {numbers.at(2)}), 1);
    // Kept as it was, under its number, for whoever repairs it; a later send leaves it there.
    QCOMPARE(till.journal.asideNumbers(), QStringList{numbers.at(1)});
    QCOMPARE(till.journal.db().scalar(QStringLiteral("SELECT DOC FROM ASIDE WHERE XSNO = ?"), {numbers.at(1)}).toByteArray(),
             damaged);
    report = sendWaiting(till.db, till.dm, till.journal);
    QCOMPARE(report.sent + report.alreadyStored, 0);
    QCOMPARE(till.journal.asideCount(), 1);
    QCOMPARE(s.count(QStringLiteral("XSB"), QStringLiteral("XSNO = ?"), {numbers.at(1)}), 0);

    // What the till shows (its status panel, online with nothing waiting) and the cashier's day-end.
    Selling &selling = Selling::instance();
    QCOMPARE(selling.openJournal(path, shopIdentity(till.db)).status, Journal::OpenStatus::Opened);
    QCOMPARE(selling.statusText(), asideNotice({numbers.at(1)}));
    QVERIFY(selling.statusText().contains(numbers.at(1)));
    QCOMPARE(selling.dayEndRefusal(QStringLiteral("001")),
             QStringLiteral("该收银员有1笔脱机销售无法读取，未上传，请与管理员联系后再日结！"));
    QCOMPARE(selling.dayEndRefusal(QStringLiteral("002")), QString());
    selling.closeJournal();
    checkInvariants(*s.db);
}

void TestOffline::heldSaleClearedOffline_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("still this till's") << QString();
    QTest::newRow("gone") << QStringLiteral("gone");
    QTest::newRow("taken by another till") << QStringLiteral("taken");
}

// A recalled held sale the cashier cleared while the server was away: the journal keeps the clear, the
// till's recall list leaves the sale out, and the next send deletes it with its audit row, as an
// online clear does. Gone or taken by another till meanwhile: the record is dropped, nothing deleted.
void TestOffline::heldSaleClearedOffline()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not under test");
    QFETCH(QString, meanwhile);
    Shop s;
    QTemporaryDir dir;
    Till till(s, dir.filePath(QStringLiteral("journal.db")));
    QVERIFY(till.opened);
    SellsGrid grid(TillKind::Retail);
    SellsGrid::Entry e;
    e.productNo = e.productName = QStringLiteral("P1");
    e.price = QStringLiteral("2");
    e.count = QStringLiteral("1");
    e.unit = QStringLiteral("个");
    grid.addLine(e);
    HeldSale h;
    h.operatorNo = QStringLiteral("001");
    h.storeNo = QStringLiteral("001");
    h.customerNo = QStringLiteral("000");
    const qint64 id = held::hold(till.db, h, grid);
    QVERIFY(held::take(till.db, id, QStringLiteral("till-A")).has_value());
    const auto auditRows = [&] {
        return s.count(QStringLiteral("CZRZB"), QStringLiteral("CZLX = ? AND DXJ = ?"),
                       {audit::action::kHeldSaleDiscarded, QString::number(id)});
    };

    // A journal written before clears and set-aside entries were kept gets their tables when opened.
    till.journal.db().exec(QStringLiteral("DROP TABLE DISCARDS"));
    till.journal.db().exec(QStringLiteral("DROP TABLE ASIDE"));
    {
        Journal older;
        QCOMPARE(older.open(dir.filePath(QStringLiteral("journal.db")), shopIdentity(till.db)).status,
                 Journal::OpenStatus::Opened);
        QVERIFY(older.discards().isEmpty());
        QCOMPARE(older.asideCount(), 0);
    }

    till.relay.setRefusing(true);
    till.journal.recordDiscard(id, QStringLiteral("till-A"), QStringLiteral("001"));
    QCOMPARE(till.journal.waitingHeldSales(), QSet<qint64>{id});
    QCOMPARE(till.journal.pendingCount(), 1);
    QCOMPARE(till.journal.waitingCount(), 0);
    if (meanwhile == u"gone")
        QVERIFY(held::discard(*s.db, id, QStringLiteral("till-A")));
    else if (meanwhile == u"taken")
        s.db->exec(QStringLiteral("UPDATE GDB SET QDZD = 'till-B' WHERE GDNO = ?"), {id});
    const int auditBefore = auditRows();

    // Still away: the clear stays for the next send.
    SyncReport report = sendWaiting(till.db, till.dm, till.journal);
    QCOMPARE(report.discarded, 0);
    QCOMPARE(till.journal.pendingCount(), 1);

    till.relay.setRefusing(false);
    QVERIFY(till.db.reconnect());
    report = sendWaiting(till.db, till.dm, till.journal);
    QCOMPARE(report.discarded, meanwhile.isEmpty() ? 1 : 0);
    QCOMPARE(till.journal.pendingCount(), 0);
    QVERIFY(till.journal.waitingHeldSales().isEmpty());
    QCOMPARE(s.count(QStringLiteral("GDB"), QStringLiteral("GDNO = ?"), {id}), meanwhile == u"taken" ? 1 : 0);
    QCOMPARE(s.count(QStringLiteral("GDMXB"), QStringLiteral("GDNO = ?"), {id}), meanwhile == u"taken" ? 1 : 0);
    QCOMPARE(auditRows(), auditBefore + (meanwhile.isEmpty() ? 1 : 0));
    QVERIFY(audit::verify(*s.db).intact);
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
    // An SQLite shop never goes offline, not even for the till.
    QCOMPARE(selling.commandGate(gone, kRetailTillCommand, QStringLiteral("001")), std::nullopt);
    QVERIFY(!selling.isOffline());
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

// Online, with the connection cut under the open main window: the retail till turns the till offline and
// opens under the snapshot's right; the other commands keep their usual path until then, and say they
// need the server after. Without a snapshot nothing changes.
void TestOffline::retailTillGoesOfflineWhenTheServerWent()
{
    if (!postgresUnderTest())
        QSKIP("PostgreSQL is not under test");
    Shop s;
    QTemporaryDir dir;
    Till till(s, dir.filePath(QStringLiteral("till.db")));
    QVERIFY(till.opened);
    Selling &selling = Selling::instance();
    QCOMPARE(selling.openJournal(dir.filePath(QStringLiteral("j.db")), shopIdentity(till.db)).status,
             Journal::OpenStatus::Created);
    // No snapshot yet: the server is not even asked, the usual path stays.
    till.relay.setRefusing(true);
    QCOMPARE(selling.commandGate(till.db, kRetailTillCommand, QStringLiteral("001")), std::nullopt);
    QVERIFY(!selling.isOffline());
    till.relay.setRefusing(false);
    QVERIFY(till.db.reconnect());
    selling.journal().refreshSnapshot(till.db, QStringLiteral("小店"), QString(), QString());

    // The server answers: online as usual.
    QCOMPARE(selling.commandGate(till.db, kRetailTillCommand, QStringLiteral("001")), std::nullopt);
    QVERIFY(!selling.isOffline());

    till.relay.setRefusing(true);
    // Another command is not turned offline: its usual path shows the connection error.
    QCOMPARE(selling.commandGate(till.db, QStringLiteral("miQyBs"), QStringLiteral("001")), std::nullopt);
    QVERIFY(!selling.isOffline());
    // The till: offline, under the snapshot's right (009 has none).
    QCOMPARE(selling.commandGate(till.db, kRetailTillCommand, QStringLiteral("009")),
             std::optional<QString>(QStringLiteral("您没有使用此功能的权限！")));
    QVERIFY(selling.isOffline());
    QCOMPARE(selling.commandGate(till.db, kRetailTillCommand, QStringLiteral("001")), std::optional<QString>(QString()));
    QCOMPARE(selling.commandGate(till.db, QStringLiteral("miQyBs"), QStringLiteral("001")), std::optional<QString>(kNeedsServer));
    QCOMPARE(selling.statusText(), QStringLiteral("脱机销售 待上传0笔"));

    // Back: the gate finds the server and the till is online again.
    till.relay.setRefusing(false);
    QCOMPARE(selling.commandGate(till.db, QStringLiteral("miQyBs"), QStringLiteral("001")), std::nullopt);
    QVERIFY(!selling.isOffline());
    selling.closeJournal();

    // Without a journal nothing changes either.
    till.relay.setRefusing(true);
    QCOMPARE(selling.commandGate(till.db, kRetailTillCommand, QStringLiteral("001")), std::nullopt);
    QVERIFY(!selling.isOffline());
}

void TestOffline::loginWithoutTheServer()
{
    using Login = TfrmBaseDataModule::OfflineLogin;
    Shop s(QStringLiteral("sqlite"));
    s.db->exec(QStringLiteral("UPDATE BMAN SET BNPASSWORD = ? WHERE BNNO = '001'"), {password::hash(QStringLiteral("582"))});
    // 002 may log in but holds no right to the till.
    s.db->exec(QStringLiteral("UPDATE BMAN SET BNPASSWORD = ? WHERE BNNO = '002'"), {password::hash(QStringLiteral("pw2"))});
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());

    // A server nobody answers at: the relay refuses every connection.
    Relay relay(5432);
    relay.setRefusing(true);
    DbConfig server;
    server.engine = DbConfig::Engine::Postgres;
    server.host = QStringLiteral("127.0.0.1");
    server.port = relay.port();
    server.name = QStringLiteral("shop_offline_login");
    server.user = QStringLiteral("sa");
    settings::overrideDb(server);

    TfrmBaseDataModule module;
    // As the program installs it.
    TfrmBaseDataModule::setOfflineOperatorSource([](const DbConfig &c, const QString &operatorNo) {
        return Selling::instance().offlineOperator(c, operatorNo);
    });
    module.DataModuleConnect();
    QVERIFY(!module.IsConnected());
    QVERIFY(module.ServerUnreachable());
    // No journal for this server yet: no offline login, the connection error stands.
    QCOMPARE(module.CheckLoginOffline(QStringLiteral("001"), QStringLiteral("582")), Login::Unavailable);

    Selling &selling = Selling::instance();
    QCOMPARE(selling.openJournal(Journal::defaultPath(server), QStringLiteral("shop-1")).status, Journal::OpenStatus::Created);
    // A journal without a snapshot holds no operators.
    selling.closeJournal();
    QCOMPARE(module.CheckLoginOffline(QStringLiteral("001"), QStringLiteral("582")), Login::Unavailable);
    QVERIFY(!selling.available());
    QCOMPARE(selling.openJournal(Journal::defaultPath(server), QStringLiteral("shop-1")).status, Journal::OpenStatus::Opened);
    selling.journal().refreshSnapshot(*s.db, QStringLiteral("小店"), QString(), QString());
    // The program starts afresh: the journal is found on disk.
    selling.closeJournal();

    struct Case
    {
        const char *operatorNo;
        const char *password;
        Login expected;
    };
    const Case cases[] = {
        {"001", "583", Login::Refused},
        {"777", "582", Login::Refused},
        {"", "", Login::Refused},
        {"002", "pw2", Login::Accepted},
        {"001", "582", Login::Accepted},
    };
    for (const Case &k : cases) {
        ClearLoginState();
        const long long checks = password::verifications();
        QCOMPARE(module.CheckLoginOffline(QLatin1String(k.operatorNo), QLatin1String(k.password)), k.expected);
        // A wrong password and an unknown number cost the same: one hash check each.
        QCOMPARE(password::verifications() - checks, 1);
        QCOMPARE(CurrentOperatorNo, k.expected == Login::Accepted ? QLatin1String(k.operatorNo) : QString());
    }
    QCOMPARE(CurrentOperatorName, s.db->scalar(QStringLiteral("SELECT BNNAME FROM BMAN WHERE BNNO = '001'")).toString());
    QVERIFY(selling.available());
    QVERIFY(CurrentOperatorPasswordIs(QStringLiteral("582")));

    // Selling offline with the snapshot's rights: 001 opens the till, 002 does not, nothing else opens.
    selling.setOffline(true);
    Db gone(QStringLiteral("gone_login_server"));
    QCOMPARE(selling.commandGate(gone, kRetailTillCommand, QStringLiteral("001")), std::optional<QString>(QString()));
    QCOMPARE(selling.commandGate(gone, kRetailTillCommand, QStringLiteral("002")),
             std::optional<QString>(QStringLiteral("您没有使用此功能的权限！")));
    QCOMPARE(selling.commandGate(gone, QStringLiteral("miQyBs"), QStringLiteral("001")), std::optional<QString>(kNeedsServer));
    selling.closeJournal();

    // A till of an SQLite shop never logs in offline, journal or not.
    DbConfig local;
    local.engine = DbConfig::Engine::Sqlite;
    local.path = state.filePath(QStringLiteral("missing.db"));
    settings::overrideDb(local);
    module.DataModuleConnect();
    QVERIFY(!module.IsConnected());
    QVERIFY(!module.ServerUnreachable());
    QCOMPARE(selling.offlineOperator(local, QStringLiteral("001")).available, false);

    // A server that answers with a refusal (no such database) is not unreachable.
    if (postgresUnderTest()) {
        DbConfig wrong = server;
        wrong.port = 5432;
        wrong.name = QStringLiteral("no_such_database_offline_login");
        settings::overrideDb(wrong);
        module.DataModuleConnect();
        QVERIFY(!module.IsConnected());
        QVERIFY2(!module.ServerUnreachable(), qPrintable(module.ConnectError()));
    }
    ClearLoginState();
    TfrmBaseDataModule::setOfflineOperatorSource({});
    settings::clearDbOverride();
    qunsetenv("XDG_STATE_HOME");
}

QTEST_MAIN(TestOffline)
#include "tst_offline.moc"
