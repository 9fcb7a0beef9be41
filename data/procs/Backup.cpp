#include "data/procs/Backup.h"

#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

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
    try {
        if (db.isSqlite()) {
            const QDir dir = folder.isEmpty() ? QFileInfo(db.config().path).absoluteDir() : QDir(folder);
            r.path = freeName(dir, stem, QStringLiteral(".db"));
            // SQLite writes the copy itself; the program opens no file of the database.
            db.exec(QStringLiteral("VACUUM INTO ?"), {r.path});
            r.ok = true;
            return r;
        }
        QDir dir(folder);
        if (folder.isEmpty()) {
            // Beside the settings file that names the database, else in the program's data folder.
            const QFileInfo settingsFolder(QFileInfo(settings::iniPath()).absolutePath());
            dir = QDir(settingsFolder.isDir() && settingsFolder.isWritable() ? settingsFolder.absoluteFilePath()
                                                                              : QFileInfo(settings::defaultSqlitePath()).absolutePath());
        }
        if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
            r.error = QStringLiteral("cannot create the folder %1").arg(dir.absolutePath());
            return r;
        }
        r.path = freeName(dir, stem, QStringLiteral(".sql"));
        r.ok = PostgresDump::write(db, r.path, &r.error);
        return r;
    } catch (const DbError &e) {
        r.error = e.text();
        r.ok = false;
        return r;
    }
}

QStringList PostgresDump::tablesInOrder(Db &db)
{
    QStringList tables;
    QSqlQuery t = db.exec(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                                         " WHERE n.nspname = current_schema() AND c.relkind = 'r' ORDER BY c.relname"));
    while (t.next())
        tables << t.value(0).toString();
    QHash<QString, QSet<QString>> parents;
    QSqlQuery f = db.exec(QStringLiteral(
        "SELECT ch.relname, pa.relname FROM pg_constraint co JOIN pg_class ch ON ch.oid = co.conrelid"
        " JOIN pg_class pa ON pa.oid = co.confrelid JOIN pg_namespace n ON n.oid = ch.relnamespace"
        " WHERE co.contype = 'f' AND n.nspname = current_schema()"));
    while (f.next()) {
        if (f.value(0).toString() != f.value(1).toString())
            parents[f.value(0).toString()].insert(f.value(1).toString());
    }
    QStringList ordered;
    QSet<QString> done;
    while (ordered.size() < tables.size()) {
        bool progressed = false;
        for (const QString &table : tables) {
            if (done.contains(table))
                continue;
            const QSet<QString> &need = parents[table];
            if (std::all_of(need.begin(), need.end(), [&](const QString &p) { return done.contains(p) || !tables.contains(p); })) {
                ordered << table;
                done.insert(table);
                progressed = true;
            }
        }
        if (!progressed)
            throw DbError(QStringLiteral("the tables refer to each other in a circle"));
    }
    return ordered;
}

QString PostgresDump::literal(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime:
        return u'\'' + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u'\'';
    case QMetaType::QDate:
        return u'\'' + value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
    case QMetaType::QTime:
        return u'\'' + value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")) + u'\'';
    default:
        break;
    }
    // Escape-string form keeps every statement on one line of the dump.
    QString text = value.toString();
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\'', QStringLiteral("\\'"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    text.replace(u'\t', QStringLiteral("\\t"));
    return QStringLiteral("E'") + text + u'\'';
}

bool PostgresDump::write(Db &db, const QString &path, QString *error)
{
    if (!db.isPostgres()) {
        *error = QStringLiteral("not a PostgreSQL database");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    try {
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        const QStringList tables = tablesInOrder(db);
        out << "-- Tallywick database dump of " << db.config().name << ", "
            << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\n';
        out << "SET standard_conforming_strings = on;\n";
        for (auto it = tables.crbegin(); it != tables.crend(); ++it)
            out << "DELETE FROM \"" << *it << "\";\n";
        for (const QString &table : tables) {
            QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
            const QSqlRecord rec = q.record();
            QStringList columns;
            for (int c = 0; c < rec.count(); ++c)
                columns << u'"' + rec.fieldName(c) + u'"';
            const QString head = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (").arg(table, columns.join(u','));
            while (q.next()) {
                QStringList values;
                for (int c = 0; c < rec.count(); ++c)
                    values << literal(q.value(c));
                out << head << values.join(u',') << ");\n";
            }
        }
        QSqlQuery ids = db.exec(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns"
                                               " WHERE table_schema = current_schema() AND is_identity = 'YES'"));
        while (ids.next()) {
            const QString table = ids.value(0).toString();
            const QString column = ids.value(1).toString();
            out << QStringLiteral("SELECT setval(pg_get_serial_sequence('\"%1\"', '%2'), COALESCE(MAX(\"%2\"), 0) + 1, false) FROM \"%1\";\n")
                       .arg(table, column);
        }
        out.flush();
        if (out.status() != QTextStream::Ok || !file.flush()) {
            *error = file.errorString();
            file.close();
            file.remove();
            return false;
        }
        file.close();
        return true;
    } catch (const DbError &e) {
        *error = e.text();
        file.close();
        file.remove();
        return false;
    }
}

bool PostgresDump::restore(Db &db, const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    try {
        Transaction tx(db);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.trimmed().isEmpty() || line.startsWith(QStringLiteral("--")))
                continue;
            db.exec(line);
        }
        tx.commit();
        return true;
    } catch (const DbError &e) {
        *error = e.text();
        return false;
    }
}

} // namespace procs
