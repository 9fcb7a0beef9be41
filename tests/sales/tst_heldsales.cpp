#include "data/dm/uDM.h"
#include "data/AuditLog.h"
#include "data/Schema.h"
#include "sales/Discounts.h"
#include "sales/HeldSales.h"
#include "sales/MemberCard.h"
#include "sales/SaleSave.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QSqlQuery>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace sales;

namespace {

SellsGrid::Entry entry(const char *code, const char *name, const char *price, const char *count,
                       const char *rebate = "100", const char *offNo = "", const char *offName = "")
{
    SellsGrid::Entry e;
    e.productNo = QString::fromUtf8(code);
    e.productName = QString::fromUtf8(name);
    e.price = QString::fromUtf8(price);
    e.count = QString::fromUtf8(count);
    e.rebate = QString::fromUtf8(rebate);
    e.store = QStringLiteral("总仓库");
    e.unit = QStringLiteral("个");
    e.offNo = QString::fromUtf8(offNo);
    e.offName = QString::fromUtf8(offName);
    return e;
}

HeldSale header(TillKind kind, const char *customer)
{
    HeldSale h;
    h.kind = kind;
    h.operatorNo = QStringLiteral("001");
    h.storeNo = QStringLiteral("001");
    h.customerNo = kind == TillKind::Retail ? QStringLiteral("000") : QStringLiteral("K01");
    h.customerName = QString::fromUtf8(customer);
    h.address = QStringLiteral("北街1号");
    h.phone = QStringLiteral("5550101");
    return h;
}

int count(Db &db, const char *table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt();
}

} // namespace

class TestHeldSales : public QObject
{
    Q_OBJECT

private slots:
    void heldSaleOutlivesItsConnection_data() { testdb::addEngineRows(); }
    void heldSaleOutlivesItsConnection();
    void listIsPerKindOfTill_data() { testdb::addEngineRows(); }
    void listIsPerKindOfTill();
    void twoTillsRecallingTheSameSalesTakeEachOnce_data() { testdb::addEngineRows(); }
    void twoTillsRecallingTheSameSalesTakeEachOnce();
    void recalledSaleGoesOnlyWithItsStoredSale_data() { testdb::addEngineRows(); }
    void recalledSaleGoesOnlyWithItsStoredSale();
    void recalledSaleOfADeadTillIsOfferedAgain_data() { testdb::addEngineRows(); }
    void recalledSaleOfADeadTillIsOfferedAgain();
    void memberCardAndApprovedDiscountsSurviveHoldAndRecall_data() { testdb::addEngineRows(); }
    void memberCardAndApprovedDiscountsSurviveHoldAndRecall();
    void saleHeldByTheFormerSchemaRecallsAsBefore_data() { testdb::addEngineRows(); }
    void saleHeldByTheFormerSchemaRecallsAsBefore();
};

