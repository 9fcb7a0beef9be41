#include "accounts/AccountEntry.h"
#include "data/dm/uDM.h"
#include "tests/support/TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace accounts;

namespace {

Money money(const char *text)
{
    return *Money::parse(QString::fromUtf8(text));
}

// A fresh database with two suppliers and two customers; S01 and K01 start at a balance.
struct Books
{
    explicit Books(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("c"))), dm(*db, [] { return QStringLiteral("001"); })
    {
        db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '甲'), ('S02', '乙')"));
        db->exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME) VALUES ('K01', '丙'), ('K02', '丁')"));
        db->exec(QStringLiteral("INSERT INTO GYSJSWLB (JSNO, CSNO, JF, JD, YE, BNNO, XH) "
                                "VALUES ('F20200101001001', 'S01', ?, '借', ?, '001', 1)"),
                 {money("1000").toDb(), money("1000").toDb()});
        db->exec(QStringLiteral("INSERT INTO KHJSWLB (JSNO, KHNO, DF, JD, YE, BNNO, XH) "
                                "VALUES ('K20200101001001', 'K01', ?, '贷', ?, '001', 1)"),
                 {money("500").toDb(), money("500").toDb()});
    }

    EntryDocument doc(Ledger ledger, const QString &party, const char *amount, int side)
    {
        EntryDocument d;
        d.ledger = ledger;
        d.operatorNo = QStringLiteral("001");
        d.partyNo = party;
        d.amountText = QString::fromUtf8(amount);
        d.sideIndex = side;
        return d;
    }

    // "JF|DF|JD|YE" of an entry, NULL as empty.
    QString entry(Ledger ledger, const QString &entryNo)
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT JF, DF, JD, YE FROM %1 WHERE JSNO = ?").arg(kindOf(ledger).table),
                               {entryNo});
        if (!q.next())
            return QStringLiteral("(none)");
        QStringList cells;
        for (int i = 0; i < 4; ++i) {
            const QVariant v = q.value(i);
            cells << (v.isNull() ? QString() : i == 2 ? v.toString() : Money::fromDb(v).toString());
        }
        return cells.join(u'|');
    }

    int count(const QString &table)
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
};

} // namespace

class TestAccountEntry : public QObject
{
    Q_OBJECT

private slots:
    void continuedBalance_data();
    void continuedBalance();
    void savedEntry_data();
    void savedEntry();
    void refusedInput_data();
    void refusedInput();
    void staleShownBalanceIsNotStored_data() { testdb::addEngineRows(); }
    void staleShownBalanceIsNotStored();
    void refusedInsertLeavesNothing_data() { testdb::addEngineRows(); }
    void refusedInsertLeavesNothing();
    void overflowingBalanceIsRefused_data() { testdb::addEngineRows(); }
    void overflowingBalanceIsRefused();
    void ledgerNewestFirstByWritingOrder_data() { testdb::addEngineRows(); }
    void ledgerNewestFirstByWritingOrder();
};

void TestAccountEntry::continuedBalance_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("expected");
    QTest::newRow("index0Lowers") << "1000" << "300" << 0 << "700.00";
    QTest::newRow("index1Raises") << "1000" << "300" << 1 << "1300.00";
    QTest::newRow("noRowsIndex0") << "0" << "50" << 0 << "-50.00";
    QTest::newRow("noRowsIndex1") << "0" << "50" << 1 << "50.00";
    QTest::newRow("exactTenThousandths") << "0.0001" << "0.0002" << 1 << "0.00";
    QTest::newRow("belowZero") << "-20.5" << "0.25" << 0 << "-20.75";
}

void TestAccountEntry::continuedBalance()
{
    QFETCH(QString, last);
    QFETCH(QString, amount);
    QFETCH(int, side);
    QFETCH(QString, expected);
    QCOMPARE(continued(*Money::parse(last), *Money::parse(amount), side).toString(), expected);
}

