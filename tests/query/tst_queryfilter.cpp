#include "core/Money.h"
#include "core/Settings.h"
#include "reports/query/QueryFilter.h"
#include "tests/support/TestDb.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using query::FieldKind;
using query::Outcome;
using query::QueryFilter;

namespace {

// Sale lines of two sales; one product name holds a single quote.
void addSaleLines(Db &db)
{
    db.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME) VALUES ('001', '苹果'), ('002', 'O''Brien茶'), ('003', '香蕉')"));
    db.exec(QStringLiteral("INSERT INTO XSB (XSNO, XSDATE) VALUES ('X1', '2026-01-04 18:30:00'), ('X2', '2026-01-05 09:00:00')"));
    const QString line = QStringLiteral(
        "INSERT INTO XSMXB (XSNO, SPNO, SPNAME, SPSL, SPDJ, ZKL, ZJE) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const auto m = [](const char *t) { return Money::parse(QString::fromLatin1(t))->toDb(); };
    db.exec(line, {"X1", "001", QStringLiteral("苹果"), 2.0, m("12.5"), 100, m("25")});
    db.exec(line, {"X1", "002", QStringLiteral("O'Brien茶"), 1.0, m("8"), 90, m("7.2")});
    db.exec(line, {"X2", "003", QStringLiteral("香蕉"), 5.0, m("3"), 100, m("15")});
    db.exec(line, {"X2", "001", QStringLiteral("苹果"), 1.0, m("12.5"), 100, m("12.5")});
}

QueryFilter saleLineFilter()
{
    QueryFilter f;
    f.setColumns({
        {QStringLiteral("XSNO"), QStringLiteral("销售编号"), FieldKind::Text, {}},
        {QStringLiteral("SPNO"), QStringLiteral("商品编码"), FieldKind::Text, {}},
        {QStringLiteral("SPNAME"), QStringLiteral("商品名称"), FieldKind::Text, {}},
        {QStringLiteral("SPSL"), QStringLiteral("数量"), FieldKind::Float, {}},
        {QStringLiteral("SPDJ"), QStringLiteral("单价"), FieldKind::Money, {}},
        {QStringLiteral("ZKL"), QStringLiteral("折扣"), FieldKind::Integer, {}},
        {QStringLiteral("ZJE"), QStringLiteral("金额"), FieldKind::Money, {}},
        // Not a column of the table: the database refuses a condition on it.
        {QStringLiteral("NOSUCH"), QStringLiteral("备注"), FieldKind::Text, {}},
    });
    f.setBaseSql(QStringLiteral("Select * from XSMXB Where "));
    f.setOrderSql(QStringLiteral("Order by XSNO, SPNO"));
    return f;
}

// "and:商品编码|等于|001" fills the three lists and picks "并且"; "or:..." picks "或者";
// "run:..." fills them and runs; a bare "run" runs with the lists as they are.
Outcome step(QueryFilter &f, Db &db, const QString &text, QStringList &rows)
{
    const qsizetype colon = text.indexOf(u':');
    const QString action = colon < 0 ? text : text.left(colon);
    if (colon >= 0) {
        const QStringList lists = text.mid(colon + 1).split(u'|');
        f.itemText = lists.value(0);
        f.compareText = lists.value(1);
        f.contentText = lists.value(2);
        f.updateLogicEnabled();
    }
    if (action == u"and")
        return f.chooseLogic(1);
    if (action == u"or")
        return f.chooseLogic(0);
    return f.run([&](const query::Statement &s) {
        QSqlQuery q = db.exec(s.sql, s.values);
        rows.clear();
        const int product = q.record().indexOf(QStringLiteral("SPNO"));
        while (q.next())
            rows << q.value(QStringLiteral("XSNO")).toString() + u'/' + (product < 0 ? QString() : q.value(product).toString());
    });
}

QString outcomeName(Outcome o)
{
    switch (o) {
    case Outcome::Done: return QStringLiteral("Done");
    case Outcome::NoCondition: return QStringLiteral("NoCondition");
    case Outcome::Mismatch: return QStringLiteral("Mismatch");
    case Outcome::Irregular: return QStringLiteral("Irregular");
    }
    return {};
}

} // namespace

