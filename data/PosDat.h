#pragma once

#include "core/Db.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// Pos.dat, the portable backup of a whole Tallywick database: written from either engine, read
// back into either. The file is
//
//   header (56 bytes, big-endian)
//     "TWPOSDAT"            8 bytes, marks the file as ours
//     format version        u32 (kFormatVersion)
//     schema version        u32 (the SCHEMA_VERSION of the database it was written from)
//     payload size          u64 (bytes after the header)
//     checksum              32 bytes: SHA-256 of (the 24 header bytes before it + SHA-256 of the payload)
//   payload
//     table count           u32
//     per table             name, column count u32, column names, row count u64, then the rows:
//                           every value a tag byte and its data
//                             0 NULL, 1 integer (i64), 2 double (IEEE 754, 8 bytes),
//                             3 text (u32 length + UTF-8), 4 bytes (u32 length + bytes)
//     end marker            u32 "END!"
//
// Names are u32 length + UTF-8, plain identifiers in upper case. Money columns are integers of
// ten-thousandths, so they pass exactly; date-times are text "yyyy-MM-dd HH:mm:ss". SCHEMA_VERSION
// itself is not among the tables: the header's version stands for it.
namespace posdat {

inline constexpr quint32 kFormatVersion = 1;

// What is wrong with a file, or why a database could not be written or read; for the installer.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

struct TableInfo
{
    QString name;
    QStringList columns;
    qint64 rows = 0;
};

struct Contents
{
    int schemaVersion = 0;
    QList<TableInfo> tables;
    qint64 totalRows() const;
};

// One line of progress for large databases ("正在备份 XSMXB：20000/81234 行").
using Progress = std::function<void(const QString &line)>;

// Writes every table of an open database (read in one snapshot) to file, replacing it only when
// the whole file is written. The file is created 0600; a symbolic link at its name is refused.
// Throws Error.
Contents write(Db &db, const QString &file, const Progress &progress = {});

// Reads the whole file and checks it: header, checksum, every table and value, nothing after the
// end. Touches no database. Throws Error naming what is wrong.
Contents check(const QString &file);

// The database's own tables (SCHEMA_VERSION included), in upper case.
QStringList userTables(Db &db);

// Loads a file that check() passed into an open database that holds no tables (after
// dropEverything, or a new one): builds the schema of the file's version, replaces the base data
// by the file's rows, and upgrades to the current version. Runs inside the caller's transaction,
// which must be open. Throws Error or DbError.
void load(Db &db, const QString &file, const Contents &contents, const Progress &progress = {});

// Drops every view and table of the database, inside the caller's open transaction.
void dropEverything(Db &db);

} // namespace posdat