void TestAccountEntry::savedEntry_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("ledger");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("stored");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("payment贷"))))
            << e << int(Ledger::Supplier) << "S01" << "300" << 0 << "|300.00|贷|700.00";
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("payment借"))))
            << e << int(Ledger::Supplier) << "S01" << "300" << 1 << "300.00||借|1300.00";
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("collection借"))))
            << e << int(Ledger::Customer) << "K01" << "200" << 0 << "200.00||借|300.00";
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("collection贷"))))
            << e << int(Ledger::Customer) << "K01" << "200" << 1 << "|200.00|贷|700.00";
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("supplierWithoutRows"))))
            << e << int(Ledger::Supplier) << "S02" << "12.345" << 0 << "|12.35|贷|-12.35";
    }
}

void TestAccountEntry::savedEntry()
{
    QFETCH(QString, engine);
    QFETCH(int, ledger);
    QFETCH(QString, party);
    QFETCH(QString, amount);
    QFETCH(int, side);
    QFETCH(QString, stored);
    Books b(engine);
    const Ledger l = Ledger(ledger);
    EntryDocument d = b.doc(l, party, amount.toUtf8().constData(), side);
    d.voucherNo = QStringLiteral("PZ1");
    d.summary = QStringLiteral("货款");
    const EntryResult r = saveEntry(*b.db, d);
    QCOMPARE(r.status, EntryStatus::Saved);
    QCOMPARE(r.entryNo.size(), 15);
    QVERIFY(r.entryNo.startsWith(kindOf(l).serialType));
    QCOMPARE(b.entry(l, r.entryNo), stored);
    QCOMPARE(r.balance.toString(), stored.section(u'|', 3));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT PZHM || '/' || ZY || '/' || BNNO FROM %1 WHERE JSNO = ?")
                              .arg(kindOf(l).table),
                          {r.entryNo})
                 .toString(),
             QStringLiteral("PZ1/货款/001"));
    QVERIFY(!b.db->inTransaction());
}

void TestAccountEntry::refusedInput_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("status");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("notMoney")))) << e << "S01" << "12a" << int(EntryStatus::NotANumber);
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("empty")))) << e << "S01" << "" << int(EntryStatus::NotANumber);
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("zero")))) << e << "S01" << "0.00" << int(EntryStatus::NotPositive);
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("roundsToZero")))) << e << "S01" << "0.00004" << int(EntryStatus::NotPositive);
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("negative")))) << e << "S01" << "-5" << int(EntryStatus::NotPositive);
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("noParty")))) << e << "" << "5" << int(EntryStatus::NoParty);
        // The amount is checked before the party, as the window asks for them.
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("amountFirst")))) << e << "" << "x" << int(EntryStatus::NotANumber);
    }
}

void TestAccountEntry::refusedInput()
{
    QFETCH(QString, engine);
    QFETCH(QString, party);
    QFETCH(QString, amount);
    QFETCH(int, status);
    Books b(engine);
    const EntryResult r = saveEntry(*b.db, b.doc(Ledger::Supplier, party, amount.toUtf8().constData(), 0));
    QCOMPARE(int(r.status), status);
    QCOMPARE(b.count(QStringLiteral("GYSJSWLB")), 1);
    QCOMPARE(b.count(QStringLiteral("SERIALNO")), 0);
    QVERIFY(!entryMessage(Ledger::Supplier, r.status).isEmpty());
}

// The window computed 700.00 from 1000.00, then another till posted 100.00 "贷" for the same
// supplier before this save: the entry continues 900.00, not the figure the window showed.
void TestAccountEntry::staleShownBalanceIsNotStored()
{
    QFETCH(QString, engine);
    Books b(engine);
    EntryDocument mine = b.doc(Ledger::Supplier, QStringLiteral("S01"), "300", 0);
    mine.shownBalance = QStringLiteral("700.00");
    const EntryResult other = saveEntry(*b.db, b.doc(Ledger::Supplier, QStringLiteral("S01"), "100", 0));
    QCOMPARE(other.balance.toString(), QStringLiteral("900.00"));
    const EntryResult r = saveEntry(*b.db, mine);
    QCOMPARE(r.status, EntryStatus::Saved);
    QCOMPARE(r.balance.toString(), QStringLiteral("600.00"));
    QCOMPARE(b.entry(Ledger::Supplier, r.entryNo), QStringLiteral("|300.00|贷|600.00"));
    QCOMPARE(b.dm.GetSupplierBalance(QStringLiteral("S01")).toString(), QStringLiteral("600.00"));
    // No voucher number and no summary typed: both stored as empty texts, not NULL.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM GYSJSWLB WHERE PZHM = '' AND ZY = ''")).toInt(), 2);
}

