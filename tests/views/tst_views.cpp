#include "core/Money.h"
#include "data/Schema.h"
#include "tests/support/TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <map>
#include <memory>

// Every view delivers its named columns on both engines, with dates as yyyy-mm-dd text.
class TestViews : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase()
    {
        m_connections.clear();
        m_databases.clear();
    }
    void viewDeliversColumns_data();
    void viewDeliversColumns();
    void rowsCarryValues_data();
    void rowsCarryValues();
    void saleLineOrderReadsDayIndex_data() { testdb::addEngineRows(); }
    void saleLineOrderReadsDayIndex();
    void upgradeFromVersionOneCreatesViews_data() { testdb::addEngineRows(); }
    void upgradeFromVersionOneCreatesViews();

private:
    void fillFixture(Db &db);
    // The reading tests share one filled database per engine.
    Db &fixture(const QString &engine);

    std::map<QString, std::unique_ptr<testdb::TestDatabase>> m_databases;
    std::map<QString, std::unique_ptr<Db>> m_connections;
};

namespace {

const struct
{
    const char *view;
    const char *columns;
} kViewColumns[] = {
    {"vwSPXXCX", "SPNO SPNAME SPLB SPDW BZJG ZDJG PFJG KCMAX KCMIN CBJG QSGYS XSFS BMName CSNAME BZ"},
    {"VWCSXXCX", "CSNO CSNAME LXR LXDH LXDZ"},
    {"vwSPXSMXCX", "XSNO SPNO SPNAME SPSL SPDJ ZKL ZJE BNNO BNNAME XSDATE KHNO KHName KHDZ LXDH"},
    {"vwMANBALANCE", "JKLSNO JKDATE SYYNO SYYNAME SJJE YJJE CZDATE BNNO BNNAME"},
    {"vwRKDCX", "JHDNO JHNO CSNO CSNAME SPNO SPNAME BNNO BNNAME JSDW SL XSSL DJ DJDATE JBR CZDATE BZ"},
    {"VWRKMXCX", "JHDNO SPNO SPNAME JSDW SL XSSL DJ ZJE"},
    {"vwDBCL", "WLNO JHDNO CKNO CKNAME SPNO SPNAME JSDW SL WLTYPE CZRQ"},
    {"vwCKCX", "CKDNO SPNO SPNAME SL CKFS BNNO BNNAME CZDATE"},
    {"vwHJTHCX", "THNO SPNO SPNAME SL BNNO BNNAME CZDATE"},
    {"vwKHTHCX", "THDNO KHNO SPNO SPNAME JLDW THJE JE DJ SL BNNAME CZDATE"},
    {"vwGYSTHCX", "THDNO CSNO CSNAME BNNO BNNAME SPNO SPNAME SL DJ JLDW JE CZDATE"},
    {"vwGYSTHMXCX", "THDNO SPNO SPNAME JLDW SL DJ JE"},
    {"vwKCCX", "CKNO CKNAME SPNO SPNAME CKKCSL CKPDSL CKGXKCL CKPDDATE CKGXKCBZ"},
    {"vwBSCX", "BSDNO BNNO BNNAME SPNO SPNAME JLDW SL DJ JE CZRQ"},
    {"vwTJSellMoney", "csname xsje xsdate"},
    {"vwChecked", "BPNAME CDSTORAGEEXISTCOUNT CDGOODSEXISTCOUNT"},
};

QString yuan(const char *text)
{
    return QString::number(Money::parse(QString::fromLatin1(text))->raw());
}

} // namespace

void TestViews::viewDeliversColumns_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("columns");
    for (const QString &e : testdb::engines())
        for (const auto &v : kViewColumns)
            QTest::newRow(qPrintable(testdb::rowName(e, QString::fromLatin1(v.view))))
                << e << QString::fromLatin1(v.view) << QString::fromLatin1(v.columns).split(u' ');
}

// Each view is selected the way the query windows do, with every named column present by
// name (the windows bind by name, without regard to case) and at least one row.
void TestViews::viewDeliversColumns()
{
    QFETCH(QString, engine);
    QFETCH(QString, view);
    QFETCH(QStringList, columns);
    QSqlQuery q = fixture(engine).exec(QStringLiteral("SELECT * FROM %1").arg(view));
    const QSqlRecord rec = q.record();
    for (const QString &c : columns)
        QVERIFY2(rec.indexOf(c) >= 0, qPrintable(view + u'.' + c));
    QVERIFY2(q.next(), qPrintable(view + QStringLiteral(" has no row")));
}

