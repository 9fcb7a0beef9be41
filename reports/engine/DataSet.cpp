#include "reports/engine/DataSet.h"

#include "core/Db.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace reports {

int DataSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant DataSet::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    const QVariantList &values = m_rows[std::size_t(row)];
    return column < values.size() ? values[column] : QVariant();
}

QVariant DataSet::value(int row, const QString &column) const
{
    return value(row, columnIndex(column));
}

void DataSet::addRow(QVariantList values)
{
    m_rows.push_back(std::move(values));
}

DataSet DataSet::fromQuery(QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    DataSet data(columns);
    const int n = int(columns.size());
    while (query.next()) {
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values << query.value(i);
        data.addRow(std::move(values));
    }
    return data;
}

QVariantMap matchPlaceholders(const QString &sql, const QVariantMap &named)
{
    // Placeholders as the statement spells them; "::" casts and quoted text are not names.
    static const QRegularExpression placeholder(QStringLiteral(R"((?<![:\w]):([A-Za-z_]\w*))"));
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    QString unquoted = sql;
    unquoted.replace(quoted, QStringLiteral(" "));
    QStringList spelled;
    for (auto it = placeholder.globalMatch(unquoted); it.hasNext();)
        spelled << it.next().captured(1);

    QVariantMap out;
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        QString key = it.key();
        if (key.startsWith(QLatin1Char(':')))
            key.remove(0, 1);
        for (const QString &name : spelled) {
            if (name.compare(key, Qt::CaseInsensitive) == 0)
                out.insert(QLatin1Char(':') + name, it.value());
        }
    }
    return out;
}

DataSet DataSet::fromStatement(Db &db, const Statement &statement)
{
    if (statement.isEmpty())
        throw DbError(QStringLiteral("报表没有查询语句，无法打开。"));
    QSqlQuery query = statement.named.isEmpty()
        ? db.exec(statement.sql, statement.values)
        : db.execNamed(statement.sql, matchPlaceholders(statement.sql, statement.named));
    return fromQuery(query);
}

} // namespace reports
