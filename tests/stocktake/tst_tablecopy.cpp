#include "data/procs/TableCopy.h"
#include "tests/support/TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

// Rows of a statement as "a|b|c" texts; NULL reads as "<null>" on both drivers and doubles keep
// every digit, so two dumps are equal only when the values are.
QStringList dump(Db &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                cells << QStringLiteral("<null>");
            else if (v.typeId() == QMetaType::Double)
                cells << QString::number(v.toDouble(), 'g', 17);
            else
                cells << v.toString();
        }
        out << cells.join(u'|');
    }
    return out;
}

// A source and a destination database, each on its own engine.
struct Pair
{
    Pair(const QString &sourceEngine, const QString &destEngine)
        : sourceDb(sourceEngine), destDb(destEngine), source(sourceDb.connect(QStringLiteral("src"))),
          dest(destDb.connect(QStringLiteral("dst")))
    {
    }
    testdb::TestDatabase sourceDb;
    testdb::TestDatabase destDb;
    std::unique_ptr<Db> source;
    std::unique_ptr<Db> dest;
};

void addPairRows()
{
    QTest::addColumn<QString>("sourceEngine");
    QTest::addColumn<QString>("destEngine");
    for (const QString &s : testdb::engines()) {
        for (const QString &d : testdb::engines())
            QTest::newRow(qPrintable(s + QStringLiteral("->") + d)) << s << d;
    }
}

const QList<TableCopy::Table> kUploadList = {{QStringLiteral("BPRODUCT"), QStringLiteral("BPRODUCT")},
                                             {QStringLiteral("BMAN"), QStringLiteral("BMAN")},
                                             {QStringLiteral("SYSVARIABLE"), QStringLiteral("SYSVARIABLE")}};

} // namespace

class TstTableCopy : public QObject
{
    Q_OBJECT

private slots:
    void appendUpdateAddsAndOverwrites_data() { addPairRows(); }
    void appendUpdateAddsAndOverwrites();
    void valuesArriveExactly_data() { addPairRows(); }
    void valuesArriveExactly();
    void failingTableIsLeftAsItWas_data() { addPairRows(); }
    void failingTableIsLeftAsItWas();
    void refusedNamesRunNothing_data();
    void refusedNamesRunNothing();
};

void TstTableCopy::appendUpdateAddsAndOverwrites()
{
    QFETCH(QString, sourceEngine);
    QFETCH(QString, destEngine);
    Pair p(sourceEngine, destEngine);
    Db &src = *p.source;
    Db &dst = *p.dest;

    // Per table: one row both have (changed in the source), one only the source has, one only the
    // destination has.
    src.exec(QStringLiteral("INSERT INTO BPRODUCT (BPSERIALNO, BPNAME) VALUES ('P1', '新铅笔'), ('P2', '钢笔')"));
    dst.exec(QStringLiteral("INSERT INTO BPRODUCT (BPSERIALNO, BPNAME) VALUES ('P1', '旧铅笔'), ('P9', '橡皮')"));
    src.exec(QStringLiteral("UPDATE BMAN SET BNNAME = '店长' WHERE BNNO = '001'"));
    src.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPOST, BNPASSWORD) VALUES ('002', '收银甲', '收银员', 'h2')"));
    dst.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPOST, BNPASSWORD) VALUES ('009', '库管', '库管员', 'h9')"));
    const int baseVariables = src.scalar(QStringLiteral("SELECT COUNT(*) FROM SYSVARIABLE")).toInt();
    src.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isCheckStore'"));
    src.exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRNAME, VRVALUE, VRSCRIPT) VALUES ('NewVar', 'x', NULL)"));
    dst.exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRNAME, VRVALUE, VRSCRIPT) VALUES ('DestOnly', 'y', 'z')"));

    const QString manSql = QStringLiteral("SELECT BNNO, BNNAME, BNPOST, BNPASSWORD FROM BMAN ORDER BY BNNO");
    const QString varSql = QStringLiteral("SELECT VRNAME, VRVALUE, VRSCRIPT FROM SYSVARIABLE ORDER BY VRNAME");
    QStringList expectedMen = dump(src, manSql) + QStringList{QStringLiteral("009|库管|库管员|h9")};
    QStringList expectedVars = dump(src, varSql) + QStringList{QStringLiteral("DestOnly|y|z")};
    expectedMen.sort();
    expectedVars.sort();

    QList<TableCopy::Progress> calls;
    TableCopy copy(src, dst);
    copy.setProgressStep(1);
    copy.setProgress([&](const TableCopy::Progress &pr) { calls << pr; });
    const TableCopy::Summary s = copy.run(kUploadList);

    QVERIFY2(s.ok(), qPrintable(s.failedTable + u' ' + s.error));
    QCOMPARE(s.tables.size(), 3);
    QCOMPARE(s.tables[0].table, QStringLiteral("BPRODUCT"));
    QCOMPARE(s.tables[0].added, 1);
    QCOMPARE(s.tables[0].updated, 1);
    QCOMPARE(s.tables[1].added, 1);
    QCOMPARE(s.tables[1].updated, 1);
    QCOMPARE(s.tables[2].added, 1);
    QCOMPARE(s.tables[2].updated, baseVariables);

    QCOMPARE(dump(dst, QStringLiteral("SELECT BPSERIALNO, BPNAME FROM BPRODUCT ORDER BY BPSERIALNO")),
             (QStringList{QStringLiteral("P1|新铅笔"), QStringLiteral("P2|钢笔"), QStringLiteral("P9|橡皮")}));
    QStringList men = dump(dst, manSql);
    QStringList vars = dump(dst, varSql);
    men.sort();
    vars.sort();
    QCOMPARE(men, expectedMen);
    QCOMPARE(vars, expectedVars);

    // Progress: each table starts at 0 and ends with all its rows done, in list order.
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.first().table, QStringLiteral("BPRODUCT"));
    QCOMPARE(calls.first().rowsDone, 0);
    QCOMPARE(calls.last().table, QStringLiteral("SYSVARIABLE"));
    QCOMPARE(calls.last().tableIndex, 2);
    QCOMPARE(calls.last().tableCount, 3);
    QCOMPARE(calls.last().rowsDone, calls.last().rowsTotal);
    QCOMPARE(calls.last().rowsTotal, baseVariables + 1);

    // A second run finds every row and adds nothing.
    const TableCopy::Summary again = TableCopy(src, dst).run(kUploadList);
    QVERIFY(again.ok());
    QCOMPARE(again.tables[0].added, 0);
    QCOMPARE(again.tables[0].updated, 2);
}