void TestViews::rowsCarryValues_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    const struct
    {
        const char *name;
        const char *sql;
        QStringList expected;
    } cases[] = {
        {"productWithNames", "SELECT SPNO, BMName, CSNAME, BZJG, XSFS FROM vwSPXXCX WHERE SPNO = 'P1'",
         {"P1", "食品部", "华联公司", yuan("12.5"), "1"}},
        {"saleLineDateAsText", "SELECT XSNO, BNNAME, XSDATE, ZJE, KHName FROM vwSPXSMXCX",
         {"X1", "张三", "2026-11-03", yuan("25"), "王五"}},
        {"handInDates", "SELECT JKLSNO, JKDATE, CZDATE, BNNAME, SJJE FROM vwMANBALANCE",
         {"j1", "2026-11-03", "2026-11-04", "张三", yuan("100.5")}},
        {"receiptWithHandlerName", "SELECT JHDNO, CSNAME, BNNAME, DJDATE, JBR, CZDATE, SL FROM vwRKDCX",
         {"J1", "华联公司", "张三", "2026-10-30", "李四", "2026-11-01", "10"}},
        {"receiptLineWholeNumbers", "SELECT SL, XSSL, ZJE FROM VWRKMXCX", {"10", "3", yuan("80")}},
        {"movementWithStoreName", "SELECT WLNO, CKNAME, WLTYPE, CZRQ FROM vwDBCL WHERE WLNO = 'W1'",
         {"W1", "总仓库", "销售", "2026-11-03"}},
        {"displayOut", "SELECT CKDNO, CKFS, BNNAME, CZDATE, SL FROM vwCKCX", {"C1", "出样", "张三", "2026-11-05", "2"}},
        {"shelfReturn", "SELECT THNO, BNNAME, CZDATE, SL FROM vwHJTHCX", {"t1", "张三", "2026-11-06", "1"}},
        {"customerReturnDocumentTotal", "SELECT THDNO, KHNO, THJE, JE, BNNAME, CZDATE FROM vwKHTHCX WHERE SPNO = 'P1'",
         {"c1", "000", yuan("37.5"), yuan("25"), "张三", "2026-11-07"}},
        {"supplierReturn", "SELECT THDNO, CSNAME, BNNAME, JE, CZDATE FROM vwGYSTHCX", {"T1", "华联公司", "张三", yuan("16"), "2026-11-08"}},
        {"supplierReturnWholeNumber", "SELECT SL FROM vwGYSTHMXCX", {"3"}},
        {"stockFlagAsText", "SELECT CKNAME, SPNAME, CKKCSL, CKPDDATE, CKGXKCBZ FROM vwKCCX WHERE CKNO = '001' AND SPNO = 'P1'",
         {"总仓库", "方便面", "5", "2026-11-25", "1"}},
        {"loss", "SELECT BSDNO, BNNAME, JE, CZRQ FROM vwBSCX", {"B1", "张三", yuan("8"), "2026-11-09"}},
        {"sellMoneyBySupplierOfReceipt", "SELECT csname, xsje, xsdate FROM vwTJSellMoney ORDER BY xsje",
         {"华联公司", yuan("25"), "2026-11-03"}},
        // on display: 2 in the sample store, plus 2 issued for display less 1 taken back
        {"checkedSplitsDisplayFromStores", "SELECT BPNAME, CDSTORAGEEXISTCOUNT, CDGOODSEXISTCOUNT FROM vwChecked WHERE BPNAME = '方便面'",
         {"方便面", "5", "3"}},
        {"checkedProductWithoutStock", "SELECT CDSTORAGEEXISTCOUNT + CDGOODSEXISTCOUNT FROM vwChecked WHERE BPNAME = '矿泉水'", {"0"}},
    };
    for (const QString &e : testdb::engines())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(testdb::rowName(e, QString::fromLatin1(c.name))))
                << e << QString::fromUtf8(c.sql) << c.expected;
}

void TestViews::rowsCarryValues()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    QSqlQuery q = fixture(engine).exec(sql);
    QVERIFY(q.next());
    QStringList got;
    for (int i = 0; i < expected.size(); ++i)
        got << q.value(i).toString();
    QCOMPARE(got, expected);
}

