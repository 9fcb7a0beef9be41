#pragma once

#include <QString>

// Where the program's settings come from: SysSet.ini beside the program, or the file named
// by --ini / TALLYWICK_INI. Nothing in the program writes it.
struct DbConfig
{
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    QString path;          // SQLite file
    QString host;          // PostgreSQL host; "." and empty mean this machine
    int port = 5432;
    QString name = QStringLiteral("pos");
    QString user = QStringLiteral("sa");
    QString password;      // empty: libpq's own password file or PGPASSWORD

    QString describe() const; // for error output: never contains the password
};

struct StudioSettings
{
    QString unitName = QStringLiteral("DEFAULT");
    QString unitTel = QStringLiteral("DEFAULT");
    QString unitOther = QStringLiteral("DEFAULT");
    QString dateFormat; // short date format shown and read as "local"
};

namespace settings {

// The ini file in use. Defaults to SysSet.ini in the program's folder.
QString iniPath();
void setIniPath(const QString &path);

// Read afresh on every call: an edited file takes effect for the next window.
StudioSettings readStudio();
DbConfig readDb();
// What is wrong with the file's DATABASE section, naming the setting and the file; empty when
// nothing is. Engine must be empty (SQLite), sqlite, postgresql, postgres or psql; Port empty or a
// number from 1 to 65535. The program refuses to start on any of these rather than guess.
QString dbSettingsProblem();
// Command-line overrides (--engine, --db ...) applied on top of the file's database settings.
void overrideDb(const DbConfig &config);
void clearDbOverride();

// Default SQLite file when the ini names none.
QString defaultSqlitePath();
// The date format of every shown and printed date: DateFormat when set, else yyyy-MM-dd,
// whatever the system locale.
QString shortDateFormat();

} // namespace settings