// A summary wider than its column is refused by the database side: nothing remains, not even
// the entry number's counter.
void TestAccountEntry::refusedInsertLeavesNothing()
{
    QFETCH(QString, engine);
    Books b(engine);
    EntryDocument d = b.doc(Ledger::Customer, QStringLiteral("K01"), "10", 0);
    d.summary = QString(26, QChar(0x6458)); // 52 GBK bytes
    const EntryResult r = saveEntry(*b.db, d);
    QCOMPARE(r.status, EntryStatus::Failed);
    QCOMPARE(entryMessage(Ledger::Customer, r.status), QStringLiteral("网络忙，请稍后重新操作！"));
    QCOMPARE(b.count(QStringLiteral("KHJSWLB")), 1);
    QCOMPARE(b.count(QStringLiteral("SERIALNO")), 0);
    QVERIFY(!b.db->inTransaction());
    // The connection is usable for the next try.
    d.summary = QStringLiteral("收款");
    QCOMPARE(saveEntry(*b.db, d).status, EntryStatus::Saved);
}

// An amount that fits money but takes the party's balance past its range is refused with its own
// message, not thrown past the save: nothing remains and the next entry saves.
void TestAccountEntry::overflowingBalanceIsRefused()
{
    QFETCH(QString, engine);
    Books b(engine);
    // S01 stands at 1000.00; raising it by this amount passes the largest amount money holds.
    const EntryResult r = saveEntry(*b.db, b.doc(Ledger::Supplier, QStringLiteral("S01"), "922337203685000", 1));
    QCOMPARE(r.status, EntryStatus::OutOfRange);
    QCOMPARE(entryMessage(Ledger::Supplier, r.status), QStringLiteral("金额超出范围，请重新输入金额！"));
    QCOMPARE(b.count(QStringLiteral("GYSJSWLB")), 1);
    QCOMPARE(b.count(QStringLiteral("SERIALNO")), 0);
    QVERIFY(!b.db->inTransaction());
    QCOMPARE(saveEntry(*b.db, b.doc(Ledger::Supplier, QStringLiteral("S01"), "10", 1)).status, EntryStatus::Saved);
}

// An entry numbered earlier but written later (another operator's number sorts lower) is still
// the newest one on the window's ledger.
void TestAccountEntry::ledgerNewestFirstByWritingOrder()
{
    QFETCH(QString, engine);
    Books b(engine);
    QVERIFY(b.dm.SaveSupplierAccount(QStringLiteral("F20200101009001"), QStringLiteral("S01"), QString(), QString(),
                                     money("1"), QStringLiteral("贷"), Money()));
    QVERIFY(b.dm.SaveSupplierAccount(QStringLiteral("F20200101000001"), QStringLiteral("S01"), QString(), QString(),
                                     money("2"), QStringLiteral("贷"), Money()));
    QSqlQuery q = b.db->exec(partyLedgerSql(*b.db, Ledger::Supplier), {QStringLiteral("S01")});
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u' ' + Money::fromDb(q.value(q.record().indexOf(QStringLiteral("YE")))).toString();
    QCOMPARE(rows, (QStringList{QStringLiteral("F20200101000001 997.00"), QStringLiteral("F20200101009001 999.00"),
                                QStringLiteral("F20200101001001 1000.00")}));
}

QTEST_GUILESS_MAIN(TestAccountEntry)
#include "tst_accountentry.moc"
