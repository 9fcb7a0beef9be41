#include "core/Db.h"
#include "sales/QuickSearch.h"
#include "tests/support/TestDb.h"

#include <QTest>

using namespace sales;

class TestQuickSearch : public QObject
{
    Q_OBJECT

private slots:
    void initials_data();
    void initials();
    void match_data();
    void match();
    void catalogueSearch_data() { testdb::addEngineRows(); }
    void catalogueSearch();
};

void TestQuickSearch::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("brand and product") << QStringLiteral("康乐牌矿泉水") << QStringLiteral("klpkqs");
    QTest::newRow("first character of each initial")
        << QStringLiteral("啊芭擦搭蛾发噶哈击喀垃妈拿哦啪期然撒塌挖昔压匝") << QStringLiteral("abcdefghjklmnopqrstwxyz");
    QTest::newRow("last before c, last of level one") << QStringLiteral("簿座") << QStringLiteral("bz");
    QTest::newRow("ascii kept, lower case") << QStringLiteral("ABC牛奶250ml") << QStringLiteral("abcnn250ml");
    QTest::newRow("level two has no reading") << QStringLiteral("亍中") << QStringLiteral(" z");
    QTest::newRow("punctuation is a blank") << QStringLiteral("康乐（大）") << QStringLiteral("kl d ");
    QTest::newRow("outside GB2312") << QStringLiteral("笔😀本") << QStringLiteral("b b");
    QTest::newRow("empty") << QString() << QString();
}

void TestQuickSearch::initials()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(pinyinInitials(text), expected);
}

void TestQuickSearch::match_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    const QString water = QStringLiteral("康乐牌矿泉水");
    QTest::newRow("initials from the start") << QStringLiteral("klp") << QStringLiteral("6901") << water << int(QuickMatch::NameInitials);
    QTest::newRow("initials upper case") << QStringLiteral("KLP") << QStringLiteral("6901") << water << int(QuickMatch::NameInitials);
    QTest::newRow("initials inside") << QStringLiteral("kqs") << QStringLiteral("6901") << water << int(QuickMatch::NameInitials);
    QTest::newRow("initials out of order") << QStringLiteral("lkp") << QStringLiteral("6901") << water << int(QuickMatch::None);
    QTest::newRow("part of the name") << QStringLiteral("矿泉") << QStringLiteral("6901") << water << int(QuickMatch::Name);
    QTest::newRow("code prefix") << QStringLiteral("690") << QStringLiteral("6901") << water << int(QuickMatch::CodePrefix);
    QTest::newRow("code exact, blanks around") << QStringLiteral(" 6901 ") << QStringLiteral("6901") << water << int(QuickMatch::CodeExact);
    QTest::newRow("code inside is no match") << QStringLiteral("901") << QStringLiteral("6901") << water << int(QuickMatch::None);
    QTest::newRow("not across punctuation") << QStringLiteral("ld") << QStringLiteral("1") << QStringLiteral("康乐（大）") << int(QuickMatch::None);
    QTest::newRow("empty query") << QStringLiteral("  ") << QStringLiteral("6901") << water << int(QuickMatch::None);
}

void TestQuickSearch::match()
{
    QFETCH(QString, query);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, expected);
    QCOMPARE(int(quickSearchMatch(query, code, name)), expected);
}

void TestQuickSearch::catalogueSearch()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("c"));
    const QStringList rows[] = {
        {QStringLiteral("6901000000011"), QStringLiteral("康乐牌矿泉水")},
        {QStringLiteral("6901000000028"), QStringLiteral("康乐牌纯净水")},
        {QStringLiteral("6902000000010"), QStringLiteral("可口可乐")},
        {QStringLiteral("klp"), QStringLiteral("散装饼干")},
    };
    for (const QStringList &r : rows)
        db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME) VALUES (?, ?)"), {r[0], r[1]});

    QList<QuickSearchHit> hits = quickSearchProducts(*db, QStringLiteral("klp"));
    QCOMPARE(hits.size(), 3);
    // The product whose code is the query comes first, then the names by their initials.
    QCOMPARE(hits[0].code, QStringLiteral("klp"));
    QCOMPARE(hits[0].match, QuickMatch::CodeExact);
    QCOMPARE(hits[1].name, QStringLiteral("康乐牌矿泉水"));
    QCOMPARE(hits[2].name, QStringLiteral("康乐牌纯净水"));

    hits = quickSearchProducts(*db, QStringLiteral("kkkl"));
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits[0].code, QStringLiteral("6902000000010"));

    QCOMPARE(quickSearchProducts(*db, QStringLiteral("69"), 2).size(), 2);
    QVERIFY(quickSearchProducts(*db, QStringLiteral("zzz")).isEmpty());
}

QTEST_GUILESS_MAIN(TestQuickSearch)
#include "tst_quicksearch.moc"
