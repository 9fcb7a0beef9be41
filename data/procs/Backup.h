#pragma once

#include "core/Db.h"

#include <QDateTime>
#include <QString>

// A complete copy of the database, taken before anything destructive (the initialisation) and
// written through the program's own connection.
namespace procs {

struct BackupResult
{
    bool ok = false;
    QString path;  // the file written
    QString error; // why it failed
};

// SQLite: VACUUM INTO a file beside the database, pos-YYYYMMDD-HHMMSS.db, which opens as a
// database of its own. PostgreSQL: a PostgresDump into folder (empty: beside the settings file
// that names the database, or the program's data folder when that is not writable),
// pos-YYYYMMDD-HHMMSS.sql. An existing file is never overwritten.
BackupResult backupDatabase(Db &db, const QString &folder = {}, const QDateTime &when = QDateTime::currentDateTime());

// The PostgreSQL dump: every table's rows as one-line INSERT statements, parents before the rows
// that refer to them, preceded by DELETEs of every table (children first) and followed by the
// identity counters. It restores into a database that wickset set up at the same schema
// version, replacing what that database holds.
class PostgresDump final
{
public:
    // Writes the dump of the database on db (PostgreSQL) to path. False with the reason on failure.
    static bool write(Db &db, const QString &path, QString *error);
    // Runs a dump written by write() on db in one transaction. False with the reason on failure.
    static bool restore(Db &db, const QString &path, QString *error);
    // The base tables, each after the tables it refers to.
    static QStringList tablesInOrder(Db &db);
    // One value as a literal of PostgreSQL's SQL.
    static QString literal(const QVariant &value);
};

} // namespace procs
