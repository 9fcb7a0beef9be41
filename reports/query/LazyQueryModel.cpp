#include "reports/query/LazyQueryModel.h"

#include "core/Db.h"
#include "core/Log.h"
#include "core/Money.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <atomic>

namespace query {

namespace {

QString newReaderName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tw_query_reader_%1").arg(++counter);
}

} // namespace

LazyQueryModel::LazyQueryModel(QObject *parent) : QAbstractTableModel(parent) {}

LazyQueryModel::~LazyQueryModel()
{
    releaseReader(m_front);
    releaseReader(m_back);
}

void LazyQueryModel::setColumns(QList<Column> columns)
{
    beginResetModel();
    clearRows();
    m_statement = {};
    m_columns = std::move(columns);
    endResetModel();
}

void LazyQueryModel::clearRows()
{
    releaseReader(m_front);
    releaseReader(m_back);
    m_pages.clear();
    m_rowCount = 0;
    m_open = false;
    m_atEnd = true;
}

void LazyQueryModel::releaseReader(Reader &reader)
{
    if (reader.name.isEmpty())
        return;
    // Closing the connection first ends an unfinished result at once; reading it to its end
    // could take seconds on a large one.
    if (QSqlDatabase::contains(reader.name)) {
        QSqlDatabase connection = QSqlDatabase::database(reader.name, false);
        connection.close();
    }
    reader.query = QSqlQuery();
    QSqlDatabase::removeDatabase(reader.name);
    reader.name.clear();
    reader.next = 0;
}

void LazyQueryModel::close()
{
    beginResetModel();
    clearRows();
    m_statement = {};
    m_source.clear();
    endResetModel();
}

QString LazyQueryModel::openReader(const QString &source, Reader &reader) const
{
    reader.name = newReaderName();
    reader.next = 0;
    QSqlDatabase connection = QSqlDatabase::cloneDatabase(source, reader.name);
    QSqlQuery q(connection);
    q.setForwardOnly(true);
    const auto failed = [&q]() {
        const QSqlError e = q.lastError();
        return e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText().trimmed();
    };
    if (!connection.open())
        return connection.lastError().text();
    if (connection.driverName() == QLatin1String("QPSQL")) {
        // The grid wants its first rows, never the whole result at once: a plan started by
        // parallel workers or compiled just in time costs a few hundred milliseconds before the
        // first row, where the index plan starts in a few. A single process also reads the
        // rows in the same order every time, which reading a page again relies on.
        for (const char *setting : {"SET jit = off", "SET max_parallel_workers_per_gather = 0"}) {
            if (!q.exec(QLatin1String(setting)))
                return failed();
        }
    }
    if (!q.prepare(m_statement.sql))
        return failed();
    for (qsizetype i = 0; i < m_statement.values.size(); ++i)
        q.bindValue(int(i), Db::bindable(m_statement.values.at(i)));
    if (!q.exec())
        return failed();
    reader.query = std::move(q);
    return {};
}

void LazyQueryModel::open(Db &db, const Statement &statement)
{
    close();
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库未连接"));

    m_statement = statement;
    m_source = db.handle().connectionName();
    QString error = openReader(m_source, m_front);
    QList<int> fields;
    std::vector<QVariantList> first;
    bool more = false;
    if (error.isEmpty()) {
        const QSqlRecord record = m_front.query.record();
        for (const Column &c : std::as_const(m_columns)) {
            const int f = record.indexOf(c.name);
            if (f < 0) {
                error = QStringLiteral("Field '%1' not found").arg(c.name);
                break;
            }
            fields.append(f);
        }
    }
    if (error.isEmpty()) {
        m_fieldOfColumn = fields;
        more = readRows(m_front, BatchSize, first);
        if (m_front.query.lastError().isValid())
            error = m_front.query.lastError().text();
    }
    if (!error.isEmpty()) {
        releaseReader(m_front);
        m_statement = {};
        m_source.clear();
        // The database's own words and the statement go to the log; the error box shows the short text.
        applog::error(QStringLiteral("query"), QStringLiteral("%1 in: %2").arg(error.trimmed(), statement.sql.simplified().left(300)));
        throw DbError(error, DbError::Kind::Statement, true);
    }

    beginResetModel();
    m_rowCount = int(first.size());
    if (!first.empty())
        keepPage(0, std::move(first));
    m_open = true;
    m_atEnd = !more;
    if (m_atEnd)
        releaseReader(m_front);
    endResetModel();
}

