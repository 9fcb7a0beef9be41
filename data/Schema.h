#pragma once

#include "core/Db.h"

#include <QString>

// The database's tables, views and base data as versioned code. Wickset installs and
// upgrades them; the program itself creates no tables.
namespace schema {

// The version this build installs; stored in SCHEMA_VERSION.
int currentVersion();
// The version an open database holds, 0 for an empty one.
int installedVersion(Db &db);

struct InstallOptions
{
    bool demo = false; // fill a small shop for newcomers (only into a new database)
    // Stop at this version instead of currentVersion() (0: current). A restore builds the schema
    // its backup was written with, loads the rows, and only then upgrades; views, which follow the
    // current version, are left to that upgrade.
    int upToVersion = 0;
};

// Brings an open database up to currentVersion(): creates everything in an empty database,
// runs the ordered upgrade steps on an older one, never drops data. Throws DbError.
// Runs in a transaction of its own, or inside the caller's when one is open.
void install(Db &db, const InstallOptions &options = {});

// PostgreSQL: creates the database named in config (connecting to the server's maintenance
// database). With force an existing one is dropped first. Throws DbError.
void createPostgresDatabase(const DbConfig &config, bool force);

} // namespace schema