// A sale held on one connection, which is then closed, is read back whole on a new one: every
// cell of the grid, the customer fields and the store; it is no sale, no takings and no movement
// while held, and once taken it is gone.
void TestHeldSales::heldSaleOutlivesItsConnection()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    SellsGrid grid(TillKind::Retail);
    grid.addLine(entry("P1", "铅笔", "2", "3"));
    grid.addLine(entry("P2", "钢笔", "15.5", "0.5", "90", "Z01", "张三"));
    grid.addLine(entry("P1", "铅笔", "1.8", "1"));
    // A price label's line: 12.35 printed, not 0.965 × 12.8 = 12.352.
    SellsGrid::Entry label = entry("P3", "苹果", "12.8", "0.965");
    label.labelAmount = QStringLiteral("12.35");
    grid.addLine(label);
    QCOMPARE(grid.total().toString(4), QStringLiteral("27.1250"));
    qint64 id = 0;
    {
        auto first = tdb.connect(QStringLiteral("first"));
        id = held::hold(*first, header(TillKind::Retail, "王先生"), grid);
        QVERIFY(id > 0);
    }
    auto db = tdb.connect(QStringLiteral("second"));
    for (const char *table : {"XSB", "XSMXB", "SYYSKB", "QTJHDMXB"})
        QCOMPARE(count(*db, table), 0);
    const QList<HeldSale> listed = held::list(*db, TillKind::Retail);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].id, id);
    QCOMPARE(listed[0].lineCount, 4);
    QCOMPARE(listed[0].total, grid.total());
    QVERIFY(listed[0].heldAt.isValid());

    const std::optional<HeldSale> taken = held::take(*db, id);
    QVERIFY(taken);
    QCOMPARE(taken->customerName, QStringLiteral("王先生"));
    QCOMPARE(taken->customerNo, QStringLiteral("000"));
    QCOMPARE(taken->storeNo, QStringLiteral("001"));
    QCOMPARE(taken->address, QStringLiteral("北街1号"));
    QCOMPARE(taken->phone, QStringLiteral("5550101"));
    SellsGrid back(TillKind::Retail);
    back.addLine(entry("P9", "旧行", "1", "1"));
    held::restore(back, *taken);
    QCOMPARE(back.rowCount(), grid.rowCount());
    QCOMPARE(back.lineCount(), grid.lineCount());
    for (int r = 0; r < grid.rowCount(); ++r)
        QCOMPARE(back.row(r), grid.row(r));
    QCOMPARE(back.total(), grid.total());
    QCOMPARE(back.labelAmount(1), Money::parse(u"12.35"));

    // Recalled, it stays (this till's) until its sale is stored or the cashier clears it: no other
    // till is offered it meanwhile.
    QCOMPARE(count(*db, "GDB"), 1);
    QCOMPARE(count(*db, "GDMXB"), 4);
    QVERIFY(!held::take(*db, id, QStringLiteral("another till")));
    QVERIFY(held::list(*db, TillKind::Retail, QStringLiteral("another till")).isEmpty());
    QCOMPARE(held::list(*db, TillKind::Retail).size(), 1);
    // Discarding writes the audit log's row, with the held lines as old values, in the same
    // transaction; a discard that deletes nothing (not that till's, or gone already) writes none.
    const auto discardRows = [&] {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM CZRZB WHERE CZLX = '删除挂单'")).toInt();
    };
    QVERIFY(!held::discard(*db, id, QStringLiteral("another till"))); // not that till's to discard
    QCOMPARE(count(*db, "GDB"), 1);
    QCOMPARE(discardRows(), 0);
    QVERIFY(held::discard(*db, id));
    QCOMPARE(count(*db, "GDB"), 0);
    QCOMPARE(count(*db, "GDMXB"), 0);
    QCOMPARE(discardRows(), 1);
    QSqlQuery row = db->exec(QStringLiteral("SELECT DXB, DXJ, JZ FROM CZRZB WHERE CZLX = '删除挂单'"));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("GDB"));
    QCOMPARE(row.value(1).toString(), QString::number(id));
    const QJsonObject held = QJsonDocument::fromJson(row.value(2).toString().toUtf8()).object();
    QCOMPARE(held.size(), 4);
    QVERIFY2(held.value(QStringLiteral("行01")).toString().startsWith(grid.cell(1, SellsGrid::ColCode) + u' '),
             qPrintable(held.value(QStringLiteral("行01")).toString()));
    row.finish();
    QVERIFY(!held::discard(*db, id));
    QCOMPARE(discardRows(), 1);
    QVERIFY(audit::verify(*db).intact);
    QVERIFY(!held::take(*db, id));
}

