#pragma once

#include "data/procs/ReportProcs.h"
#include "reports/query/QueryFilter.h"

#include <QAbstractTableModel>
#include <QList>

#include <functional>

// The grid of a statistics or analysis window: a procedure's result shown through a fixed list
// of columns (field name, grid title, kind), money as "0.00", quantities in their shortest form.
// Columns are found in the result by name without regard to case.
class ResultGridModel final : public QAbstractTableModel
{
public:
    // Extra roles for a cell (background colour, decoration); an invalid QVariant for none.
    using CellRole = std::function<QVariant(int row, int column, int role)>;

    explicit ResultGridModel(QList<query::Column> columns, QObject *parent = nullptr);

    void setRows(procs::ResultRows rows);
    // Empties the grid: the result is closed.
    void clear();
    bool isOpen() const { return m_open; }
    const procs::ResultRows &rows() const { return m_rows; }
    const QList<query::Column> &columns() const { return m_columns; }
    void setCellRole(CellRole role) { m_cellRole = std::move(role); }
    // The raw value of a row's grid column.
    QVariant rawValue(int row, int column) const;
    QString text(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<query::Column> m_columns;
    QList<int> m_fields; // result column of each grid column, -1 when the result lacks it
    procs::ResultRows m_rows;
    bool m_open = false;
    CellRole m_cellRole;
};
