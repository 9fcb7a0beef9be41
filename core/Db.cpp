#include "core/Db.h"

#include "core/FileLocks.h"
#include "core/Log.h"
#include "core/Money.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimeZone>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {
Db::ReconnectListener g_reconnectListener;
QList<int> g_reconnectDelays = {0, 250, 750, 1500};
int g_expectedSchemaVersion = 0;

// Statements that only read, or start a transaction: safe to run again after a reconnect.
bool repeatable(const QString &sql)
{
    const QString head = sql.trimmed().left(8).toUpper();
    return head.startsWith(u"SELECT") || head.startsWith(u"BEGIN") || head.startsWith(u"PRAGMA")
           || head.startsWith(u"SET ");
}

bool isSelectText(const QString &sql)
{
    const QString head = sql.trimmed().left(8).toUpper();
    return head.startsWith(u"SELECT") || head.startsWith(u"WITH") || head.startsWith(u"PRAGMA")
           || sql.contains(u"RETURNING", Qt::CaseInsensitive);
}

void sleepMs(int ms)
{
    if (ms <= 0)
        return;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(std::min<qint64>(20, ms - t.elapsed() > 0 ? ms - t.elapsed() : 1));
    }
}
} // namespace

QString DbError::userText() const
{
    if (!m_fromDriver)
        return m_text;
    if (m_kind == Kind::CommitUnknown)
        return QStringLiteral("数据库连接在提交时中断，无法确定数据是否已保存！");
    if (m_kind == Kind::ConnectionLost)
        return QStringLiteral("数据库连接中断，请稍后再试！");
    return QStringLiteral("数据库操作失败，原因已记入日志！");
}

Db::Db(QString connectionName) : m_name(std::move(connectionName)) {}

Db::~Db()
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Db::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Db::isOpen() const
{
    return QSqlDatabase::contains(m_name) && handle().isOpen();
}

void Db::clearCache()
{
    m_cache.clear();
    m_lru.clear();
}

void Db::close()
{
    // Closed on purpose: no statement re-opens it until the next open().
    clearCache();
    m_inTransaction = false;
    m_txBroken = false;
    m_everOpened = false;
    m_lost = false;
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase db = handle();
    if (db.isOpen())
        db.close();
}

void Db::setReconnectListener(ReconnectListener listener)
{
    g_reconnectListener = std::move(listener);
}

void Db::setReconnectDelays(const QList<int> &delaysMs)
{
    g_reconnectDelays = delaysMs.isEmpty() ? QList<int>{0} : delaysMs;
}

void Db::setExpectedSchemaVersion(int version)
{
    g_expectedSchemaVersion = version;
}

int Db::expectedSchemaVersion()
{
    return g_expectedSchemaVersion;
}

void Db::setStatementCacheSize(int size)
{
    m_cacheSize = std::max(0, size);
    clearCache();
}

bool Db::open(const DbConfig &config, QString *error, bool requireSchema)
{
    close();
    m_config = config;
    m_lost = false;
    m_everOpened = false;
    QString why;
    if (config.engine == Engine::Sqlite && requireSchema && !QFileInfo::exists(config.path))
        why = QStringLiteral("the database file does not exist");
    else if (!openConnection(&why)) {
        if (why.isEmpty())
            why = QStringLiteral("the connection could not be opened");
    } else if (requireSchema) {
        try {
            const QStringList tables = handle().tables();
            const bool hasVersion = std::any_of(tables.cbegin(), tables.cend(), [](const QString &t) {
                return t.compare(u"schema_version", Qt::CaseInsensitive) == 0;
            });
            if (!hasVersion) {
                why = QStringLiteral("the database has not been set up (run wickset)");
            } else if (g_expectedSchemaVersion > 0) {
                const int found = scalar(QStringLiteral("SELECT MAX(VERSION) FROM SCHEMA_VERSION")).toInt();
                if (found < g_expectedSchemaVersion)
                    why = QStringLiteral("the database has schema version %1, this program needs version %2: "
                                         "run wickset to upgrade")
                              .arg(found)
                              .arg(g_expectedSchemaVersion);
                else if (found > g_expectedSchemaVersion)
                    why = QStringLiteral("the database has schema version %1, newer than this program's version %2: "
                                         "install the program that matches the database")
                              .arg(found)
                              .arg(g_expectedSchemaVersion);
            }
        } catch (const DbError &e) {
            why = e.text();
        }
    }
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        close();
        return false;
    }
    m_everOpened = true;
    return true;
}