// The sale-line query's order (the view's day text, then the product) can be read from the
// sale-day index instead of sorting every line: the view and the index spell the day alike.
void TestViews::saleLineOrderReadsDayIndex()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("order"));
    {
        Transaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME) VALUES ('002', '张三')"));
        db->exec(QStringLiteral("INSERT INTO SPFLB (FLNO, FLNAME) VALUES ('01', '食品')"));
        db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPLB) VALUES ('P1', '方便面', '01')"));
        const QDateTime first(QDate(2026, 1, 1), QTime(9, 30));
        for (int i = 0; i < 3000; ++i) {
            const QString no = QStringLiteral("X%1").arg(i, 5, 10, QLatin1Char('0'));
            db->exec(QStringLiteral("INSERT INTO XSB (XSNO, SPZE, SKZE, BNNO, XSDATE, KHNO, KHNAME, KHLX)"
                                    " VALUES (?, 10000, 10000, '002', ?, '000', '王五', 'L')"),
                     {no, first.addSecs(qint64(i) * 7919)});
            db->exec(QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPNAME, SPSL, SPDJ, ZKL, ZJE)"
                                    " VALUES (?, 'P1', '方便面', 1, 10000, 100, 10000)"),
                     {no});
        }
        tx.commit();
    }
    db->exec(QStringLiteral("ANALYZE"));
    const QString sql = QStringLiteral("SELECT * FROM vwSPXSMXCX ORDER BY XSDATE, SPNO LIMIT 50");
    QString plan;
    QSqlQuery q = db->exec((db->isSqlite() ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + sql);
    while (q.next())
        plan += q.value(db->isSqlite() ? 3 : 0).toString() + u'\n';
    QVERIFY2(plan.contains(QLatin1String("IX_XSB_XSDAY"), Qt::CaseInsensitive), qPrintable(plan));
    // Read in that order, the rows still come by day, then product.
    q = db->exec(sql);
    QString last;
    while (q.next()) {
        const QString day = q.value(QStringLiteral("XSDATE")).toString();
        QVERIFY(day >= last);
        last = day;
    }
    QCOMPARE(last.size(), 10);
}

// A database of the first version (no views, no period tables), built by the schema steps as the
// first Wickset left it, gets both on upgrade.
void TestViews::upgradeFromVersionOneCreatesViews()
{
    QFETCH(QString, engine);
    const auto tdb = testdb::TestDatabase::atVersion(engine, 1);
    auto db = tdb->connect(QStringLiteral("c"));
    // A shop that has sold without the quick-scan variable keeps its ordinary entry.
    db->exec(QStringLiteral("INSERT INTO XSB (XSNO, XSDATE) VALUES ('X1', '2026-01-04 18:30:00')"));
    QCOMPARE(schema::installedVersion(*db), 1);
    const auto has = [&](QSql::TableType type, const QString &name) {
        return db->handle().tables(type).contains(name, Qt::CaseInsensitive);
    };
    QVERIFY(!has(QSql::Views, QStringLiteral("vwKCCX")));
    QVERIFY(!has(QSql::Tables, QStringLiteral("YZJZB")));
    QVERIFY(!has(QSql::Tables, QStringLiteral("GDB")));
    schema::install(*db);
    QCOMPARE(db->scalar(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = 'isQuickScan'")).toString(),
             QStringLiteral("0"));
    QCOMPARE(schema::installedVersion(*db), schema::currentVersion());
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM vwKCCX")).toInt(), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM YZJZMXB")).toInt(), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM vwSPXSMXCX")).toInt(), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM GDMXB")).toInt(), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM GDB")).toInt(), 0);
    // Version 6 dropped the indexes no statement uses, and only those.
    const QString indexCount = db->isSqlite()
                                   ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?")
                                   : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = LOWER(?)");
    for (const char *index : {"IX_SYYSKB_XSNO", "IX_XSCBB_JHDNO"})
        QCOMPARE(db->scalar(indexCount, {QString::fromLatin1(index)}).toInt(), 0);
    QVERIFY(db->scalar(indexCount, {QStringLiteral("IX_SYYSKB_BNNO")}).toInt() == 1);
}

Db &TestViews::fixture(const QString &engine)
{
    auto &db = m_connections[engine];
    if (!db) {
        m_databases[engine] = std::make_unique<testdb::TestDatabase>(engine);
        db = m_databases[engine]->connect(QStringLiteral("fixture_") + engine);
        fillFixture(*db);
    }
    return *db;
}