bool LazyQueryModel::readRows(Reader &reader, int n, std::vector<QVariantList> &into) const
{
    for (int i = 0; i < n; ++i) {
        if (!reader.query.next())
            return false;
        ++reader.next;
        QVariantList row;
        row.reserve(m_fieldOfColumn.size());
        for (int f : std::as_const(m_fieldOfColumn))
            row.append(reader.query.value(f));
        into.push_back(std::move(row));
    }
    return true;
}

void LazyQueryModel::keepPage(int page, std::vector<QVariantList> rows) const
{
    m_pages[page] = Page{std::move(rows), ++m_clock};
    while (m_pages.size() > size_t(m_keptPages)) {
        auto oldest = m_pages.begin();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        m_pages.erase(oldest);
    }
}

// Reads again the pages around one that was let go, most of them before it: a grid scrolled
// back upwards asks for them next. A reader that has passed them starts the statement again.
void LazyQueryModel::reloadAround(int page) const
{
    const int pagesRead = (m_rowCount + BatchSize - 1) / BatchSize;
    const int span = std::max(1, m_keptPages / 2);
    const int first = std::max(0, std::min(page - span * 3 / 4, pagesRead - span));
    const int last = std::min(pagesRead - 1, first + span - 1);
    const qint64 firstRow = qint64(first) * BatchSize;
    if (m_back.name.isEmpty() || m_back.next > firstRow) {
        releaseReader(m_back);
        if (!openReader(m_source, m_back).isEmpty()) {
            releaseReader(m_back);
            return;
        }
    }
    while (m_back.next < firstRow && m_back.query.next())
        ++m_back.next;
    for (int p = first; p <= last; ++p) {
        std::vector<QVariantList> rows;
        readRows(m_back, BatchSize, rows);
        if (rows.empty())
            break;
        // Pages still held are left as they are.
        if (p == page || m_pages.count(p) == 0)
            keepPage(p, std::move(rows));
    }
    if (auto it = m_pages.find(page); it != m_pages.end())
        it->second.lastUse = ++m_clock;
}

const QVariantList *LazyQueryModel::row(int r) const
{
    if (r < 0 || r >= m_rowCount)
        return nullptr;
    const int page = r / BatchSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        reloadAround(page);
        it = m_pages.find(page);
        if (it == m_pages.end())
            return nullptr;
    }
    it->second.lastUse = ++m_clock;
    const size_t at = size_t(r % BatchSize);
    return at < it->second.rows.size() ? &it->second.rows[at] : nullptr;
}

int LazyQueryModel::rowsInMemory() const
{
    size_t rows = 0;
    for (const auto &[page, kept] : m_pages)
        rows += kept.rows.size();
    return int(rows);
}

int LazyQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int LazyQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant LazyQueryModel::rawValue(int r, int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return {};
    const QVariantList *values = row(r);
    return values ? values->at(column) : QVariant();
}

QString LazyQueryModel::defaultText(FieldKind kind, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (kind) {
    case FieldKind::Money:
        return Money::fromDb(value).toString();
    case FieldKind::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case FieldKind::Integer:
    case FieldKind::Bool:
        return QString::number(value.toLongLong());
    case FieldKind::DateTime:
    case FieldKind::Text:
        break;
    }
    return value.toString();
}

QString LazyQueryModel::displayText(int column, const QVariant &value) const
{
    if (m_formatter)
        return m_formatter(column, value);
    return defaultText(m_columns.at(column).kind, value);
}

QVariant LazyQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= int(m_columns.size()))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QVariantList *values = row(index.row());
        return values ? displayText(index.column(), values->at(index.column())) : QVariant();
    }
    case Qt::TextAlignmentRole: {
        const FieldKind kind = m_columns.at(index.column()).kind;
        if (kind == FieldKind::Money || kind == FieldKind::Float || kind == FieldKind::Integer)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant LazyQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? m_columns.at(section).title() : QVariant();
    return section + 1;
}

bool LazyQueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_open && !m_atEnd;
}

void LazyQueryModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<QVariantList> batch;
    const bool more = readRows(m_front, BatchSize, batch);
    if (!batch.empty()) {
        const int first = m_rowCount;
        beginInsertRows({}, first, first + int(batch.size()) - 1);
        m_rowCount += int(batch.size());
        keepPage(first / BatchSize, std::move(batch));
        endInsertRows();
    }
    if (!more) {
        m_atEnd = true;
        releaseReader(m_front);
    }
}

} // namespace query
