/*
 * Checks how a sale is paid, discounted, saved and reported, from plain arithmetic up to a
 * cashier's whole day. The database tests take an engine name from their data row, build their own
 * Shop on it, pass documents made by Shop::sale() to saveSale() and compare the stored rows as
 * text. The tests without a database use shopTenders() instead. Amounts cast to BIGINT are in
 * units of 1/10000 yuan, so 721000 is 72.10. Day-end and shift figures are worked out from sales
 * saved earlier in the same test, so the order of steps inside a test matters.
 */
#include "data/dm/uDM.h"
#include "core/Password.h"
#include "sales/DayBalance.h"
#include "sales/Discounts.h"
#include "sales/HeldSales.h"
#include "sales/ShiftReport.h"
#include "sales/SaleSave.h"
#include "sales/Tenders.h"
#include "tests/support/TestDb.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace sales;

namespace {

// The text must be an amount Money::parse accepts, because value() throws on an empty optional.
// Amounts finer than a cent, such as 72.105, do parse; the tests rely on this to hand them to the
// code that must refuse them.
Money yuan(const char *text)
{
    return Money::parse(QString::fromUtf8(text)).value();
}

// Two products with stock in store 001 and a wholesale customer.
struct Shop
{
    // The initialisers depend on the order in which the members are declared: db is opened from
    // tdb, and dm takes a reference to *db. The lambda gives dm the number 001, the same operator
    // and store number that sale() puts in its documents.
    explicit Shop(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("c"))), dm(*db, [] { return QStringLiteral("001"); })
    {
        db->exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个')"));
        db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '供应商一')"));
        db->exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME, LXDH, LXDZ) VALUES ('K01', '批发客户甲', '5550101', '北街1号')"));
        // Both products get the same three prices, 20, 1 and 8. The 20 is the catalogue price from
        // which discountedLinesStored() works out its stored discounts.
        for (const char *code : {"P1", "P2"})
            db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) VALUES (?, ?, '个', ?, ?, ?)"),
                     {QString::fromLatin1(code), QStringLiteral("商品") + QString::fromLatin1(code),
                      Money::fromYuan(20).toDb(), Money::fromYuan(1).toDb(), Money::fromYuan(8).toDb()});
        // Both goods receipts go into one transaction. 50 pieces of each product are enough for
        // the longest test: shiftFiguresMatchTheStoredRows() sells 18 of P1 and 17 of P2.
        Transaction tx(*db);
        for (const char *code : {"P1", "P2"})
            QVERIFY(dm.SaveInStore(QStringLiteral("J1"), QStringLiteral("FJ1"), QString(), QStringLiteral("S01"), QString(),
                                   QDateTime::currentDateTime(), QString(), QString::fromLatin1(code), QString(),
                                   QStringLiteral("个"), 50, Money::fromYuan(8), QStringLiteral("WJ1"), QStringLiteral("001")));
        tx.commit();
        // A stored-value card with 50.00 on it.
        db->exec(QStringLiteral("INSERT INTO BSTORECARD (BSCARDNO, BSTOTALMONEY, BSOVERMONEY) VALUES ('C1', ?, ?)"),
                 {Money::fromYuan(50).toDb(), Money::fromYuan(50).toDb()});
        // Read back from the database instead of taken from shopTenders(), so that splits built by
        // sale() use the tenders the shop really stores.
        tenders = readTenders(*db);
    }

    // The table name is put into the SQL text because an identifier cannot be bound as a
    // parameter. Pass fixed table names only.
    int count(const QString &table)
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    // Turns a result into one string per row, with the cells joined by '|', so that a whole table
    // can be compared in one QCOMPARE. NULL and an empty text both give an empty cell: a tender
    // row without a reference ends in a bare '|', as in "2|01|221000|300000|". Queries need an
    // ORDER BY when more than one row can come back.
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
            // The split gets its due and tenders first and its lines second, and is copied into
            // the document only when complete. For lines of 50 and 30, handed becomes 80 although
            // 72.10 is due; the change is left for the save to work out.
            SplitPayment split(kind, d.due, tenders);
            split.setLines(lines);
            d.handed = split.tendered();
            d.split = split;
        }
        return d;
    }

    // The order of these members matters. They are built from top to bottom and destroyed from
    // bottom to top, so dm goes before the connection it refers to, and the connection before its
    // database.
    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
    QList<Tender> tenders;
};

// The tenders of a new shop, as every branch of the program knows them.
QList<Tender> shopTenders()
{
    // The four flags are givesChange, opensDrawer, inUse and wholesaleOnly, in that order. Cash
    // alone gives change and opens the drawer, and 06 alone is limited to wholesale. The list has
    // to agree with the rows that newShopHasTheAgreedTenders() expects from the database, or the
    // tests without a database would check other rules than the shop's.
    return {{QStringLiteral("01"), QStringLiteral("现金"), true, true, true, false},
            {QStringLiteral("02"), QStringLiteral("银行卡"), false, false, true, false},
            {QStringLiteral("03"), QStringLiteral("微信支付"), false, false, true, false},
            {QStringLiteral("04"), QStringLiteral("支付宝"), false, false, true, false},
            {QStringLiteral("05"), QStringLiteral("储值卡"), false, false, true, false},
            {QStringLiteral("06"), QStringLiteral("挂账"), false, false, true, true}};
}

