#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

class Db;
class QSqlQuery;

namespace reports {

// A statement with its bound values, as a query window hands over its last run: positional
// values for "?" placeholders or named values for ":Name" placeholders (keys with or without
// the colon, matched without regard to case as the statement spells them).
struct Statement
{
    QString sql;
    QVariantList values;
    QVariantMap named;

    bool isEmpty() const { return sql.trimmed().isEmpty(); }
};

// The rows a report prints: column names (looked up without regard to case, as both engines
// may spell them differently) and the values of each row. Money columns hold raw
// ten-thousandths (as read from the database) or Money values.
class DataSet
{
public:
    DataSet() = default;
    explicit DataSet(QStringList columns) : m_columns(std::move(columns)) {}

    const QStringList &columns() const { return m_columns; }
    int columnIndex(const QString &name) const; // -1 when there is no such column
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const QVariantList &row(int i) const { return m_rows[std::size_t(i)]; }
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &column) const;

    void addRow(QVariantList values);
    void reserve(int rows) { m_rows.reserve(std::size_t(rows)); }

    // Every row of an executed query.
    static DataSet fromQuery(QSqlQuery &query);
    // Runs the statement on the connection (throws DbError when the database refuses it).
    static DataSet fromStatement(Db &db, const Statement &statement);

private:
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
};

// The named values of a statement re-keyed to the placeholders as the statement spells them
// (":no" in the text and "NO" as the key match); keys the statement does not name are dropped.
QVariantMap matchPlaceholders(const QString &sql, const QVariantMap &named);

} // namespace reports
