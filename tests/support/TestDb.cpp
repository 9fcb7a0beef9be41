#include "tests/support/TestDb.h"

#include "data/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <stdexcept>

namespace testdb {

QStringList engines()
{
    const QString env = qEnvironmentVariable("TW_TEST_ENGINES");
    if (env.isEmpty())
        return {QStringLiteral("sqlite"), QStringLiteral("postgresql")};
    return env.split(u',', Qt::SkipEmptyParts);
}

void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    for (const QString &e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

QString rowName(const QString &engine, const QString &caseName)
{
    return engine + u':' + caseName;
}

DbConfig postgresServer()
{
    DbConfig c;
    c.engine = DbConfig::Engine::Postgres;
    c.host = qEnvironmentVariable("TW_PG_HOST", QStringLiteral("localhost"));
    c.port = qEnvironmentVariable("TW_PG_PORT", QStringLiteral("5432")).toInt();
    c.user = qEnvironmentVariable("TW_PG_USER", QStringLiteral("sa"));
    return c;
}

namespace {

// Installing the schema (and hashing the first operator's password) is the slow part of a fresh
// database, so each test process installs once into a template and copies it for every database.
QHash<QString, DbConfig> g_templates;

void dropPostgresDatabase(const DbConfig &config)
{
    DbConfig admin = config;
    admin.name = QStringLiteral("postgres");
    Db db(config.name + QStringLiteral("_drop"));
    if (db.open(admin, nullptr, false)) {
        try {
            db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(config.name));
        } catch (...) {
        }
    }
}

void dropTemplates()
{
    for (const DbConfig &c : std::as_const(g_templates)) {
        if (c.engine == DbConfig::Engine::Sqlite)
            QFile::remove(c.path);
        else
            dropPostgresDatabase(c);
    }
    g_templates.clear();
}

// Test databases of processes that died before cleaning up (names carry the creator's pid).
void dropStaleDatabases(Db &admin)
{
    QSqlQuery q = admin.exec(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE 'tw\\_t%'"));
    QStringList stale;
    while (q.next()) {
        const QString name = q.value(0).toString();
        const QStringList parts = name.split(u'_');
        if (parts.size() < 3)
            continue;
        bool ok = false;
        const qint64 pid = parts.at(2).toLongLong(&ok);
        if (ok && pid != QCoreApplication::applicationPid() && !QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
            stale << name;
    }
    q.finish();
    for (const QString &name : std::as_const(stale)) {
        try {
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        } catch (...) {
        }
    }
}

DbConfig templateFor(const QString &engine, bool demo)
{
    const QString key = engine + (demo ? QStringLiteral("/demo") : QString());
    if (g_templates.contains(key))
        return g_templates.value(key);
    if (g_templates.isEmpty())
        qAddPostRoutine(dropTemplates);
    const QString name = QStringLiteral("tw_tpl_%1_%2").arg(QCoreApplication::applicationPid()).arg(demo ? 1 : 0);
    DbConfig config;
    if (engine == u"postgresql") {
        config = postgresServer();
        config.name = name;
        DbConfig admin = config;
        admin.name = QStringLiteral("postgres");
        {
            Db db(name + QStringLiteral("_admin"));
            if (db.open(admin, nullptr, false))
                dropStaleDatabases(db);
        }
        schema::createPostgresDatabase(config, true);
    } else {
        config.engine = DbConfig::Engine::Sqlite;
        config.path = QDir::temp().filePath(name + QStringLiteral(".db"));
        QFile::remove(config.path);
    }
    {
        Db db(name + QStringLiteral("_setup"));
        QString error;
        if (!db.open(config, &error, false))
            throw std::runtime_error(("cannot open test database: " + error).toStdString());
        schema::InstallOptions options;
        options.demo = demo;
        schema::install(db, options);
        if (db.isSqlite())
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    g_templates.insert(key, config);
    return config;
}

} // namespace

namespace {

// A name of its own for each test database; it carries the creator's pid (see dropStaleDatabases).
QString newTag()
{
    static int counter = 0;
    return QStringLiteral("tw_t_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
}

} // namespace

std::unique_ptr<TestDatabase> TestDatabase::atVersion(const QString &engine, int version)
{
    std::unique_ptr<TestDatabase> t(new TestDatabase);
    const QString tag = newTag();
    if (engine == u"postgresql") {
        t->m_config = postgresServer();
        t->m_config.name = tag;
        schema::createPostgresDatabase(t->m_config, true);
    } else {
        t->m_config.engine = DbConfig::Engine::Sqlite;
        t->m_config.path = QDir::temp().filePath(tag + QStringLiteral(".db"));
        QFile::remove(t->m_config.path);
    }
    Db db(tag + QStringLiteral("_setup"));
    QString error;
    if (!db.open(t->m_config, &error, false))
        throw std::runtime_error(("cannot open test database: " + error).toStdString());
    schema::InstallOptions options;
    options.upToVersion = version;
    schema::install(db, options);
    return t;
}

TestDatabase::TestDatabase(const QString &engine, bool demo)
{
    const QString tag = newTag();
    const DbConfig tpl = templateFor(engine, demo);
    m_config = tpl;
    if (engine == u"postgresql") {
        m_config.name = tag;
        DbConfig admin = tpl;
        admin.name = QStringLiteral("postgres");
        Db db(tag + QStringLiteral("_create"));
        QString error;
        if (!db.open(admin, &error, false))
            throw std::runtime_error(("cannot reach the test server: " + error).toStdString());
        db.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(tag, tpl.name));
    } else {
        m_config.path = QDir::temp().filePath(tag + QStringLiteral(".db"));
        QFile::remove(m_config.path);
        if (!QFile::copy(tpl.path, m_config.path))
            throw std::runtime_error("cannot copy the template database");
        QFile::setPermissions(m_config.path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

TestDatabase::~TestDatabase()
{
    if (m_config.engine == DbConfig::Engine::Sqlite) {
        QFile::remove(m_config.path);
        QFile::remove(m_config.path + QStringLiteral("-wal"));
        QFile::remove(m_config.path + QStringLiteral("-shm"));
        return;
    }
    if (!qEnvironmentVariableIsSet("TW_KEEP_TEST_DB"))
        dropPostgresDatabase(m_config);
}

std::unique_ptr<Db> TestDatabase::connect(const QString &connectionName) const
{
    auto db = std::make_unique<Db>(connectionName);
    QString error;
    if (!db->open(m_config, &error))
        throw std::runtime_error(("cannot connect: " + error).toStdString());
    return db;
}

QString TestDatabase::writeIni(const QString &dir, const QString &studioLines) const
{
    const QString path = QDir(dir).filePath(QStringLiteral("SysSet.ini"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write ini");
    QString text = QStringLiteral("[STUDIO]\n") + studioLines + QStringLiteral("\n[DATABASE]\n");
    if (m_config.engine == DbConfig::Engine::Sqlite) {
        text += QStringLiteral("Engine=sqlite\nPath=%1\n").arg(m_config.path);
    } else {
        text += QStringLiteral("Engine=postgresql\nHost=%1\nPort=%2\nName=%3\nUser=%4\n")
                    .arg(m_config.host)
                    .arg(m_config.port)
                    .arg(m_config.name, m_config.user);
    }
    f.write(text.toUtf8());
    return path;
}

} // namespace testdb
