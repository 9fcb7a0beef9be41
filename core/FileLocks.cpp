#include "core/FileLocks.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <limits>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace dbfiles {

namespace {

// "MAJOR:MINOR:INODE" as /proc/locks names a file (device numbers in hex, two digits or more).
QByteArray fileId(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
        .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
        .arg(quint64(st.st_ino))
        .toLatin1();
}

// The byte of the -shm file that every connection keeps a read lock on while it has the WAL open
// (SQLite's "DMS" lock): a process that finds it unlocked takes itself for the only one.
constexpr qint64 kShmDmsByte = 128;

} // namespace

bool locksHeld(const QString &databasePath, QString *missing)
{
    const QString shmPath = databasePath + QStringLiteral("-shm");
    const QByteArray db = fileId(databasePath);
    const QByteArray shm = fileId(shmPath);
    // Without a -shm file the database is not in WAL mode: no WAL to lose, and the locks come and go
    // with each transaction.
    if (db.isEmpty() || shm.isEmpty())
        return true;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return true;
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    bool dbLocked = false;
    bool shmLocked = false;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"; a waiter has "->" after the number.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 8 || f.at(1) != "POSIX" || f.at(4) != pid)
            continue;
        if (f.at(5) == db)
            dbLocked = true; // the shared lock SQLite holds while the connection is open
        if (f.at(5) == shm) {
            const qint64 start = f.at(6).toLongLong();
            const qint64 end = f.at(7) == "EOF" ? std::numeric_limits<qint64>::max() : f.at(7).toLongLong();
            if (start <= kShmDmsByte && kShmDmsByte <= end)
                shmLocked = true;
        }
    }
    if (dbLocked && shmLocked)
        return true;
    if (missing)
        *missing = dbLocked ? shmPath : databasePath;
    return false;
}

} // namespace dbfiles
