/*
 * Runs the command-line tool that creates, upgrades, backs up, restores, imports into and checks a
 * database, either in a SQLite file or on a PostgreSQL server. run lets parseArguments turn the
 * arguments into a Request, and install picks the worker for its action. A worker returns its
 * closing line, or for the audit check a verdict, and reports trouble by throwing SetupError,
 * which install prints and turns into ExitFailed. The closing line goes to out, progress and
 * errors go to err. A restore checks the backup before it touches the database and loads it in one
 * transaction.
 */
#include "setup/Wickset.h"

#include "core/Db.h"
#include "core/PrivateFile.h"
#include "data/AuditLog.h"
#include "data/Schema.h"
#include "data/PosDat.h"
#include "data/import/Import.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace wickset {

namespace {

// A failure that ends the run; the text is for the person at the keyboard.
struct SetupError
{
    // Printed as it stands after "wickset: ", so it has to name the file or database concerned
    // and, where it matters, say that nothing was changed.
    QString text;
};

// Goes with failed server connections and with the help text, since the parser has no option for a
// password.
const QString kPasswordHint = QStringLiteral(
    "数据库密码请用环境变量 PGPASSWORD 或 libpq 的密码文件（~/.pgpass）提供，wickset 不接受命令行上的密码。");

QString describe(const DbConfig &c)
{
    if (c.engine == DbConfig::Engine::Sqlite)
        return QStringLiteral("SQLite 数据库 %1").arg(c.path);
    // A single arg call fills the four places at once, so a percent sign in a name is not taken
    // for a later placeholder.
    return QStringLiteral("PostgreSQL 数据库 %1（服务器 %2:%3，用户 %4）")
        .arg(c.name, c.host, QString::number(c.port), c.user);
}

// The database and the side files SQLite may keep next to it. They are removed together: a journal
// left beside a new database of the same name could be played back into it.
QStringList sqliteFiles(const QString &path)
{
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")};
}

// Tells whether the file may be treated as a database. An empty file counts as one, because SQLite
// opens it as a database without tables; a file that cannot be read does not count.
bool looksLikeSqlite(const QString &path)
{
    QFile f(path);
    if (f.size() == 0)
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The text has 15 characters and the 16th byte is the literal's closing zero, which is part of
    // the SQLite header. A shorter file yields fewer bytes and so does not match.
    return f.read(16) == QByteArray("SQLite format 3", 16);
}

// Makes the folder, checks that the file can be written, and with force removes the old database.
// What was at the database's place before this run.
enum class Before { Nothing, Kept, Removed };

// The result tells the callers what a failed run may delete afterwards: with Kept the file was
// there before and must stay. The checks of path, folder and file type come before the first
// removal; the folder itself may have been created by then.
Before prepareSqliteFile(const DbConfig &config, bool force)
{
    const QFileInfo info(config.path);
    if (info.isDir())
        throw SetupError{QStringLiteral("%1 是一个文件夹，请给出数据库文件的名字").arg(config.path)};
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        throw SetupError{QStringLiteral("无法创建文件夹 %1（没有权限，或路径上有同名的文件）").arg(folder)};
    // SQLite creates its journal files next to the database, so write access to the file alone is
    // not enough.
    if (!QFileInfo(folder).isWritable())
        throw SetupError{QStringLiteral("文件夹 %1 不可写").arg(folder)};
    if (info.exists() && force) {
        // --force replaces a database, never some other file that happens to carry the name.
        if (!looksLikeSqlite(config.path))
            throw SetupError{QStringLiteral("%1 不是 SQLite 数据库文件，wickset 不会删除它").arg(config.path)};
        for (const QString &file : sqliteFiles(config.path)) {
            // Side files are often absent, and only a file that exists and cannot be removed is an
            // error.
            if (QFileInfo::exists(file) && !QFile::remove(file))
                throw SetupError{QStringLiteral("无法删除旧数据库文件 %1").arg(file)};
        }
        return Before::Removed;
    }
    // Reached with force only when nothing exists at the path, so this concerns a database that is
    // to be kept.
    if (info.exists() && !info.isWritable())
        throw SetupError{QStringLiteral("数据库文件 %1 不可写").arg(config.path)};
    return info.exists() ? Before::Kept : Before::Nothing;
}

// Turns a failed open into a SetupError. The password hint goes only with a server, since a SQLite
// file is opened without a login.
void openDatabase(Db &db, const DbConfig &config)
{
    QString error;
    if (!db.open(config, &error, false)) {
        if (config.engine == DbConfig::Engine::Sqlite)
            throw SetupError{QStringLiteral("无法打开 %1：%2").arg(describe(config), error)};
        throw SetupError{QStringLiteral("无法连接 %1：%2\n%3").arg(describe(config), error, kPasswordHint)};
    }
}

// Installs or upgrades the schema on an open database and says what was done.
QString installSchema(Db &db, const Request &request, bool recreated)
{
    const DbConfig &config = request.config;
    // 0 stands for a database without the schema. The value is read before the installation,
    // because afterwards a new database could no longer be told from an upgraded one.
    int from = 0;
    try {
        from = schema::installedVersion(db);
    } catch (const DbError &e) {
        throw SetupError{QStringLiteral("无法读取 %1：%2").arg(describe(config), e.text())};
    }
    const int to = schema::currentVersion();
    // A database of version 7 met by a program that knows version 5 is refused here, before
    // anything is written.
    if (from > to)
        throw SetupError{QStringLiteral("%1 的版本 %2 比本程序能处理的版本 %3 新，请使用新版的 wickset；数据库未作改动")
                             .arg(describe(config))
                             .arg(from)
                             .arg(to)};
    // Demo data goes only into a database without the schema. A forced installation passes,
    // because the old database has been replaced by then and from is 0.
    if (from > 0 && request.demo)
        throw SetupError{QStringLiteral("%1 已存在（版本 %2），演示数据只装入新数据库；未作任何改动。"
                                        "要删除原有数据并重建，请加 --force")
                             .arg(describe(config))
                             .arg(from)};
    schema::InstallOptions options;
    options.demo = request.demo;
    try {
        // Called also when from equals to; what the closing line says is decided below from the
        // two numbers alone.
        schema::install(db, options);
    } catch (const DbError &e) {
        throw SetupError{QStringLiteral("安装 %1 失败，未作改动：%2").arg(describe(config), e.text())};
    }
    // With a current version of 5, a from of 0 reads as created or recreated, 3 as upgraded from 3
    // to 5, and 5 as nothing to do.
    if (from == 0) {
        const QString what = recreated ? QStringLiteral("已重新创建") : QStringLiteral("已创建");
        const QString demo = request.demo ? QStringLiteral("，含演示数据") : QString();
        return QStringLiteral("%1：%2（版本 %3%4）").arg(what, describe(config)).arg(to).arg(demo);
    }
    if (from < to)
        return QStringLiteral("已升级：%1，从版本 %2 到版本 %3，原有数据保留").arg(describe(config)).arg(from).arg(to);
    return QStringLiteral("无需改动：%1 已是版本 %2").arg(describe(config)).arg(to);
}

// What the database holds now, when Pos.dat fills it.
enum class Existing {
    Refuse,  // a database with tables is refused (restore without --force)
    Replace, // its tables are dropped in the same transaction that loads the file (--force)
    Upgrade, // it is upgraded in place and the file is not used (the window's installation)
};

// Runs before the target is prepared or opened, which is what makes the added "nothing was
// changed" true.
posdat::Contents checkBackup(const QString &file)
{
    try {
        return posdat::check(file);
    } catch (const posdat::Error &e) {
        throw SetupError{e.text() + QStringLiteral("；未作任何改动")};
    }
}

QString restoredText(const Request &request, const QString &file, const posdat::Contents &c)
{
    // A backup of version 3 restored by a program at version 5 reads "版本 3，已升级到版本 5"; with equal
    // versions the middle part is empty.
    const QString upgraded = c.schemaVersion < schema::currentVersion()
                                 ? QStringLiteral("，已升级到版本 %1").arg(schema::currentVersion())
                                 : QString();
    return QStringLiteral("已恢复：%1，来自备份 %2（版本 %3%4，%5 张表，%6 行）")
        .arg(describe(request.config), file)
        .arg(c.schemaVersion)
        .arg(upgraded)
        .arg(c.tables.size())
        .arg(c.totalRows());
}

// Loads the checked backup into the open database in one transaction, or upgrades what is there.
QString fillFromBackup(Db &db, const Request &request, const QString &file, const posdat::Contents &contents,
                       Existing existing, QTextStream &err)
{
    // Flushed line by line, so the person waiting sees the progress while the load is running.
    const auto progress = [&err](const QString &line) {
        err << "wickset: " << line << "\n";
        err.flush();
    };
    bool upgrade = false;
    try {
        // Dropping the old tables, loading the file and writing the audit row belong to this one
        // transaction. Each error leaves the block before commit, so the old contents are not
        // given up for a half-loaded file.
        Transaction tx(db);
        const QStringList tables = posdat::userTables(db);
        // An empty database is loaded in all three modes; existing matters only when there are
        // tables.
        if (!tables.isEmpty()) {
            if (existing == Existing::Refuse)
                throw SetupError{QStringLiteral("%1 中已有数据（%2 张表），未作任何改动。要以备份的内容取代它们，请加 --force")
                                     .arg(describe(request.config))
                                     .arg(tables.size())};
            // Only noted here: the upgrade is done after this block, when the transaction object
            // is gone, and nothing has been written up to then.
            if (existing == Existing::Upgrade)
                upgrade = true;
            else
                posdat::dropEverything(db);
        }
        if (!upgrade) {
            posdat::load(db, file, contents, progress);
            // A backup that carries the audit log gets the restore as its next row.
            if (posdat::userTables(db).contains(QStringLiteral("CZRZB"))) {
                audit::Entry e;
                e.action = audit::action::kRestore;
                e.table = QStringLiteral("*");
                e.key = QFileInfo(file).fileName();
                // The row's key holds the bare file name; the full path, the backup's version and
                // its row count go into the values.
                e.after = {{QStringLiteral("FILE"), file}, {QStringLiteral("VERSION"), contents.schemaVersion},
                           {QStringLiteral("ROWS"), contents.totalRows()}};
                audit::write(db, e, QStringLiteral("wickset"));
            }
            tx.commit();
        }
    } catch (const posdat::Error &e) {
        // Only errors of the backup format and of the database are reworded here. The SetupError
        // thrown for a refused database is neither of them and passes through with its own text.
        throw SetupError{QStringLiteral("恢复 %1 失败，未作改动：%2").arg(describe(request.config), e.text())};
    } catch (const DbError &e) {
        throw SetupError{QStringLiteral("恢复 %1 失败，未作改动：%2").arg(describe(request.config), e.text())};
    }
    // Nothing was recreated on this path, hence the false; installSchema decides by the version
    // whether there is anything to do.
    if (upgrade)
        return installSchema(db, request, false);
    return restoredText(request, file, contents);
}

QString restoreSqlite(const Request &request, const QString &file, Existing existing, QTextStream &err)
{
    const posdat::Contents contents = checkBackup(file); // before anything is touched
    // Force is not passed on even when the request carries it: the old tables are dropped inside
    // the loading transaction, so a failed restore keeps the old database.
    const Before before = prepareSqliteFile(request.config, false);
    // prepareSqliteFile checks the file type only with force, so a kept file has to be checked
    // here before it is opened.
    if (before == Before::Kept && !looksLikeSqlite(request.config.path))
        throw SetupError{QStringLiteral("%1 不是 SQLite 数据库文件，wickset 不会改动它").arg(request.config.path)};
    // Declared outside the try block, so that the handler can still close it.
    Db db(QStringLiteral("wickset"));
    try {
        openDatabase(db, request.config);
        return fillFromBackup(db, request, file, contents, existing, err);
    } catch (const SetupError &) {
        // Closed before the removal, since Windows does not delete a file that is open.
        db.close();
        // A file that was there before stays; only one that this run brought into being is removed
        // with its side files.
        if (before != Before::Kept) {
            for (const QString &f : sqliteFiles(request.config.path))
                QFile::remove(f);
        }
        throw;
    }
}

// Connects to the server's maintenance database, so that an unreachable server or a refused login
// reads as such, and tells whether the database exists.
bool postgresDatabaseExists(const DbConfig &config)
{
    // Same server, port and user, only another database: the wanted one may not exist yet, and
    // connecting to it would then fail for that reason.
    DbConfig maintenance = config;
    maintenance.name = QStringLiteral("postgres");
    Db probe(QStringLiteral("wickset_probe"));
    QString error;
    if (!probe.open(maintenance, &error, false))
        throw SetupError{QStringLiteral("无法连接数据库服务器 %1:%2（用户 %3）：%4\n%5")
                             .arg(config.host, QString::number(config.port), config.user, error.trimmed(),
                                  kPasswordHint)};
    try {
        // PostgreSQL folds unquoted names to lower case, so a database asked for as Pos is stored,
        // and has to be looked up, as pos. A valid value means that a row was found.
        return probe.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {config.name.toLower()})
            .isValid();
    } catch (const DbError &e) {
        throw SetupError{QStringLiteral("无法查询数据库服务器 %1：%2").arg(config.host, e.text())};
    }
}

