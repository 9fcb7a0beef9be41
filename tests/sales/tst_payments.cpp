#include "data/dm/uDM.h"
#include "sales/DayBalance.h"
#include "sales/SaleSave.h"
#include "sales/Tenders.h"
#include "tests/support/TestDb.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace sales;

namespace {

Money yuan(const char *text)
{
    return Money::parse(QString::fromUtf8(text)).value();
}

// Two products with stock in store 001 and a wholesale customer.
struct Shop
{
    explicit Shop(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("c"))), dm(*db, [] { return QStringLiteral("001"); })
    {
        db->exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个')"));
        db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '供应商一')"));
        db->exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME, LXDH, LXDZ) VALUES ('K01', '批发客户甲', '5550101', '北街1号')"));
        for (const char *code : {"P1", "P2"})
            db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) VALUES (?, ?, '个', ?, ?, ?)"),
                     {QString::fromLatin1(code), QStringLiteral("商品") + QString::fromLatin1(code),
                      Money::fromYuan(20).toDb(), Money::fromYuan(1).toDb(), Money::fromYuan(8).toDb()});
        Transaction tx(*db);
        for (const char *code : {"P1", "P2"})
            QVERIFY(dm.SaveInStore(QStringLiteral("J1"), QStringLiteral("FJ1"), QString(), QStringLiteral("S01"), QString(),
                                   QDateTime::currentDateTime(), QString(), QString::fromLatin1(code), QString(),
                                   QStringLiteral("个"), 50, Money::fromYuan(8), QStringLiteral("WJ1"), QStringLiteral("001")));
        tx.commit();
        tenders = readTenders(*db);
    }

    int count(const QString &table)
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    QStringList rows(const QString &sql, const QVariantList &values = {})
    {
        QStringList out;
        QSqlQuery q = db->exec(sql, values);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QString() : q.value(i).toString());
            out << cells.join(u'|');
        }
        return out;
    }

    // A retail sale of 72.10 (P1 3 x 12.5, P2 2 x 17.3) or a wholesale one of 100.00 (P2 5 x 20).
    SaleDocument sale(TillKind kind, const QList<TenderLine> &lines, Money cashHanded = Money())
    {
        SaleDocument d;
        d.kind = kind;
        d.operatorNo = QStringLiteral("001");
        d.storeNo = QStringLiteral("001");
        if (kind == TillKind::Retail) {
            d.due = yuan("72.10");
            d.customerNo = QStringLiteral("000");
            d.lines = {{QStringLiteral("P1"), QStringLiteral("商品P1"), yuan("12.5"), Money::fromYuan(100), 3, QStringLiteral("个"), {}},
                       {QStringLiteral("P2"), QStringLiteral("商品P2"), yuan("17.3"), Money::fromYuan(100), 2, QStringLiteral("个"), {}}};
        } else {
            d.due = yuan("100");
            d.customerNo = QStringLiteral("K01");
            d.customerName = QStringLiteral("批发客户甲");
            d.lines = {{QStringLiteral("P2"), QStringLiteral("商品P2"), yuan("20"), Money::fromYuan(100), 5, QStringLiteral("个"), {}}};
        }
        d.handed = cashHanded;
        if (!lines.isEmpty()) {
            SplitPayment split(kind, d.due, tenders);
            split.setLines(lines);
            d.handed = split.tendered();
            d.split = split;
        }
        return d;
    }

    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
    QList<Tender> tenders;
};

// The tenders of a new shop, as every branch of the program knows them.
QList<Tender> shopTenders()
{
    return {{QStringLiteral("01"), QStringLiteral("现金"), true, true, true, false},
            {QStringLiteral("02"), QStringLiteral("银行卡"), false, false, true, false},
            {QStringLiteral("03"), QStringLiteral("微信支付"), false, false, true, false},
            {QStringLiteral("04"), QStringLiteral("支付宝"), false, false, true, false},
            {QStringLiteral("05"), QStringLiteral("储值卡"), false, false, false, false},
            {QStringLiteral("06"), QStringLiteral("挂账"), false, false, true, true}};
}