void TestHeldSales::listIsPerKindOfTill()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    SellsGrid grid;
    grid.addLine(entry("P1", "铅笔", "2", "1"));
    const qint64 a = held::hold(*db, header(TillKind::Retail, "甲"), grid);
    const qint64 b = held::hold(*db, header(TillKind::Wholesale, "乙"), grid);
    const qint64 c = held::hold(*db, header(TillKind::Retail, "丙"), grid);
    const QList<HeldSale> retail = held::list(*db, TillKind::Retail);
    QCOMPARE(retail.size(), 2);
    QCOMPARE(retail[0].id, a);
    QCOMPARE(retail[1].id, c);
    QCOMPARE(retail[1].customerName, QStringLiteral("丙"));
    const QList<HeldSale> wholesale = held::list(*db, TillKind::Wholesale);
    QCOMPARE(wholesale.size(), 1);
    QCOMPARE(wholesale[0].id, b);
    QCOMPARE(wholesale[0].customerNo, QStringLiteral("K01"));
    // Taking one and discarding it leaves the others' lines alone.
    QVERIFY(held::take(*db, a));
    QCOMPARE(count(*db, "GDMXB"), 3);
    held::discard(*db, a);
    QCOMPARE(count(*db, "GDMXB"), 2);
}

// Two tills, each on its own connection and thread, recall the same held sales at the same moment:
// every sale goes to exactly one of them, with all its lines.
void TestHeldSales::twoTillsRecallingTheSameSalesTakeEachOnce()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    constexpr int kSales = 40;
    QList<qint64> ids;
    {
        auto db = tdb.connect(QStringLiteral("setup"));
        SellsGrid grid;
        grid.addLine(entry("P1", "铅笔", "2", "1"));
        grid.addLine(entry("P2", "钢笔", "3", "2"));
        for (int i = 0; i < kSales; ++i)
            ids.append(held::hold(*db, header(TillKind::Retail, "客"), grid));
    }
    std::atomic<int> ready{0};
    QList<qint64> got[2];
    int lines[2] = {0, 0};
    QString failure[2];
    auto till = [&](int which) {
        try {
            auto db = tdb.connect(QStringLiteral("till%1").arg(which));
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            // Opposite orders: whichever starts first, the two meet on the same sales in the middle.
            QList<qint64> order = ids;
            if (which == 1)
                std::reverse(order.begin(), order.end());
            for (const qint64 id : order) {
                if (const std::optional<HeldSale> s = held::take(*db, id, QStringLiteral("till%1").arg(which))) {
                    got[which].append(id);
                    lines[which] += s->lineCount;
                }
            }
        } catch (const std::exception &e) {
            failure[which] = QString::fromUtf8(e.what());
        }
    };
    std::thread one(till, 0);
    std::thread two(till, 1);
    one.join();
    two.join();
    QVERIFY2(failure[0].isEmpty(), qPrintable(failure[0]));
    QVERIFY2(failure[1].isEmpty(), qPrintable(failure[1]));
    QList<qint64> all = got[0] + got[1];
    std::sort(all.begin(), all.end());
    QCOMPARE(all, ids);
    QCOMPARE(lines[0] + lines[1], 2 * kSales);
    // Each is kept, marked by the one till that took it.
    auto db = tdb.connect(QStringLiteral("check"));
    QCOMPARE(count(*db, "GDMXB"), 2 * kSales);
    for (int which : {0, 1})
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM GDB WHERE QDZD = ?"), {QStringLiteral("till%1").arg(which)}).toInt(),
                 int(got[which].size()));
    qInfo("%s: %lld and %lld sales", qPrintable(engine), qlonglong(got[0].size()), qlonglong(got[1].size()));
}