class TestQueryFilter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void conditions_data();
    void conditions();
    void connectiveStepKeepsItsTextAndEmptiesTheLists();
    void logicEnabledOnlyWithAllThreeLists();
    void dateTimeColumn_data() { testdb::addEngineRows(); }
    void dateTimeColumn();
};

void TestQueryFilter::conditions_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows");

    const QString base = QStringLiteral("Select * from XSMXB Where ");
    const QString tail = QStringLiteral(" Order by XSNO, SPNO");
    for (const QString &e : testdb::engines()) {
        const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(testdb::rowName(e, QLatin1String(name)))); };
        // The pattern clause folds A-Z on both engines the same way and escapes the wildcards.
        const bool pg = e == u"postgresql";
        const auto folded = [&](const char *column) {
            return pg ? QStringLiteral(" UPPER(%1 COLLATE \"C\")").arg(QLatin1String(column))
                      : QStringLiteral(" UPPER(%1)").arg(QLatin1String(column));
        };
        const auto pattern = [&](const char *word) {
            return (pg ? QStringLiteral(" UPPER(SPNAME COLLATE \"C\") ") : QStringLiteral(" UPPER(SPNAME) "))
                + QLatin1String(word) + QStringLiteral(" ? ESCAPE '\\'");
        };
        row("single") << e << QStringList{"run:商品编码|等于|001"} << QStringList{"Done"}
                      << QStringLiteral("(商品编码 等于 001)") << base + QStringLiteral(" SPNO =?") + tail
                      << QStringList{"X1/001", "X2/001"};
        row("twoWithAnd") << e << QStringList{"and:商品编码|等于|001", "run:数量|大于|1"} << QStringList{"Done", "Done"}
                          << QStringLiteral("(商品编码 等于 001) 并且(数量 大于 1)")
                          << base + QStringLiteral("(SPNO =?) and  SPSL >?") + tail << QStringList{"X1/001"};
        row("patternAfterOr") << e << QStringList{"or:商品编码|等于|003", "run:商品名称|包含|果"}
                              << QStringList{"Done", "Done"} << QStringLiteral("(商品编码 等于 003) 或者(商品名称 包含 果)")
                              << base + QStringLiteral("(SPNO =?) or ") + pattern("like") + tail
                              << QStringList{"X1/001", "X2/001", "X2/003"};
        row("danglingConnective") << e << QStringList{"or:商品编码|等于|001", "or:商品编码|等于|003", "run"}
                                  << QStringList{"Done", "Done", "Done"}
                                  << QStringLiteral("((商品编码 等于 001) 或者(商品编码 等于 003)) 或者")
                                  << base + QStringLiteral("(SPNO =?) or SPNO =?") + tail
                                  << QStringList{"X1/001", "X2/001", "X2/003"};
        row("leftToRight") << e << QStringList{"and:商品编码|等于|001", "or:数量|等于|1", "run:商品编码|等于|003"}
                           << QStringList{"Done", "Done", "Done"}
                           << QStringLiteral("((商品编码 等于 001) 并且(数量 等于 1)) 或者(商品编码 等于 003)")
                           << base + QStringLiteral("((SPNO =?) and SPSL =?) or  SPNO =?") + tail
                           << QStringList{"X2/001", "X2/003"};
        // A pattern on a quantity: the message, and the gathered condition survives the correction.
        row("likeOnQuantityKeepsGathered") << e << QStringList{"and:商品编码|等于|001", "and:数量|包含|2", "run:数量|等于|2"}
                                           << QStringList{"Done", "Mismatch", "Done"}
                                           << QStringLiteral("(商品编码 等于 001) 并且(数量 等于 2)")
                                           << base + QStringLiteral("(SPNO =?) and  SPSL =?") + tail
                                           << QStringList{"X1/001"};
        // On a money column the gathered condition is gone.
        row("likeOnMoneyDropsGathered") << e << QStringList{"and:商品编码|等于|001", "and:单价|包含|12", "run:数量|等于|1"}
                                        << QStringList{"Done", "Mismatch", "Done"} << QStringLiteral("(数量 等于 1)")
                                        << base + QStringLiteral(" SPSL =?") + tail << QStringList{"X1/002", "X2/001"};
        row("likeInRunDropsGathered") << e << QStringList{"and:商品编码|等于|001", "run:折扣|不包含|9", "run:折扣|小于|100"}
                                      << QStringList{"Done", "Mismatch", "Done"} << QStringLiteral("(折扣 小于 100)")
                                      << base + QStringLiteral(" ZKL <?") + tail << QStringList{"X1/002"};
        row("singleQuoteMatchesLiterally") << e << QStringList{"run:商品名称|等于|O'Brien茶"} << QStringList{"Done"}
                                           << QStringLiteral("(商品名称 等于 O'Brien茶)")
                                           << base + folded("SPNAME") + QStringLiteral(" =?") + tail << QStringList{"X1/002"};
        row("singleQuoteInPattern") << e << QStringList{"run:商品名称|包含|'Br"} << QStringList{"Done"}
                                    << QStringLiteral("(商品名称 包含 'Br)")
                                    << base + pattern("like") + tail << QStringList{"X1/002"};
        // Letter case is ignored for A-Z on both engines, and a typed wildcard matches itself.
        row("caseIgnoredForLatinLetters") << e << QStringList{"run:商品名称|包含|o'bRIEN"} << QStringList{"Done"}
                                          << QStringLiteral("(商品名称 包含 o'bRIEN)") << base + pattern("like") + tail
                                          << QStringList{"X1/002"};
        row("percentMatchesItself") << e << QStringList{"run:商品名称|包含|%"} << QStringList{"Done"}
                                    << QStringLiteral("(商品名称 包含 %)") << base + pattern("like") + tail
                                    << QStringList{};
        row("underscoreMatchesItself") << e << QStringList{"run:商品名称|不包含|_"} << QStringList{"Done"}
                                       << QStringLiteral("(商品名称 不包含 _)") << base + pattern("not like") + tail
                                       << QStringList{"X1/001", "X1/002", "X2/001", "X2/003"};
        row("quoteCannotEscape") << e << QStringList{"run:商品编码|等于|x' or '1'='1"} << QStringList{"Done"}
                                 << QStringLiteral("(商品编码 等于 x' or '1'='1)")
                                 << base + folded("SPNO") + QStringLiteral(" =?") + tail << QStringList{};
        // One rule for letter case: every text comparison ignores it for A-Z, as "包含" does.
        row("equalIgnoresCase") << e << QStringList{"run:商品名称|等于|o'bRIEN茶"} << QStringList{"Done"}
                                << QStringLiteral("(商品名称 等于 o'bRIEN茶)")
                                << base + folded("SPNAME") + QStringLiteral(" =?") + tail << QStringList{"X1/002"};
        row("notEqualIgnoresCase") << e << QStringList{"run:商品名称|不等于|O'BRIEN茶"} << QStringList{"Done"}
                                   << QStringLiteral("(商品名称 不等于 O'BRIEN茶)")
                                   << base + folded("SPNAME") + QStringLiteral(" <>?") + tail
                                   << QStringList{"X1/001", "X2/001", "X2/003"};
        // "O'BRIEN茶" > "O", while "O'Brien茶" > "o" would not hold case-sensitively.
        row("greaterIgnoresCase") << e << QStringList{"run:商品名称|大于|o"} << QStringList{"Done"}
                                  << QStringLiteral("(商品名称 大于 o)")
                                  << base + folded("SPNAME") + QStringLiteral(" >?") + tail
                                  << QStringList{"X1/001", "X1/002", "X2/001", "X2/003"};
        // More decimals than money holds are refused, not rounded to another amount's rows.
        row("moneyWithFiveDecimalsIrregular") << e << QStringList{"run:单价|等于|12.50001", "run:单价|等于|12.5000"}
                                              << QStringList{"Irregular", "Done"} << QStringLiteral("(单价 等于 12.5000)")
                                              << base + QStringLiteral(" SPDJ =?") + tail
                                              << QStringList{"X1/001", "X2/001"};
        row("moneyWithFiveDecimalsGathered") << e << QStringList{"and:单价|大于|12.49999", "run:商品编码|等于|001"}
                                             << QStringList{"Irregular", "Done"} << QStringLiteral("(商品编码 等于 001)")
                                             << base + QStringLiteral(" SPNO =?") + tail
                                             << QStringList{"X1/001", "X2/001"};
        row("moneyTypedInYuan") << e << QStringList{"run:单价|等于|12.5"} << QStringList{"Done"}
                                << QStringLiteral("(单价 等于 12.5)") << base + QStringLiteral(" SPDJ =?") + tail
                                << QStringList{"X1/001", "X2/001"};
        row("moneyAtLeast") << e << QStringList{"run:金额|大于等于|15.00"} << QStringList{"Done"}
                            << QStringLiteral("(金额 大于等于 15.00)") << base + QStringLiteral(" ZJE >=?") + tail
                            << QStringList{"X1/001", "X2/003"};
        row("notEqualAndLessOrEqual") << e << QStringList{"and:商品编码|不等于|001", "run:数量|小于等于|1"}
                                      << QStringList{"Done", "Done"}
                                      << QStringLiteral("(商品编码 不等于 001) 并且(数量 小于等于 1)")
                                      << base + QStringLiteral("(SPNO <>?) and  SPSL <=?") + tail << QStringList{"X1/002"};
        row("notLike") << e << QStringList{"run:商品名称|不包含|果"} << QStringList{"Done"}
                       << QStringLiteral("(商品名称 不包含 果)") << base + pattern("not like") + tail
                       << QStringList{"X1/002", "X2/003"};
        // After a failure the base statement is back and the next condition runs normally.
        row("notANumberThenGood") << e << QStringList{"run:数量|大于|abc", "run:商品编码|等于|003"}
                                  << QStringList{"Irregular", "Done"} << QStringLiteral("(商品编码 等于 003)")
                                  << base + QStringLiteral(" SPNO =?") + tail << QStringList{"X2/003"};
        row("refusedThenGood") << e << QStringList{"and:商品编码|等于|001", "run:备注|等于|x", "run:商品编码|等于|003"}
                               << QStringList{"Done", "Irregular", "Done"} << QStringLiteral("(商品编码 等于 003)")
                               << base + QStringLiteral(" SPNO =?") + tail << QStringList{"X2/003"};
        row("columnNotFromList") << e << QStringList{"and:商品编码|等于|001", "run:品名|等于|x"}
                                 << QStringList{"Done", "Irregular"} << QString() << QString() << QStringList{};
        row("comparisonNotFromList") << e << QStringList{"and:商品编码|等于|001", "and:数量|约等于|2", "run"}
                                     << QStringList{"Done", "Irregular", "Irregular"} << QString() << QString()
                                     << QStringList{};
        row("nothingToRun") << e << QStringList{"run"} << QStringList{"NoCondition"} << QString() << QString()
                            << QStringList{};
    }
}

