#include "data/procs/Backup.h"

#include "core/Settings.h"
#include "data/PosDat.h"

#include <QDir>
#include <QFileInfo>

namespace procs {

namespace {

QString freeName(const QDir &dir, const QString &stem, const QString &suffix)
{
    QString path = dir.filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix));
    return path;
}

} // namespace

BackupResult backupDatabase(Db &db, const QString &folder, const QDateTime &when)
{
    BackupResult r;
    const QString stem = QStringLiteral("pos-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (db.inTransaction()) {
        r.error = QStringLiteral("a transaction is open");
        return r;
    }
    QDir dir(folder);
    if (folder.isEmpty()) {
        if (db.isSqlite()) {
            dir = QFileInfo(db.config().path).absoluteDir();
        } else {
            // Beside the settings file that names the database, else in the program's data folder.
            const QFileInfo settingsFolder(QFileInfo(settings::iniPath()).absolutePath());
            dir = QDir(settingsFolder.isDir() && settingsFolder.isWritable()
                           ? settingsFolder.absoluteFilePath()
                           : QFileInfo(settings::defaultSqlitePath()).absolutePath());
        }
    }
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        r.error = QStringLiteral("cannot create the folder %1").arg(dir.absolutePath());
        return r;
    }
    r.path = freeName(dir, stem, QStringLiteral(".dat"));
    // Read through the program's own connection: no file of the database is opened here.
    try {
        posdat::write(db, r.path);
        r.ok = true;
    } catch (const posdat::Error &e) {
        r.error = e.text();
    } catch (const DbError &e) {
        r.error = e.text();
    }
    return r;
}

} // namespace procs
