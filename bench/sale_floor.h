#pragma once

#include "bench/floor_statements.h"
#include "sales/SaleSave.h"

#include <QHash>
#include <QSqlQuery>

#include <functional>

namespace benchfloor {

// The floor of a five-line retail sale with stock booking: the fewest statements a hand-written save
// of the same sale needs, with the same rows, the same refusals and the same lock order, in SQL both
// engines run, prepared once and kept: BEGIN; both numbers in one upsert; the stock rows locked in
// (store, product) order with the cost prices (PostgreSQL; on SQLite, whose BEGIN IMMEDIATE excludes
// other writers, the same read without the lock); takings; the open receipt lines every line needs,
// oldest first, picked and locked in one statement; their new used quantities in one; the cost rows in
// one; header; lines; the stock of every line in one conditional statement (refused below zero by its
// row count); the movements in one; COMMIT: 12 round trips. No fallback: a line the picked receipt lines
// do not cover fails the floor. Store 001; the numbers are the series of `seriesOwner` (three
// characters, not an operator's), the sale is `operatorNo`'s.
class FloorSale : public FloorStatements
{
public:
    FloorSale(QSqlDatabase handle, bool postgres, const QString &seriesOwner, const QString &operatorNo);

    // Saves the sale (exactly five lines); throws DbError with the transaction rolled back.
    void save(const sales::SaleDocument &sale);

private:
    void saveInTransaction(const sales::SaleDocument &sale);
    QSqlQuery &cached(QHash<int, QSqlQuery> &cache, int n, const std::function<QString()> &sql);

    QString m_seriesOwner;
    QString m_operator;
    QSqlQuery m_numbers, m_lockStock, m_takings, m_pick, m_header, m_lines, m_movements, m_stock;
    QHash<int, QSqlQuery> m_use, m_costs;
};

} // namespace benchfloor
