#include "data/procs/TableCopy.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

void check(QSqlQuery &q, bool ok, const QString &what)
{
    if (ok)
        return;
    const QSqlError err = q.lastError();
    QString text = err.databaseText().trimmed().isEmpty() ? err.text().trimmed() : err.databaseText().trimmed();
    if (text.isEmpty())
        text = what;
    throw DbError(text);
}

// The value as the destination takes it; a NULL of any type stays NULL.
QVariant bindValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    return Db::bindable(value);
}

// PostgreSQL folds unquoted names to lower case; its catalogue knows them that way.
QString catalogName(const Db &db, const QString &name)
{
    return db.isPostgres() ? name.toLower() : name;
}

int indexOfName(const QSqlRecord &record, const QString &name)
{
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

TableCopy::TableCopy(Db &source, Db &destination) : m_source(source), m_destination(destination) {}

bool TableCopy::isPlainIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

TableCopy::Summary TableCopy::run(const QList<Table> &tables)
{
    Summary summary;
    for (int i = 0; i < tables.size(); ++i) {
        try {
            summary.tables.append(copyTable(tables.at(i), i, int(tables.size())));
        } catch (const DbError &e) {
            summary.failedTable = tables.at(i).source;
            summary.error = e.text();
            summary.userError = e.userText();
            break;
        }
    }
    return summary;
}

TableCopy::TableResult TableCopy::copyTable(const Table &table, int index, int count)
{
    if (!isPlainIdentifier(table.source))
        throw DbError(QStringLiteral("表名“%1”无效").arg(table.source));
    if (!isPlainIdentifier(table.destination))
        throw DbError(QStringLiteral("表名“%1”无效").arg(table.destination));
    if (!m_source.isOpen() || !m_destination.isOpen())
        throw DbError(QStringLiteral("数据库未连接"));

    const QSqlRecord sourceRecord = m_source.handle().record(catalogName(m_source, table.source));
    if (sourceRecord.isEmpty())
        throw DbError(QStringLiteral("源数据库中没有表 %1").arg(table.source));
    const QSqlRecord destRecord = m_destination.handle().record(catalogName(m_destination, table.destination));
    if (destRecord.isEmpty())
        throw DbError(QStringLiteral("目的数据库中没有表 %1").arg(table.destination));

    // The source's columns under the destination's spelling.
    QStringList sourceColumns;
    QStringList destColumns;
    for (int i = 0; i < sourceRecord.count(); ++i) {
        const QString name = sourceRecord.fieldName(i);
        if (!isPlainIdentifier(name))
            throw DbError(QStringLiteral("列名“%1”无效").arg(name));
        const int d = indexOfName(destRecord, name);
        if (d < 0)
            throw DbError(QStringLiteral("目的表 %1 没有列 %2").arg(table.destination, name));
        sourceColumns << name;
        destColumns << destRecord.fieldName(d);
    }

    QStringList keys;
    if (table.mode == Mode::AppendUpdate) {
        if (!table.keyColumns.isEmpty()) {
            keys = table.keyColumns;
        } else {
            const QSqlIndex primary = m_destination.handle().primaryIndex(catalogName(m_destination, table.destination));
            for (int i = 0; i < primary.count(); ++i)
                keys << primary.fieldName(i);
        }
        if (keys.isEmpty())
            throw DbError(QStringLiteral("目的表 %1 没有主键，不能追加更新").arg(table.destination));
    }
    // Positions of the key columns and of the other columns in the copied list.
    QList<int> keyPos;
    QList<int> otherPos;
    for (const QString &key : std::as_const(keys)) {
        const int at = int(destColumns.indexOf(QRegularExpression(
            QStringLiteral("^%1$").arg(QRegularExpression::escape(key)), QRegularExpression::CaseInsensitiveOption)));
        if (at < 0)
            throw DbError(QStringLiteral("源表 %1 没有键列 %2").arg(table.source, key));
        keyPos << at;
    }
    for (int i = 0; i < destColumns.size(); ++i) {
        if (!keyPos.contains(i))
            otherPos << i;
    }

    const qint64 total = m_source.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.source)).toLongLong();
    Progress progress{table.source, index, count, 0, total};
    if (m_progress)
        m_progress(progress);

    QStringList order;
    for (int p : std::as_const(keyPos))
        order << sourceColumns.at(p);
    QSqlQuery read(m_source.handle());
    read.setForwardOnly(true);
    const QString select = QStringLiteral("SELECT %1 FROM %2%3")
                               .arg(sourceColumns.join(QStringLiteral(", ")), table.source,
                                    order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order.join(u','));
    check(read, read.exec(select), select);

    QSqlQuery insert(m_destination.handle());
    QStringList marks;
    marks.fill(QStringLiteral("?"), destColumns.size());
    const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(table.destination, destColumns.join(QStringLiteral(", ")), marks.join(u','));
    check(insert, insert.prepare(insertSql), insertSql);

    QSqlQuery update(m_destination.handle());
    if (table.mode == Mode::AppendUpdate) {
        QStringList sets;
        for (int p : std::as_const(otherPos))
            sets << destColumns.at(p) + QStringLiteral(" = ?");
        if (sets.isEmpty()) // a table of key columns only: the match alone counts as updated
            sets << destColumns.at(keyPos.first()) + QStringLiteral(" = ") + destColumns.at(keyPos.first());
        QStringList where;
        for (int p : std::as_const(keyPos))
            where << destColumns.at(p) + QStringLiteral(" = ?");
        const QString updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                      .arg(table.destination, sets.join(QStringLiteral(", ")),
                                           where.join(QStringLiteral(" AND ")));
        check(update, update.prepare(updateSql), updateSql);
    }

    // Begun after the statements are prepared, so it rolls back before they are freed.
    Transaction tx(m_destination);
    TableResult result{table.source};
    QVariantList row(destColumns.size());
    while (read.next()) {
        for (int i = 0; i < destColumns.size(); ++i)
            row[i] = bindValue(read.value(i));
        bool matched = false;
        if (table.mode == Mode::AppendUpdate) {
            int at = 0;
            for (int p : std::as_const(otherPos))
                update.bindValue(at++, row.at(p));
            for (int p : std::as_const(keyPos))
                update.bindValue(at++, row.at(p));
            check(update, update.exec(), QStringLiteral("UPDATE %1").arg(table.destination));
            matched = update.numRowsAffected() > 0;
        }
        if (matched) {
            ++result.updated;
        } else {
            for (int i = 0; i < row.size(); ++i)
                insert.bindValue(i, row.at(i));
            check(insert, insert.exec(), QStringLiteral("INSERT INTO %1").arg(table.destination));
            ++result.added;
        }
        ++progress.rowsDone;
        if (m_progress && progress.rowsDone % m_step == 0 && progress.rowsDone < total)
            m_progress(progress);
    }
    check(read, read.lastError().type() == QSqlError::NoError, select);

    if (m_destination.isPostgres()) {
        // Identity columns keep their sequence ahead of the copied keys.
        QSqlQuery ids = m_destination.exec(
            QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                           "AND table_name = ? AND (is_identity = 'YES' OR column_default LIKE 'nextval%')"),
            {table.destination.toLower()});
        QStringList identity;
        while (ids.next())
            identity << ids.value(0).toString();
        for (const QString &column : std::as_const(identity)) {
            if (!isPlainIdentifier(column))
                continue;
            m_destination.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                              "COALESCE((SELECT MAX(%1) FROM %2), 0) + 1, false)")
                                   .arg(column, table.destination),
                               {table.destination.toLower(), column});
        }
    }
    tx.commit();

    progress.rowsDone = total;
    if (m_progress)
        m_progress(progress);
    return result;
}