// Clears away a database this run created and could not fill. Failures are swallowed: the caller
// is about to pass on the error that ended the restore, and a second one must not take its place.
// FORCE ends other sessions that would block the drop.
void dropPostgresDatabase(const DbConfig &config)
{
    // PostgreSQL does not drop the database a session is connected to, so the command is sent from
    // the maintenance database.
    DbConfig maintenance = config;
    maintenance.name = QStringLiteral("postgres");
    Db db(QStringLiteral("wickset_drop"));
    if (!db.open(maintenance, nullptr, false))
        return;
    try {
        // The name passed the plain-identifier check of the command line.
        db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(config.name));
    } catch (const DbError &) {
    }
}

QString restorePostgres(const Request &request, const QString &file, Existing existing, QTextStream &err)
{
    const posdat::Contents contents = checkBackup(file); // before anything is touched
    // Read before anything is created, because it decides whether a failure may drop the database
    // again.
    const bool existed = postgresDatabaseExists(request.config);
    if (!existed) {
        try {
            // Nothing exists to be replaced here, so force stays false; tables of an existing
            // database are replaced later, inside the loading transaction.
            schema::createPostgresDatabase(request.config, false);
        } catch (const DbError &e) {
            throw SetupError{QStringLiteral("无法在服务器上创建 %1：%2").arg(describe(request.config), e.text())};
        }
    }
    try {
        // Local to the try block, so this object is destroyed before the handler drops the
        // database it was using.
        Db db(QStringLiteral("wickset"));
        openDatabase(db, request.config);
        return fillFromBackup(db, request, file, contents, existing, err);
    } catch (const SetupError &) {
        // A database that existed before is left in place, whatever went wrong.
        if (!existed)
            dropPostgresDatabase(request.config);
        throw;
    }
}

