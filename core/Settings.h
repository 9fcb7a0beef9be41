#pragma once

#include <QString>

// Where the program's settings come from: the file named by --ini / TALLYWICK_INI, else SysSet.ini
// beside the program when there is one, else the user's ~/.config/tallywick/SysSet.ini. The
// program writes only the user's file, once, on the first start (writeFirstStart).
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

// The ini file in use (see above).
QString iniPath();
void setIniPath(const QString &path);
// The user's settings file: $XDG_CONFIG_HOME/tallywick/SysSet.ini.
QString userIniPath();
// Writes a new settings file at `path`: the shop (STUDIO NAME, TEL, DL) and the SQLite database
// `sqlitePath`. Line breaks in the values become blanks. Returns an empty text, or what failed.
QString writeFirstStart(const QString &path, const StudioSettings &studio, const QString &sqlitePath);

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