TenderLine tl(const char *code, const char *amount, const char *reference = "")
{
    return {QString::fromLatin1(code), yuan(amount), QString::fromUtf8(reference)};
}

} // namespace

class TestPayments : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void newShopHasTheAgreedTenders_data() { testdb::addEngineRows(); }
    void newShopHasTheAgreedTenders();
    void splitVerdicts_data();
    void splitVerdicts();
    void changeComesFromCashOnly();

    void cardAndCashWithChangeFromCash_data() { testdb::addEngineRows(); }
    void cardAndCashWithChangeFromCash();
    void refusedTendersWriteNothing_data();
    void refusedTendersWriteNothing();
    void wholesaleWeChatRestOnAccount_data() { testdb::addEngineRows(); }
    void wholesaleWeChatRestOnAccount();
    void allCashAddsNoStatement_data() { testdb::addEngineRows(); }
    void allCashAddsNoStatement();
    void dayEndPerTender_data() { testdb::addEngineRows(); }
    void dayEndPerTender();
};

void TestPayments::newShopHasTheAgreedTenders()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    QStringList read;
    for (const Tender &t : shop.tenders)
        read << QStringLiteral("%1 %2 %3%4%5%6").arg(t.code, t.name).arg(t.givesChange).arg(t.opensDrawer).arg(t.inUse).arg(t.wholesaleOnly);
    QCOMPARE(read, QStringList({QStringLiteral("01 现金 1110"), QStringLiteral("02 银行卡 0010"),
                                QStringLiteral("03 微信支付 0010"), QStringLiteral("04 支付宝 0010"),
                                QStringLiteral("05 储值卡 0000"), QStringLiteral("06 挂账 0011")}));
    // The first operator may edit the tenders and give any discount.
    QCOMPARE(shop.rows(QStringLiteral("SELECT RSFUN, RSRIGHT FROM SYSRIGHTSET WHERE RSFUN IN ('miTender', 'miDiscount') "
                                      "AND BNNO = '001' ORDER BY RSFUN")),
             QStringList({QStringLiteral("miDiscount|1"), QStringLiteral("miTender|1")}));
    QCOMPARE(shop.rows(QStringLiteral("SELECT MENUTYPE FROM MENU WHERE MENUNO = 'miTender'")), QStringList{QStringLiteral("SysSet")});
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT ZKXE FROM BMAN WHERE BNNO = '001'")).toInt(), 100);
    // Which tenders each till offers as lines: never the stored-value card (not in use) nor on account.
    QStringList retail, wholesale;
    for (const Tender &t : offeredTenders(shop.tenders, TillKind::Retail))
        retail << t.code;
    for (const Tender &t : offeredTenders(shop.tenders, TillKind::Wholesale))
        wholesale << t.code;
    QCOMPARE(retail, QStringList({"01", "02", "03", "04"}));
    QCOMPARE(wholesale, retail);
}

