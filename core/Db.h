#pragma once

#include "core/Settings.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <list>
#include <stdexcept>

// A statement the database refused, or a check of the program's own that failed. text() is the
// cause for the log (for a driver error the database's own message); userText() is what a message
// box may show: the program's own texts pass, a driver's text never does.
class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Statement,      // the statement was refused; the connection is fine
        ConnectionLost, // the connection broke; the open transaction (if any) is gone
        CommitUnknown   // the connection broke during COMMIT: the transaction may or may not be stored
    };
    explicit DbError(const QString &text, Kind kind = Kind::Statement, bool fromDriver = false)
        : std::runtime_error(text.toStdString()), m_text(text), m_kind(kind), m_fromDriver(fromDriver)
    {
    }
    const QString &text() const { return m_text; }
    Kind kind() const { return m_kind; }
    bool fromDriver() const { return m_fromDriver; }
    bool connectionLost() const { return m_kind != Kind::Statement; }
    QString userText() const;

private:
    QString m_text;
    Kind m_kind;
    bool m_fromDriver;
};

// The one connection that runs every statement of the program, on SQLite or PostgreSQL.
// Every value is bound; QDateTime, QDate and Money values are converted to the stored forms
// (date-times as "yyyy-MM-dd HH:mm:ss", money as raw ten-thousandths) the same way on both engines.
//
// Reliability (docs/data.md, "Failures"):
// - SQLite runs in WAL mode with synchronous=FULL: a commit is on disk before it returns.
// - A lost connection is re-opened by the next statement, with a short bounded retry; a statement
//   that fails because the connection broke outside a transaction is run again once when it only
//   reads (SELECT, BEGIN). Inside a transaction the error is thrown (ConnectionLost); at COMMIT it
//   is CommitUnknown, which DocumentSave settles by looking the document up.
// - Statements with bound values are prepared once per connection and kept in a bounded cache
//   keyed by their text (see setStatementCacheSize).
// - Every driver error is written to the log (core/Log.h) with the statement.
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
    QString forUpdateOf(const QString &alias) const;  // the same for one table of a join

    static QVariant bindable(const QVariant &value);

    // ---- Failures and recovery ----
    // True once a statement found the connection broken; the next statement re-opens it.
    bool connectionLost() const { return m_lost; }
    // Re-opens the connection with the same settings, trying a few times over about three seconds.
    // False when the database stays unreachable.
    bool reconnect();
    // After an open() that could not reach the server: lets the next reconnect() (and statement) try the
    // same settings again, as for a connection that was lost. No effect while the connection is open.
    void retryLater();
    // Waits (bounded) until the server has finished with the session that was cut (PostgreSQL): a
    // COMMIT it received is then either visible or never will be. False when it cannot tell.
    bool waitForLostSession(int timeoutMs = 5000);
    // PostgreSQL: the server process of this connection (0 on SQLite).
    qint64 backendPid() const { return m_backendPid; }
    // A number no other connection of this process has had, new each time this one is (re)opened: what
    // is set up once per driver connection (a function registered on an SQLite handle) is keyed by it.
    qint64 connectionId() const { return m_connectionId; }

    enum class ReconnectState { Trying, Succeeded, Failed };
    using ReconnectListener = std::function<void(ReconnectState, int attempt)>;
    // Told while a reconnect runs (the program shows "正在重新连接数据库…").
    static void setReconnectListener(ReconnectListener listener);
    // Delays between reconnect attempts in milliseconds (tests shorten them).
    static void setReconnectDelays(const QList<int> &delaysMs);

    // The schema version the program was built for; open() refuses any other (0: not checked).
    static void setExpectedSchemaVersion(int version);
    static int expectedSchemaVersion();

    // Prepared statements kept per connection (0 turns the cache off). Default 64.
    void setStatementCacheSize(int size);
    int statementCacheSize() const { return m_cacheSize; }
    int cachedStatements() const { return int(m_cache.size()); }

    // Statements run and statements prepared on this connection so far (the benchmarks report them
    // per save: on PostgreSQL each of either is one round trip to the server).
    struct Counts
    {
        qint64 executed = 0;
        qint64 prepared = 0;
    };
    Counts counts() const { return m_counts; }
    // Told of every statement this connection runs, with its values, before it runs (the tests and
    // benchmarks that look at a save's statements and their plans). An empty function stops it.
    using StatementListener = std::function<void(const QString &sql, const QVariantList &values)>;
    void setStatementListener(StatementListener listener) { m_listener = std::move(listener); }

private:
    // Resets the kept statements that return rows, so no read outlives its transaction (SQLite: no old
    // snapshot held open; PostgreSQL: the statement is free for reuse instead of prepared again).
    void resetCachedReads();
    void check(QSqlQuery &q, bool ok, const QString &sql);
    QSqlQuery run(const QString &sql, const QVariantList &values, bool finishes);
    QSqlQuery execStatement(const QString &sql, const QVariantList &values, bool finishes);
    QSqlQuery preparedQuery(const QString &sql, bool finishes);
    bool openConnection(QString *error);
    void ensureConnected();
    bool isLostError(const class QSqlError &err) const;
    void markLost();
    void clearCache();

    struct Cached
    {
        QSqlQuery query;
        std::list<QString>::iterator lru;
    };

    QString m_name;
    DbConfig m_config;
    bool m_inTransaction = false;
    bool m_everOpened = false;
    bool m_lost = false;
    bool m_reconnecting = false;
    bool m_txBroken = false; // the open transaction went with the connection; only rollback() ends it
    qint64 m_backendPid = 0;
    qint64 m_connectionId = 0;
    qint64 m_lostBackendPid = 0;
    int m_cacheSize = 64;
    Counts m_counts;
    StatementListener m_listener;
    QHash<QString, Cached> m_cache;
    std::list<QString> m_lru; // most recently used first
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
