#include "tests/support/TestDb.h"

#include "data/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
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

TestDatabase::TestDatabase(const QString &engine, bool demo)
{
    static int counter = 0;
    const QString tag = QStringLiteral("tw_t_%1_%2_%3")
                            .arg(QCoreApplication::applicationPid())
                            .arg(++counter)
                            .arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
    if (engine == u"postgresql") {
        m_config = postgresServer();
        m_config.name = tag;
        schema::createPostgresDatabase(m_config, true);
    } else {
        m_config.engine = DbConfig::Engine::Sqlite;
        m_config.path = QDir::temp().filePath(tag + QStringLiteral(".db"));
        QFile::remove(m_config.path);
    }
    Db db(tag + QStringLiteral("_setup"));
    QString error;
    if (!db.open(m_config, &error, false))
        throw std::runtime_error(("cannot open test database: " + error).toStdString());
    schema::InstallOptions options;
    options.demo = demo;
    schema::install(db, options);
}

TestDatabase::~TestDatabase()
{
    if (m_config.engine == DbConfig::Engine::Sqlite) {
        QFile::remove(m_config.path);
        QFile::remove(m_config.path + QStringLiteral("-wal"));
        QFile::remove(m_config.path + QStringLiteral("-shm"));
        return;
    }
    if (qEnvironmentVariableIsSet("TW_KEEP_TEST_DB"))
        return;
    DbConfig admin = m_config;
    admin.name = QStringLiteral("postgres");
    Db db(m_config.name + QStringLiteral("_drop"));
    if (db.open(admin, nullptr, false)) {
        try {
            db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_config.name));
        } catch (...) {
        }
    }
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