// A backup or an import works on a database that is there: opening a missing file would create it.
// Whether the file is a database is asked of SQLite once it is open: reading the file's header here
// and closing it would drop the locks another connection of this process holds on it.
void requireExistingDatabase(const DbConfig &config)
{
    if (config.engine == DbConfig::Engine::Sqlite) {
        // A folder at the path fails this test just as a missing file does.
        if (!QFileInfo(config.path).isFile())
            throw SetupError{QStringLiteral("找不到数据库文件 %1").arg(config.path)};
    } else if (!postgresDatabaseExists(config)) {
        throw SetupError{QStringLiteral("服务器上没有数据库 %1").arg(config.name)};
    }
}

// Writes the whole database to request.file. The target is checked before the database is opened,
// so a wrong file name ends the run without the backup being started.
QString backupDatabase(const Request &request, QTextStream &err)
{
    const DbConfig &config = request.config;
    requireExistingDatabase(config);
    if (QFileInfo(request.file).isDir())
        throw SetupError{QStringLiteral("%1 是一个文件夹，请给出备份文件的名字").arg(request.file)};
    // A link at the name is refused, never followed: --force must not overwrite what it points to.
    if (const QString why = PrivateFile::refusal(request.file); !why.isEmpty())
        throw SetupError{QStringLiteral("备份文件 %1 不能写入：%2").arg(request.file, why)};
    // For a backup, force concerns the file to be written and not the database.
    if (QFileInfo::exists(request.file) && !request.force)
        throw SetupError{QStringLiteral("备份文件 %1 已存在，未作改动；要覆盖它，请加 --force").arg(request.file)};
    Db db(QStringLiteral("wickset"));
    openDatabase(db, config);
    // Progress goes to err, which leaves out with nothing but the closing line.
    const auto progress = [&err](const QString &line) {
        err << "wickset: " << line << "\n";
        err.flush();
    };
    try {
        // The returned contents describe the file just written, and the closing line takes its
        // version and counts from them.
        const posdat::Contents c = posdat::write(db, request.file, progress);
        return QStringLiteral("已备份：%1（版本 %2，%3 张表，%4 行）到 %5")
            .arg(describe(config))
            .arg(c.schemaVersion)
            .arg(c.tables.size())
            .arg(c.totalRows())
            .arg(request.file);
    } catch (const posdat::Error &e) {
        throw SetupError{QStringLiteral("备份 %1 失败：%2").arg(describe(config), e.text())};
    } catch (const DbError &e) {
        throw SetupError{QStringLiteral("备份 %1 失败：%2").arg(describe(config), e.text())};
    }
}