// Makes one tender line from code, amount and reference. The reference is read as UTF-8 because
// one test passes Chinese text; for tender 05 it holds the card number, for example "C1".
TenderLine tl(const char *code, const char *amount, const char *reference = "")
{
    return {QString::fromLatin1(code), yuan(amount), QString::fromUtf8(reference)};
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for every row its
// _data partner adds. Slots whose partner calls addEngineRows() fetch the "engine" column and so
// run once per engine. A new database test needs such a partner, or its QFETCH finds no column.
class TestPayments : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the first test. Code that formats numbers with the default QLocale then gives
    // the same text on any machine, which matters because many tests compare whole strings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void newShopHasTheAgreedTenders_data() { testdb::addEngineRows(); }
    void newShopHasTheAgreedTenders();
    void splitVerdicts_data();
    void splitVerdicts();
    void changeComesFromCashOnly();

    void cardAndCashWithChangeFromCash_data() { testdb::addEngineRows(); }
    void cardAndCashWithChangeFromCash();
    void storedValueCardPaysInTheSale_data() { testdb::addEngineRows(); }
    void storedValueCardPaysInTheSale();
    void refusedTendersWriteNothing_data();
    void refusedTendersWriteNothing();
    void wholesaleWeChatRestOnAccount_data() { testdb::addEngineRows(); }
    void wholesaleWeChatRestOnAccount();
    void allCashAddsNoStatement_data() { testdb::addEngineRows(); }
    void allCashAddsNoStatement();
    void dayEndPerTender_data() { testdb::addEngineRows(); }
    void dayEndPerTender();

    void discountVerdicts_data();
    void discountVerdicts();
    void discountArithmetic();
    void managerApproval_data() { testdb::addEngineRows(); }
    void managerApproval();
    void discountedLinesStored_data() { testdb::addEngineRows(); }
    void discountedLinesStored();
    void shiftFiguresMatchTheStoredRows_data() { testdb::addEngineRows(); }
    void shiftFiguresMatchTheStoredRows();
};

void TestPayments::newShopHasTheAgreedTenders()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    QStringList read;
    // The flags are appended as 1 or 0 in the order givesChange, opensDrawer, inUse,
    // wholesaleOnly, so "1110" for cash reads as yes, yes, yes, no.
    for (const Tender &t : shop.tenders)
        read << QStringLiteral("%1 %2 %3%4%5%6").arg(t.code, t.name).arg(t.givesChange).arg(t.opensDrawer).arg(t.inUse).arg(t.wholesaleOnly);
    QCOMPARE(read, QStringList({QStringLiteral("01 现金 1110"), QStringLiteral("02 银行卡 0010"),
                                QStringLiteral("03 微信支付 0010"), QStringLiteral("04 支付宝 0010"),
                                QStringLiteral("05 储值卡 0010"), QStringLiteral("06 挂账 0011")}));
    // The first operator may edit the tenders and give any discount.
    QCOMPARE(shop.rows(QStringLiteral("SELECT RSFUN, RSRIGHT FROM SYSRIGHTSET WHERE RSFUN IN ('miTender', 'miDiscount') "
                                      "AND BNNO = '001' ORDER BY RSFUN")),
             QStringList({QStringLiteral("miDiscount|1"), QStringLiteral("miTender|1")}));
    QCOMPARE(shop.rows(QStringLiteral("SELECT MENUTYPE FROM MENU WHERE MENUNO = 'miTender'")), QStringList{QStringLiteral("SysSet")});
    // This limit of 100 percent counts only together with the miDiscount right checked above;
    // managerApproval() shows that a limit without the right allows nothing.
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT ZKXE FROM BMAN WHERE BNNO = '001'")).toInt(), 100);
    // Which tenders each till offers as lines: never on account; the stored-value card only at retail.
    QStringList retail, wholesale;
    for (const Tender &t : offeredTenders(shop.tenders, TillKind::Retail))
        retail << t.code;
    for (const Tender &t : offeredTenders(shop.tenders, TillKind::Wholesale))
        wholesale << t.code;
    // The lists are compared in order, so offeredTenders() has to keep the order of the codes as
    // well as leave out the right ones.
    QCOMPARE(retail, QStringList({"01", "02", "03", "04", "05"}));
    QCOMPARE(wholesale, QStringList({"01", "02", "03", "04"}));
}

// The amounts fit a due of 72.10 at retail and 100 at wholesale, which splitVerdicts() sets by
// kind. Changing either due there makes these rows meaningless.
void TestPayments::splitVerdicts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<TenderLine>>("lines");
    QTest::addColumn<int>("verdict");
    const int retail = int(TillKind::Retail), wholesale = int(TillKind::Wholesale);
    QTest::newRow("exact card") << retail << QList<TenderLine>{tl("02", "72.10")} << int(TenderVerdict::Ok);
    // 50 + 30 is 80, which is 7.90 too much, but the cash line of 30 can give that back.
    QTest::newRow("card and cash over") << retail << QList<TenderLine>{tl("02", "50"), tl("01", "30")} << int(TenderVerdict::Ok);
    QTest::newRow("none") << retail << QList<TenderLine>{} << int(TenderVerdict::Empty);
    QTest::newRow("short by a cent") << retail << QList<TenderLine>{tl("02", "50"), tl("01", "22.09")} << int(TenderVerdict::Short);
    QTest::newRow("card over the due") << retail << QList<TenderLine>{tl("02", "72.11")} << int(TenderVerdict::NonCashOver);
    // 40 + 40 is over the due although neither line is on its own, so the check has to add up the
    // non-cash lines. No cash line is there to give the 7.90 back.
    QTest::newRow("two phones over the due") << retail << QList<TenderLine>{tl("03", "40"), tl("04", "40")} << int(TenderVerdict::NonCashOver);
    // The card line already pays the due exactly. The verdict must therefore come from looking at
    // the amount of each line, not just at the sum.
    QTest::newRow("zero line") << retail << QList<TenderLine>{tl("01", "0"), tl("02", "72.10")} << int(TenderVerdict::BadAmount);
    QTest::newRow("negative line") << retail << QList<TenderLine>{tl("01", "-1"), tl("02", "72.10")} << int(TenderVerdict::BadAmount);
    QTest::newRow("finer than a cent") << retail << QList<TenderLine>{tl("01", "72.105")} << int(TenderVerdict::BadAmount);
    QTest::newRow("stored-value card at wholesale") << wholesale << QList<TenderLine>{tl("05", "100", "C1")}
                                                   << int(TenderVerdict::UnknownTender);
    // Tender 06 is in the tender list and meant for wholesale, yet it is refused as an entered
    // line. The save adds that row itself from the part left unpaid, as
    // wholesaleWeChatRestOnAccount() shows.
    QTest::newRow("on account as a line") << wholesale << QList<TenderLine>{tl("06", "100")} << int(TenderVerdict::UnknownTender);
    QTest::newRow("unknown code") << retail << QList<TenderLine>{tl("99", "72.10")} << int(TenderVerdict::UnknownTender);
    // The amount is exact, so only the reference can cause the refusal. It has 21 characters,
    // while wholesaleWeChatRestOnAccount() saves a reference of 22 digits; the two tests together
    // do not fit a limit that simply counts characters.
    QTest::newRow("reference too long") << retail
                                        << QList<TenderLine>{tl("03", "72.10", "商户单号商户单号商户单号商户单号商户单号1")}
                                        << int(TenderVerdict::ReferenceTooLong);
    // At retail 60 of 100 would be Short. At wholesale the missing 40 goes on the customer's
    // account, so a total below the due is accepted.
    QTest::newRow("wholesale short is on account") << wholesale << QList<TenderLine>{tl("03", "60")} << int(TenderVerdict::Ok);
    QTest::newRow("wholesale card over") << wholesale << QList<TenderLine>{tl("02", "100.01")} << int(TenderVerdict::NonCashOver);
}