void TestPayments::splitVerdicts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<TenderLine>>("lines");
    QTest::addColumn<int>("verdict");
    const int retail = int(TillKind::Retail), wholesale = int(TillKind::Wholesale);
    QTest::newRow("exact card") << retail << QList<TenderLine>{tl("02", "72.10")} << int(TenderVerdict::Ok);
    QTest::newRow("card and cash over") << retail << QList<TenderLine>{tl("02", "50"), tl("01", "30")} << int(TenderVerdict::Ok);
    QTest::newRow("none") << retail << QList<TenderLine>{} << int(TenderVerdict::Empty);
    QTest::newRow("short by a cent") << retail << QList<TenderLine>{tl("02", "50"), tl("01", "22.09")} << int(TenderVerdict::Short);
    QTest::newRow("card over the due") << retail << QList<TenderLine>{tl("02", "72.11")} << int(TenderVerdict::NonCashOver);
    QTest::newRow("two phones over the due") << retail << QList<TenderLine>{tl("03", "40"), tl("04", "40")} << int(TenderVerdict::NonCashOver);
    QTest::newRow("zero line") << retail << QList<TenderLine>{tl("01", "0"), tl("02", "72.10")} << int(TenderVerdict::BadAmount);
    QTest::newRow("negative line") << retail << QList<TenderLine>{tl("01", "-1"), tl("02", "72.10")} << int(TenderVerdict::BadAmount);
    QTest::newRow("finer than a cent") << retail << QList<TenderLine>{tl("01", "72.105")} << int(TenderVerdict::BadAmount);
    QTest::newRow("card not in use") << retail << QList<TenderLine>{tl("05", "72.10")} << int(TenderVerdict::UnknownTender);
    QTest::newRow("on account as a line") << wholesale << QList<TenderLine>{tl("06", "100")} << int(TenderVerdict::UnknownTender);
    QTest::newRow("unknown code") << retail << QList<TenderLine>{tl("99", "72.10")} << int(TenderVerdict::UnknownTender);
    QTest::newRow("reference too long") << retail
                                        << QList<TenderLine>{tl("03", "72.10", "商户单号商户单号商户单号商户单号商户单号1")}
                                        << int(TenderVerdict::ReferenceTooLong);
    QTest::newRow("wholesale short is on account") << wholesale << QList<TenderLine>{tl("03", "60")} << int(TenderVerdict::Ok);
    QTest::newRow("wholesale card over") << wholesale << QList<TenderLine>{tl("02", "100.01")} << int(TenderVerdict::NonCashOver);
}

void TestPayments::splitVerdicts()
{
    QFETCH(int, kind);
    QFETCH(QList<TenderLine>, lines);
    QFETCH(int, verdict);
    SplitPayment p(TillKind(kind), kind == int(TillKind::Retail) ? yuan("72.10") : yuan("100"), shopTenders());
    p.setLines(lines);
    QCOMPARE(int(p.check()), verdict);
    QCOMPARE(p.message(p.check()).isEmpty(), verdict == int(TenderVerdict::Ok));
}

void TestPayments::changeComesFromCashOnly()
{
    // Cash before and after a card: the change is paid from the cash, the card's row keeps its amount.
    SplitPayment p(TillKind::Retail, yuan("72.10"), shopTenders());
    p.setLines({tl("01", "5"), tl("02", "50", "6222"), tl("01", "20")});
    QCOMPARE(p.check(), TenderVerdict::Ok);
    QCOMPARE(p.change(), yuan("2.90"));
    QCOMPARE(p.takings(), yuan("72.10"));
    QVERIFY(!p.allCash());
    QVERIFY(p.opensDrawer());
    const QList<StoredTender> rows = p.stored();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].taken, yuan("5"));
    QCOMPARE(rows[1].taken, yuan("50"));
    QCOMPARE(rows[1].reference, QStringLiteral("6222"));
    QCOMPARE(rows[2].taken, yuan("17.10"));
    QCOMPARE(rows[2].tendered, yuan("20"));
    // Change larger than the last cash line takes the rest from the earlier one.
    p.setLines({tl("01", "10"), tl("02", "70"), tl("01", "1")});
    QCOMPARE(p.change(), yuan("8.90"));
    const QList<StoredTender> spread = p.stored();
    QCOMPARE(spread[2].taken, Money());
    QCOMPARE(spread[0].taken, yuan("2.10"));
    Money taken;
    for (const StoredTender &r : spread)
        taken += r.taken;
    QCOMPARE(taken, yuan("72.10"));
    // A phone payment alone opens no drawer; one cash line without a reference is all cash.
    p.setLines({tl("03", "72.10")});
    QVERIFY(!p.opensDrawer());
    p.setLines({tl("01", "100")});
    QVERIFY(p.allCash());
}

