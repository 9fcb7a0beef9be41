#include "data/dm/uDM.h"
#include "stock/MoveData.h"
#include "stock/Stocktake.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using stocktake::CountLine;
using stocktake::CountList;

namespace {

// Two stores and two products with stocktake rows, except product P2 in store 002.
struct Shop
{
    explicit Shop(const QString &engine)
        : tdb(engine), db(tdb.connect(QStringLiteral("c"))), dm(*db, [] { return QStringLiteral("001"); })
    {
        db->exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个')"));
        db->exec(QStringLiteral("INSERT INTO STORE (CKNO, CKNAME, CKTYPE) VALUES ('002', '二号库', '0')"));
        db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW) VALUES ('P1', '铅笔', '个'), ('P2', '钢笔', '个')"));
        db->exec(QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL, CKPDSL, CKGXKCL, CKGXKCBZ) VALUES "
                                "('001', 'P1', 10, 0, 0, 0), ('001', 'P2', 5, 0, 0, 0), ('002', 'P1', 3, 0, 0, 0)"));
    }

    QStringList rows(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = db->exec(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QString() : q.value(i).toString());
            out << cells.join(u'|');
        }
        return out;
    }

    QStringList stock()
    {
        return rows(QStringLiteral("SELECT CKNO, SPNO, CKKCSL, CKPDSL, CKGXKCL, CKGXKCBZ FROM YPDSJB ORDER BY CKNO, SPNO"));
    }

    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    TfrmDM dm;
};

} // namespace

class TstStocktake : public QObject
{
    Q_OBJECT

private slots:
    void parseCount_data();
    void parseCount();
    void countListMergesByProductAndStore();
    void unnamedLinesLeaveOnlyWithClear();

    void saveNamesLinesWithoutStocktakeRow_data() { testdb::addEngineRows(); }
    void saveNamesLinesWithoutStocktakeRow();
    void failedSaveLeavesEveryCountAsItWas_data() { testdb::addEngineRows(); }
    void failedSaveLeavesEveryCountAsItWas();
    void updateBooksGainsAndLossesOnce_data() { testdb::addEngineRows(); }
    void updateBooksGainsAndLossesOnce();
    void closingTwiceSaysItClosedAgain_data() { testdb::addEngineRows(); }
    void closingTwiceSaysItClosedAgain();

    void uploadSettingsFileIsReadBesideItself();
    void uploadFailureNamesTableAndCause();
};

void TstStocktake::parseCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << QStringLiteral("3") << true << 3.0;
    QTest::newRow("decimal") << QStringLiteral(" 2.5 ") << true << 2.5;
    QTest::newRow("zero") << QStringLiteral("0") << true << 0.0;
    QTest::newRow("negative") << QStringLiteral("-1") << false << 0.0;
    QTest::newRow("letters") << QStringLiteral("abc") << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
    QTest::newRow("infinite") << QStringLiteral("inf") << false << 0.0;
}

