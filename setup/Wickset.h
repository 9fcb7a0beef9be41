#pragma once

#include "core/Settings.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

// Wickset creates the database (SQLite file or PostgreSQL database) with the schema and base data,
// upgrades an existing one in place, and on request fills a new one with a demo shop.
namespace wickset {

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct Request
{
    enum class Action {
        Install, // create or upgrade
        Backup,  // write the whole database to a Pos.dat file
        Restore, // fill the database from a Pos.dat file
        Import,  // bring products, suppliers, customers or members in from a spreadsheet file
        VerifyAudit, // check the audit log's hash chain; fails naming the first broken row
    };
    Action action = Action::Install;
    DbConfig config;     // engine, SQLite path or PostgreSQL server and database name
    bool force = false;  // Install/Restore: replace an existing database; Backup: overwrite the file
    bool demo = false;   // fill a new database with the demo shop
    QString file;        // Backup/Restore: the Pos.dat file
    // Install: fill a new database from this backup instead of the base data (the delivered
    // Pos.dat); an existing database is upgraded as usual.
    QString seedFile;
    // Import: the table ("products", "suppliers", "customers", "members") and how to read the file.
    QString importTable;
    bool importUpdate = false;  // insert and update; without it rows already there are left alone
    bool createLookups = false; // products: create unknown units and categories
    QString encoding;           // "utf8", "gbk" or empty (detected)
    QString sheet;              // .xlsx: the worksheet (empty: the first)
};

// Reads the command line (arguments include the program name). Returns the request, or nothing
// with *exitCode set: ExitOk after --help (help text written to out), ExitUsage on a usage error
// (message written to err).
std::optional<Request> parseArguments(const QStringList &arguments, QTextStream &out, QTextStream &err,
                                      int *exitCode);

// Carries out a request. Writes one line saying what was done to out, or the reason of a failure
// to err, and returns the exit status.
int install(const Request &request, QTextStream &out, QTextStream &err);

// The whole program: parse, then install.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace wickset