void TestPayments::splitVerdicts()
{
    QFETCH(int, kind);
    QFETCH(QList<TenderLine>, lines);
    QFETCH(int, verdict);
    // Kind and verdict travel through the data table as int and are cast back here. The tenders
    // come from shopTenders(), so this test needs no database.
    SplitPayment p(TillKind(kind), kind == int(TillKind::Retail) ? yuan("72.10") : yuan("100"), shopTenders());
    p.setLines(lines);
    QCOMPARE(int(p.check()), verdict);
    // The message must be empty exactly when the verdict is Ok: a refusal without a text, or a
    // text on a good split, fails here.
    QCOMPARE(p.message(p.check()).isEmpty(), verdict == int(TenderVerdict::Ok));
}

void TestPayments::changeComesFromCashOnly()
{
    // Cash before and after a card: the change is paid from the cash, the card's row keeps its amount.
    SplitPayment p(TillKind::Retail, yuan("72.10"), shopTenders());
    // 5 + 50 + 20 is 75 against 72.10, so 2.90 goes back. The last cash line gives it and keeps
    // 17.10, while the first cash line keeps its full 5.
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
    // tendered stays what the customer handed over, 20, while taken is what the shop keeps, 17.10.
    // The rows of XSFKB store both.
    QCOMPARE(rows[2].tendered, yuan("20"));
    // Change larger than the last cash line takes the rest from the earlier one.
    p.setLines({tl("01", "10"), tl("02", "70"), tl("01", "1")});
    QCOMPARE(p.change(), yuan("8.90"));
    const QList<StoredTender> spread = p.stored();
    // The last cash line gives its whole 1 and the first one the other 7.90, leaving 0 and 2.10.
    // The emptied line stays in the list as a row of zero, and the three rows still add up to the
    // due: 2.10 + 70 + 0.
    QCOMPARE(spread[2].taken, Money());
    QCOMPARE(spread[0].taken, yuan("2.10"));
    Money taken;
    for (const StoredTender &r : spread)
        taken += r.taken;
    QCOMPARE(taken, yuan("72.10"));
    // A phone payment alone opens no drawer; one cash line without a reference is all cash.
    p.setLines({tl("03", "72.10")});
    QVERIFY(!p.opensDrawer());
    // Paying too much does not matter here: 100 in one cash line still counts as all cash.
    // allCashAddsNoStatement() shows that such a sale is saved like one without a split.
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
    // HH numbers the tender rows from 1 in the order entered. FKJE is the amount taken and SFJE
    // the amount tendered: the cash row holds 22.10 of the 30 handed over, since 7.90 went back as
    // change.
    QCOMPARE(shop.rows(QStringLiteral("SELECT HH, FKNO, CAST(FKJE AS BIGINT), CAST(SFJE AS BIGINT), CKHM FROM XSFKB "
                                      "WHERE XSNO = ? ORDER BY HH"),
                       {r.saleNo}),
             QStringList({QStringLiteral("1|02|500000|500000|6222"), QStringLiteral("2|01|221000|300000|")}));
    // The takings are what the tenders took: 80 tendered less 7.90 change.
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(SKMONEY AS BIGINT) FROM SYYSKB WHERE XSNO = ?"), {r.saleNo}),
             QStringList{QStringLiteral("721000")});
    // SPZE is the due of 72.10, while SKZE keeps the full 80 handed over. SKZE therefore must not
    // be summed as takings; SYYSKB has the amount without the change.
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(SPZE AS BIGINT), CAST(SKZE AS BIGINT) FROM XSB WHERE XSNO = ?"), {r.saleNo}),
             QStringList{QStringLiteral("721000|800000")});
}