// A till that recalled a held sale and then failed to store it (here: the store no longer holds the
// goods) still has it; the sale that is stored takes the held rows with it, in its own transaction.
void TestHeldSales::recalledSaleGoesOnlyWithItsStoredSale()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("till"));
    shop::seed(*db);
    shop::receive(*db, QStringLiteral("S01"), {{QStringLiteral("P1"), 10, QStringLiteral("1.5")}});
    db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
    TfrmDM dm(*db, [] { return QStringLiteral("001"); });
    SellsGrid grid;
    grid.addLine(entry("P1", "P1", "2", "1"));
    const qint64 id = held::hold(*db, header(TillKind::Retail, "甲"), grid);
    QVERIFY(held::take(*db, id));

    const auto sale = [&](double count) {
        SaleDocument d;
        d.kind = TillKind::Retail;
        d.operatorNo = QStringLiteral("001");
        d.customerNo = QStringLiteral("000");
        d.storeNo = QStringLiteral("001");
        d.lines.append({QStringLiteral("P1"), QStringLiteral("P1"), Money::fromYuan(2), Money::fromYuan(100), count,
                        QStringLiteral("个"), QString()});
        d.due = Money::fromYuan(2 * qint64(count));
        d.handed = d.due;
        d.heldId = id;
        return saveSale(*db, dm, d);
    };
    QCOMPARE(sale(50).status, SaveStatus::Shortage);
    QCOMPARE(count(*db, "GDB"), 1);
    QCOMPARE(count(*db, "GDMXB"), 1);
    QCOMPARE(count(*db, "XSB"), 0);

    QVERIFY(sale(1).saved());
    QCOMPARE(count(*db, "XSB"), 1);
    QCOMPARE(count(*db, "GDB"), 0);
    QCOMPARE(count(*db, "GDMXB"), 0);
}

// The till that recalled a held sale died before the payment: the other tills are offered it again
// once the timeout has passed, and the first of them to take it has it.
void TestHeldSales::recalledSaleOfADeadTillIsOfferedAgain()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    SellsGrid grid;
    grid.addLine(entry("P1", "铅笔", "2", "3"));
    qint64 id = 0;
    {
        auto dead = tdb.connect(QStringLiteral("dead"));
        id = held::hold(*dead, header(TillKind::Retail, "甲"), grid);
        QVERIFY(held::take(*dead, id, QStringLiteral("dead till")));
    }
    auto db = tdb.connect(QStringLiteral("other"));
    QVERIFY(held::list(*db, TillKind::Retail, QStringLiteral("till B")).isEmpty());
    QVERIFY(!held::take(*db, id, QStringLiteral("till B")));

    const int timeout = held::takenTimeoutSeconds();
    const auto restore = qScopeGuard([timeout] { held::setTakenTimeoutSeconds(timeout); });
    // Marked an hour ago, by the server's clock.
    db->exec(db->isSqlite() ? QStringLiteral("UPDATE GDB SET QDSJ = datetime('now','localtime','-3600 seconds')")
                            : QStringLiteral("UPDATE GDB SET QDSJ = LOCALTIMESTAMP(0) - INTERVAL '1 hour'"));
    held::setTakenTimeoutSeconds(7200);
    QVERIFY(held::list(*db, TillKind::Retail, QStringLiteral("till B")).isEmpty());
    held::setTakenTimeoutSeconds(600);
    QCOMPARE(held::list(*db, TillKind::Retail, QStringLiteral("till B")).size(), 1);
    const std::optional<HeldSale> taken = held::take(*db, id, QStringLiteral("till B"));
    QVERIFY(taken);
    QCOMPARE(taken->lineCount, 1);
    // Now it is till B's, freshly marked: a third till waits again.
    QVERIFY(!held::take(*db, id, QStringLiteral("till C")));
}