QString installSqlite(const Request &request)
{
    // With force the old file is deleted here, before the new database is opened; Removed later
    // turns "created" into "recreated".
    const Before before = prepareSqliteFile(request.config, request.force);
    Db db(QStringLiteral("wickset"));
    try {
        openDatabase(db, request.config);
        return installSchema(db, request, before == Before::Removed);
    } catch (const SetupError &) {
        // The file must not be open any more when it is removed below.
        db.close();
        // A file this run created and could not fill is removed, so the next run starts clean.
        if (before != Before::Kept) {
            for (const QString &file : sqliteFiles(request.config.path))
                QFile::remove(file);
        }
        throw;
    }
}

QString installPostgres(const Request &request)
{
    // Reach the server first, so that an unreachable server or a refused login reads as such.
    bool existed = false;
    {
        // The probe lives in a block of its own, so it is destroyed before the database is created
        // or replaced.
        DbConfig maintenance = request.config;
        maintenance.name = QStringLiteral("postgres");
        Db probe(QStringLiteral("wickset_probe"));
        QString error;
        if (!probe.open(maintenance, &error, false))
            throw SetupError{QStringLiteral("无法连接数据库服务器 %1:%2（用户 %3）：%4\n%5")
                                 .arg(request.config.host, QString::number(request.config.port),
                                      request.config.user, error.trimmed(), kPasswordHint)};
        try {
            // Looks for the name in lower case, as PostgreSQL stores names written without quotes.
            // If the question fails, existed stays false and the run goes on.
            existed = probe.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                                   {request.config.name.toLower()})
                          .isValid();
        } catch (const DbError &) {
            // Only the wording of the final line depends on it.
        }
    }
    try {
        // Called whether or not the database exists, with force telling whether an old one is to
        // be replaced.
        schema::createPostgresDatabase(request.config, request.force);
    } catch (const DbError &e) {
        throw SetupError{
            QStringLiteral("无法在服务器上创建 %1：%2").arg(describe(request.config), e.text())};
    }
    Db db(QStringLiteral("wickset"));
    openDatabase(db, request.config);
    // Reads as recreated only if there was a database and force was given; force on an empty
    // server is a plain creation.
    return installSchema(db, request, existed && request.force);
}

} // namespace