void TstStocktake::parseCount()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> parsed = stocktake::parseCount(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

void TstStocktake::countListMergesByProductAndStore()
{
    CountList list;
    QCOMPARE(list.add(QStringLiteral("P1"), QStringLiteral("铅笔"), 4, QStringLiteral("001")), 0);
    QCOMPARE(list.add(QStringLiteral("P2"), QStringLiteral("钢笔"), 1.5, QStringLiteral("001")), 0);
    QCOMPARE(list.add(QStringLiteral("P1"), QStringLiteral("铅笔"), 2, QStringLiteral("002")), 0);
    // The same product and store again adds to its line wherever it stands.
    QCOMPARE(list.add(QStringLiteral("P1"), QStringLiteral("铅笔"), 3, QStringLiteral("001")), 2);
    const QList<CountLine> expected = {{QStringLiteral("P1"), QStringLiteral("铅笔"), QStringLiteral("2"), QStringLiteral("002")},
                                       {QStringLiteral("P2"), QStringLiteral("钢笔"), QStringLiteral("1.5"), QStringLiteral("001")},
                                       {QStringLiteral("P1"), QStringLiteral("铅笔"), QStringLiteral("7"), QStringLiteral("001")}};
    QCOMPARE(list.lines(), expected);
}

void TstStocktake::unnamedLinesLeaveOnlyWithClear()
{
    CountList list;
    list.add(QStringLiteral("X9"), QString(), 1, QStringLiteral("001"));
    QVERIFY(!list.hasNamedLines()); // does not keep the window open
    QVERIFY(!list.remove(0));
    list.add(QStringLiteral("P1"), QStringLiteral("铅笔"), 1, QStringLiteral("001"));
    QVERIFY(list.hasNamedLines());
    QVERIFY(!list.remove(5));
    QVERIFY(list.remove(0));
    QCOMPARE(list.lines().size(), 1);
    list.clear();
    QVERIFY(list.isEmpty());
}

void TstStocktake::saveNamesLinesWithoutStocktakeRow()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    CountList list;
    list.add(QStringLiteral("P1"), QStringLiteral("铅笔"), 7, QStringLiteral("001"));
    list.add(QStringLiteral("P2"), QStringLiteral("钢笔"), 2, QStringLiteral("002")); // no row
    list.add(QStringLiteral("X9"), QString(), 1, QStringLiteral("001"));              // unknown product
    list.add(QStringLiteral("P1"), QStringLiteral("铅笔"), 4, QString());             // no store chosen
    list.add(QStringLiteral("P1"), QStringLiteral("铅笔"), 0, QStringLiteral("002"));

    const stocktake::SaveResult r = stocktake::saveCounts(shop.dm, list.lines());
    QCOMPARE(r.status, stocktake::SaveResult::Status::Saved);
    QCOMPARE(r.notFound.size(), 3);
    QCOMPARE(r.notFound.at(0).storeNo, QString());
    QCOMPARE(r.notFound.at(1).productNo, QStringLiteral("X9"));
    QCOMPARE(r.notFound.at(2).productNo, QStringLiteral("P2"));
    QCOMPARE(shop.stock(), (QStringList{QStringLiteral("001|P1|10|7|0|0"), QStringLiteral("001|P2|5|0|0|0"),
                                        QStringLiteral("002|P1|3|0|0|0")}));
    QCOMPARE(stocktake::notFoundMessage({r.notFound.at(2), r.notFound.at(0)}),
             QStringLiteral("以下盘点数据没有对应的库存记录，未能保存：\n商品P2（钢笔），仓库002\n商品P1（铅笔），仓库未选"));
}

void TstStocktake::failedSaveLeavesEveryCountAsItWas()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    shop.db->exec(QStringLiteral("UPDATE YPDSJB SET CKPDSL = 9 WHERE CKNO = '002'"));
    const QStringList before = shop.stock();
    // The second line is refused by the data module (a negative count), after the first was written.
    const QList<CountLine> lines = {{QStringLiteral("P1"), QStringLiteral("铅笔"), QStringLiteral("7"), QStringLiteral("001")},
                                    {QStringLiteral("P1"), QStringLiteral("铅笔"), QStringLiteral("-1"), QStringLiteral("002")}};
    const stocktake::SaveResult r = stocktake::saveCounts(shop.dm, lines);
    QCOMPARE(r.status, stocktake::SaveResult::Status::Failed);
    QCOMPARE(shop.stock(), before);
    QVERIFY(!shop.db->inTransaction());
}

void TstStocktake::updateBooksGainsAndLossesOnce()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    // A loss, a gain in another store, an exact count and an uncounted row (0: not counted).
    shop.db->exec(QStringLiteral("UPDATE YPDSJB SET CKPDSL = 7 WHERE CKNO = '001' AND SPNO = 'P1'"));
    shop.db->exec(QStringLiteral("UPDATE YPDSJB SET CKPDSL = 5 WHERE CKNO = '002' AND SPNO = 'P1'"));
    shop.db->exec(QStringLiteral("UPDATE YPDSJB SET CKPDSL = 0 WHERE CKNO = '001' AND SPNO = 'P2'"));
    shop.db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW) VALUES ('P3', '墨水', '个')"));
    shop.db->exec(QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL, CKPDSL, CKGXKCL, CKGXKCBZ) VALUES ('002', 'P3', 4, 4, 0, 0)"));

    QList<std::pair<int, int>> calls;
    const stocktake::UpdateResult r =
        stocktake::applyCounts(*shop.db, QStringLiteral("001"), [&](int done, int total) { calls.append({done, total}); });
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows, 3);
    QCOMPARE(r.movements, 2);
    QCOMPARE(r.movementNo.left(1), QStringLiteral("W"));
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.last(), std::make_pair(3, 3));
    const QStringList after = {QStringLiteral("001|P1|7|7|-3|1"), QStringLiteral("001|P2|5|0|0|0"),
                               QStringLiteral("002|P1|5|5|2|1"), QStringLiteral("002|P3|4|4|0|1")};
    QCOMPARE(shop.stock(), after);
    QCOMPARE(shop.rows(QStringLiteral("SELECT WLNO, CKNO, SPNO, SPNAME, JSDW, WLTYPE, SL, BNNO FROM QTJHDMXB ORDER BY CKNO, SPNO")),
             (QStringList{r.movementNo + QStringLiteral("|001|P1|铅笔|个|盘亏|3|001"),
                          r.movementNo + QStringLiteral("|002|P1|铅笔|个|盘盈|2|001")}));

    // Again: nothing left to update, nothing changes.
    const stocktake::UpdateResult again = stocktake::applyCounts(*shop.db, QStringLiteral("001"));
    QVERIFY(again.ok);
    QCOMPARE(again.rows, 0);
    QCOMPARE(again.movements, 0);
    QCOMPARE(shop.stock(), after);
    QCOMPARE(shop.rows(QStringLiteral("SELECT COUNT(*) FROM QTJHDMXB")), QStringList{QStringLiteral("2")});

    // A count saved after the update is a recount: the next update books what it differs from the
    // stock (9 against 7) and adds it to the row's gain or loss.
    QVERIFY(shop.dm.SaveCheckedCount(9, QStringLiteral("P1"), QStringLiteral("001")));
    const stocktake::UpdateResult recount = stocktake::applyCounts(*shop.db, QStringLiteral("001"));
    QVERIFY(recount.ok);
    QCOMPARE(recount.movements, 1);
    QCOMPARE(shop.stock().first(), QStringLiteral("001|P1|9|9|-1|1"));
}

