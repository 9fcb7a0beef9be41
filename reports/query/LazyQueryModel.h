#pragma once

#include "reports/query/QueryFilter.h"

#include <QAbstractTableModel>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

class Db;

namespace query {

// The rows of a query window's statement, read as the grid scrolls: opening shows the first
// rows at once, and at most KeptRows rows stay in memory however far the user scrolls; a page
// that was let go is read again when the grid shows it once more.
// It reads through a connection of its own, a clone of the program's: a PostgreSQL result read
// row by row would be cut off by any other statement on the shared connection (a print, an
// export, a count). Grid column i shows the statement's field named columns[i].name.
class LazyQueryModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int BatchSize = 256;
    // Pages of BatchSize rows kept in memory, the least recently shown let go first.
    static constexpr int KeptPages = 64;
    static constexpr int KeptRows = KeptPages * BatchSize;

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
    // Rows held in memory now (at most keptPages() * BatchSize).
    int rowsInMemory() const;
    // KeptPages unless changed (tests show the window on a small fixture).
    void setKeptPages(int pages) { m_keptPages = std::max(1, pages); }
    int keptPages() const { return m_keptPages; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

private:
    // A forward-only reading of the statement on a connection of its own; `next` is the number
    // of the row its next read returns.
    struct Reader
    {
        QString name;
        QSqlQuery query;
        qint64 next = 0;
    };
    struct Page
    {
        std::vector<QVariantList> rows;
        quint64 lastUse = 0;
    };

    // Opens a reader on a clone of the connection named `source`; the error text, empty on success.
    QString openReader(const QString &source, Reader &reader) const;
    static void releaseReader(Reader &reader);
    // Reads up to n rows into `into`; false when the result is exhausted.
    bool readRows(Reader &reader, int n, std::vector<QVariantList> &into) const;
    // The row, read again when its page was let go; null when it cannot be had.
    const QVariantList *row(int r) const;
    void reloadAround(int page) const;
    void keepPage(int page, std::vector<QVariantList> rows) const;
    void clearRows();

    QList<Column> m_columns;
    QList<int> m_fieldOfColumn;
    Statement m_statement;
    QString m_source;             // the program's connection, cloned for every reader
    Reader m_front;               // reads on as the grid scrolls forward
    mutable Reader m_back;        // reads pages again that were let go
    mutable std::unordered_map<int, Page> m_pages;
    mutable quint64 m_clock = 0;
    int m_keptPages = KeptPages;
    int m_rowCount = 0;           // rows read so far
    bool m_open = false;
    bool m_atEnd = true;
    Formatter m_formatter;
};

} // namespace query
