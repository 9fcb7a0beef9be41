// Statements per save, counted by Db: on PostgreSQL each statement run or prepared is one round trip
// to the server. Once a save has run, the next one prepares nothing (every statement comes from the
// connection's cache: no read is left half-read to block it) and runs no more statements than the
// whole-sale procedures need.
#include "data/AuditLog.h"
#include "data/dm/uDM.h"
#include "sales/SaleSave.h"
#include "stock/MovementSave.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

namespace {

struct Env
{
    explicit Env(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("roundtrips"))), dm(*db, [] { return QStringLiteral("001"); })
    {
        shop::seed(*db);
    }
    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
};

sales::SaleDocument retailSale(int lines)
{
    sales::SaleDocument d;
    d.operatorNo = QStringLiteral("001");
    d.customerNo = QStringLiteral("000");
    d.storeNo = QStringLiteral("001");
    for (int i = 1; i <= lines; ++i) {
        sales::SaleLine l;
        l.code = QStringLiteral("P%1").arg(i);
        l.name = QStringLiteral("商品%1").arg(i);
        l.price = Money::fromYuan(3);
        l.count = 1;
        l.unit = QStringLiteral("个");
        l.staffNo = QStringLiteral("Y01");
        d.lines << l;
    }
    d.due = Money::fromYuan(3 * lines);
    d.handed = Money::fromYuan(3 * lines + 5);
    return d;
}

stock::ReceiptDocument tenLineReceipt()
{
    stock::ReceiptDocument d;
    d.supplierNo = QStringLiteral("S01");
    d.handlerNo = QStringLiteral("Z01");
    d.date = QDateTime::currentDateTime();
    for (int i = 1; i <= 10; ++i)
        d.lines.append({QStringLiteral("P%1").arg(i), QStringLiteral("商品%1").arg(i), QStringLiteral("个"),
                        Money::fromYuan(2), 4.0, QStringLiteral("001")});
    return d;
}

// A movement document of `lines` lines (products P1.., store 001; a transfer to 002) of the given kind, saved through its
// window's save; the returns and the loss name `receipt` (of supplier S01) and, for a customer return,
// `sale` (of customer C01).
stock::SaveResult saveMovement(Env &env, const QString &kind, int lines, const QString &receipt, const QString &sale)
{
    Db &db = *env.db;
    const QString op = QStringLiteral("001");
    QList<stock::SampleLine> samples;
    QList<stock::LossLine> losses;
    QList<stock::ReturnLine> returns;
    QList<stock::TransferLine> transfers;
    for (int i = 1; i <= lines; ++i) {
        const QString p = QStringLiteral("P%1").arg(i);
        transfers.append({p, QStringLiteral("商品") + p, QStringLiteral("个"), 1.0, QStringLiteral("002"), QStringLiteral("001")});
        samples.append({p, QStringLiteral("商品") + p, 1, QStringLiteral("001")});
        losses.append({p, QStringLiteral("商品") + p, QStringLiteral("个"), Money::fromYuan(2), 1.0, Money::fromYuan(2),
                       receipt, QStringLiteral("001")});
        returns.append({p, QStringLiteral("商品") + p, QStringLiteral("个"), Money::fromYuan(2), 1.0, receipt,
                        kind == u"customer return" ? sale : QString(),
                        kind == u"customer return" ? QStringLiteral("C01") : QStringLiteral("S01"), QStringLiteral("001")});
    }
    if (kind == u"transfer")
        return stock::saveTransfer(db, env.dm, op, transfers);
    if (kind == u"display-out")
        return stock::saveDisplayOut(db, env.dm, op, samples);
    if (kind == u"shelf return")
        return stock::saveShelfReturn(db, env.dm, op, samples);
    if (kind == u"loss")
        return stock::saveLoss(db, env.dm, op, losses);
    if (kind == u"supplier return")
        return stock::saveSupplierReturn(db, env.dm, op, returns);
    return stock::saveCustomerReturn(db, env.dm, op, returns);
}

using Statements = QList<std::pair<QString, QVariantList>>;

