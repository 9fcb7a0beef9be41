#pragma once

#include "core/Db.h"

#include <QString>
#include <QStringList>

#include <memory>

// Test databases: every database test runs once per engine, each against a fresh database.
namespace testdb {

// The engines under test: "sqlite" and "postgresql" (TW_TEST_ENGINES narrows the list).
QStringList engines();
// Adds a "engine" column and one row per engine to a Qt Test _data function.
void addEngineRows();
// Adds one row per engine for each given case name ("<engine>:<case>") with the "engine" column
// already filled; the caller adds its own columns first and the values after.
QString rowName(const QString &engine, const QString &caseName);

// A freshly created database with the schema and base data installed, dropped again
// (PostgreSQL) or deleted (SQLite) when the object dies.
class TestDatabase final
{
public:
    TestDatabase(const QString &engine, bool demo = false);
    // A fresh database built by the schema steps up to `version` only, as an older Wickset left it.
    static std::unique_ptr<TestDatabase> atVersion(const QString &engine, int version);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    const DbConfig &config() const { return m_config; }
    // A connection of its own on this database (opened, schema required).
    std::unique_ptr<Db> connect(const QString &connectionName) const;
    // Writes an ini file selecting this database (DATABASE section) and returns its path.
    QString writeIni(const QString &dir, const QString &studioLines = {}) const;

private:
    TestDatabase() = default;
    DbConfig m_config;
};

DbConfig postgresServer(); // host, port and user of the test server (password: PGPASSWORD)

} // namespace testdb