// A member's sale with a price a manager allowed below the catalogue and a manager-approved line
// discount, held, recalled on another connection and paid: the card, the prices the discounts are
// measured from and the approvers come back, lines added after the recall get member prices, and the
// sale is stored with its card and the cashier's discounts as they were given.
void TestHeldSales::memberCardAndApprovedDiscountsSurviveHoldAndRecall()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("till"));
    shop::seed(*db);
    shop::receive(*db, QStringLiteral("S01"),
                  {{QStringLiteral("P1"), 10, QStringLiteral("1")}, {QStringLiteral("P2"), 10, QStringLiteral("4")},
                   {QStringLiteral("P3"), 10, QStringLiteral("0.5")}, {QStringLiteral("P4"), 10, QStringLiteral("2")}});
    db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
    TfrmDM dm(*db, [] { return QStringLiteral("001"); });

    SellsGrid grid;
    // P1 at 2, member price 1.50.
    SellsGrid::Entry p1 = entry("P1", "铅笔", "2", "1");
    p1.memPrice = QStringLiteral("1.5");
    p1.listPrice = QStringLiteral("2");
    grid.addLine(p1);
    // P3 typed at 4 below its catalogue price 5, allowed by manager 002.
    SellsGrid::Entry p3 = entry("P3", "墨水", "4", "1");
    p3.listPrice = QStringLiteral("5");
    p3.approver = QStringLiteral("002");
    grid.addLine(p3);
    // P2 2 at 20, 5.00 off the line allowed by manager 001.
    SellsGrid::Entry p2 = entry("P2", "钢笔", "20", "2");
    p2.listPrice = QStringLiteral("20");
    grid.addLine(p2);
    QVERIFY(grid.setDiscountedAmount(1, Money::fromYuan(35), ratePercent(Money::fromYuan(40), Money::fromYuan(35)),
                                     QStringLiteral("001")));
    grid.setMember(QStringLiteral("8800001234"));
    QCOMPARE(grid.cell(3, SellsGrid::ColPrice), QStringLiteral("1.5"));
    QCOMPARE(grid.memberSaving(), Money::parse(u"0.5"));

    const qint64 id = held::hold(*db, header(TillKind::Retail, "会员"), grid);
    QCOMPARE(db->scalar(QStringLiteral("SELECT HYKH FROM GDB WHERE GDNO = ?"), {id}).toString(),
             QStringLiteral("8800001234"));

    auto other = tdb.connect(QStringLiteral("other till"));
    const std::optional<HeldSale> taken = held::take(*other, id, QStringLiteral("other till"));
    QVERIFY(taken);
    QCOMPARE(taken->memberCardNo, QStringLiteral("8800001234"));
    SellsGrid back;
    held::restore(back, *taken);
    QVERIFY(back.hasMember());
    QCOMPARE(back.memberCardNo(), QStringLiteral("8800001234"));
    QCOMPARE(back.rowCount(), grid.rowCount());
    // Every cell, the hidden ones too: list price, approver, price before the member price.
    for (int r = 1; r < grid.rowCount(); ++r)
        for (int c = 0; c <= SellsGrid::ColPreMemberPrice; ++c)
            QVERIFY2(back.cell(r, c) == grid.cell(r, c),
                     qPrintable(QStringLiteral("row %1 column %2: %3, held %4").arg(r).arg(c).arg(back.cell(r, c), grid.cell(r, c))));
    QCOMPARE(back.total(), grid.total());
    QCOMPARE(back.memberSaving(), grid.memberSaving());

    // Lines added after the recall: P1 again merges at its member price; P4 at 3 is sold at its 2.50.
    p1.listPrice = QStringLiteral("2");
    QCOMPARE(back.addLine(p1), SellsGrid::AddResult::Merged);
    SellsGrid::Entry p4 = entry("P4", "橡皮", "3", "1");
    p4.memPrice = QStringLiteral("2.5");
    p4.listPrice = QStringLiteral("3");
    QCOMPARE(back.addLine(p4), SellsGrid::AddResult::Inserted);
    QCOMPARE(back.cell(1, SellsGrid::ColPrice), QStringLiteral("2.5"));
    QCOMPARE(back.memberSaving(), Money::parse(u"1.5"));
    QCOMPARE(memberReceiptLines(back, QString()),
             QStringList({QStringLiteral("会员卡号：******1234"), QStringLiteral("会员优惠：1.50")}));

    // Paid as the till pays it: the document is read from the grid.
    TfrmDM otherDm(*other, [] { return QStringLiteral("001"); });
    SaleDocument d;
    d.kind = TillKind::Retail;
    d.operatorNo = QStringLiteral("001");
    d.customerNo = taken->customerNo;
    d.storeNo = taken->storeNo;
    d.lines = saleLines(back);
    d.memberCardNo = back.memberCardNo();
    d.heldId = taken->id;
    d.due = back.total();
    d.handed = d.due;
    QCOMPARE(d.due, Money::parse(u"44.5")); // 35 + 4 + 2 × 1.50 + 2.50
    QVERIFY(saveSale(*other, otherDm, d).saved());
    QCOMPARE(other->scalar(QStringLiteral("SELECT HYKH FROM XSB")).toString(), QStringLiteral("8800001234"));
    QStringList stored;
    QSqlQuery q = other->exec(QStringLiteral("SELECT SPNO, SPDJ, SPSL, ZKL, ZJE, ZKJE, ZKSP FROM XSMXB ORDER BY SPNO"));
    while (q.next())
        stored << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                      .arg(q.value(0).toString(), Money::fromDb(q.value(1)).toString(), QString::number(q.value(2).toDouble()),
                           q.value(3).toString(), Money::fromDb(q.value(4)).toString(), Money::fromDb(q.value(5)).toString(),
                           q.value(6).toString());
    q.finish();
    QCOMPARE(stored, QStringList({QStringLiteral("P1|1.50|2|100|3.00|0.00|"), QStringLiteral("P2|20.00|2|88|35.00|5.00|001"),
                                  QStringLiteral("P3|4.00|1|100|4.00|1.00|002"), QStringLiteral("P4|2.50|1|100|2.50|0.00|")}));
    QCOMPARE(count(*other, "GDB"), 0);
    QCOMPARE(count(*other, "GDMXB"), 0);
}