void TestQueryFilter::conditions()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, outcomes);
    QFETCH(QString, remark);
    QFETCH(QString, sql);
    QFETCH(QStringList, rows);

    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("filter"));
    addSaleLines(*db);

    QueryFilter f = saleLineFilter();
    f.setPostgres(engine == u"postgresql");
    QStringList got;
    for (qsizetype i = 0; i < steps.size(); ++i)
        QCOMPARE(outcomeName(step(f, *db, steps.at(i), got)), outcomes.at(i));
    QCOMPARE(f.remark, remark);
    QCOMPARE(f.lastStatement().sql, sql);
    QCOMPARE(got, rows);
    // Every run ends with the condition started afresh.
    QCOMPARE(f.workSql(), f.baseSql());
    if (outcomes.constLast() != u"Mismatch")
        QCOMPARE(f.whereText(), QString());
    QCOMPARE(f.lastStatement().values.size(), qsizetype(sql.count(u'?')));
}

void TestQueryFilter::connectiveStepKeepsItsTextAndEmptiesTheLists()
{
    QueryFilter f = saleLineFilter();
    f.itemText = QStringLiteral("单价");
    f.compareText = QStringLiteral("大于");
    f.contentText = QStringLiteral("12.5");
    f.updateLogicEnabled();
    QVERIFY(f.logicEnabled());
    QCOMPARE(f.chooseLogic(1), Outcome::Done);
    QCOMPARE(f.itemText, QString());
    QCOMPARE(f.compareText, QString());
    QCOMPARE(f.contentText, QString());
    QCOMPARE(f.logicText, QStringLiteral("并且"));
    QVERIFY(f.logicEnabled());
    QCOMPARE(f.whereText(), QStringLiteral("(SPDJ >?) and "));
    QCOMPARE(f.pendingClause(), QStringLiteral("SPDJ >?"));
    // The money typed in yuan is bound as raw ten-thousandths.
    QCOMPARE(f.whereValues(), QVariantList{QVariant(qlonglong(125000))});
    QCOMPARE(f.remark, QStringLiteral("(单价 大于 12.5) 并且"));
}