void TstStocktake::closingTwiceSaysItClosedAgain()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    shop.db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '2026-01-26' WHERE VRNAME = 'BalaBegDate'"));
    shop.db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '2026-02-25' WHERE VRNAME = 'BalaEndDate'"));
    const QDate begin(2026, 2, 26);
    const QDate end(2026, 3, 25);
    QCOMPARE(stocktake::closePeriod(shop.dm, begin, end), stocktake::CloseStatus::Closed);
    QCOMPARE(stocktake::closePeriod(shop.dm, begin, end), stocktake::CloseStatus::Reclosed);
    QCOMPARE(shop.rows(QStringLiteral("SELECT COUNT(*) FROM YZJZB")), QStringList{QStringLiteral("1")});
    // A range that is neither the current nor the last closed period is refused and changes nothing.
    QCOMPARE(stocktake::closePeriod(shop.dm, QDate(2026, 5, 1), QDate(2026, 5, 20)), stocktake::CloseStatus::Failed);
    QCOMPARE(shop.rows(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = 'BalaEndDate'")),
             QStringList{QStringLiteral("2026-03-25")});
    QVERIFY(!shop.db->inTransaction());
}

void TstStocktake::uploadSettingsFileIsReadBesideItself()
{
    QTemporaryDir dir;
    QVERIFY(movedata::readDbConfig(dir.filePath(QStringLiteral("missing.ini"))) == std::nullopt);
    QVERIFY(movedata::readDbConfig(QString()) == std::nullopt);
    QFile f(dir.filePath(QStringLiteral("sour.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[DATABASE]\nEngine=sqlite\nPath=old.db\n");
    f.close();
    const std::optional<DbConfig> c = movedata::readDbConfig(f.fileName());
    QVERIFY(c.has_value());
    QCOMPARE(c->engine, DbConfig::Engine::Sqlite);
    QCOMPARE(c->path, dir.filePath(QStringLiteral("old.db")));
    QCOMPARE(c->user, QStringLiteral("sa"));
}

void TstStocktake::uploadFailureNamesTableAndCause()
{
    const QList<TableCopy::Table> tables = {{QStringLiteral("BPRODUCT"), QStringLiteral("BPRODUCT")},
                                            {QStringLiteral("BMAN"), QStringLiteral("BMAN")}};
    TableCopy::Summary s;
    s.tables = {{QStringLiteral("BPRODUCT"), 2, 1}};
    s.failedTable = QStringLiteral("BMAN");
    s.error = QStringLiteral("value too long");
    // The engine's words never reach the box; the short text of the error does.
    QCOMPARE(movedata::summaryText(s, tables),
             QStringLiteral("表 BMAN 上传失败，该表已恢复原状：数据库操作失败，原因已记入日志！\n已完成：\nBPRODUCT → BPRODUCT：新增2行，更新1行"));
    s.userError = DbError(QStringLiteral("database is locked"), DbError::Kind::ConnectionLost, true).userText();
    QCOMPARE(movedata::summaryText(s, tables),
             QStringLiteral("表 BMAN 上传失败，该表已恢复原状：数据库连接中断，请稍后再试！\n已完成：\nBPRODUCT → BPRODUCT：新增2行，更新1行"));
    QVERIFY(movedata::modeOf(QStringLiteral("batCopy")) == std::nullopt);
    QVERIFY(movedata::modeOf(QStringLiteral("batAppendUpdate")) == TableCopy::Mode::AppendUpdate);
}

QTEST_GUILESS_MAIN(TstStocktake)
#include "tst_stocktake.moc"
