#include "core/Db.h"

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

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

void Db::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase db = handle();
    if (db.isOpen())
        db.close();
    m_inTransaction = false;
}

bool Db::open(const DbConfig &config, QString *error, bool requireSchema)
{
    close();
    m_config = config;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        close();
        return false;
    };

    QSqlDatabase db;
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    if (config.engine == Engine::Sqlite) {
        if (requireSchema && !QFileInfo::exists(config.path))
            return fail(QStringLiteral("the database file does not exist"));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(config.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        const bool local = config.host.isEmpty() || config.host == u"." || config.host == u"localhost";
        db.setHostName(local ? QStringLiteral("localhost") : config.host);
        db.setPort(config.port);
        db.setDatabaseName(config.name);
        db.setUserName(config.user);
        if (!config.password.isEmpty())
            db.setPassword(config.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    }
    if (!db.open())
        return fail(db.lastError().text());
    try {
        if (isSqlite()) {
            exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        } else {
            exec(QStringLiteral("SET client_min_messages = warning"));
        }
        if (requireSchema) {
            const QStringList tables = db.tables();
            const bool hasVersion = std::any_of(tables.cbegin(), tables.cend(), [](const QString &t) {
                return t.compare(u"schema_version", Qt::CaseInsensitive) == 0;
            });
            if (!hasVersion)
                return fail(QStringLiteral("the database has not been set up (run wickset)"));
        }
    } catch (const DbError &e) {
        return fail(e.text());
    }
    return true;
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

void Db::check(QSqlQuery &q, bool ok, const QString &sql) const
{
    if (!ok) {
        const QSqlError err = q.lastError();
        QString text = err.databaseText().isEmpty() ? err.text() : err.databaseText();
        if (text.trimmed().isEmpty())
            text = QStringLiteral("statement failed: %1").arg(sql.left(200));
        throw DbError(text.trimmed());
    }
}

QSqlQuery Db::exec(const QString &sql, const QVariantList &values)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        check(q, q.exec(sql), sql);
        return q;
    }
    check(q, q.prepare(sql), sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), bindable(values.at(i)));
    check(q, q.exec(), sql);
    return q;
}

QSqlQuery Db::execNamed(const QString &sql, const QVariantMap &values)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    check(q, q.prepare(sql), sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString key = it.key().startsWith(u':') ? it.key() : u':' + it.key();
        q.bindValue(key, bindable(it.value()));
    }
    check(q, q.exec(), sql);
    return q;
}

QVariant Db::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = exec(sql, values);
    return q.next() ? q.value(0) : QVariant();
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

void Db::commit()
{
    exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void Db::rollback()
{
    m_inTransaction = false;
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