void TestQueryFilter::logicEnabledOnlyWithAllThreeLists()
{
    QueryFilter f = saleLineFilter();
    f.itemText = QStringLiteral("数量");
    f.compareText = QStringLiteral("等于");
    f.updateLogicEnabled();
    QVERIFY(!f.logicEnabled());
    f.contentText = QStringLiteral("1");
    f.updateLogicEnabled();
    QVERIFY(f.logicEnabled());
    f.itemText.clear();
    f.updateLogicEnabled();
    QVERIFY(!f.logicEnabled());
}

void TestQueryFilter::dateTimeColumn()
{
    QFETCH(QString, engine);
    QTemporaryDir dir;
    settings::setIniPath(dir.filePath(QStringLiteral("SysSet.ini")));
    QFile ini(settings::iniPath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[STUDIO]\nDateFormat=yyyy/M/d\n");
    ini.close();

    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("filter"));
    addSaleLines(*db);
    QueryFilter f;
    f.setColumns({{QStringLiteral("XSNO"), QStringLiteral("销售编号"), FieldKind::Text, {}},
                  {QStringLiteral("XSDATE"), QStringLiteral("销售日期"), FieldKind::DateTime, {}}});
    f.setBaseSql(QStringLiteral("Select XSNO, XSDATE from XSB Where "));
    f.setOrderSql(QStringLiteral("Order by XSNO"));
    f.setPostgres(engine == u"postgresql");

    QStringList got;
    const auto run = [&](const char *item) {
        return step(f, *db, QString::fromUtf8(item), got);
    };
    // A pattern on a date: the message, and the gathered condition survives.
    QCOMPARE(run("or:销售编号|等于|X1"), Outcome::Done);
    QCOMPARE(run("or:销售日期|包含|2026/1/5"), Outcome::Mismatch);
    // A value with a letter: the text comparison ignores its case.
    QCOMPARE(f.pendingClause(), engine == u"postgresql" ? QStringLiteral("UPPER(XSNO COLLATE \"C\") =?")
                                                        : QStringLiteral("UPPER(XSNO) =?"));
    // A text that is not a date is irregular even before the comparison is looked at.
    QCOMPARE(run("run:销售日期|包含|5th of January"), Outcome::Irregular);
    QCOMPARE(f.pendingClause(), QString());

    QCOMPARE(run("run:销售日期|大于等于|2026/1/5"), Outcome::Done);
    QCOMPARE(f.lastStatement().values, QVariantList{QVariant(QDate(2026, 1, 5))});
    QCOMPARE(got, QStringList{"X2/"});
    settings::setIniPath({});
}

QTEST_GUILESS_MAIN(TestQueryFilter)
#include "tst_queryfilter.moc"
