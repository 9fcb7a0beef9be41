// Runs one end-to-end script: creates a fresh database on the engine, writes a settings file
// selecting it, runs `tallywick --script` on it headless and drops the database again.
//
//   tw_script_driver --engine sqlite|postgresql --program PATH --script FILE
//
// Leading comment lines of the script may ask for more: "# demo" fills the new database with
// the demo shop; "# ini KEY=VALUE" adds a STUDIO line to the settings file; '# sql "STATEMENT"'
// runs the statement on the new database (in script order, before the program starts).
// Exit status: the program's (0 passed, 1 failed, 2 unreadable); 77 when the engine is not
// among TW_TEST_ENGINES; 3 when the run could not be set up (also a "# sql" line that does not
// read as one quoted statement, or whose statement fails).

#include "app/script/ScriptParser.h"
#include "tests/support/TestDb.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

struct Statement
{
    int line = 0;
    QString sql;
};

struct Directives
{
    bool demo = false;
    QStringList studioLines;
    std::vector<Statement> statements;
};

// A statement is one argument, quoted as the script language quotes ("\"" and "\\" inside).
Statement sqlDirective(int lineNo, const QString &body)
{
    QString error;
    const auto words = script::splitLine(body, &error);
    if (!words)
        throw std::runtime_error(QStringLiteral("line %1: # sql: %2").arg(lineNo).arg(error).toStdString());
    if (words->size() != 2 || words->at(1).trimmed().isEmpty())
        throw std::runtime_error(
            QStringLiteral("line %1: # sql takes one statement in double quotes").arg(lineNo).toStdString());
    return {lineNo, words->at(1)};
}

Directives readDirectives(const QString &scriptPath)
{
    Directives d;
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly))
        return d; // the program itself reports the unreadable script
    int lineNo = 0;
    while (!f.atEnd()) {
        ++lineNo;
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith(u'#'))
            break;
        const QString body = line.mid(1).trimmed();
        if (body == u"demo")
            d.demo = true;
        else if (body.startsWith(QLatin1String("ini ")))
            d.studioLines << body.mid(4).trimmed();
        else if (body == u"sql" || body.startsWith(QLatin1String("sql ")))
            d.statements.push_back(sqlDirective(lineNo, body));
    }
    return d;
}

// Runs the "# sql" statements on the new database and closes the connection again, so that
// the program finds the database as a person's shop prepared this way would be.
void prepare(const testdb::TestDatabase &database, const std::vector<Statement> &statements)
{
    if (statements.empty())
        return;
    const auto db = database.connect(QStringLiteral("tw_e2e_prepare"));
    for (const Statement &s : statements) {
        try {
            db->exec(s.sql);
        } catch (const DbError &e) {
            throw std::runtime_error(QStringLiteral("line %1: # sql: %2").arg(s.line).arg(e.text()).toStdString());
        }
    }
}

void out(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("engine"), QStringLiteral("sqlite or postgresql"), QStringLiteral("ENGINE")});
    parser.addOption({QStringLiteral("program"), QStringLiteral("the tallywick executable"), QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("script"), QStringLiteral("the script"), QStringLiteral("FILE")});
    parser.process(app);
    const QString engine = parser.value(QStringLiteral("engine"));
    const QString program = parser.value(QStringLiteral("program"));
    const QString script = QFileInfo(parser.value(QStringLiteral("script"))).absoluteFilePath();
    if (!testdb::engines().contains(engine)) {
        out(stdout, QStringLiteral("engine %1 is not under test (TW_TEST_ENGINES)\n").arg(engine).toUtf8());
        return 77;
    }

    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("tw-e2e-XXXXXX")));
    int status = 3;
    try {
        const Directives directives = readDirectives(script);
        testdb::TestDatabase database(engine, directives.demo);
        prepare(database, directives.statements);
        const QString ini = database.writeIni(work.path(), directives.studioLines.join(u'\n'));
        const QString transcript = QDir(work.path()).filePath(QStringLiteral("transcript.txt"));
        const QString printDir = QDir(work.path()).filePath(QStringLiteral("print"));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Window sizes remembered by this run only, never a previous run's.
        env.insert(QStringLiteral("TALLYWICK_WINDOWS_INI"), QDir(work.path()).filePath(QStringLiteral("windows.ini")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(program, {QStringLiteral("--ini"), ini, QStringLiteral("--script"), script, QStringLiteral("--print-dir"),
                          printDir, QStringLiteral("--transcript"), transcript});
        if (!p.waitForStarted()) {
            out(stderr, QStringLiteral("cannot start %1\n").arg(program).toUtf8());
            return 3;
        }
        p.waitForFinished(-1);
        status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 3;
        if (status != 0) {
            QFile t(transcript);
            if (t.open(QIODevice::ReadOnly))
                out(stdout, "--- transcript ---\n" + t.readAll());
            if (qEnvironmentVariableIsSet("TW_KEEP_E2E")) {
                work.setAutoRemove(false);
                out(stdout, QStringLiteral("kept %1\n").arg(work.path()).toUtf8());
            }
        }
    } catch (const std::exception &e) {
        out(stderr, QByteArray("cannot set up the run: ") + e.what() + '\n');
        return 3;
    }
    return status;
}