bool Db::openConnection(QString *error)
{
    clearCache();
    m_inTransaction = false;
    m_txBroken = false;
    m_backendPid = 0;
    const DbConfig &config = m_config;
    QSqlDatabase db;
    if (QSqlDatabase::contains(m_name)) {
        db = handle();
        if (db.isOpen())
            db.close();
    } else if (config.engine == Engine::Sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    }
    if (db.driverName() != (config.engine == Engine::Sqlite ? u"QSQLITE" : u"QPSQL")) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        db = QSqlDatabase::addDatabase(config.engine == Engine::Sqlite ? QStringLiteral("QSQLITE")
                                                                       : QStringLiteral("QPSQL"),
                                       m_name);
    }
    if (config.engine == Engine::Sqlite) {
        db.setDatabaseName(config.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    } else {
        const bool local = config.host.isEmpty() || config.host == u"." || config.host == u"localhost";
        db.setHostName(local ? QStringLiteral("localhost") : config.host);
        db.setPort(config.port);
        db.setDatabaseName(config.name);
        db.setUserName(config.user);
        if (!config.password.isEmpty())
            db.setPassword(config.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    }
    if (!db.open()) {
        const QString text = db.lastError().text().trimmed();
        applog::error(QStringLiteral("db"), QStringLiteral("cannot open %1: %2").arg(config.describe(), text));
        if (error)
            *error = text;
        return false;
    }
    m_lost = false;
    static std::atomic<qint64> connections{0};
    m_connectionId = ++connections;
    try {
        if (isSqlite()) {
            exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            // FULL: the WAL is synced at every commit, so a sale reported saved survives a power cut.
            exec(QStringLiteral("PRAGMA synchronous = FULL"));
            // Pages are read through a memory map of the file (up to 1 GiB) instead of one read call
            // each: a save inserts into a few leaves of every large index, and with a million sale lines
            // those reads made a sale half again as slow as in a new shop. Writes still go through the
            // write-ahead log.
            exec(QStringLiteral("PRAGMA mmap_size = 1073741824")).finish();
        } else {
            exec(QStringLiteral("SET client_min_messages = warning"));
            // Server-time columns are stamped in the till's own time zone, as SQLite's are: the
            // days a till picks (the day-end, the reports) then match what it stamped, wherever
            // the server is.
            const QByteArray zone = QTimeZone::systemTimeZoneId();
            if (!zone.isEmpty()) {
                try {
                    scalar(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {QString::fromLatin1(zone)});
                } catch (const DbError &e) {
                    applog::warning(QStringLiteral("db"), QStringLiteral("the server does not know the time zone %1: %2")
                                                            .arg(QString::fromLatin1(zone), e.text()));
                }
            }
            m_backendPid = scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        }
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        db.close();
        return false;
    }
    return true;
}

void Db::retryLater()
{
    if (isOpen())
        return;
    m_everOpened = true;
    m_lost = true;
}

bool Db::reconnect()
{
    if (m_reconnecting || !m_everOpened)
        return false;
    m_reconnecting = true;
    if (m_lostBackendPid == 0)
        m_lostBackendPid = m_backendPid;
    int attempt = 0;
    bool ok = false;
    QString why;
    for (int delay : std::as_const(g_reconnectDelays)) {
        ++attempt;
        if (g_reconnectListener)
            g_reconnectListener(ReconnectState::Trying, attempt);
        sleepMs(delay);
        why.clear();
        if (openConnection(&why)) {
            ok = true;
            break;
        }
    }
    m_reconnecting = false;
    if (ok) {
        applog::warning(QStringLiteral("db"), QStringLiteral("reconnected to %1 after %2 attempt(s)")
                                                  .arg(m_config.describe())
                                                  .arg(attempt));
    } else {
        m_lost = true;
        applog::error(QStringLiteral("db"), QStringLiteral("reconnect to %1 failed after %2 attempt(s): %3")
                                                .arg(m_config.describe())
                                                .arg(attempt)
                                                .arg(why));
    }
    if (g_reconnectListener)
        g_reconnectListener(ok ? ReconnectState::Succeeded : ReconnectState::Failed, attempt);
    return ok;
}

bool Db::waitForLostSession(int timeoutMs)
{
    if (!isPostgres()) {
        m_lostBackendPid = 0;
        return true;
    }
    const qint64 pid = m_lostBackendPid;
    if (pid == 0 || pid == m_backendPid)
        return true;
    QElapsedTimer t;
    t.start();
    do {
        try {
            if (!scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ?"), {pid}).isValid()) {
                m_lostBackendPid = 0;
                return true;
            }
        } catch (const DbError &) {
            return false;
        }
        sleepMs(50);
    } while (t.elapsed() < timeoutMs);
    applog::warning(QStringLiteral("db"),
                    QStringLiteral("the cut session %1 is still running after %2 ms").arg(pid).arg(timeoutMs));
    return false;
}

void Db::markLost()
{
    if (!m_lost && m_lostBackendPid == 0)
        m_lostBackendPid = m_backendPid;
    m_lost = true;
    // The transaction is gone, but it stays "open" here until its owner rolls it back: no later
    // statement of the broken document may run on a fresh connection outside any transaction.
    if (m_inTransaction)
        m_txBroken = true;
    clearCache();
}

void Db::ensureConnected()
{
    if (m_txBroken)
        throw DbError(QStringLiteral("the transaction was lost with the connection"), DbError::Kind::ConnectionLost,
                      true);
    if (m_inTransaction && (m_lost || (m_everOpened && !isOpen()))) {
        markLost();
        throw DbError(QStringLiteral("the connection broke inside a transaction"), DbError::Kind::ConnectionLost, true);
    }
    if (m_lost || (m_everOpened && !isOpen())) {
        if (!m_lost)
            markLost();
        if (!reconnect())
            throw DbError(QStringLiteral("the connection to %1 is lost and could not be re-opened")
                              .arg(m_config.describe()),
                          DbError::Kind::ConnectionLost, true);
    }
    if (!isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
}

bool Db::isLostError(const QSqlError &err) const
{
    if (!isOpen())
        return true;
    const QString code = err.nativeErrorCode();
    if (isPostgres()) {
        // Every error the server reports carries its SQLSTATE; one without is libpq's own, which
        // means the connection itself failed. Class 08 and 57P0x are the server's connection ends.
        if (err.type() == QSqlError::ConnectionError)
            return true;
        return code.isEmpty() || code.startsWith(u"08") || code.startsWith(u"57P0");
    }
    bool ok = false;
    const int sqliteCode = code.toInt(&ok);
    // SQLITE_IOERR (and its extended codes) and SQLITE_CANTOPEN: the file went away under us.
    return ok && ((sqliteCode & 0xff) == 10 || (sqliteCode & 0xff) == 14);
}

QVariant Db::bindable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        if (value.metaType() == QMetaType::fromType<Money>())
            return value.value<Money>().toDb();
        return value;
    }
}