void TestPayments::storedValueCardPaysInTheSale()
{
    QFETCH(QString, engine);
    // What the window checks against a card's balance: that card's lines only.
    QCOMPARE(takenFromStoreCard({tl("05", "3", "C1"), tl("02", "4", "C1"), tl("05", "2", "C2"), tl("05", "1.5", "C1")},
                                QStringLiteral("C1")),
             yuan("4.5"));
    Shop shop(engine);
    // 30 of the card's 50, the rest in cash with change; then the card's last 20 with a bank card.
    const SaveResult part = saveSale(*shop.db, shop.dm,
                                     shop.sale(TillKind::Retail, {tl("05", "30", "C1"), tl("01", "50")}));
    QCOMPARE(int(part.status), int(SaveStatus::Saved));
    // 20 + 52.10 pays 72.10 exactly. The 20 is all that the first sale left on the card, so this
    // also shows that a payment may bring the balance down to zero.
    const SaveResult rest = saveSale(*shop.db, shop.dm,
                                     shop.sale(TillKind::Retail, {tl("05", "20", "C1"), tl("02", "52.10", "6222")}));
    QCOMPARE(int(rest.status), int(SaveStatus::Saved));
    QCOMPARE(shop.rows(QStringLiteral("SELECT XSNO, FKNO, CAST(FKJE AS BIGINT), CKHM FROM XSFKB WHERE FKNO = '05' ORDER BY XSNO")),
             QStringList({part.saleNo + QStringLiteral("|05|300000|C1"), rest.saleNo + QStringLiteral("|05|200000|C1")}));
    // The ledger holds each payment with its sale, and the balance is the loaded total less them.
    QCOMPARE(shop.rows(QStringLiteral("SELECT XSNO, LX, CAST(JE AS BIGINT), CAST(YE AS BIGINT) FROM CZKMXB ORDER BY MXNO")),
             QStringList({part.saleNo + QStringLiteral("|消费|-300000|200000"),
                          rest.saleNo + QStringLiteral("|消费|-200000|0")}));
    // A payment lowers BSOVERMONEY only; BSTOTALMONEY keeps the 50 that was loaded.
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(BSTOTALMONEY AS BIGINT), CAST(BSOVERMONEY AS BIGINT) FROM BSTORECARD")),
             QStringList{QStringLiteral("500000|0")});
    // An empty card refuses the next sale whole: no sale, no tender row, no ledger row.
    const SaveResult refused = saveSale(*shop.db, shop.dm,
                                        shop.sale(TillKind::Retail, {tl("05", "0.01", "C1"), tl("01", "72.09")}));
    QCOMPARE(int(refused.status), int(SaveStatus::BadAmount));
    QCOMPARE(saveMessage(refused), QStringLiteral("储值卡余额不足，余额为0.00元！"));
    QCOMPARE(shop.count(QStringLiteral("XSB")), 2);
    // Two saved sales with two tender lines each give the 4 rows.
    QCOMPARE(shop.count(QStringLiteral("XSFKB")), 4);
    QCOMPARE(shop.count(QStringLiteral("CZKMXB")), 2);
}

void TestPayments::refusedTendersWriteNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QList<TenderLine>>("lines");
    QTest::addColumn<QString>("message");
    // Every case is added once per engine, with the engine in the row name so that the names stay
    // different. All cases share the status BadAmount, so it is the message that tells the reasons
    // apart.
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("short"))))
            << e << QList<TenderLine>{tl("02", "50"), tl("01", "20")} << QStringLiteral("付款金额不足，还差2.10元！");
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("card over"))))
            << e << QList<TenderLine>{tl("02", "80")} << QStringLiteral("非现金付款超过应收金额，只有现金可以找零，请修改！");
        // The card's balance is checked by the save itself, whatever the window saw.
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("stored-value card short"))))
            << e << QList<TenderLine>{tl("05", "50.01", "C1"), tl("01", "22.09")}
            << QStringLiteral("储值卡余额不足，余额为50.00元！");
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("unknown stored-value card"))))
            << e << QList<TenderLine>{tl("05", "10", "C9"), tl("01", "62.10")} << QStringLiteral("该储值卡不存在，请重新刷卡！");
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
    // The tables cover the sale, its lines, the takings, the tenders, the cost rows and the card
    // ledger. A row left in one of them would mean that the save wrote something before it
    // refused.
    for (const char *table : {"XSB", "XSMXB", "SYYSKB", "XSFKB", "XSCBB", "CZKMXB"})
        QCOMPARE(shop.count(QString::fromLatin1(table)), 0);
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(BSOVERMONEY AS BIGINT) FROM BSTORECARD")), QStringList{QStringLiteral("500000")});
    // No number was used up: the next sale paid in full takes the first one.
    const SaveResult ok = saveSale(*shop.db, shop.dm, shop.sale(TillKind::Retail, {tl("02", "72.10")}));
    QCOMPARE(int(ok.status), int(SaveStatus::Saved));
    // Only the end of the number is compared. It would be higher if the refused save had used up a
    // number.
    QVERIFY2(ok.saleNo.endsWith(u"001001"), qPrintable(ok.saleNo));
}

