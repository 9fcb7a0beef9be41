// The script language: how a line splits into arguments and which steps are refused.

#include "app/script/ScriptParser.h"

#include <QTest>

// Checks the script language as plain text handling, with no window or database involved. One line
// is split into arguments by script::splitLine, a whole text is turned into numbered steps or a
// single error by script::parse, and raw bytes go through script::decodeUtf8. The slots ending in
// _data fill tables, and the slot of the same name runs once per row. The refusals come from parse
// itself, so wrong counts, booleans, times and patterns are found without carrying out a step.
class tst_ScriptParser : public QObject
{
    Q_OBJECT

private slots:
    void splitLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("blanksSeparate") << QStringLiteral("type  edA\thello") << QStringList{"type", "edA", "hello"};
        QTest::newRow("quotedBlanksKept") << QStringLiteral("type edA \"a  b\"") << QStringList{"type", "edA", "a  b"};
        QTest::newRow("emptyQuoted") << QStringLiteral("expect edA \"\"") << QStringList{"expect", "edA", ""};
        // After C++ unescaping the script reads "say \"hi\"" inside its quotes. Each backslash and
        // quote pair gives one literal quote and does not end the argument.
        QTest::newRow("escapedQuote") << QStringLiteral("set edA \"say \\\"hi\\\"\"") << QStringList{"set", "edA", "say \"hi\""};
        QTest::newRow("escapedBackslash") << QStringLiteral("set edA \"a\\\\b\"") << QStringList{"set", "edA", "a\\b"};
        // The script text is "a\\" followed by b. The two backslashes are used up as one pair, so
        // the quote after them does close the argument. Looking just at the character before the
        // quote would take it for an escaped one.
        QTest::newRow("backslashBeforeQuoteEnd") << QStringLiteral("set edA \"a\\\\\" b") << QStringList{"set", "edA", "a\\", "b"};
        QTest::newRow("lineBreakEscape") << QStringLiteral("expect-sql \"SELECT 1\" \"1\\n2\"") << QStringList{"expect-sql", "SELECT 1", "1\n2"};
        // \t is not an escape of the language, so the backslash stays and no tab appears. Windows
        // paths can therefore be written without doubling, unless a part starts with n.
        QTest::newRow("otherBackslashKept") << QStringLiteral("set edA \"C:\\temp\"") << QStringList{"set", "edA", "C:\\temp"};
        QTest::newRow("unquotedBackslashLiteral") << QStringLiteral("set edA a\\b") << QStringList{"set", "edA", "a\\b"};
        // A quote may open in the middle of a word. The pieces ab, c d and e join into one
        // argument because no blank lies outside the quotes.
        QTest::newRow("quoteInsideWordJoins") << QStringLiteral("set edA ab\"c d\"e") << QStringList{"set", "edA", "abc de"};
        QTest::newRow("hashInsideLine") << QStringLiteral("type edA #12") << QStringList{"type", "edA", "#12"};
        QTest::newRow("chinese") << QString::fromUtf8("message 信息提示 \"口令 已修改！\"")
                                 << QStringList{"message", QString::fromUtf8("信息提示"), QString::fromUtf8("口令 已修改！")};
    }

    void splitLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, args);
        const auto split = script::splitLine(line);
        QVERIFY(split.has_value());
        QCOMPARE(*split, args);
    }

    void unclosedQuoteRefused()
    {
        QString error;
        // The last quote in the script is escaped, so it belongs to the argument and nothing is
        // left to close it.
        QVERIFY(!script::splitLine(QStringLiteral("set edA \"abc\\\""), &error));
        QCOMPARE(error, QStringLiteral("a quoted argument is not closed"));
    }

    void parseKeepsLineNumbers()
    {
        const auto r = script::parse(QString::fromUtf8("\xEF\xBB\xBF# demo\r\n\r\nlogin 001 582\r\n  # indented comment\n  expect-window 主窗口  \n"));
        QVERIFY(!r.error);
        QCOMPARE(r.steps.size(), size_t(2));
        QCOMPARE(r.steps[0].line, 3);
        QCOMPARE(r.steps[0].command, QStringLiteral("login"));
        QCOMPARE(r.steps[0].args, (QStringList{"001", "582"}));
        QCOMPARE(r.steps[1].line, 5);
        QCOMPARE(r.steps[1].args, QStringList{QString::fromUtf8("主窗口")});
    }

    void parseRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        // The first line is valid, so the error must carry the number 2 of the line that failed.
        QTest::newRow("unknownStep") << QStringLiteral("login 1 2\nlogon 1 2\n") << 2 << QStringLiteral("unknown step \"logon\"");
        QTest::newRow("tooMany") << QStringLiteral("close now\n") << 1 << QStringLiteral("close takes 0 argument(s), found 1");
        QTest::newRow("rangeOfCounts") << QStringLiteral("select sg\n") << 1 << QStringLiteral("select takes 2 to 3 argument(s), found 1");
        QTest::newRow("notBoolean") << QStringLiteral("expect-enabled bitYes yes\n") << 1
                                    << QStringLiteral("expect-enabled: expected true or false, not \"yes\"");
        QTest::newRow("negativeRow") << QStringLiteral("expect-cell sg -1 0 x\n") << 1
                                     << QStringLiteral("expect-cell: expected a row and a column number");
        QTest::newRow("badTime") << QStringLiteral("date dt 2026-01-02 25:00\n") << 1
                                 << QStringLiteral("date: expected a time HH:MM, not \"25:00\"");
        QTest::newRow("badPattern") << QStringLiteral("expect-match lb \"(\"\n") << 1
                                    << QStringLiteral("expect-match: bad pattern: missing closing parenthesis");
    }

    void parseRefuses()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, message);
        const auto r = script::parse(text);
        QVERIFY(r.error.has_value());
        QCOMPARE(r.error->line, line);
        QCOMPARE(r.error->message, message);
    }

    void invalidUtf8Refused()
    {
        // 0xB9 is a UTF-8 continuation byte with no lead byte before it, so the text is refused
        // instead of being filled with replacement characters.
        QVERIFY(!script::decodeUtf8(QByteArray("\xb9\xa4\xba\xc5")));
        QCOMPARE(*script::decodeUtf8(QByteArray("\xe5\xb7\xa5")), QString::fromUtf8("工"));
    }
};

QTEST_GUILESS_MAIN(tst_ScriptParser)
#include "tst_scriptparser.moc"
