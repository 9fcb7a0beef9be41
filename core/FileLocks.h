#pragma once

#include <QString>

// The POSIX locks this process holds on an SQLite database's files. Closing any descriptor of a
// file in a process drops every lock the process holds on it, silently: SQLite then believes it
// still holds them, and another program may delete the live WAL. Db checks this before and after
// every COMMIT.
namespace dbfiles {

// In WAL mode (a -shm file beside the database): true while this process holds its shared lock on
// the database file and its read lock on the -shm file's "DMS" byte, read from /proc/locks by
// device, inode and process id. The files are only stat()ed: opening them to look would itself
// drop the locks. True when there is nothing to tell by (no WAL, no /proc/locks). missing names
// the file whose locks are gone.
bool locksHeld(const QString &databasePath, QString *missing = nullptr);

} // namespace dbfiles