void TestPayments::wholesaleWeChatRestOnAccount()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    const SaveResult r = saveSale(*shop.db, shop.dm,
                                  shop.sale(TillKind::Wholesale, {tl("03", "60", "4200001234202612180001")}));
    QCOMPARE(int(r.status), int(SaveStatus::Saved));
    // One line was entered but two rows are stored. The save adds the 06 row for the 40 left open,
    // with 0 as tendered because no money was handed over for it.
    QCOMPARE(shop.rows(QStringLiteral("SELECT FKNO, CAST(FKJE AS BIGINT), CAST(SFJE AS BIGINT), CKHM FROM XSFKB "
                                      "WHERE XSNO = ? ORDER BY HH"),
                       {r.saleNo}),
             QStringList({QStringLiteral("03|600000|600000|4200001234202612180001"), QStringLiteral("06|400000|0|")}));
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(SPZE AS BIGINT), CAST(SKZE AS BIGINT), KHLX FROM XSB WHERE XSNO = ?"), {r.saleNo}),
             QStringList{QStringLiteral("1000000|600000|P")});
    // The takings hold only the 60 really paid. If the 40 on account were included, the cashier
    // would have to hand in money that was not received.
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
    // Returns how many statements one save executes, as the difference of the connection's counter
    // before and after. Nothing else may use this connection in between, or its statements are
    // counted too.
    const auto statements = [&](const SaleDocument &d) {
        const qint64 before = db.counts().executed;
        // QVERIFY contains a bare return, which would not compile in a lambda that returns a
        // number. The inner lambda returns nothing and so gives it a place to stand.
        [&] { QVERIFY(saveSale(db, shop.dm, d).saved()); }();
        return db.counts().executed - before;
    };
    const qint64 cash = statements(shop.sale(TillKind::Retail, {}, yuan("100")));
    QCOMPARE(statements(shop.sale(TillKind::Retail, {tl("01", "100")})), cash);
    // Two tender rows cost one statement more, not two, so both must be written by a single
    // statement. Inserting them one at a time would fail here.
    QCOMPARE(statements(shop.sale(TillKind::Retail, {tl("02", "50"), tl("01", "30")})), cash + 1);
    // Only the two card-and-cash sales add rows, two each. The three cash sales add none, so code
    // that reads XSFKB must not expect rows for every sale.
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
    // And 40 of a retail sale from the stored-value card, the rest (32.10) in cash.
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {tl("05", "40", "C1"), tl("01", "32.10")})).saved());
    const CashierTakings takings = shop.dm.ReadCashierTakings(QStringLiteral("001"), QDate::currentDate());
    // Four retail sales of 72.10 and the 60 paid at wholesale make 348.40. The 40 on account is
    // not part of it.
    QCOMPARE(takings.total, yuan("348.40"));
    const QList<TenderTaking> byTender = tenderTakings(db, takings);
    QStringList shown;
    Money sum;
    for (const TenderTaking &t : byTender) {
        shown << t.code + u' ' + t.name + u' ' + t.due.toString();
        sum += t.due;
    }
    // Cash is 72.10 + 22.10 + 32.10 = 126.30. The first of these sales was cash alone and has no
    // row in XSFKB, so tenderTakings() cannot get the cash figure by summing that table only.
    QCOMPARE(shown, QStringList({QStringLiteral("01 现金 126.30"), QStringLiteral("02 银行卡 50.00"),
                                 QStringLiteral("03 微信支付 72.10"), QStringLiteral("04 支付宝 60.00"),
                                 QStringLiteral("05 储值卡 40.00")}));
    QCOMPARE(sum, takings.total);
    QCOMPARE(cashDue(byTender), yuan("126.30"));

    // The cash counted is 0.20 short; the other tenders go in as recorded.
    QCOMPARE(int(handIn(shop.dm, QStringLiteral("001"), takings, byTender, QDateTime::currentDateTime(),
                        QStringLiteral("系统管理员"), QStringLiteral("126.10"))),
             int(HandInStatus::Saved));
    // SJJE is the amount handed in, 348.20, and YJJE the amount due, 348.40. The difference of
    // 0.20 comes from cash alone, as the rows per tender below show.
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(SJJE AS BIGINT), CAST(YJJE AS BIGINT) FROM SYYJKB")),
             QStringList{QStringLiteral("3482000|3484000")});
    QCOMPARE(shop.rows(QStringLiteral("SELECT FKNO, CAST(YJJE AS BIGINT), CAST(SJJE AS BIGINT) FROM SYYJKMXB ORDER BY FKNO")),
             QStringList({QStringLiteral("01|1263000|1261000"), QStringLiteral("02|500000|500000"),
                          QStringLiteral("03|721000|721000"), QStringLiteral("04|600000|600000"),
                          QStringLiteral("05|400000|400000")}));
    // The hand-in marks every takings row it covered. That is why the next reading for the same
    // day finds nothing due.
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT COUNT(*) FROM SYYSKB WHERE JKFLAG = 0")).toInt(), 0);
    // Nothing left for the day; a cash count that is not money records nothing.
    const CashierTakings again = shop.dm.ReadCashierTakings(QStringLiteral("001"), QDate::currentDate());
    QVERIFY(tenderTakings(db, again).isEmpty());
    // A sale made after the hand-in gives the day something to hand in again. It is paid by card
    // only, so "abc" is refused even though no cash is due.
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {tl("02", "72.10")})).saved());
    const CashierTakings card = shop.dm.ReadCashierTakings(QStringLiteral("001"), QDate::currentDate());
    QCOMPARE(int(handIn(shop.dm, QStringLiteral("001"), card, tenderTakings(db, card), QDateTime::currentDateTime(),
                        QStringLiteral("系统管理员"), QStringLiteral("abc"))),
             int(HandInStatus::NotANumber));
    // Still the one hand-in and its five tender rows from before, so the refused one left nothing
    // behind.
    QCOMPARE(shop.count(QStringLiteral("SYYJKB")), 1);
    QCOMPARE(shop.count(QStringLiteral("SYYJKMXB")), 5);
}

void TestPayments::discountVerdicts_data()
{
    QTest::addColumn<bool>("hasRight");
    QTest::addColumn<int>("maxPercent");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("lowest");
    QTest::addColumn<int>("verdict");
    const int ok = int(DiscountVerdict::Allowed), above = int(DiscountVerdict::AboveLimit),
              low = int(DiscountVerdict::BelowLowest), bad = int(DiscountVerdict::Invalid);
    // 20.00 to 18.00 is exactly 10 percent and is allowed. The next row, 17.99, is 10.05 percent
    // and must be refused, so the percentage may not be rounded before it is compared with the
    // limit.
    QTest::newRow("at the limit") << true << 10 << "20.00" << "18.00" << "10" << ok;
    QTest::newRow("a cent above the limit") << true << 10 << "20.00" << "17.99" << "10" << above;
    // The limit of 50 would cover these 5 percent, so the missing right alone causes the refusal.
    // The next row shows that an unchanged price passes even without the right.
    QTest::newRow("no right") << false << 50 << "20.00" << "19.00" << "10" << above;
    QTest::newRow("no discount needs no right") << false << 0 << "20.00" << "20.00" << "10" << ok;
    // The limit is 100 percent here, so only the lowest price of 10 can stop 9.99.
    QTest::newRow("below the lowest price") << true << 100 << "20.00" << "9.99" << "10" << low;
    QTest::newRow("above the amount") << true << 100 << "20.00" << "20.01" << "10" << bad;
    // -1 is also below the lowest price of 0, yet the verdict is Invalid: an impossible amount has
    // to be recognised before the lowest price is compared.
    QTest::newRow("negative") << true << 100 << "20.00" << "-1" << "0" << bad;
}

void TestPayments::discountVerdicts()
{
    QFETCH(bool, hasRight);
    QFETCH(int, maxPercent);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, lowest);
    QFETCH(int, verdict);
    // The amounts in the data rows must be texts Money::parse accepts, since the results are used
    // directly. The order is the amount before, the amount after and the lowest allowed.
    const DiscountRequest r{*Money::parse(before), *Money::parse(after), *Money::parse(lowest)};
    QCOMPARE(int(judgeDiscount({hasRight, maxPercent}, r)), verdict);
}