// A sale held by the program before the member card and the hidden cells were kept: after the
// upgrade it recalls as it always did (no card, the hidden cells empty) and is paid without them.
void TestHeldSales::saleHeldByTheFormerSchemaRecallsAsBefore()
{
    QFETCH(QString, engine);
    const auto tdb = testdb::TestDatabase::atVersion(engine, 15);
    auto db = tdb->connect(QStringLiteral("till"));
    db->exec(QStringLiteral("INSERT INTO GDB (GDKIND, CZYNO, CKNO, KHNO, KHNAME, ADDR, PHONE, GDDATE, HJJE)"
                            " VALUES (0, '001', '001', '000', '老客', '', '', %1, ?)")
                 .arg(db->nowExpr()),
             {Money::fromYuan(9).toDb()});
    const qint64 id = db->scalar(QStringLiteral("SELECT MAX(GDNO) FROM GDB")).toLongLong();
    db->exec(QStringLiteral("INSERT INTO GDMXB (GDNO, HH, SPNO, SPNAME, SJ, ZK, SL, ZDJG, CKNAME, DW, YYNAME, YYNO, BQJE)"
                            " VALUES (?, 1, 'P2', '钢笔', '20', '90', '0.5', '20', '总仓库', '个', '', '', '9.00')"),
             {id});
    schema::install(*db);
    QCOMPARE(schema::installedVersion(*db), schema::currentVersion());

    const std::optional<HeldSale> taken = held::take(*db, id);
    QVERIFY(taken);
    QVERIFY(taken->memberCardNo.isEmpty());
    SellsGrid back;
    held::restore(back, *taken);
    QVERIFY(!back.hasMember());
    QCOMPARE(back.lineCount(), 1);
    QCOMPARE(back.row(1), QStringList({QString(), QStringLiteral("P2"), QStringLiteral("钢笔"), QStringLiteral("20"),
                                       QStringLiteral("90"), QStringLiteral("0.5"), QStringLiteral("9.00"),
                                       QStringLiteral("20"), QStringLiteral("10.00"), QStringLiteral("总仓库"),
                                       QStringLiteral("个"), QString(), QString()}));
    for (int c : {int(SellsGrid::ColListPrice), int(SellsGrid::ColApprover), int(SellsGrid::ColPreMemberPrice)})
        QVERIFY(back.cell(1, c).isEmpty());
    QCOMPARE(back.total(), Money::fromYuan(9));
    const QList<SaleLine> lines = saleLines(back);
    QCOMPARE(lines.size(), 1);
    QVERIFY(!lines[0].listPrice);
    QVERIFY(lines[0].approver.isEmpty());
    QCOMPARE(lines[0].discount(), Money::fromYuan(1)); // measured from its own price, as before
}

QTEST_GUILESS_MAIN(TestHeldSales)
#include "tst_heldsales.moc"
