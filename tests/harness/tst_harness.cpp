// The scripted user checked against a small program built on the real base window, message
// routine, modal windows and printing: what passes, what fails and with which line, what
// cannot be read.

#include "tests/harness/HarnessCases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString err;
};

// What the harness wrote to standard error, without the platform's own warnings.
QStringList harnessLines(const QString &err)
{
    static const QRegularExpression harness(QStringLiteral("^(line \\d+: |cannot read the script|the script .* is not UTF-8)"));
    QStringList lines;
    for (const QString &line : err.split(u'\n')) {
        if (harness.match(line).hasMatch())
            lines << line;
    }
    return lines;
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

class tst_Harness : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;

    QString writeScript(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("script%1.tws").arg(++m_count));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the script");
        f.write(bytes);
        return path;
    }

    Run run(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TW_FIXTURE), arguments);
        if (!p.waitForStarted())
            qFatal("cannot start the fixture program");
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        Run r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    Run runScript(const QString &script, const QStringList &extra = {})
    {
        return run(QStringList{QStringLiteral("--script"), writeScript(script.toUtf8())} + extra);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::exists(QStringLiteral(TW_FIXTURE)));
    }

    void passes_data()
    {
        QTest::addColumn<QString>("script");
        for (const harness::PassCase &c : harness::passingScripts())
            QTest::newRow(c.name) << c.script;
    }

    void passes()
    {
        QFETCH(QString, script);
        const Run r = runScript(script);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(harnessLines(r.err), QStringList());
    }

    void fails_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("expected"); // a pattern for the first line of standard error
        for (const harness::FailCase &c : harness::failingScripts())
            QTest::newRow(c.name) << c.script << c.extra << c.expected;
    }

    void fails()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, extra);
        QFETCH(QString, expected);
        const Run r = runScript(script, extra);
        QVERIFY2(r.exitCode == 1, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
        const QStringList lines = harnessLines(r.err);
        QVERIFY2(!lines.isEmpty() && QRegularExpression(expected).match(lines.first()).hasMatch(), qPrintable(r.err));
    }

    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknownStep") << QByteArray("login 001 582\n\nclik bitOk\n") << text("^line 3: unknown step \"clik\"$");
        QTest::newRow("unclosedQuote") << QByteArray("type edA \"open\n") << text("^line 1: a quoted argument is not closed$");
        QTest::newRow("tooFewArguments") << QByteArray("# x\nexpect edA\n") << text("^line 2: expect takes 2 argument\\(s\\), found 1$");
        QTest::newRow("badAnswer") << QByteArray("answer Maybe\n") << text("^line 1: answer: expected Yes, No, OK or Cancel, not \"Maybe\"$");
        QTest::newRow("badKey") << QByteArray("key edA F13\n") << text("^line 1: key: unknown key \"F13\"");
        QTest::newRow("badDate") << QByteArray("date dtDate 2026-13-01\n") << text("^line 1: date: expected a date YYYY-MM-DD");
        QTest::newRow("notUtf8") << QByteArray("expect edA \xb9\xa4\xba\xc5\n") << text("is not UTF-8 text$");
    }

    void unreadable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const Run r = run({QStringLiteral("--script"), writeScript(bytes)});
        QCOMPARE(r.exitCode, 2);
        const QStringList lines = harnessLines(r.err);
        QVERIFY2(!lines.isEmpty() && QRegularExpression(expected).match(lines.first()).hasMatch(), qPrintable(r.err));
    }

    void missingScriptFile()
    {
        const Run r = run({QStringLiteral("--script"), m_dir.filePath(QStringLiteral("none.tws"))});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(harnessLines(r.err).value(0).startsWith(QStringLiteral("cannot read the script")), qPrintable(r.err));
    }

    void scriptFromStandardInput()
    {
        const QByteArray script = text("login 001 582\nexpect-window 主窗口\n").toUtf8();
        QCOMPARE(run({QStringLiteral("--script"), QStringLiteral("-")}, script).exitCode, 0);
        const QByteArray failing = text("login 001 582\nexpect-window 别的\n").toUtf8();
        const Run r = run({QStringLiteral("--script"), QStringLiteral("-")}, failing);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(harnessLines(r.err).value(0).startsWith(QStringLiteral("line 2: ")), qPrintable(r.err));
    }

    void transcriptRecordsStepsAndBoxes()
    {
        const QString transcript = m_dir.filePath(QStringLiteral("transcript.txt"));
        const Run r = runScript(text("login 001 000\n"
                    "message 信息提示 工号密码输入错误，请重新输入！\n"
                    "login 001 582\n"
                    "answer Yes\n"
                    "menu miAsk\n"
                    "message 信息提示 确定要注销吗？\n"), {QStringLiteral("--transcript"), transcript});
        QCOMPARE(r.exitCode, 0);
        QFile f(transcript);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        const QStringList expected = {
            text("line 1: login 001 000"),
            text("line 2: message 信息提示 工号密码输入错误，请重新输入！"),
            text("  message \"信息提示\" \"工号密码输入错误，请重新输入！\" [OK] -> OK"),
            text("line 3: login 001 582"),
            text("  window opened: \"主窗口\""),
            text("line 4: answer Yes"),
            text("line 5: menu miAsk"),
            text("line 6: message 信息提示 确定要注销吗？"),
            text("  message \"信息提示\" \"确定要注销吗？\" [Yes/No] -> Yes"),
            text("passed"),
        };
        QCOMPARE(lines.mid(1, expected.size()), expected);
    }

    void printsGoToNumberedFiles()
    {
        const QString dir = m_dir.filePath(QStringLiteral("printed"));
        const Run r = runScript(text("login 001 582\nmenu miPrint\nmenu miPrint\n"), {QStringLiteral("--print-dir"), dir});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, (QStringList{QStringLiteral("0001-fixture.pdf"), QStringLiteral("0001-fixture.txt"),
                                     QStringLiteral("0002-fixture.pdf"), QStringLiteral("0002-fixture.txt")}));
        QFile txt(QDir(dir).filePath(QStringLiteral("0002-fixture.txt")));
        QVERIFY(txt.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(txt.readAll()).contains(text("打印测试 12.50")));
    }

    void screenshotWritesPng()
    {
        const QString png = m_dir.filePath(QStringLiteral("shots/child.png"));
        const Run r = runScript(text("login 001 582\nmenu miOpen\nscreenshot \"%1\"\n").arg(png));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QFile f(png);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
    }
};

QTEST_GUILESS_MAIN(tst_Harness)
#include "tst_harness.moc"