void TestPayments::discountArithmetic()
{
    // The percentage is what is taken off, not what is left: 85 percent of 19.99 is 16.9915,
    // rounded to 16.99.
    QCOMPARE(discountedAmount(yuan("19.99"), DiscountKind::Percent, yuan("15")), std::optional<Money>(yuan("16.99")));
    QCOMPARE(discountedAmount(yuan("20"), DiscountKind::Amount, yuan("4.80")), std::optional<Money>(yuan("15.20")));
    // Giving the whole amount away is still a valid result, zero. The empty optional is kept for
    // discounts that cannot be given, as the next four checks show: over 100 percent, more than
    // the amount, finer than a cent, or nothing at all.
    QCOMPARE(discountedAmount(yuan("20"), DiscountKind::Percent, yuan("100")), std::optional<Money>(Money()));
    QVERIFY(!discountedAmount(yuan("20"), DiscountKind::Percent, yuan("101")));
    QVERIFY(!discountedAmount(yuan("20"), DiscountKind::Amount, yuan("20.01")));
    QVERIFY(!discountedAmount(yuan("20"), DiscountKind::Amount, yuan("0.001")));
    QVERIFY(!discountedAmount(yuan("20"), DiscountKind::Amount, Money()));
    QCOMPARE(ratePercent(yuan("20"), yuan("20")), 100);
    // The rate is the share still paid: 15.20 of 20 is 76, not 24.
    QCOMPARE(ratePercent(yuan("20"), yuan("15.20")), 76);
    // However small, a discount never shows as 100%.
    QCOMPARE(ratePercent(yuan("100"), yuan("99.99")), 99);
    // Spread in proportion, to the cent, adding up to the new total exactly.
    const QList<Money> spread = spreadDiscount({yuan("10"), yuan("10"), yuan("10")}, yuan("20"));
    QCOMPARE(spread, QList<Money>({yuan("6.67"), yuan("6.67"), yuan("6.66")}));
    // 64.89 is 90 percent of 72.10, and both lines come out exact to the cent, so nothing is left
    // to adjust.
    QCOMPARE(spreadDiscount({yuan("37.50"), yuan("34.60")}, yuan("64.89")), QList<Money>({yuan("33.75"), yuan("31.14")}));
}

void TestPayments::managerApproval()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    Db &db = *shop.db;
    // 010 a manager who may give 30%, 011 one who may give 5%, 012 a cashier without the right.
    const struct { const char *no, *password; int limit; bool right; } ops[] = {
        {"010", "m10", 30, true}, {"011", "m11", 5, true}, {"012", "c12", 50, false}};
    for (const auto &o : ops) {
        db.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPASSWORD, ZKXE) VALUES (?, ?, ?, ?)"),
                {QString::fromLatin1(o.no), QString::fromLatin1(o.no), password::hash(QString::fromLatin1(o.password)), o.limit});
        // The right exists only as a row in SYSRIGHTSET. Operator 012 gets no row, and the limit
        // of 50 alone then approves nothing.
        if (o.right)
            db.exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT) VALUES (?, 'miDiscount', '销售折扣', 1)"),
                    {QString::fromLatin1(o.no)});
    }
    QCOMPARE(readDiscountLimit(db, QStringLiteral("010")).maxPercent, 30);
    QVERIFY(readDiscountLimit(db, QStringLiteral("010")).hasRight);
    QVERIFY(!readDiscountLimit(db, QStringLiteral("012")).hasRight);
    // A number that is not in BMAN gives no right and raises no error. Errors are kept for a
    // database that cannot answer, tested at the end.
    QVERIFY(!readDiscountLimit(db, QStringLiteral("999")).hasRight);
    // 20% off, and 20% off below the lowest price.
    const DiscountRequest twenty{yuan("20"), yuan("16"), yuan("10")};
    const DiscountRequest belowLowest{yuan("20"), yuan("16"), yuan("17")};
    QCOMPARE(checkManager(db, QStringLiteral("010"), QStringLiteral("m10"), twenty), ManagerVerdict::Approved);
    // A manager with a high enough limit may go below the lowest price, while judgeDiscount()
    // answers BelowLowest for the same kind of request.
    QCOMPARE(checkManager(db, QStringLiteral("010"), QStringLiteral("m10"), belowLowest), ManagerVerdict::Approved);
    QCOMPARE(checkManager(db, QStringLiteral("010"), QStringLiteral("wrong"), twenty), ManagerVerdict::WrongPassword);
    // An unknown number gets the same verdict as a wrong password, so the answer does not tell
    // which of the two was wrong.
    QCOMPARE(checkManager(db, QStringLiteral("999"), QStringLiteral("m10"), twenty), ManagerVerdict::WrongPassword);
    QCOMPARE(checkManager(db, QStringLiteral("011"), QStringLiteral("m11"), twenty), ManagerVerdict::NotAllowed);
    QCOMPARE(checkManager(db, QStringLiteral("012"), QStringLiteral("c12"), twenty), ManagerVerdict::NotAllowed);

    // A database that cannot answer is not a cashier without the right nor a wrong password: the error
    // goes to the caller (the general error box) instead of a refusal.
    db.close();
    QVERIFY_THROWS_EXCEPTION(DbError, readDiscountLimit(db, QStringLiteral("010")));
    QVERIFY_THROWS_EXCEPTION(DbError, checkManager(db, QStringLiteral("010"), QStringLiteral("m10"), twenty));
}