void Db::check(QSqlQuery &q, bool ok, const QString &sql)
{
    if (ok)
        return;
    const QSqlError err = q.lastError();
    QString text = err.databaseText().isEmpty() ? err.text() : err.databaseText();
    if (text.trimmed().isEmpty())
        text = QStringLiteral("statement failed");
    const bool lost = isLostError(err);
    applog::error(QStringLiteral("db"), QStringLiteral("%1%2 [%3] in: %4")
                                            .arg(lost ? QStringLiteral("connection lost: ") : QString(),
                                                 text.trimmed(), err.nativeErrorCode(), sql.simplified().left(300)));
    throw DbError(text.trimmed(), lost ? DbError::Kind::ConnectionLost : DbError::Kind::Statement, true);
}

QSqlQuery Db::preparedQuery(const QString &sql, bool finishes)
{
    // On SQLite a statement that returns rows keeps a read snapshot open until it is read to the end,
    // so outside a transaction only statements that end inside this call (writes, and scalar()'s
    // reads) are kept there. Inside one the transaction holds its snapshot anyway, and its end
    // resets every kept read (resetCachedReads), so the reads of a document's save are kept too.
    // On PostgreSQL the same reset lets the next transaction reuse a statement a caller left
    // half-read, where it would otherwise be busy and prepared again.
    const bool cacheable = m_cacheSize > 0 && (isPostgres() || finishes || m_inTransaction || !isSelectText(sql));
    if (cacheable) {
        auto it = m_cache.find(sql);
        if (it != m_cache.end()) {
            QSqlQuery &q = it->query;
            // A caller may still be reading the rows of the last run: then this run gets its own.
            const bool busy = q.isActive() && q.isSelect() && q.at() != QSql::AfterLastRow;
            if (!busy) {
                m_lru.splice(m_lru.begin(), m_lru, it->lru);
                return q;
            }
        } else {
            QSqlQuery q(handle());
            q.setForwardOnly(true);
            ++m_counts.prepared;
            check(q, q.prepare(sql), sql);
            m_lru.push_front(sql);
            m_cache.insert(sql, Cached{q, m_lru.begin()});
            while (m_lru.size() > size_t(m_cacheSize)) {
                m_cache.remove(m_lru.back());
                m_lru.pop_back();
            }
            return q;
        }
    }
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    ++m_counts.prepared;
    check(q, q.prepare(sql), sql);
    return q;
}