namespace {

// The same checks and the same all-or-nothing write as the import windows; nothing is written
// while any row has a problem.
audit::Verdict verifyAuditLog(const Request &request)
{
    requireExistingDatabase(request.config);
    Db db(QStringLiteral("wickset"));
    openDatabase(db, request.config);
    const QStringList tables = db.handle().tables();
    // PostgreSQL reports the table in lower case while SQLite keeps the spelling it was created
    // with, so case is ignored.
    const bool hasLog = std::any_of(tables.cbegin(), tables.cend(),
                                    [](const QString &t) { return t.compare(u"czrzb", Qt::CaseInsensitive) == 0; });
    if (!hasLog)
        throw SetupError{QStringLiteral("%1 还没有操作日志，请先升级数据库").arg(describe(request.config))};
    // A broken chain is a result and not an exception: install prints the reason and sets the exit
    // status.
    return audit::verify(db);
}

// Imports one table in fixed steps: read the file, match its headings to the fields, check all
// rows, and only then write. Each step throws when it fails, so write is reached only with a sheet
// that passed the check.
QString importFile(const Request &request, QTextStream &err)
{
    const DbConfig &config = request.config;
    requireExistingDatabase(config);
    importing::Table table{};
    // parseArguments has already refused unknown names, so the result is not looked at here.
    importing::tableFromName(request.importTable, &table);
    // Any text other than utf8 and gbk, such as that of an option not given, means automatic
    // detection.
    const importing::Encoding encoding = request.encoding == u"utf8" ? importing::Encoding::Utf8
                                         : request.encoding == u"gbk" ? importing::Encoding::Gbk
                                                                      : importing::Encoding::Auto;
    const importing::Sheet sheet = importing::readFile(request.file, encoding, request.sheet);
    if (!sheet.ok())
        throw SetupError{QStringLiteral("%1：%2，没有写入任何数据").arg(request.file, sheet.error)};

    Db db(QStringLiteral("wickset"));
    openDatabase(db, config);
    try {
        // The version itself is not used: the call serves as a test, and a database in which it
        // cannot be read is refused.
        schema::installedVersion(db);
    } catch (const DbError &) {
        throw SetupError{QStringLiteral("%1 不是 Tallywick 的数据库").arg(describe(config))};
    }
    importing::TableImporter importer(db, table);
    const importing::Mapping mapping = importing::mapHeadings(importer.fields(), sheet);
    importing::Options options;
    options.mode = request.importUpdate ? importing::Mode::InsertOrUpdate : importing::Mode::InsertOnly;
    options.createLookups = request.createLookups;
    // The same options go into check and write, so rows are judged under the rules by which they
    // are written.
    const importing::CheckResult checked = importer.check(sheet, mapping, options);
    if (!checked.ok()) {
        for (const QString &line : checked.report(200))
            err << "wickset: " << line << "\n";
        // A file with headings and nothing below them has neither rows nor file problems, so it
        // gets a line of its own.
        if (checked.rows.isEmpty() && checked.fileProblems.isEmpty())
            err << "wickset: " << QStringLiteral("文件中没有数据行") << "\n";
        // Problems of the file as a whole count like rows: 3 bad rows and 1 file problem are
        // reported as 4.
        throw SetupError{QStringLiteral("%1 有 %2 行有问题，没有写入任何数据")
                             .arg(request.file)
                             .arg(checked.problemRows() + int(checked.fileProblems.size()))};
    }
    const importing::WriteResult written = importer.write(checked, options);
    if (!written.ok)
        throw SetupError{QStringLiteral("%1：%2").arg(request.file, written.error)};
    // A run that changes nothing ends as a failure: if all 40 rows of a file exist already and
    // --update is missing, inserted and updated are 0, skipped is 40, and the exit status is
    // ExitFailed.
    if (written.inserted + written.updated == 0)
        throw SetupError{QStringLiteral("%1 的 %2 行都已存在，没有写入任何数据（要更新已有记录，请加 --update）")
                             .arg(request.file)
                             .arg(written.skipped)};
    return QStringLiteral("已导入 %1：新增 %2 行，更新 %3 行，跳过 %4 行（%5）")
        .arg(importer.title())
        .arg(written.inserted)
        .arg(written.updated)
        .arg(written.skipped)
        .arg(describe(config));
}

} // namespace

