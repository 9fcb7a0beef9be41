#pragma once

#include "reports/query/QueryFilter.h"

#include <QAbstractTableModel>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <vector>

class Db;

namespace query {

// The rows of a query window's statement, read as the grid scrolls: opening shows the first
// rows at once and memory grows only with the rows the user has scrolled through.
// It reads through a connection of its own, a clone of the program's: a PostgreSQL result read
// row by row would be cut off by any other statement on the shared connection (a print, an
// export, a count). Grid column i shows the statement's field named columns[i].name.
class LazyQueryModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int BatchSize = 256;

    explicit LazyQueryModel(QObject *parent = nullptr);
    ~LazyQueryModel() override;

    void setColumns(QList<Column> columns);
    const QList<Column> &columns() const { return m_columns; }

    // Shows the statement's rows; throws DbError when the database refuses it or a column is
    // missing from its result. On failure the model is left closed and empty.
    void open(Db &db, const Statement &statement);
    void close();
    bool isOpen() const { return m_open; }
    const Statement &statement() const { return m_statement; }

    // Display text of a value of grid column `column` ("0.00" for money, "3" for a quantity).
    // A window may replace it for a column of its own (sale mode shown as words).
    using Formatter = std::function<QString(int column, const QVariant &value)>;
    void setFormatter(Formatter formatter) { m_formatter = std::move(formatter); }
    QString displayText(int column, const QVariant &value) const;
    static QString defaultText(FieldKind kind, const QVariant &value);

    QVariant rawValue(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

private:
    void releaseReader();
    // Reads up to n rows into `into`; false when the result is exhausted.
    bool readRows(int n, std::vector<QVariantList> &into);

    QList<Column> m_columns;
    QList<int> m_fieldOfColumn;
    Statement m_statement;
    QString m_readerName;
    QSqlQuery m_query;
    std::vector<QVariantList> m_rows;
    bool m_open = false;
    bool m_atEnd = true;
    Formatter m_formatter;
};

} // namespace query
