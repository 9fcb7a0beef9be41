#pragma once

#include "core/Db.h"

#include <functional>
#include <vector>

namespace schema::detail {

// One upgrade step: brings a database from version-1 to version. Steps run in order,
// all of them inside the one install transaction.
struct Step
{
    int version;
    const char *comment;
    std::function<void(Db &)> apply;
};

const std::vector<Step> &steps();

// Spells the engine-neutral type words of a script for the engine and runs its statements
// (separated by ';' at a line end).
void runScript(Db &db, const QString &script);
QString spell(const Db &db, QString sql);

// Views are dropped and created again whenever the version changes.
void dropViews(Db &db);
void createViews(Db &db);

// The sale's date as yyyy-mm-dd text, spelled the same in the sale-line view and its index.
QString saleDayText(const Db &db, const QString &column);
void installSaleDayIndex(Db &db);

void insertBaseData(Db &db);
void installImportCommands(Db &db);
void installPayments(Db &db);
void installAuditLog(Db &db);
void insertDemoData(Db &db);

extern const char *const kTablesV1;
extern const char *const kPeriodTablesV2;

} // namespace schema::detail
