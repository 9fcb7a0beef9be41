#include "reports/stat/ResultGrid.h"

#include "reports/query/LazyQueryModel.h"

ResultGridModel::ResultGridModel(QList<query::Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

void ResultGridModel::setRows(procs::ResultRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_fields.clear();
    for (const query::Column &c : m_columns)
        m_fields << m_rows.indexOf(c.name);
    m_open = true;
    endResetModel();
}

void ResultGridModel::clear()
{
    beginResetModel();
    m_rows = procs::ResultRows();
    m_fields.clear();
    m_open = false;
    endResetModel();
}

QVariant ResultGridModel::rawValue(int row, int column) const
{
    if (row < 0 || row >= m_rows.rowCount() || column < 0 || column >= m_fields.size() || m_fields.at(column) < 0)
        return {};
    return m_rows.value(row, m_fields.at(column));
}

QString ResultGridModel::text(int row, int column) const
{
    return query::LazyQueryModel::defaultText(m_columns.at(column).kind, rawValue(row, column));
}

int ResultGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int ResultGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ResultGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.rowCount() || index.column() >= m_columns.size())
        return {};
    if (m_cellRole) {
        const QVariant v = m_cellRole(index.row(), index.column(), role);
        if (v.isValid())
            return v;
    }
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const query::FieldKind kind = m_columns.at(index.column()).kind;
        const bool number = kind == query::FieldKind::Money || kind == query::FieldKind::Float
                            || kind == query::FieldKind::Integer;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).title();
    return QAbstractTableModel::headerData(section, orientation, role);
}
