#pragma once

#include "core/Db.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Copies whole tables from one database to another, either engine on either side (SQLite or
// PostgreSQL), without widgets: the data-upload window and Wickset's portable backup and restore
// share it.
//
// Usage:
//   TableCopy copy(sourceDb, destinationDb);
//   copy.setProgress([](const TableCopy::Progress &p) { ... });   // optional
//   const TableCopy::Summary s = copy.run({{"BPRODUCT", "BPRODUCT"}, {"BMAN", "BMAN"}});
//   if (!s.ok()) show(s.failedTable, s.error);
//
// Rules:
// - Tables are copied in the order given; each table in one transaction of its own on the
//   destination. A failure rolls that table back (the destination table is exactly as it was),
//   stops the run, and is reported with the table's name and the database's message. Tables
//   copied before it stay committed; tables after it are not touched.
// - AppendUpdate: a source row whose key (the destination table's primary key, or the key
//   columns given) matches a destination row overwrites that row's copied columns ("updated");
//   any other source row is inserted ("added"). Destination rows with no source row stay.
//   Append: every source row is inserted; a key already present fails the table.
// - Columns are matched by name, ignoring case. Every source column must exist in the
//   destination (otherwise the table fails: nothing is dropped silently); destination columns
//   the source lacks keep their default on insert and their value on update.
// - Values are copied exactly: money columns are BIGINT ten-thousandths on both engines and pass
//   as 64-bit integers; doubles, texts, NULLs and bytes pass unchanged; date-times pass as
//   "yyyy-MM-dd HH:mm:ss". On PostgreSQL the identity sequences of a copied table are moved past
//   its greatest key, so later inserts do not collide with the copied rows.
// - Table and column names must be plain identifiers (letters, digits, '_'); anything else is
//   refused before a statement is built. Values are always bound.
// - Neither connection may be inside a transaction when run() is called.
class TableCopy final
{
public:
    enum class Mode { AppendUpdate, Append };

    struct Table
    {
        QString source;
        QString destination;
        Mode mode = Mode::AppendUpdate;
        QStringList keyColumns; // empty: the destination table's primary key
    };

    struct Progress
    {
        QString table;     // source table name
        int tableIndex = 0; // 0-based position in the list
        int tableCount = 0;
        qint64 rowsDone = 0;
        qint64 rowsTotal = 0; // rows in the source table
    };

    struct TableResult
    {
        QString table; // source table name
        qint64 added = 0;
        qint64 updated = 0;
    };

    struct Summary
    {
        QList<TableResult> tables; // committed tables, in order
        QString failedTable;       // empty when every table was copied
        QString error;             // the cause of the failure, for the log
        QString userError;         // the short text a message box may show
        bool ok() const { return failedTable.isEmpty(); }
    };

    TableCopy(Db &source, Db &destination);

    // Called after each batch of rows and once at the end of each table (rowsDone == rowsTotal).
    void setProgress(std::function<void(const Progress &)> progress) { m_progress = std::move(progress); }
    // Rows between two progress calls (default 200).
    void setProgressStep(int rows) { m_step = rows > 0 ? rows : 1; }

    Summary run(const QList<Table> &tables);

    // True for a name that may be written into a statement: [A-Za-z_][A-Za-z0-9_]*.
    static bool isPlainIdentifier(const QString &name);

private:
    TableResult copyTable(const Table &table, int index, int count);

    Db &m_source;
    Db &m_destination;
    std::function<void(const Progress &)> m_progress;
    int m_step = 200;
};