QSqlQuery Db::run(const QString &sql, const QVariantList &values, bool finishes)
{
    if (m_listener)
        m_listener(sql, values);
    if (values.isEmpty()) {
        QSqlQuery q(handle());
        q.setForwardOnly(true);
        ++m_counts.executed;
        check(q, q.exec(sql), sql);
        return q;
    }
    QSqlQuery q = preparedQuery(sql, finishes);
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), bindable(values.at(i)));
    ++m_counts.executed;
    check(q, q.exec(), sql);
    return q;
}

QSqlQuery Db::execStatement(const QString &sql, const QVariantList &values, bool finishes)
{
    ensureConnected();
    try {
        return run(sql, values, finishes);
    } catch (const DbError &e) {
        if (!e.connectionLost())
            throw;
        const bool inTransaction = m_inTransaction;
        markLost();
        if (inTransaction || !repeatable(sql) || !reconnect())
            throw;
        return run(sql, values, finishes);
    }
}

QSqlQuery Db::exec(const QString &sql, const QVariantList &values)
{
    return execStatement(sql, values, false);
}

QSqlQuery Db::execNamed(const QString &sql, const QVariantMap &values)
{
    ensureConnected();
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    try {
        ++m_counts.prepared;
        check(q, q.prepare(sql), sql);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const QString key = it.key().startsWith(u':') ? it.key() : u':' + it.key();
            q.bindValue(key, bindable(it.value()));
        }
        ++m_counts.executed;
        check(q, q.exec(), sql);
    } catch (const DbError &e) {
        if (e.connectionLost())
            markLost();
        throw;
    }
    return q;
}

QVariant Db::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = execStatement(sql, values, true);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

int Db::execCount(const QString &sql, const QVariantList &values)
{
    return exec(sql, values).numRowsAffected();
}

void Db::begin()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("a transaction is already open on this connection"));
    exec(isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void Db::resetCachedReads()
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->query.isActive() && it->query.isSelect())
            it->query.finish();
    }
}