void TstTableCopy::valuesArriveExactly()
{
    QFETCH(QString, sourceEngine);
    QFETCH(QString, destEngine);
    Pair p(sourceEngine, destEngine);
    Db &src = *p.source;
    Db &dst = *p.dest;

    src.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个')"));
    // Money at the edges of what ten-thousandths hold, a NULL, a whole number.
    src.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, PFJG, CBJG, KCMAX, BZ) "
                            "VALUES ('P1', '铅笔', '个', ?, ?, ?, ?, 7, NULL)"),
             {Q_INT64_C(9223372036854775807), Q_INT64_C(-1), Q_INT64_C(1), Q_INT64_C(1234567890123456)});
    src.exec(QStringLiteral("INSERT INTO JHDSJB (JHDNO, DJDATE, BNNO, CZDATE) VALUES ('J1', ?, '001', ?)"),
             {QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)), QDateTime(QDate(2026, 3, 1), QTime(0, 0, 1))});
    // Identity keys with a gap; quantities that are not exact in binary.
    src.exec(QStringLiteral("INSERT INTO JHDMXB (MXID, JHDNO, SPNO, SL, DJ, ZJE, XSSL) VALUES "
                            "(5, 'J1', 'P1', ?, 10000, 20000, 0), (40, 'J1', 'P1', ?, 1, 1, ?)"),
             {0.1, 1.0 / 3.0, 2.675});

    const QList<TableCopy::Table> tables = {{QStringLiteral("SPDWB"), QStringLiteral("SPDWB")},
                                            {QStringLiteral("SPB"), QStringLiteral("SPB")},
                                            {QStringLiteral("JHDSJB"), QStringLiteral("JHDSJB")},
                                            {QStringLiteral("JHDMXB"), QStringLiteral("JHDMXB")}};
    const TableCopy::Summary s = TableCopy(src, dst).run(tables);
    QVERIFY2(s.ok(), qPrintable(s.failedTable + u' ' + s.error));

    const QStringList queries = {
        QStringLiteral("SELECT SPNO, SPNAME, SPDW, BZJG, ZDJG, PFJG, CBJG, KCMAX, BZ FROM SPB"),
        QStringLiteral("SELECT JHDNO, %1, %2, BNNO FROM JHDSJB").arg(src.dateTimeTextExpr("DJDATE"), src.dateTimeTextExpr("CZDATE")),
        QStringLiteral("SELECT MXID, JHDNO, SPNO, SL, DJ, ZJE, XSSL FROM JHDMXB ORDER BY MXID")};
    for (const QString &sql : queries) {
        QString dstSql = sql;
        dstSql.replace(src.dateTimeTextExpr("DJDATE"), dst.dateTimeTextExpr("DJDATE"));
        dstSql.replace(src.dateTimeTextExpr("CZDATE"), dst.dateTimeTextExpr("CZDATE"));
        QCOMPARE(dump(dst, dstSql), dump(src, sql));
    }
    QCOMPARE(dump(dst, QStringLiteral("SELECT BZJG, CBJG FROM SPB")).first(),
             QStringLiteral("9223372036854775807|1234567890123456"));
    QCOMPARE(dump(dst, QStringLiteral("SELECT %1 FROM JHDSJB").arg(dst.dateTimeTextExpr("DJDATE"))).first(),
             QStringLiteral("2026-02-28 23:59:59"));

    // A line written in the destination afterwards gets a key past the copied ones.
    dst.exec(QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SL) VALUES ('J1', 'P1', 1)"));
    QVERIFY(dst.scalar(QStringLiteral("SELECT MAX(MXID) FROM JHDMXB")).toLongLong() > 40);
    QCOMPARE(dst.scalar(QStringLiteral("SELECT COUNT(*) FROM JHDMXB")).toInt(), 3);
}