// Turns the command line into a checked Request. Without a Request, exitCode tells why: ExitUsage
// after a mistake, which has been explained on err, or ExitOk after the help text. The order of
// the checks matters, because the later ones rely on the action set by the earlier ones and on the
// file names still left.
std::optional<Request> parseArguments(const QStringList &arguments, QTextStream &out, QTextStream &err,
                                      int *exitCode)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "创建或升级 Tallywick 的数据库：单机版用一个 SQLite 文件，网络版用 PostgreSQL 服务器上的数据库。\n"
        "已有的数据库就地升级，数据保留；只有加 --force 才删除重建。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本说明。"));
    const QCommandLineOption single(QStringLiteral("single"),
                                    QStringLiteral("单机版：在 SQLite 文件中创建数据库（文件默认为 %1）。")
                                        .arg(settings::defaultSqlitePath()));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("网络版：在此 PostgreSQL 服务器（机器名或 IP 地址，. 为本机）上创建数据库。"),
                                    QStringLiteral("HOST"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("PostgreSQL 端口，默认 5432。"),
                                  QStringLiteral("N"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("PostgreSQL 用户，默认 sa。"),
                                  QStringLiteral("U"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("PostgreSQL 数据库名，默认 pos。"),
                                  QStringLiteral("DB"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("删除已有的数据库（连同其中全部数据）并新建。"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("在新数据库中装入一个演示商店（商品、库存、往来账）。"));
    const QCommandLineOption backup(QStringLiteral("backup"),
                                    QStringLiteral("把整个数据库备份到 FILE（可在两种数据库之间移用的 Pos.dat 格式）；"
                                                   "FILE 已存在时要加 --force 才覆盖。"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption restore(QStringLiteral("restore"),
                                     QStringLiteral("用备份文件 FILE 的内容建立数据库；已有数据的数据库要加 --force 才被取代。"),
                                     QStringLiteral("FILE"));
    const QCommandLineOption import(QStringLiteral("import"),
                                    QStringLiteral("从表格文件（.xlsx、UTF-8 或 GBK 的 .csv、制表符分隔的 .txt）导入 TABLE："
                                                   "products、suppliers、customers 或 members；文件名放在最后。"
                                                   "有任何一行有问题就不写入任何数据。"),
                                    QStringLiteral("TABLE"));
    const QCommandLineOption update(QStringLiteral("update"), QStringLiteral("导入时更新已有的记录（默认只新增）。"));
    const QCommandLineOption createLookups(QStringLiteral("create-lookups"),
                                           QStringLiteral("导入商品时新建文件中出现的未知单位和分类。"));
    const QCommandLineOption encodingOption(QStringLiteral("encoding"),
                                            QStringLiteral("导入的文本文件的编码：utf8 或 gbk（默认自动识别）。"),
                                            QStringLiteral("ENC"));
    const QCommandLineOption sheetOption(QStringLiteral("sheet"), QStringLiteral("导入 .xlsx 文件中的这个工作表（默认第一个）。"),
                                         QStringLiteral("NAME"));
    const QCommandLineOption verifyAudit(QStringLiteral("verify-audit"),
                                         QStringLiteral("检查操作日志的校验链；发现被改动或删除的记录时指出第一条并以状态 1 退出。"));
    parser.addOption(help);
    for (const QCommandLineOption &o : {single, server, port, user, name, force, demo, backup, restore, import, update,
                                        createLookups, encodingOption, sheetOption, verifyAudit})
        parser.addOption(o);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("--single 的 SQLite 数据库文件。"),
                                 QStringLiteral("[FILE]"));

    // Returns an empty optional, so that each check can report and leave in one statement.
    const auto usageError = [&](const QString &text) -> std::optional<Request> {
        err << "wickset: " << text << "\n"
            << QStringLiteral("用法见 wickset --help") << "\n";
        err.flush();
        *exitCode = ExitUsage;
        return std::nullopt;
    };

    // parse only reports back, where process would end the program itself; messages thus go to the
    // given streams and the caller gets its exit code.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Answered before the combinations are checked, so help is shown even beside options that
    // exclude each other.
    if (parser.isSet(help)) {
        out << parser.helpText() << "\n"
            << QStringLiteral("例如：\n"
                              "  wickset --single                      在默认位置创建单机版数据库\n"
                              "  wickset --single /data/pos.db --demo  创建数据库并装入演示商店\n"
                              "  PGPASSWORD=... wickset --server 192.168.10.10 --user sa --name pos\n"
                              "  wickset --single --backup /media/usb/Pos.dat   备份单机版数据库\n"
                              "  wickset --server 192.168.10.10 --restore Pos.dat  把备份装入服务器上的新数据库\n"
                              "  wickset --single /data/pos.db --import products 商品.xlsx   导入商品\n"
                              "  wickset --single /data/pos.db --verify-audit   检查操作日志是否被改动\n"
                              "退出状态：0 成功；1 数据库操作失败；2 命令行有误。\n")
            << kPasswordHint << "\n";
        out.flush();
        *exitCode = ExitOk;
        return std::nullopt;
    }

    // A copy, because an import takes its file name off the end and leaves the rest for the
    // database.
    QStringList positional = parser.positionalArguments();
    const bool isSingle = parser.isSet(single);
    const bool isServer = parser.isSet(server);
    if (isSingle && isServer)
        return usageError(QStringLiteral("--single 与 --server 只能选一个"));
    if (!isSingle && !isServer)
        return usageError(QStringLiteral("请选择 --single [FILE]（单机版）或 --server HOST（网络版）"));

    Request request;
    request.force = parser.isSet(force);
    request.demo = parser.isSet(demo);
    if (parser.isSet(backup) && parser.isSet(restore))
        return usageError(QStringLiteral("--backup 与 --restore 只能选一个"));
    // At most one of the two is set by now, so looking at backup alone is enough to settle the
    // action inside the loop.
    for (const QCommandLineOption &o : {backup, restore}) {
        if (!parser.isSet(o))
            continue;
        if (request.demo)
            return usageError(QStringLiteral("--demo 不能与 --%1 一起使用").arg(o.names().constFirst()));
        if (parser.value(o).trimmed().isEmpty())
            return usageError(QStringLiteral("--%1 需要备份文件名").arg(o.names().constFirst()));
        request.action = parser.isSet(backup) ? Request::Action::Backup : Request::Action::Restore;
        // Made absolute, so messages show the full path and a later change of the working
        // directory does not matter.
        request.file = QFileInfo(parser.value(o)).absoluteFilePath();
    }
    if (parser.isSet(verifyAudit)) {
        // An action other than Install means that the loop above has met --backup or --restore.
        if (request.action != Request::Action::Install || request.demo || request.force || parser.isSet(import))
            return usageError(QStringLiteral("--verify-audit 不能与 --backup、--restore、--import、--demo 或 --force 一起使用"));
        request.action = Request::Action::VerifyAudit;
    }
    if (parser.isSet(import)) {
        importing::Table table{};
        request.importTable = parser.value(import).trimmed().toLower();
        // The table is looked up only to check the name; the Request carries the text, and
        // importFile looks it up again.
        if (!importing::tableFromName(request.importTable, &table))
            return usageError(QStringLiteral("--import 只能是 products、suppliers、customers 或 members：%1").arg(parser.value(import)));
        // No action but Install may be pending here; --verify-audit together with --import has
        // been refused above.
        if (request.action != Request::Action::Install || request.demo || request.force)
            return usageError(QStringLiteral("--import 不能与 --backup、--restore、--demo 或 --force 一起使用"));
        if (positional.isEmpty())
            return usageError(QStringLiteral("--import 需要要导入的文件名（放在最后）"));
        request.action = Request::Action::Import;
        // The import file is the last name and what remains is the database: "--single
        // /data/pos.db --import products a.xlsx" leaves /data/pos.db. With a.xlsx alone nothing is
        // left, and the default database is used.
        request.file = QFileInfo(positional.takeLast()).absoluteFilePath();
        request.importUpdate = parser.isSet(update);
        request.createLookups = parser.isSet(createLookups);
        request.sheet = parser.value(sheetOption);
        if (parser.isSet(encodingOption)) {
            // "UTF-8" becomes "utf-8" and then "utf8", so both spellings are accepted.
            request.encoding = parser.value(encodingOption).trimmed().toLower().remove(u'-');
            if (request.encoding != u"utf8" && request.encoding != u"gbk")
                return usageError(QStringLiteral("--encoding 只能是 utf8 或 gbk：%1").arg(parser.value(encodingOption)));
        }
    } else {
        // These options would have no effect without an import, so they are refused rather than
        // ignored.
        for (const QCommandLineOption &o : {update, createLookups, encodingOption, sheetOption}) {
            if (parser.isSet(o))
                return usageError(QStringLiteral("--%1 只能与 --import 一起使用").arg(o.names().constFirst()));
        }
    }
    if (isSingle) {
        for (const QCommandLineOption &o : {port, user, name}) {
            if (parser.isSet(o))
                return usageError(QStringLiteral("--%1 只能与 --server 一起使用").arg(o.names().constFirst()));
        }
        // One name may remain as the database file; the message lists those after it.
        if (positional.size() > 1)
            return usageError(QStringLiteral("多余的参数：%1").arg(positional.mid(1).join(u' ')));
        request.config.engine = DbConfig::Engine::Sqlite;
        const QString file = positional.isEmpty() ? settings::defaultSqlitePath() : positional.constFirst();
        if (file.trimmed().isEmpty())
            return usageError(QStringLiteral("数据库文件名不能为空"));
        request.config.path = QFileInfo(file).absoluteFilePath();
        return request;
    }

    // A server database is named by --name, so any file name still left is a mistake.
    if (!positional.isEmpty())
        return usageError(QStringLiteral("多余的参数：%1").arg(positional.join(u' ')));
    request.config.engine = DbConfig::Engine::Postgres;
    request.config.host = parser.value(server).trimmed();
    if (request.config.host.isEmpty())
        return usageError(QStringLiteral("--server 需要数据库服务器的机器名或 IP 地址"));
    // Port, user and name are set only when given; otherwise the defaults of the configuration
    // stay.
    if (parser.isSet(port)) {
        bool ok = false;
        const int n = parser.value(port).toInt(&ok);
        // "54a" fails the conversion and 70000 the range; both get the same message.
        if (!ok || n < 1 || n > 65535)
            return usageError(QStringLiteral("端口应为 1 到 65535 之间的整数：%1").arg(parser.value(port)));
        request.config.port = n;
    }
    if (parser.isSet(user)) {
        request.config.user = parser.value(user).trimmed();
        if (request.config.user.isEmpty())
            return usageError(QStringLiteral("--user 不能为空"));
    }
    if (parser.isSet(name)) {
        // Database names reach CREATE DATABASE, which takes no bound values: only plain names pass.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
        // Taken without trimming, so a name with a blank at either end is refused. One first
        // character and up to 62 more make 63, the length PostgreSQL keeps of a name.
        request.config.name = parser.value(name);
        if (!plainName.match(request.config.name).hasMatch())
            return usageError(QStringLiteral("数据库名只能由字母、数字和下划线组成，不以数字开头，至多 63 个字符：%1")
                                  .arg(request.config.name));
    }
    return request;
}

// Carries out a Request and returns the exit status. The cases only set done, which is printed at
// the end, so a closing line appears on out only after the work has succeeded.
int install(const Request &request, QTextStream &out, QTextStream &err)
{
    try {
        const bool lite = request.config.engine == DbConfig::Engine::Sqlite;
        QString done;
        switch (request.action) {
        case Request::Action::Backup:
            done = backupDatabase(request, err);
            break;
        case Request::Action::Import:
            done = importFile(request, err);
            break;
        case Request::Action::VerifyAudit: {
            const audit::Verdict verdict = verifyAuditLog(request);
            // Leaves from inside the switch, because a broken log is a failure without an
            // exception.
            if (!verdict.intact) {
                err << "wickset: " << describe(request.config) << QStringLiteral("：操作日志校验失败：")
                    << verdict.reason << "\n";
                err.flush();
                return ExitFailed;
            }
            done = QStringLiteral("操作日志完好：%1，共 %2 条记录").arg(describe(request.config)).arg(verdict.rows);
            break;
        }
        case Request::Action::Restore: {
            // Without force a restore goes only into a database without tables.
            const Existing existing = request.force ? Existing::Replace : Existing::Refuse;
            done = lite ? restoreSqlite(request, request.file, existing, err)
                        : restorePostgres(request, request.file, existing, err);
            break;
        }
        case Request::Action::Install:
            // parseArguments does not set seedFile, so command-line installations take the other
            // branch. With a seed file, an existing database is upgraded and the file left unused,
            // unless force asks for it to be replaced.
            if (!request.seedFile.isEmpty()) {
                const Existing existing = request.force ? Existing::Replace : Existing::Upgrade;
                done = lite ? restoreSqlite(request, request.seedFile, existing, err)
                            : restorePostgres(request, request.seedFile, existing, err);
            } else {
                done = lite ? installSqlite(request) : installPostgres(request);
            }
            break;
        }
        out << done << "\n";
        out.flush();
        return ExitOk;
    } catch (const SetupError &e) {
        err << "wickset: " << e.text << "\n";
    } catch (const DbError &e) {
        // Catches database errors that a worker did not reword, and adds the database's
        // description to them.
        err << "wickset: " << describe(request.config) << "：" << e.text() << "\n";
    } catch (const std::exception &e) {
        err << "wickset: " << QString::fromLocal8Bit(e.what()) << "\n";
    }
    err.flush();
    return ExitFailed;
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    int exitCode = ExitOk;
    const std::optional<Request> request = parseArguments(arguments, out, err, &exitCode);
    // Help and usage errors have been printed by now; only the exit code is left to pass on.
    if (!request)
        return exitCode;
    return install(*request, out, err);
}

} // namespace wickset
