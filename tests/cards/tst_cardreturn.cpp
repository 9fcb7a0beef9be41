#include "data/dm/uDM.h"
#include "data/procs/StoreCard.h"
#include "stock/MovementSave.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QTest>

using namespace procs;

namespace {

const QString kOp = QStringLiteral("001");

Money money(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

struct Shop
{
    explicit Shop(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("c"))), dm(*db, [] { return kOp; })
    {
        shop::seed(*db);
    }
    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
};

stock::ReturnLine returnLine(const char *product, double quantity, const char *price, const QString &receipt,
                             const QString &sale)
{
    const QString p = QString::fromLatin1(product);
    return {p, QStringLiteral("名称") + p, QStringLiteral("个"), money(price), quantity, receipt, sale,
            QStringLiteral("C01"), QStringLiteral("001")};
}

// "kind|document|sale|change|balance" per ledger row after the first.
QStringList ledgerAfterPayment(Db &db, const QString &card)
{
    QStringList out;
    const QList<CardLedgerRow> rows = storeCardLedger(db, card);
    for (int i = 1; i < rows.size(); ++i) {
        const CardLedgerRow &r = rows.at(i);
        out << QStringList{r.kind, r.documentNo.left(1), r.saleNo, r.change.toString(), r.balance.toString()}.join(u'|');
    }
    return out;
}

} // namespace

class TestCardReturn : public QObject
{
    Q_OBJECT

private slots:
    void returnGoesBackOnTheCard_data() { testdb::addEngineRows(); }
    void returnGoesBackOnTheCard();
};

// A sale of 26.00 paid 20.00 by card and the rest otherwise: its returns go back on the card up to the
// 20.00, inside the return's transaction; a sale the card did not pay, or a return refused, leaves it.
void TestCardReturn::returnGoesBackOnTheCard()
{
    QFETCH(QString, engine);
    Shop s(engine);
    Db &db = *s.db;
    const QString receipt = shop::receive(db, QStringLiteral("S01"),
                                          {{QStringLiteral("P1"), 10, QStringLiteral("1.00")},
                                           {QStringLiteral("P2"), 10, QStringLiteral("1.00")}});
    const QString cardSale = shop::sell(db, s.dm, QStringLiteral("C01"),
                                        {{QStringLiteral("P1"), 4, QStringLiteral("5.00")},
                                         {QStringLiteral("P2"), 2, QStringLiteral("3.00")}})
                                 .saleNo;
    const QString cashSale = shop::sell(db, s.dm, QStringLiteral("C01"), {{QStringLiteral("P1"), 1, QStringLiteral("5.00")}}).saleNo;
    db.exec(QStringLiteral("INSERT INTO BSTORECARD (BSCARDNO, BSTOTALMONEY, BSOVERMONEY) VALUES ('C1', ?, ?)"),
            {money("100").toDb(), money("100").toDb()});
    QVERIFY(takeFromStoreCard(db, QStringLiteral("C1"), money("20"), cardSale, kOp).done());

    // Part of the card sale: 2 x 5.00 back on the card.
    stock::SaveResult r = stock::saveCustomerReturn(db, s.dm, kOp, {returnLine("P1", 2, "5.00", receipt, cardSale)});
    QVERIFY2(r.saved(), qPrintable(r.error));
    const QString firstReturn = r.numbers.value(0);
    QCOMPARE(*storeCardBalance(db, QStringLiteral("C1")), money("90"));
    QCOMPARE(storeCardLedger(db, QStringLiteral("C1")).last().documentNo, firstReturn);

    // A return the procedure refuses (more than was sold) puts nothing back.
    r = stock::saveCustomerReturn(db, s.dm, kOp, {returnLine("P2", 5, "3.00", receipt, cardSale)});
    QVERIFY(!r.saved());
    QCOMPARE(*storeCardBalance(db, QStringLiteral("C1")), money("90"));

    // The rest of the card sale (2 x 5.00 + 2 x 3.00 = 16.00): only the 10.00 the card still has
    // out goes back; the other 6.00 was paid otherwise.
    r = stock::saveCustomerReturn(db, s.dm, kOp,
                                  {returnLine("P1", 2, "5.00", receipt, cardSale), returnLine("P2", 2, "3.00", receipt, cardSale)});
    QVERIFY2(r.saved(), qPrintable(r.error));
    QCOMPARE(*storeCardBalance(db, QStringLiteral("C1")), money("100"));

    // A sale the card did not pay.
    r = stock::saveCustomerReturn(db, s.dm, kOp, {returnLine("P1", 1, "5.00", receipt, cashSale)});
    QVERIFY2(r.saved(), qPrintable(r.error));

    QCOMPARE(ledgerAfterPayment(db, QStringLiteral("C1")),
             (QStringList{QStringLiteral("退回|c|%1|10.00|90.00").arg(cardSale),
                          QStringLiteral("退回|c|%1|10.00|100.00").arg(cardSale)}));
    QVERIFY(storeCardPaidForSale(db, cardSale).isEmpty());
    QCOMPARE(shop::stockMismatches(db), QStringList());
}

QTEST_GUILESS_MAIN(TestCardReturn)
#include "tst_cardreturn.moc"
