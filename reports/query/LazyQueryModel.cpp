#include "reports/query/LazyQueryModel.h"

#include "core/Db.h"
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
    releaseReader();
}

void LazyQueryModel::setColumns(QList<Column> columns)
{
    beginResetModel();
    releaseReader();
    m_rows.clear();
    m_open = false;
    m_atEnd = true;
    m_columns = std::move(columns);
    endResetModel();
}

void LazyQueryModel::releaseReader()
{
    if (m_readerName.isEmpty())
        return;
    // Closing the connection first ends an unfinished result at once; reading it to its end
    // could take seconds on a large one.
    if (QSqlDatabase::contains(m_readerName)) {
        QSqlDatabase reader = QSqlDatabase::database(m_readerName, false);
        reader.close();
    }
    m_query = QSqlQuery();
    QSqlDatabase::removeDatabase(m_readerName);
    m_readerName.clear();
}

void LazyQueryModel::close()
{
    beginResetModel();
    releaseReader();
    m_rows.clear();
    m_open = false;
    m_atEnd = true;
    m_statement = {};
    endResetModel();
}

void LazyQueryModel::open(Db &db, const Statement &statement)
{
    close();
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库未连接"));

    QString error;
    QList<int> fields;
    std::vector<QVariantList> first;
    bool more = false;
    m_readerName = newReaderName();
    {
        QSqlDatabase reader = QSqlDatabase::cloneDatabase(db.handle(), m_readerName);
        QSqlQuery q(reader);
        q.setForwardOnly(true);
        const auto failed = [&q]() {
            const QSqlError e = q.lastError();
            return e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText().trimmed();
        };
        if (!reader.open()) {
            error = reader.lastError().text();
        } else if (!q.prepare(statement.sql)) {
            error = failed();
        } else {
            for (qsizetype i = 0; i < statement.values.size(); ++i)
                q.bindValue(int(i), Db::bindable(statement.values.at(i)));
            if (!q.exec())
                error = failed();
        }
        if (error.isEmpty()) {
            const QSqlRecord record = q.record();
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
            m_query = std::move(q);
            m_fieldOfColumn = fields;
            more = readRows(BatchSize, first);
            if (m_query.lastError().isValid())
                error = m_query.lastError().text();
        }
    }
    if (!error.isEmpty()) {
        releaseReader();
        throw DbError(error);
    }

    beginResetModel();
    m_rows = std::move(first);
    m_statement = statement;
    m_open = true;
    m_atEnd = !more;
    if (m_atEnd)
        releaseReader();
    endResetModel();
}

bool LazyQueryModel::readRows(int n, std::vector<QVariantList> &into)
{
    for (int i = 0; i < n; ++i) {
        if (!m_query.next())
            return false;
        QVariantList row;
        row.reserve(m_fieldOfColumn.size());
        for (int f : std::as_const(m_fieldOfColumn))
            row.append(m_query.value(f));
        into.push_back(std::move(row));
    }
    return true;
}

int LazyQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LazyQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant LazyQueryModel::rawValue(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_columns.size()))
        return {};
    return m_rows[size_t(row)].at(column);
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
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= int(m_columns.size()))
        return {};
    const QVariant &value = m_rows[size_t(index.row())].at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.column(), value);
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
    const bool more = readRows(BatchSize, batch);
    if (!batch.empty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(batch.size()) - 1);
        for (auto &row : batch)
            m_rows.push_back(std::move(row));
        endInsertRows();
    }
    if (!more) {
        m_atEnd = true;
        releaseReader();
    }
}

} // namespace query