void TstTableCopy::failingTableIsLeftAsItWas()
{
    QFETCH(QString, sourceEngine);
    QFETCH(QString, destEngine);
    Pair p(sourceEngine, destEngine);
    Db &src = *p.source;
    Db &dst = *p.dest;

    for (Db *db : {&src, &dst})
        db->exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个')"));
    src.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('02', '箱')"));
    dst.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG) VALUES ('P1', '旧', '个', 100)"));
    // P1 updates and P2 adds before P3 fails: its unit is not in the destination's unit table.
    src.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG) VALUES "
                            "('P1', '新', '个', 200), ('P2', '二', '个', 300), ('P3', '三', '箱', 400)"));
    src.exec(QStringLiteral("INSERT INTO BPRODUCT (BPSERIALNO, BPNAME) VALUES ('B1', '一')"));
    src.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = 'changed' WHERE VRNAME = 'isPrint'"));

    const QString spbSql = QStringLiteral("SELECT SPNO, SPNAME, SPDW, BZJG FROM SPB ORDER BY SPNO");
    const QString varSql = QStringLiteral("SELECT VRNAME, VRVALUE FROM SYSVARIABLE ORDER BY VRNAME");
    const QStringList spbBefore = dump(dst, spbSql);
    const QStringList varsBefore = dump(dst, varSql);

    const TableCopy::Summary s = TableCopy(src, dst).run({{QStringLiteral("BPRODUCT"), QStringLiteral("BPRODUCT")},
                                                          {QStringLiteral("SPB"), QStringLiteral("SPB")},
                                                          {QStringLiteral("SYSVARIABLE"), QStringLiteral("SYSVARIABLE")}});
    QVERIFY(!s.ok());
    QCOMPARE(s.failedTable, QStringLiteral("SPB"));
    QVERIFY(!s.error.isEmpty());
    QCOMPARE(s.tables.size(), 1); // BPRODUCT stays committed
    QCOMPARE(s.tables[0].added, 1);
    QCOMPARE(dump(dst, QStringLiteral("SELECT BPSERIALNO FROM BPRODUCT")), QStringList{QStringLiteral("B1")});
    QCOMPARE(dump(dst, spbSql), spbBefore);
    QCOMPARE(dump(dst, varSql), varsBefore); // the tables after the failure are not touched
    QVERIFY(!dst.inTransaction());

    // The connection is usable and the same copy succeeds once the unit exists.
    dst.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('02', '箱')"));
    const TableCopy::Summary retry = TableCopy(src, dst).run({{QStringLiteral("SPB"), QStringLiteral("SPB")}});
    QVERIFY2(retry.ok(), qPrintable(retry.error));
    QCOMPARE(retry.tables[0].added, 2);
    QCOMPARE(retry.tables[0].updated, 1);
}

void TstTableCopy::refusedNamesRunNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sourceTable");
    QTest::addColumn<QString>("destTable");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("statementInName"))))
            << e << QStringLiteral("BMAN; DELETE FROM BMAN") << QStringLiteral("BMAN");
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("quotedName"))))
            << e << QStringLiteral("BMAN") << QStringLiteral("\"BMAN\"");
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("missingSourceTable"))))
            << e << QStringLiteral("NOSUCHTABLE") << QStringLiteral("BMAN");
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("missingDestTable"))))
            << e << QStringLiteral("BMAN") << QStringLiteral("NOSUCHTABLE");
    }
}

void TstTableCopy::refusedNamesRunNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, sourceTable);
    QFETCH(QString, destTable);
    Pair p(engine, engine);
    p.source->exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME) VALUES ('002', '甲')"));
    const QStringList before = dump(*p.dest, QStringLiteral("SELECT BNNO FROM BMAN ORDER BY BNNO"));

    const TableCopy::Summary s = TableCopy(*p.source, *p.dest).run({{sourceTable, destTable}});
    QVERIFY(!s.ok());
    QCOMPARE(s.failedTable, sourceTable);
    QVERIFY(!s.error.isEmpty());
    QVERIFY(s.tables.isEmpty());
    QCOMPARE(dump(*p.dest, QStringLiteral("SELECT BNNO FROM BMAN ORDER BY BNNO")), before);
    QCOMPARE(p.source->scalar(QStringLiteral("SELECT COUNT(*) FROM BMAN")).toInt(), 2);
}

QTEST_GUILESS_MAIN(TstTableCopy)
#include "tst_tablecopy.moc"