// The statements, with their values, of two five-line sales on a shop of products P1..P5, each received
// twice in receipt lines of 10, and `more` further products of one receipt line each (statistics taken):
// one sale each of whose lines its product's oldest receipt line covers, one whose first line spans
// receipt lines.
void recordTwoSales(Env &env, int more, Statements &statements)
{
    Db &db = *env.db;
    QList<shop::Line> goods;
    for (int i = 1; i <= 5; ++i)
        goods.append({QStringLiteral("P%1").arg(i), 10, QStringLiteral("1.00")});
    shop::receive(db, QStringLiteral("S01"), goods);
    shop::receive(db, QStringLiteral("S01"), goods);
    if (more > 0) {
        Transaction tx(db);
        const QString series = QStringLiteral("WITH RECURSIVE N (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < ?) ");
        const QString no = QStringLiteral("'Q' || CAST(I AS TEXT)");
        const QString receiptNo = db.scalar(QStringLiteral("SELECT MIN(JHDNO) FROM JHDSJB")).toString();
        db.exec(series + QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) SELECT %1, %1, '个', "
                                        "30000, 10000, 10000 FROM N").arg(no),
                {more});
        db.exec(series + QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SPNAME, JSDW, SL, DJ, ZJE, XSSL) SELECT ?, %1, "
                                        "%1, '个', 100, 10000, 1000000, 0 FROM N").arg(no),
                {more, receiptNo});
        db.exec(series + QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) SELECT '001', %1, 100 FROM N").arg(no),
                {more});
        tx.commit();
        db.exec(QStringLiteral("ANALYZE"));
    }
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
    db.setStatementListener([&](const QString &sql, const QVariantList &values) { statements.append({sql, values}); });
    const auto stop = qScopeGuard([&] { db.setStatementListener({}); });
    QVERIFY(sales::saveSale(db, env.dm, retailSale(5)).saved());
    sales::SaleDocument spanning = retailSale(5);
    spanning.lines[0].count = 12;
    spanning.due = Money::fromYuan(48);
    spanning.handed = Money::fromYuan(50);
    QVERIFY(sales::saveSale(db, env.dm, spanning).saved());
}

// What one save cost: statements run and prepared.
template <typename Save>
Db::Counts countsOf(Db &db, Save save)
{
    const Db::Counts before = db.counts();
    save();
    const Db::Counts after = db.counts();
    return {after.executed - before.executed, after.prepared - before.prepared};
}

} // namespace