void TestViews::fillFixture(Db &db)
{
    const QStringList script = {
        "INSERT INTO BMAN (BNNO, BNNAME) VALUES ('002', '张三')",
        "INSERT INTO DEPT (BMNO, BMNAME) VALUES ('D1', '食品部')",
        "INSERT INTO CSB (CSNO, CSNAME, LXR) VALUES ('S01', '华联公司', '赵')",
        "INSERT INTO SPFLB (FLNO, FLNAME) VALUES ('01', '食品')",
        "INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '包')",
        "INSERT INTO GZRYB (ZYNO, NAME, ZW) VALUES ('Z01', '李四', '0')",
        "INSERT INTO STORE (CKNO, CKNAME, CKTYPE) VALUES ('002', '样品库', '1')",
        "INSERT INTO SPB (SPNO, SPNAME, SPLB, SPDW, BZJG, CBJG, QSGYS, XSFS, BMNO) VALUES ('P1', '方便面', '01', '包', 125000, 80000, 'S01', 1, 'D1')",
        "INSERT INTO SPB (SPNO, SPNAME, SPLB) VALUES ('P2', '矿泉水', '01')",
        "INSERT INTO XSB (XSNO, SPZE, SKZE, BNNO, XSDATE, KHNO, KHNAME, KHLX) VALUES ('X1', 250000, 250000, '002', '2026-11-03 10:11:12', '000', '王五', 'L')",
        "INSERT INTO XSMXB (XSNO, SPNO, SPNAME, SPSL, SPDJ, ZKL, ZJE) VALUES ('X1', 'P1', '方便面', 2, 125000, 100, 250000)",
        "INSERT INTO SYYJKB (JKLSNO, JKDATE, SYYNO, SYYNAME, SJJE, YJJE, CZDATE, BNNO) VALUES ('j1', '2026-11-03', '002', '张三', 1005000, 1005000, '2026-11-04 08:00:00', '002')",
        "INSERT INTO JHDSJB (JHDNO, JHNO, CSNO, JBR, DJDATE, BZ, BNNO, CZDATE) VALUES ('J1', 'A-1', 'S01', 'Z01', '2026-10-30 00:00:00', '首批', '002', '2026-11-01 09:00:00')",
        "INSERT INTO JHDMXB (JHDNO, SPNO, SPNAME, JSDW, SL, DJ, ZJE, XSSL) VALUES ('J1', 'P1', '方便面', '包', 10, 80000, 800000, 2.5)",
        "INSERT INTO QTJHDMXB (WLNO, JHDNO, SPNO, SPNAME, JSDW, SL, CKNO, WLTYPE, CZRQ) VALUES ('W1', 'X1', 'P1', '方便面', '包', 2, '001', '销售', '2026-11-03 10:11:12')",
        "INSERT INTO CKDB (CKDNO, SPNO, SPNAME, SL, CKFS, CKNO, BNNO, CZDATE) VALUES ('C1', 'P1', '方便面', 2, '出样', '001', '002', '2026-11-05 12:00:00')",
        "INSERT INTO HJTHB (THNO, SPNO, SPNAME, SL, BNNO, CZDATE) VALUES ('t1', 'P1', '方便面', 1, '002', '2026-11-06 12:00:00')",
        "INSERT INTO KHTHSJB (THDNO, KHNO, BNNO, CZDATE) VALUES ('c1', '000', '002', '2026-11-07 12:00:00')",
        "INSERT INTO KHTHMXB (THDNO, JHDNO, XSNO, SPNO, SPNAME, JLDW, SL, DJ, JE) VALUES ('c1', 'J1', 'X1', 'P1', '方便面', '包', 2, 125000, 250000)",
        "INSERT INTO KHTHMXB (THDNO, SPNO, SPNAME, JLDW, SL, DJ, JE) VALUES ('c1', 'P2', '矿泉水', '瓶', 1, 125000, 125000)",
        "INSERT INTO GYSTHSJB (THDNO, CSNO, BNNO, CZDATE) VALUES ('T1', 'S01', '002', '2026-11-08 12:00:00')",
        "INSERT INTO GYSTHMXB (THDNO, JHDNO, SPNO, SPNAME, JLDW, SL, DJ, JE) VALUES ('T1', 'J1', 'P1', '方便面', '包', 2.5, 64000, 160000)",
        "INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL, CKPDSL, CKGXKCL, CKPDDATE, CKGXKCBZ) VALUES ('001', 'P1', 5, 6, 1, '2026-11-25 00:00:00', 1)",
        "INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) VALUES ('002', 'P1', 2)",
        "INSERT INTO BSB (BSDNO, SPNO, SPNAME, JLDW, SL, DJ, JE, BNNO, CZRQ) VALUES ('B1', 'P1', '方便面', '包', 1, 80000, 80000, '002', '2026-11-09 12:00:00')",
        "INSERT INTO XSCBB (XSNO, JHDNO, SPNO, SPNAME, XSSL, SJ, XSJE, DJ, ZJE, CZDATE) VALUES ('X1', 'J1', 'P1', '方便面', 2, 125000, 250000, 80000, 160000, '2026-11-03 10:11:12')",
    };
    for (const QString &s : script)
        db.exec(s);
}

QTEST_GUILESS_MAIN(TestViews)
#include "tst_views.moc"
