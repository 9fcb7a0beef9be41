#pragma once

#include "core/Db.h"

#include <QDateTime>
#include <QString>

// A complete copy of the database, taken before anything destructive (the initialisation) and
// read through the program's own connection.
namespace procs {

struct BackupResult
{
    bool ok = false;
    QString path;  // the file written
    QString error; // why it failed
};

// The whole database in the portable Pos.dat format that wickset --restore reads, on either engine:
// pos-YYYYMMDD-HHMMSS.dat in folder (empty: beside the SQLite file; for PostgreSQL beside the
// settings file that names the database, or the program's data folder when that is not writable).
// The file is created 0600 and an existing file is never overwritten.
BackupResult backupDatabase(Db &db, const QString &folder = {}, const QDateTime &when = QDateTime::currentDateTime());

} // namespace procs