void TestPayments::cardAndCashWithChangeFromCash()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    const SaveResult r = saveSale(*shop.db, shop.dm,
                                  shop.sale(TillKind::Retail, {tl("02", "50", "6222"), tl("01", "30")}));
    QCOMPARE(int(r.status), int(SaveStatus::Saved));
    QCOMPARE(shop.rows(QStringLiteral("SELECT HH, FKNO, CAST(FKJE AS BIGINT), CAST(SFJE AS BIGINT), CKHM FROM XSFKB "
                                      "WHERE XSNO = ? ORDER BY HH"),
                       {r.saleNo}),
             QStringList({QStringLiteral("1|02|500000|500000|6222"), QStringLiteral("2|01|221000|300000|")}));
    // The takings are what the tenders took: 80 tendered less 7.90 change.
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(SKMONEY AS BIGINT) FROM SYYSKB WHERE XSNO = ?"), {r.saleNo}),
             QStringList{QStringLiteral("721000")});
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(SPZE AS BIGINT), CAST(SKZE AS BIGINT) FROM XSB WHERE XSNO = ?"), {r.saleNo}),
             QStringList{QStringLiteral("721000|800000")});
}

void TestPayments::refusedTendersWriteNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QList<TenderLine>>("lines");
    QTest::addColumn<QString>("message");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("short"))))
            << e << QList<TenderLine>{tl("02", "50"), tl("01", "20")} << QStringLiteral("付款金额不足，还差2.10元！");
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("card over"))))
            << e << QList<TenderLine>{tl("02", "80")} << QStringLiteral("非现金付款超过应收金额，只有现金可以找零，请修改！");
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("stored-value card off"))))
            << e << QList<TenderLine>{tl("05", "72.10")} << QStringLiteral("该付款方式不可用，请重新选择！");
    }
}

void TestPayments::refusedTendersWriteNothing()
{
    QFETCH(QString, engine);
    QFETCH(QList<TenderLine>, lines);
    QFETCH(QString, message);
    Shop shop(engine);
    const SaveResult r = saveSale(*shop.db, shop.dm, shop.sale(TillKind::Retail, lines));
    QCOMPARE(int(r.status), int(SaveStatus::BadAmount));
    QCOMPARE(saveMessage(r), message);
    for (const char *table : {"XSB", "XSMXB", "SYYSKB", "XSFKB", "XSCBB"})
        QCOMPARE(shop.count(QString::fromLatin1(table)), 0);
    // No number was used up: the next sale paid in full takes the first one.
    const SaveResult ok = saveSale(*shop.db, shop.dm, shop.sale(TillKind::Retail, {tl("02", "72.10")}));
    QCOMPARE(int(ok.status), int(SaveStatus::Saved));
    QVERIFY2(ok.saleNo.endsWith(u"001001"), qPrintable(ok.saleNo));
}

void TestPayments::wholesaleWeChatRestOnAccount()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    const SaveResult r = saveSale(*shop.db, shop.dm,
                                  shop.sale(TillKind::Wholesale, {tl("03", "60", "4200001234202612180001")}));
    QCOMPARE(int(r.status), int(SaveStatus::Saved));
    QCOMPARE(shop.rows(QStringLiteral("SELECT FKNO, CAST(FKJE AS BIGINT), CAST(SFJE AS BIGINT), CKHM FROM XSFKB "
                                      "WHERE XSNO = ? ORDER BY HH"),
                       {r.saleNo}),
             QStringList({QStringLiteral("03|600000|600000|4200001234202612180001"), QStringLiteral("06|400000|0|")}));
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(SPZE AS BIGINT), CAST(SKZE AS BIGINT), KHLX FROM XSB WHERE XSNO = ?"), {r.saleNo}),
             QStringList{QStringLiteral("1000000|600000|P")});
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(SKMONEY AS BIGINT) FROM SYYSKB WHERE XSNO = ?"), {r.saleNo}),
             QStringList{QStringLiteral("600000")});
    // The customer's account owes the 40 not paid, as with cash handed short.
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT CAST(YE AS BIGINT) FROM KHJSWLB WHERE KHNO = 'K01' "
                                            "ORDER BY JSNO DESC LIMIT 1")).toLongLong(),
             yuan("40").raw());
}