void TestPayments::discountedLinesStored()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    // P1 3 at 12.5 (catalogue 20: sold below it), 10% off; P2 2 at the catalogue price 20, 5.00 off with
    // a manager's approval; both end up as the grid holds them.
    SellsGrid grid;
    SellsGrid::Entry a;
    a.productNo = QStringLiteral("P1");
    a.productName = QStringLiteral("商品P1");
    a.price = QStringLiteral("12.5");
    a.count = QStringLiteral("3");
    a.unit = QStringLiteral("个");
    a.listPrice = QStringLiteral("20.00");
    // b takes over the unit and the catalogue price of 20.00 from a; only product, price and count
    // are changed below.
    SellsGrid::Entry b = a;
    b.productNo = QStringLiteral("P2");
    b.productName = QStringLiteral("商品P2");
    b.price = QStringLiteral("20.00");
    b.count = QStringLiteral("2");
    grid.addLine(a); // row 1 after b goes on top: row 2
    grid.addLine(b);
    // The row number counts from 1 at the top. The rate is handed in ready-made and the last
    // argument names who approved, empty when nobody had to. The call sets the amount after the
    // discount, 37.50 down to 33.75.
    QVERIFY(grid.setDiscountedAmount(2, yuan("33.75"), 90, QString()));
    QVERIFY(grid.setDiscountedAmount(1, yuan("35"), ratePercent(yuan("40"), yuan("35")), QStringLiteral("001")));
    // There are only two rows. A row number outside the grid is refused and changes nothing, as
    // the total of 33.75 + 35 shows.
    QVERIFY(!grid.setDiscountedAmount(3, yuan("1"), 50, QString()));
    QCOMPARE(grid.total(), yuan("68.75"));
    // A discounted line is not merged with a new entry of the same product at the same price.
    b.count = QStringLiteral("1");
    QCOMPARE(grid.addLine(b), SellsGrid::AddResult::Inserted);
    // The new entry went in on top, so row 1 is the one to remove; the two discounted lines move
    // back to rows 1 and 2.
    QVERIFY(grid.deleteLine(1));

    SaleDocument d = shop.sale(TillKind::Retail, {}, yuan("100"));
    // Lines and due are both taken from the grid, because sale() filled them for a total of 72.10.
    // The 100 in cash still covers the new due of 68.75.
    d.lines = saleLines(grid);
    d.due = grid.total();
    const SaveResult r = saveSale(*shop.db, shop.dm, d);
    QCOMPARE(int(r.status), int(SaveStatus::Saved));
    // ZKJE is measured from the catalogue price and not from the price typed in: for P1, 3 x 20 -
    // 33.75 = 26.25, which includes the lower price of 12.5. For P2 it is 40 - 35 = 5.00. ZKL is
    // the rate paid, and ZKSP the approving operator, empty for P1.
    QCOMPARE(shop.rows(QStringLiteral("SELECT SPNO, SPDJ, ZKL, CAST(ZJE AS BIGINT), CAST(ZKJE AS BIGINT), ZKSP FROM XSMXB "
                                      "ORDER BY SPNO")),
             QStringList({QStringLiteral("P1|125000|90|337500|262500|"), QStringLiteral("P2|200000|88|350000|50000|001")}));
    // The cost rows carry the discounted amounts, so profit is counted on what was taken.
    QCOMPARE(shop.db->scalar(QStringLiteral("SELECT CAST(SUM(XSJE) AS BIGINT) FROM XSCBB")).toLongLong(), yuan("68.75").raw());
    QCOMPARE(shop.rows(QStringLiteral("SELECT CAST(SPZE AS BIGINT) FROM XSB")), QStringList{QStringLiteral("687500")});
    // An undiscounted line at its catalogue price stores no discount.
    SaleLine plain{QStringLiteral("P1"), QString(), yuan("20"), Money::fromYuan(100), 2, QString(), {}};
    plain.listPrice = yuan("20");
    QCOMPARE(plain.discount(), Money());
    plain.price = yuan("18");
    QCOMPARE(plain.discount(), yuan("4"));
}

