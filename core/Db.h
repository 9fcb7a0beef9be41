#pragma once

#include "core/Settings.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <stdexcept>

// A statement the database refused. The text is the database's own message.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The one connection that runs every statement of the program, on SQLite or PostgreSQL.
// Every value is bound; QDateTime, QDate and Money values are converted to the stored forms
// (date-times as "yyyy-MM-dd HH:mm:ss", money as raw ten-thousandths) the same way on both engines.
class Db final
{
public:
    using Engine = DbConfig::Engine;

    explicit Db(QString connectionName = QStringLiteral("tallywick"));
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Opens the connection. With requireSchema the database must have been set up by wickset.
    bool open(const DbConfig &config, QString *error = nullptr, bool requireSchema = true);
    void close();
    bool isOpen() const;
    Engine engine() const { return m_config.engine; }
    bool isSqlite() const { return m_config.engine == Engine::Sqlite; }
    bool isPostgres() const { return m_config.engine == Engine::Postgres; }
    const DbConfig &config() const { return m_config; }
    QSqlDatabase handle() const;

    // Runs one statement with positional (?) values; throws DbError when it fails.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // Runs one statement with named (:Name) values; keys may be given with or without the colon.
    QSqlQuery execNamed(const QString &sql, const QVariantMap &values);
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Runs a statement and returns the number of rows it changed.
    int execCount(const QString &sql, const QVariantList &values = {});

    // One transaction at a time. Writes take their locks up front (SQLite BEGIN IMMEDIATE).
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Dialect: the few spots where the two engines must be written differently.
    QString nowExpr() const;                          // server time, no fractions
    QString dateTextExpr(const QString &expr) const;  // a date-time as yyyy-mm-dd text
    QString dateTimeTextExpr(const QString &expr) const; // yyyy-mm-dd hh:mm:ss text
    QString forUpdate() const;                        // row-lock suffix of a SELECT ("" on SQLite)

    static QVariant bindable(const QVariant &value);

private:
    void check(QSqlQuery &q, bool ok, const QString &sql) const;

    QString m_name;
    DbConfig m_config;
    bool m_inTransaction = false;
};

// Rolls back on destruction unless commit() was called: a write cannot be left half done.
class Transaction final
{
public:
    explicit Transaction(Db &db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try { m_db.rollback(); } catch (...) {}
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit()
    {
        m_db.commit();
        m_done = true;
    }

private:
    Db &m_db;
    bool m_done = false;
};