void TestPayments::allCashAddsNoStatement()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    Db &db = *shop.db;
    // Warm the statement cache, then count: cash as today, one cash line, and a card-and-cash split.
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {}, yuan("100"))).saved());
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {tl("02", "50"), tl("01", "30")})).saved());
    const auto statements = [&](const SaleDocument &d) {
        const qint64 before = db.counts().executed;
        [&] { QVERIFY(saveSale(db, shop.dm, d).saved()); }();
        return db.counts().executed - before;
    };
    const qint64 cash = statements(shop.sale(TillKind::Retail, {}, yuan("100")));
    QCOMPARE(statements(shop.sale(TillKind::Retail, {tl("01", "100")})), cash);
    QCOMPARE(statements(shop.sale(TillKind::Retail, {tl("02", "50"), tl("01", "30")})), cash + 1);
    QCOMPARE(shop.count(QStringLiteral("XSFKB")), 4);
}

void TestPayments::dayEndPerTender()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    Db &db = *shop.db;
    // Cash alone (72.10), card and cash with change (50 + 22.10 of 30), WeChat Pay alone (72.10), and a
    // wholesale sale of 100 paid 60 by Alipay with 40 on account.
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {}, yuan("100"))).saved());
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {tl("02", "50"), tl("01", "30")})).saved());
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {tl("03", "72.10")})).saved());
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Wholesale, {tl("04", "60")})).saved());
    const CashierTakings takings = shop.dm.ReadCashierTakings(QStringLiteral("001"), QDate::currentDate());
    QCOMPARE(takings.total, yuan("276.30"));
    const QList<TenderTaking> byTender = tenderTakings(db, takings);
    QStringList shown;
    Money sum;
    for (const TenderTaking &t : byTender) {
        shown << t.code + u' ' + t.name + u' ' + t.due.toString();
        sum += t.due;
    }
    QCOMPARE(shown, QStringList({QStringLiteral("01 现金 94.20"), QStringLiteral("02 银行卡 50.00"),
                                 QStringLiteral("03 微信支付 72.10"), QStringLiteral("04 支付宝 60.00")}));
    QCOMPARE(sum, takings.total);
    QCOMPARE(cashDue(byTender), yuan("94.20"));

    // The cash counted is 0.20 short; the other tenders go in as recorded.
    QCOMPARE(int(handIn(shop.dm, QStringLiteral("001"), takings, byTender, QDateTime::currentDateTime(),
                        QStringLiteral("系统管理员"), QStringLiteral("94.00"))),
             int(HandInStatus::Saved));
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(SJJE AS BIGINT), CAST(YJJE AS BIGINT) FROM SYYJKB")),
             QStringList{QStringLiteral("2761000|2763000")});
    QCOMPARE(shop.rows(QStringLiteral("SELECT FKNO, CAST(YJJE AS BIGINT), CAST(SJJE AS BIGINT) FROM SYYJKMXB ORDER BY FKNO")),
             QStringList({QStringLiteral("01|942000|940000"), QStringLiteral("02|500000|500000"),
                          QStringLiteral("03|721000|721000"), QStringLiteral("04|600000|600000")}));
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM SYYSKB WHERE JKFLAG = 0")).toInt(), 0);
    // Nothing left for the day; a cash count that is not money records nothing.
    const CashierTakings again = shop.dm.ReadCashierTakings(QStringLiteral("001"), QDate::currentDate());
    QVERIFY(tenderTakings(db, again).isEmpty());
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {tl("02", "72.10")})).saved());
    const CashierTakings card = shop.dm.ReadCashierTakings(QStringLiteral("001"), QDate::currentDate());
    QCOMPARE(int(handIn(shop.dm, QStringLiteral("001"), card, tenderTakings(db, card), QDateTime::currentDateTime(),
                        QStringLiteral("系统管理员"), QStringLiteral("abc"))),
             int(HandInStatus::NotANumber));
    QCOMPARE(shop.count(QStringLiteral("SYYJKB")), 1);
    QCOMPARE(shop.count(QStringLiteral("SYYJKMXB")), 4);
}

QTEST_GUILESS_MAIN(TestPayments)
#include "tst_payments.moc"