void TestPayments::shiftFiguresMatchTheStoredRows()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    Db &db = *shop.db;
    const QString me = QStringLiteral("001");
    db.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME) VALUES ('002', '陈静')"));
    // The day: cash 72.10; card 50 + cash 30 (change 7.90); WeChat 72.10; Alipay 69.60 for the sale with
    // 2.50 off its first line; wholesale 100: 60 cash, 40 on account.
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {}, yuan("100"))).saved());
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {tl("02", "50"), tl("01", "30")})).saved());
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Retail, {tl("03", "72.10")})).saved());
    // Built by hand because the split made in sale() would be for 72.10. Lines, due, split and
    // handed all have to be set to the lower amount: 35 + 34.60 = 69.60.
    SaleDocument discounted = shop.sale(TillKind::Retail, {});
    discounted.lines[0].labelAmount = yuan("35"); // P1 3 x 12.5 = 37.50, 2.50 off
    // The rebate is the percentage still paid, held as a Money: 35 of 37.50 is 93.33, cut to 93.
    // The amount charged comes from labelAmount, not from this rounded rate.
    discounted.lines[0].rebate = Money::fromYuan(93);
    discounted.due = yuan("69.60");
    SplitPayment alipay(TillKind::Retail, discounted.due, shop.tenders);
    alipay.setLines({tl("04", "69.60")});
    discounted.split = alipay;
    discounted.handed = alipay.tendered();
    QVERIFY(saveSale(db, shop.dm, discounted).saved());
    // No tender lines: 60 in cash against a due of 100, so the other 40 goes on account.
    QVERIFY(saveSale(db, shop.dm, shop.sale(TillKind::Wholesale, {}, yuan("60"))).saved());
    // Another cashier's sale and yesterday's sale of this cashier are not this shift's.
    SaleDocument other = shop.sale(TillKind::Retail, {}, yuan("100"));
    other.operatorNo = QStringLiteral("002");
    QVERIFY(saveSale(db, shop.dm, other).saved());
    const SaveResult old = saveSale(db, shop.dm, shop.sale(TillKind::Retail, {tl("02", "72.10")}));
    QVERIFY(old.saved());
    const QDateTime yesterday = QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0));
    // The sale is saved today and then moved back. XSB and SYYSKB have a date each, so both must
    // change; otherwise the sale would leave the sales figures but stay in the takings, or the
    // other way round.
    db.exec(QStringLiteral("UPDATE XSB SET XSDATE = ? WHERE XSNO = ?"), {yesterday, old.saleNo});
    db.exec(QStringLiteral("UPDATE SYYSKB SET SKDATE = ? WHERE XSNO = ?"), {yesterday, old.saleNo});
    // A customer return of 25.00, a held sale of 20.00, two deleted lines; the cash is handed in (the
    // report counts takings whether handed in or not).
    db.exec(QStringLiteral("INSERT INTO KHTHSJB (THDNO, KHNO, BNNO, CZDATE) VALUES ('c1', '000', '001', ?)"),
            {QDateTime::currentDateTime()});
    // One return with two lines of 12.50. The figures below count it as 1 return of 25, so returns
    // are counted by document, not by line.
    db.exec(QStringLiteral("INSERT INTO KHTHMXB (THDNO, SPNO, SPNAME, SL, DJ, JE) VALUES ('c1', 'P1', 'x', 1, ?, ?), "
                           "('c1', 'P2', 'y', 1, ?, ?)"),
            {yuan("12.5").toDb(), yuan("12.5").toDb(), yuan("12.5").toDb(), yuan("12.5").toDb()});
    SellsGrid heldGrid;
    SellsGrid::Entry e;
    e.productNo = QStringLiteral("P1");
    e.price = QStringLiteral("20");
    e.count = QStringLiteral("1");
    heldGrid.addLine(e);
    HeldSale header;
    header.operatorNo = me;
    header.storeNo = QStringLiteral("001");
    // The held sale is stored for the same operator but is not a sale yet. It may show up only in
    // the held figures, not in salesCount or the takings.
    held::hold(db, header, heldGrid);
    // The quantities are 2 and 1, but the report counts deleted lines, so voidedCount is 2 and not
    // 3.
    recordVoidedLines(db, me, {{QStringLiteral("P1"), QStringLiteral("x"), 2, yuan("25")},
                               {QStringLiteral("P2"), QStringLiteral("y"), 1, yuan("20")}});
    // The cash is handed in exactly as due, and before the figures are read. This marks the
    // takings as handed in, so shiftFigures() would come out too low if it looked only at open
    // ones.
    const CashierTakings open = shop.dm.ReadCashierTakings(me, QDate::currentDate());
    QCOMPARE(int(handIn(shop.dm, me, open, tenderTakings(db, open), QDateTime::currentDateTime(), QStringLiteral("x"),
                        cashDue(tenderTakings(db, open)).toString())),
             int(HandInStatus::Saved));

    const ShiftFigures f = shiftFigures(db, me, QDate::currentDate());
    // The three sales of 72.10, the discounted one and the wholesale one. The sale of operator 002
    // and the one moved to yesterday would make it 7.
    QCOMPARE(f.salesCount, 5);
    QCOMPARE(f.salesAmount, yuan("385.90")); // 72.10 x 3 + 69.60 + 100
    QCOMPARE(f.returnsCount, 1);
    QCOMPARE(f.returnsAmount, yuan("25"));
    QCOMPARE(f.discountedLines, 1);
    QCOMPARE(f.discounts, yuan("2.50"));
    QStringList tenders;
    for (const TenderTaking &t : f.tenders)
        tenders << t.name + u' ' + t.due.toString();
    // Cash: 72.10 + 22.10 + 60.
    QCOMPARE(tenders, QStringList({QStringLiteral("现金 154.20"), QStringLiteral("银行卡 50.00"),
                                   QStringLiteral("微信支付 72.10"), QStringLiteral("支付宝 69.60")}));
    QCOMPARE(f.takings, yuan("345.90"));
    QCOMPARE(f.onAccountCount, 1);
    QCOMPARE(f.onAccount, yuan("40"));
    // What was sold is either paid or on account: 345.90 + 40 = 385.90. The return, the held sale
    // and the deleted lines are reported separately and do not enter this sum.
    QCOMPARE(f.takings + f.onAccount, f.salesAmount);
    QCOMPARE(f.heldCount, 1);
    QCOMPARE(f.heldAmount, yuan("20"));
    QCOMPARE(f.voidedCount, 2);
    QCOMPARE(f.voidedAmount, yuan("45"));
    // These figures are a snapshot taken before recordFinal(). The flag in f stays false, so the
    // later check has to read the figures again.
    QVERIFY(!f.finalPrinted);

    // The report's rows: every item once, the tenders between the discounts and their sum.
    const reports::DataSet rows = shiftRows(f, true);
    QStringList items;
    for (int r = 0; r < rows.rowCount(); ++r)
        items << rows.value(r, QStringLiteral("XM")).toString() + u' ' + Money::fromDb(rows.value(r, QStringLiteral("JE"))).toString();
    // The tender rows carry a prefix and stand just before their sum. A tender without takings,
    // here the stored-value card, has no row, so the number of rows changes from day to day.
    const QStringList expected{QStringLiteral("销售 385.90"),        QStringLiteral("退货 25.00"),
                               QStringLiteral("折扣 2.50"),          QStringLiteral("收款：现金 154.20"),
                               QStringLiteral("收款：银行卡 50.00"), QStringLiteral("收款：微信支付 72.10"),
                               QStringLiteral("收款：支付宝 69.60"), QStringLiteral("收款合计 345.90"),
                               QStringLiteral("挂账 40.00"),         QStringLiteral("未结挂单 20.00"),
                               QStringLiteral("删除商品行 45.00")};
    QCOMPARE(items, expected);
    QCOMPARE(rows.value(0, QStringLiteral("LX")).toString(), QStringLiteral("Z（终结）"));

    // The final report once per cashier and day; another cashier's day is still open.
    QCOMPARE(recordFinal(db, me, QDate::currentDate(), me), FinalStatus::Recorded);
    QCOMPARE(recordFinal(db, me, QDate::currentDate(), me), FinalStatus::AlreadyDone);
    QVERIFY(shiftFigures(db, me, QDate::currentDate()).finalPrinted);
    // The last argument is still operator 001. What counts as already done is therefore the
    // cashier the report is for, not the person who records it.
    QCOMPARE(recordFinal(db, QStringLiteral("002"), QDate::currentDate(), me), FinalStatus::Recorded);
    const ShiftFigures second = shiftFigures(db, QStringLiteral("002"), QDate::currentDate());
    // Only the one sale saved under 002. Together with the count of 5 above, this shows that the
    // operator's number keeps the two shifts apart.
    QCOMPARE(second.salesCount, 1);
    QCOMPARE(second.takings, yuan("72.10"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPayments)
#include "tst_payments.moc"