void Db::commit()
{
    // SQLite: a commit is reported only while the process still holds its POSIX locks on the
    // database's files (dbfiles::locksHeld). Closing any other descriptor of them in this process
    // drops the locks silently, and another program may then delete the live WAL. Lost before
    // COMMIT: roll back, re-open (which takes the locks again), and fail as ConnectionLost. Lost at
    // COMMIT: re-open and report CommitUnknown, which DocumentSave settles by looking the document up.
    const auto guardFileLocks = [this](bool committed) {
        QString missing;
        if (!isSqlite() || !isOpen() || dbfiles::locksHeld(m_config.path, &missing))
            return;
        applog::error(QStringLiteral("db"),
                      QStringLiteral("this process no longer holds its locks on %1 (a descriptor of the file was "
                                     "closed in this process): %2; the connection is re-opened")
                          .arg(missing, committed ? QStringLiteral("the commit is not reported as saved")
                                                  : QStringLiteral("the transaction is rolled back")));
        m_inTransaction = false;
        m_txBroken = false;
        if (!committed) {
            QSqlQuery q(handle());
            q.exec(QStringLiteral("ROLLBACK"));
        }
        QString why;
        if (!openConnection(&why)) {
            markLost(); // the next statement tries again
            applog::error(QStringLiteral("db"), QStringLiteral("re-open after the lost locks failed: %1").arg(why));
        }
        if (committed)
            throw DbError(QStringLiteral("the file locks on %1 were lost at COMMIT").arg(missing),
                          DbError::Kind::CommitUnknown, true);
        throw DbError(QStringLiteral("本程序失去了数据库文件的锁，数据未保存；数据库连接已重新打开，请重新操作！"),
                      DbError::Kind::ConnectionLost);
    };
    resetCachedReads();
    if (m_inTransaction && !m_txBroken)
        guardFileLocks(false);
    if (m_txBroken) {
        m_inTransaction = false;
        m_txBroken = false;
        throw DbError(QStringLiteral("the transaction was lost with the connection before COMMIT"),
                      DbError::Kind::ConnectionLost, true);
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (const DbError &e) {
        m_inTransaction = false;
        if (e.connectionLost()) {
            applog::error(QStringLiteral("db"), QStringLiteral("commit outcome unknown: the connection broke at COMMIT"));
            throw DbError(e.text(), DbError::Kind::CommitUnknown, true);
        }
        // SQLite keeps the transaction open after a failed COMMIT; end it.
        if (isSqlite() && isOpen()) {
            QSqlQuery q(handle());
            q.exec(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
    m_inTransaction = false;
    guardFileLocks(true);
}

void Db::rollback()
{
    resetCachedReads();
    m_inTransaction = false;
    m_txBroken = false;
    // A broken connection took its transaction with it: nothing is left to roll back.
    if (m_lost || !isOpen())
        return;
    exec(QStringLiteral("ROLLBACK"));
}

QString Db::nowExpr() const
{
    return isSqlite() ? QStringLiteral("datetime('now','localtime')") : QStringLiteral("LOCALTIMESTAMP(0)");
}

QString Db::dateTextExpr(const QString &expr) const
{
    return isSqlite() ? QStringLiteral("substr(%1,1,10)").arg(expr)
                      : QStringLiteral("to_char(%1,'YYYY-MM-DD')").arg(expr);
}

QString Db::dateTimeTextExpr(const QString &expr) const
{
    return isSqlite() ? QStringLiteral("substr(%1,1,19)").arg(expr)
                      : QStringLiteral("to_char(%1,'YYYY-MM-DD HH24:MI:SS')").arg(expr);
}

QString Db::forUpdate() const
{
    return isSqlite() ? QString() : QStringLiteral(" FOR UPDATE");
}

QString Db::forUpdateOf(const QString &alias) const
{
    return isSqlite() ? QString() : QStringLiteral(" FOR UPDATE OF ") + alias;
}