class TestProcsRoundTrips : public QObject
{
    Q_OBJECT

private slots:
    // A retail sale with stock booking costs a fixed number of statements, whatever its number of
    // lines, as long as each line's oldest open receipt line holds its quantity: BEGIN, the numbers
    // (with the stock check setting), the stock rows locked with the cost prices, takings, the receipt
    // lines, the cost rows, header, lines, the stock, the movements, COMMIT. On PostgreSQL each is one
    // round trip, and after the first save nothing is prepared again.
    void saleSave_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("lines");
        for (const QString &e : testdb::engines()) {
            for (int lines : {1, 5, 10})
                QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("%1 lines").arg(lines)))) << e << lines;
        }
    }
    void saleSave()
    {
        QFETCH(QString, engine);
        QFETCH(int, lines);
        Env env(engine);
        Db &db = *env.db;
        QList<shop::Line> goods;
        for (int i = 1; i <= lines; ++i)
            goods.append({QStringLiteral("P%1").arg(i), 10, QStringLiteral("1.00")});
        shop::receive(db, QStringLiteral("S01"), goods);
        db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
        const sales::SaleDocument sale = retailSale(lines);
        const auto save = [&] { QVERIFY(sales::saveSale(db, env.dm, sale).saved()); };
        const Db::Counts first = countsOf(db, save);
        QVERIFY(first.prepared > 0); // the cache starts empty: the count sees the prepares
        for (int i = 0; i < 2; ++i) {
            const Db::Counts next = countsOf(db, save);
            QCOMPARE(next.prepared, qint64(0));
            QCOMPARE(next.executed, first.executed);
            QVERIFY(next.executed + next.prepared <= 12);
        }
        QCOMPARE(first.executed, qint64(11));
        QCOMPARE(shop::stock(db, QStringLiteral("P1")), 7.0);
        QCOMPARE(shop::count(db, QStringLiteral("XSCBB")), 3 * lines);
        QCOMPARE(shop::stockMismatches(db), QStringList());
        QCOMPARE(shop::receiptUseMismatches(db), QStringList());
    }

    // Where a line's oldest receipt line does not hold its quantity, the receipt lines of all the lines
    // are picked in one statement and written in another: still at most 12, BEGIN and COMMIT included.
    void saleSaveSpanningReceiptLines_data() { testdb::addEngineRows(); }
    void saleSaveSpanningReceiptLines()
    {
        QFETCH(QString, engine);
        Env env(engine);
        Db &db = *env.db;
        QList<shop::Line> goods;
        for (int i = 1; i <= 5; ++i)
            goods.append({QStringLiteral("P%1").arg(i), 10, QStringLiteral("1.00")});
        shop::receive(db, QStringLiteral("S01"), goods);
        shop::receive(db, QStringLiteral("S01"), {{QStringLiteral("P3"), 10, QStringLiteral("1.20")}});
        db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
        sales::SaleDocument sale = retailSale(5);
        sale.lines[2].count = 12; // P3: all of the first receipt's line and 2 of the second
        sale.due = Money::fromYuan(48);
        sale.handed = Money::fromYuan(50);
        const Db::Counts counts = countsOf(db, [&] { QVERIFY(sales::saveSale(db, env.dm, sale).saved()); });
        // The pick and the update of the receipt lines instead of the one statement of oldest lines.
        QCOMPARE(counts.executed, qint64(12));
        QCOMPARE(shop::stock(db, QStringLiteral("P3")), 8.0);
        QCOMPARE(shop::count(db, QStringLiteral("XSCBB"), QStringLiteral("SPNO = 'P3'")), 2);
        QCOMPARE(shop::stockMismatches(db), QStringList());
        QCOMPARE(shop::receiptUseMismatches(db), QStringList());
        QCOMPARE(shop::overusedLines(db), QStringList());
    }

    // The audit log costs a sale nothing when the cashier deleted no line, and one statement (its row,
    // named by the sale number) when they did; a sale refused inside its transaction leaves no row.
    void saleAuditRow_data() { testdb::addEngineRows(); }
    void saleAuditRow()
    {
        QFETCH(QString, engine);
        Env env(engine);
        Db &db = *env.db;
        QList<shop::Line> goods;
        for (int i = 1; i <= 3; ++i)
            goods.append({QStringLiteral("P%1").arg(i), 10, QStringLiteral("1.00")});
        shop::receive(db, QStringLiteral("S01"), goods);
        db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
        const auto auditRows = [&] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM CZRZB")).toLongLong(); };
        const qint64 rowsBefore = auditRows();
        QStringList auditStatements;
        db.setStatementListener([&](const QString &sql, const QVariantList &) {
            if (sql.contains(QStringLiteral("CZRZ")))
                auditStatements << sql;
        });

        const sales::SaleDocument clean = retailSale(3);
        const Db::Counts cleanCounts = countsOf(db, [&] { QVERIFY(sales::saveSale(db, env.dm, clean).saved()); });
        QCOMPARE(cleanCounts.executed, qint64(11));
        QVERIFY2(auditStatements.isEmpty(), qPrintable(auditStatements.join(u'\n')));

        sales::SaleDocument withDeleted = retailSale(3);
        sales::SellsGrid grid;
        grid.addLine({QStringLiteral("P9"), QStringLiteral("删掉的"), QStringLiteral("4.5"), QStringLiteral("100"),
                      QStringLiteral("2")});
        withDeleted.deletedLines.add(grid, 1);
        sales::SaveResult saved;
        const Db::Counts deletedCounts = countsOf(db, [&] { saved = sales::saveSale(db, env.dm, withDeleted); });
        QVERIFY(saved.saved());
        QCOMPARE(deletedCounts.executed, cleanCounts.executed + 1);
        QCOMPARE(auditStatements.size(), 1);
        QCOMPARE(auditRows(), rowsBefore + 1);
        db.setStatementListener({});
        QSqlQuery row = db.exec(QStringLiteral("SELECT CZLX, DXB, DXJ, BNNO, JZ FROM CZRZB ORDER BY RZNO DESC"));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("删除商品行"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("XSB"));
        QCOMPARE(row.value(2).toString(), saved.saleNo);
        QCOMPARE(row.value(3).toString(), QStringLiteral("001"));
        QVERIFY2(row.value(4).toString().contains(QStringLiteral("P9 删掉的 2 × 4.5")), qPrintable(row.value(4).toString()));
        row.finish();

        // More than the store holds: the save is refused inside its transaction, and its row goes with it.
        withDeleted.lines[0].count = 1000;
        withDeleted.due = Money::fromYuan(3006);
        withDeleted.handed = Money::fromYuan(3006);
        QCOMPARE(sales::saveSale(db, env.dm, withDeleted).status, sales::SaveStatus::Shortage);
        QCOMPARE(auditRows(), rowsBefore + 1);
        QVERIFY(audit::verify(db).intact);
    }

    // SQLite's plan of every statement a sale runs, on both ways of taking receipt lines: each table is
    // reached through its key or an index, never read whole (only the statement's own VALUES list and
    // its subqueries are scanned), and no statement needs an index the schema no longer has.
    void saleStatementPlans()
    {
        Env env(QStringLiteral("sqlite"));
        Db &db = *env.db;
        Statements statements;
        recordTwoSales(env, 0, statements);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(statements.size(), 11 + 12);

        static const QRegularExpression scan(QStringLiteral("^SCAN (\\S+)"));
        static const QRegularExpression index(QStringLiteral("USING (?:COVERING )?INDEX (\\S+)"));
        QSet<QString> used;
        QStringList fullScans;
        for (const auto &[sql, values] : std::as_const(statements)) {
            if (values.isEmpty())
                continue; // BEGIN, COMMIT
            QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
            while (q.next()) {
                const QString detail = q.value(3).toString();
                const auto s = scan.match(detail);
                // V and "n CONSTANT ROWS": the statement's VALUES; F, O, T: its subqueries, read once.
                if (s.hasMatch() && !detail.endsWith(u"CONSTANT ROWS") && !s.captured(1).startsWith(u"(subquery")
                    && !QStringList{QStringLiteral("V"), QStringLiteral("F"), QStringLiteral("O"), QStringLiteral("T")}.contains(s.captured(1)))
                    fullScans << detail + QStringLiteral(" in ") + sql.left(120);
                const auto i = index.match(detail);
                if (i.hasMatch())
                    used.insert(i.captured(1));
            }
        }
        QVERIFY2(fullScans.isEmpty(), qPrintable(fullScans.join(u'\n')));
        QStringList indexes;
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
            while (q.next())
                indexes << q.value(0).toString();
        }
        for (const QString &name : std::as_const(used)) {
            if (!name.startsWith(u"sqlite_autoindex"))
                QVERIFY2(indexes.contains(name), qPrintable(name));
        }
        // The receipt lines by product, the stock rows, products and numbers by their keys.
        QStringList usedNames = used.values();
        usedNames.sort();
        qInfo("indexes a sale uses: %s", qPrintable(usedNames.join(u", ")));
        QVERIFY(used.contains(QStringLiteral("IX_JHDMXB_SPNO")));
        // Nothing in the program looks takings up by sale number, or cost rows by receipt.
        QVERIFY(!indexes.contains(QStringLiteral("IX_SYYSKB_XSNO")));
        QVERIFY(!indexes.contains(QStringLiteral("IX_XSCBB_JHDNO")));
    }

    // PostgreSQL's plans of the same statements, as a till runs them, on a shop of two thousand receipt
    // lines with its statistics taken: no table that grows with the shop is read whole. (A join on a
    // correlated subquery let the planner hash every receipt line of the shop for each sale.)
    void saleStatementPlansServer()
    {
        if (!testdb::engines().contains(QStringLiteral("postgresql")))
            QSKIP("no PostgreSQL server");
        Env env(QStringLiteral("postgresql"));
        Db &db = *env.db;
        Statements statements;
        recordTwoSales(env, 2000, statements);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(statements.size(), 11 + 12);

        static const QRegularExpression seqScan(QStringLiteral("Seq Scan on (\\w+)"));
        const QStringList growing{QStringLiteral("jhdmxb"), QStringLiteral("ypdsjb"), QStringLiteral("spb"),
                                  QStringLiteral("xsb"),    QStringLiteral("xsmxb"),  QStringLiteral("xscbb"),
                                  QStringLiteral("syyskb"), QStringLiteral("qtjhdmxb")};
        QStringList fullScans;
        for (const auto &[sql, values] : std::as_const(statements)) {
            if (values.isEmpty())
                continue; // BEGIN, COMMIT
            // The server cannot prepare an EXPLAIN: the values go in as literals (a custom plan, as the
            // server makes for a prepared statement's first runs).
            QString inlined;
            qsizetype next = 0;
            for (const QChar c : sql) {
                if (c != u'?' || next >= values.size()) {
                    inlined += c;
                    continue;
                }
                const QVariant v = Db::bindable(values.at(next++));
                if (v.isNull())
                    inlined += QStringLiteral("NULL");
                else if (v.typeId() == QMetaType::QString)
                    inlined += u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
                else
                    inlined += v.toString();
            }
            QSqlQuery q = db.exec(QStringLiteral("EXPLAIN ") + inlined);
            while (q.next()) {
                const auto m = seqScan.match(q.value(0).toString());
                if (m.hasMatch() && growing.contains(m.captured(1).toLower()))
                    fullScans << q.value(0).toString().trimmed() + QStringLiteral(" in ") + sql.left(160);
            }
        }
        QVERIFY2(fullScans.isEmpty(), qPrintable(fullScans.join(u'\n')));
    }

    void receiptSave_data() { testdb::addEngineRows(); }
    void receiptSave()
    {
        QFETCH(QString, engine);
        Env env(engine);
        Db &db = *env.db;
        const stock::ReceiptDocument receipt = tenLineReceipt();
        const auto save = [&] { QVERIFY(stock::saveReceipt(db, env.dm, QStringLiteral("001"), receipt).saved()); };
        const Db::Counts first = countsOf(db, save);
        QVERIFY(first.prepared > 0);
        for (int i = 0; i < 2; ++i) {
            const Db::Counts next = countsOf(db, save);
            QCOMPARE(next.prepared, qint64(0));
            QCOMPARE(next.executed, first.executed);
        }
        // The whole receipt at once, whatever its number of lines: BEGIN, the numbers, the stock lock
        // (PostgreSQL), the supplier, one check of the products, the stores, the handler and the
        // receipt's owner, header, lines, stock, movements, the supplier's latest entry, the new entry,
        // COMMIT.
        QCOMPARE(first.executed, qint64(db.isPostgres() ? 13 : 12));
        QCOMPARE(shop::stock(db, QStringLiteral("P10")), 12.0);
        QCOMPARE(shop::count(db, QStringLiteral("JHDMXB")), 30);
        QCOMPARE(shop::count(db, QStringLiteral("GYSJSWLB"), QStringLiteral("JF = ?"), {Money::fromYuan(80).toDb()}), 3);
    }

    // The other movement documents are written whole too: a second save prepares nothing, and the
    // statements a document runs grow with its lines only by what each line must read and update in
    // its source (the receipt lines a loss or a return to the supplier uses, the cost rows of the sale
    // a customer returns from) and the checked stock taken out by a transfer, a return to the supplier
    // and, while stock is managed (as here), a display-out and a loss: nothing per line for a shelf
    // return.
    void movementDocumentSave_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("perLine");
        QTest::addColumn<int>("chunks"); // more multi-row statements for 10 lines than for 2
        struct Kind
        {
            const char *name;
            int perLine;
            int chunks;
        };
        // A transfer writes two movement rows a line: 20 rows take two statements of up to 16.
        const Kind kinds[] = {{"transfer", 1, 1},    {"display-out", 1, 0},     {"shelf return", 0, 0},
                              {"loss", 3, 0},        {"supplier return", 3, 0}, {"customer return", 2, 0}};
        for (const QString &e : testdb::engines()) {
            for (const Kind &k : kinds)
                QTest::newRow(qPrintable(testdb::rowName(e, QString::fromUtf8(k.name))))
                    << e << QString::fromUtf8(k.name) << k.perLine << k.chunks;
        }
    }
    void movementDocumentSave()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kind);
        QFETCH(int, perLine);
        QFETCH(int, chunks);
        Env env(engine);
        Db &db = *env.db;
        QList<shop::Line> goods;
        for (int i = 1; i <= 10; ++i)
            goods.append({QStringLiteral("P%1").arg(i), 10, QStringLiteral("1.00")});
        const QString receipt = shop::receive(db, QStringLiteral("S01"), goods);
        for (shop::Line &l : goods)
            l.quantity = 5;
        const QString sale = shop::sell(db, env.dm, QStringLiteral("C01"), goods).saleNo;
        const auto save = [&](int lines) {
            const stock::SaveResult r = saveMovement(env, kind, lines, receipt, sale);
            QVERIFY2(r.saved(), qPrintable(r.error));
        };
        const Db::Counts first = countsOf(db, [&] { save(10); });
        QVERIFY(first.prepared > 0);
        const Db::Counts second = countsOf(db, [&] { save(10); });
        QCOMPARE(second.prepared, qint64(0));
        QCOMPARE(second.executed, first.executed);
        const Db::Counts small = countsOf(db, [&] { save(2); }); // multi-row texts of its own size
        QCOMPARE(first.executed - small.executed, qint64(8 * perLine + chunks));
        qInfo("%s: %lld statements for 10 lines", qPrintable(kind), first.executed);
    }
};

QTEST_GUILESS_MAIN(TestProcsRoundTrips)
#include "tst_procs_roundtrips.moc"
