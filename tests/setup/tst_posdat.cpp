// Portable backup and restore (wickset --backup / --restore) run as a user runs them, on both engines.
#include "core/Db.h"
#include "data/procs/Backup.h"
#include "data/Schema.h"
#include "data/PosDat.h"
#include "tests/support/TestDb.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QtEndian>

#include <map>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

Result runWickset(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(WICKSET_PATH), args);
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
    }
    Result r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A database that may not exist yet: an SQLite file in a temporary folder or a PostgreSQL
// database of a unique name, dropped at the end.
class Place final
{
public:
    explicit Place(const QString &engine)
    {
        static int counter = 0;
        if (engine == u"postgresql") {
            m_config = testdb::postgresServer();
            m_config.name = QStringLiteral("tw_pd_%1_%2_%3")
                                .arg(QCoreApplication::applicationPid())
                                .arg(++counter)
                                .arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
            m_args = {QStringLiteral("--server"), m_config.host, QStringLiteral("--port"),
                      QString::number(m_config.port), QStringLiteral("--user"), m_config.user,
                      QStringLiteral("--name"), m_config.name};
        } else {
            m_config.engine = DbConfig::Engine::Sqlite;
            m_config.path = m_dir.filePath(QStringLiteral("new/pos.db"));
            m_args = {QStringLiteral("--single"), m_config.path};
        }
    }
    ~Place()
    {
        if (m_config.engine != DbConfig::Engine::Postgres)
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
    const DbConfig &config() const { return m_config; }
    const QStringList &args() const { return m_args; }
    bool exists() const
    {
        if (m_config.engine == DbConfig::Engine::Sqlite)
            return QFile::exists(m_config.path);
        DbConfig admin = m_config;
        admin.name = QStringLiteral("postgres");
        Db db(m_config.name + QStringLiteral("_probe"));
        if (!db.open(admin, nullptr, false))
            return false;
        return db.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {m_config.name}).isValid();
    }

private:
    QTemporaryDir m_dir;
    DbConfig m_config;
    QStringList m_args;
};

// A product price (ten-thousandths) that appears nowhere else in the demo shop.
constexpr qint64 kMarkedPrice = 98765432;

QStringList argsFor(const DbConfig &c)
{
    if (c.engine == DbConfig::Engine::Sqlite)
        return {QStringLiteral("--single"), c.path};
    return {QStringLiteral("--server"), c.host, QStringLiteral("--port"), QString::number(c.port),
            QStringLiteral("--user"), c.user, QStringLiteral("--name"), c.name};
}

// Every table's rows as sorted text, read independently of the backup code: the two engines agree
// when their dumps are equal.
using Dump = std::map<QString, QStringList>;

QString text(const QVariant &v, bool isNull)
{
    if (isNull)
        return QStringLiteral("<null>");
    switch (v.typeId()) {
    case QMetaType::Double:
        return QStringLiteral("d:") + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: // the PostgreSQL driver reads a positive BIGINT as unsigned
        return QStringLiteral("i:") + QString::number(v.toLongLong());
    case QMetaType::QDateTime:
        return QStringLiteral("s:") + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return QStringLiteral("s:") + v.toString();
    }
}

Dump dump(const DbConfig &config)
{
    Db db(QStringLiteral("dump_") + QUuid::createUuid().toString(QUuid::Id128));
    QString error;
    if (!db.open(config, &error))
        qFatal("cannot open %s: %s", qPrintable(config.describe()), qPrintable(error));
    Dump result;
    const QStringList tables = db.handle().tables(QSql::Tables);
    for (const QString &table : tables) {
        if (table.compare(u"schema_version", Qt::CaseInsensitive) == 0 || table.startsWith(u"sqlite_"))
            continue;
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(table));
        const QSqlRecord rec = q.record();
        QStringList names;
        for (int i = 0; i < rec.count(); ++i)
            names.append(rec.fieldName(i).toUpper());
        QStringList rows;
        while (q.next()) {
            std::map<QString, QString> row; // by column name, so column order does not matter
            for (int i = 0; i < rec.count(); ++i)
                row[names.at(i)] = text(q.value(i), q.isNull(i));
            QStringList cells;
            for (const auto &[name, value] : row)
                cells.append(name + u'=' + value);
            rows.append(cells.join(u'|'));
        }
        rows.sort();
        result[table.toUpper()] = rows;
    }
    return result;
}

void compareDumps(const Dump &actual, const Dump &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (const auto &[table, rows] : expected) {
        QVERIFY2(actual.count(table), qPrintable(table));
        const QStringList &got = actual.at(table);
        // A restore is itself logged: the log holds every row it held, and after them only rows of
        // the restore (the chain's end moves with them).
        if (table == u"CZRZWB")
            continue;
        if (table == u"CZRZB") {
            for (const QString &row : rows)
                QVERIFY2(got.contains(row), qPrintable(QStringLiteral("CZRZB lost: ") + row));
            for (const QString &row : got)
                QVERIFY2(rows.contains(row) || row.contains(u"|CZLX=s:恢复数据库|"),
                         qPrintable(QStringLiteral("CZRZB gained: ") + row));
            continue;
        }
        QVERIFY2(got.size() == rows.size(), qPrintable(QStringLiteral("%1: %2 rows, expected %3")
                                                           .arg(table)
                                                           .arg(got.size())
                                                           .arg(rows.size())));
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(got.at(i), rows.at(i));
    }
}

// Values that a careless format would bend: ten-thousandths of money, a double that is not a
// short decimal, Chinese text, NULLs, a date-time.
void addAwkwardRows(Db &db)
{
    db.exec(QStringLiteral("UPDATE SPB SET BZJG = 123457, SPNAME = '特级龙井茶（罐装）“明前”', BZ = NULL WHERE SPNO = "
                           "(SELECT MIN(SPNO) FROM SPB)"));
    db.exec(QStringLiteral("UPDATE YPDSJB SET CKKCSL = 0.1 + 0.2 WHERE SPNO = (SELECT MIN(SPNO) FROM YPDSJB)"));
    db.exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME) VALUES ('099', '测试客户')"));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file with a valid checksum whose header says schemaVersion: the way a later program would write it.
QByteArray withSchemaVersion(QByteArray file, quint32 schemaVersion)
{
    qToBigEndian(schemaVersion, file.data() + 12);
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(file.left(24));
    h.addData(QCryptographicHash::hash(file.mid(56), QCryptographicHash::Sha256));
    file.replace(24, 32, h.result());
    return file;
}

// The permission bits of a file (not of what a link points to).
int modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Sets the usual umask for the scope: files anyone may read unless their writer says otherwise.
class Umask final
{
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

int rowCount(const DbConfig &config, const QString &sql)
{
    Db db(QStringLiteral("count_") + QUuid::createUuid().toString(QUuid::Id128));
    if (!db.open(config, nullptr))
        return -1;
    return db.scalar(sql).toInt();
}

} // namespace

class TestPosDat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void sqliteToPostgresAndBackKeepsEveryRow();
    void olderBackupIsUpgradedAfterLoading_data() { testdb::addEngineRows(); }
    void olderBackupIsUpgradedAfterLoading();
    void damagedFileRefusedNothingChanged_data();
    void damagedFileRefusedNothingChanged();
    void databaseWithDataNeedsForce_data() { testdb::addEngineRows(); }
    void databaseWithDataNeedsForce();
    void backupNeverOverwritesOrCreates_data() { testdb::addEngineRows(); }
    void backupNeverOverwritesOrCreates();
    void badCommandLine_data();
    void badCommandLine();
    void backupsArePrivateAndRestorable_data() { testdb::addEngineRows(); }
    void backupsArePrivateAndRestorable();
    void backupRefusesSymlink();
    void valueOfWrongTypeRefused_data();
    void valueOfWrongTypeRefused();
};

void TestPosDat::sqliteToPostgresAndBackKeepsEveryRow()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")) || !testdb::engines().contains(QStringLiteral("sqlite")))
        QSKIP("needs both engines");
    QTemporaryDir dir;
    testdb::TestDatabase source(QStringLiteral("sqlite"), true);
    {
        auto db = source.connect(QStringLiteral("awkward"));
        addAwkwardRows(*db);
    }
    const Dump original = dump(source.config());
    QVERIFY(original.at(QStringLiteral("SPB")).size() >= 50);
    QVERIFY(original.at(QStringLiteral("SPB")).join(u'\n').contains(QStringLiteral("BZJG=i:123457|")));
    QVERIFY(original.at(QStringLiteral("SPB")).join(u'\n').contains(QStringLiteral("特级龙井茶（罐装）“明前”")));

    const QString first = dir.filePath(QStringLiteral("first.dat"));
    Result r = runWickset(argsFor(source.config()) + QStringList{QStringLiteral("--backup"), first});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("已备份：")));

    Place server(QStringLiteral("postgresql"));
    r = runWickset(server.args() + QStringList{QStringLiteral("--restore"), first});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("已恢复：")));
    compareDumps(dump(server.config()), original);

    // The restored server works: its identity keys continue after the loaded rows, its views read.
    {
        Db db(QStringLiteral("restored_pg"));
        QVERIFY(db.open(server.config()));
        QCOMPARE(schema::installedVersion(db), schema::currentVersion());
        const qint64 before = db.scalar(QStringLiteral("SELECT MAX(MXID) FROM JHDMXB")).toLongLong();
        QVERIFY(before > 0);
        db.exec(QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SL) SELECT JHDNO, SPNO, 1 FROM JHDMXB WHERE MXID = ?"),
                {before});
        QVERIFY(db.scalar(QStringLiteral("SELECT MAX(MXID) FROM JHDMXB")).toLongLong() > before);
        db.exec(QStringLiteral("DELETE FROM JHDMXB WHERE MXID > ?"), {before});
        QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM vwSPXXCX")).toInt() > 0);
    }

    const QString second = dir.filePath(QStringLiteral("second.dat"));
    r = runWickset(server.args() + QStringList{QStringLiteral("--backup"), second});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    Place till(QStringLiteral("sqlite"));
    r = runWickset(till.args() + QStringList{QStringLiteral("--restore"), second});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    compareDumps(dump(till.config()), original);
}

void TestPosDat::olderBackupIsUpgradedAfterLoading()
{
    QFETCH(QString, engine);
    QTemporaryDir dir;
    // A version-1 database with a row of its own, backed up as the program of that version would.
    DbConfig old;
    old.engine = DbConfig::Engine::Sqlite;
    old.path = dir.filePath(QStringLiteral("old.db"));
    const QString file = dir.filePath(QStringLiteral("old.dat"));
    {
        Db db(QStringLiteral("old"));
        QVERIFY(db.open(old, nullptr, false));
        schema::InstallOptions v1;
        v1.upToVersion = 1;
        schema::install(db, v1);
        QCOMPARE(schema::installedVersion(db), 1);
        db.exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME) VALUES ('077', '老客户')"));
        QCOMPARE(posdat::write(db, file).schemaVersion, 1);
    }
    QVERIFY(schema::currentVersion() > 1);

    Place target(engine);
    const Result r = runWickset(target.args() + QStringList{QStringLiteral("--restore"), file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("已升级到版本 %1").arg(schema::currentVersion())), qPrintable(r.out));
    Db db(QStringLiteral("upgraded"));
    QVERIFY(db.open(target.config()));
    QCOMPARE(schema::installedVersion(db), schema::currentVersion());
    QCOMPARE(db.scalar(QStringLiteral("SELECT KHNAME FROM KHB WHERE KHNO = '077'")).toString(), QStringLiteral("老客户"));
    // Base data comes from the file once, not twice.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM BMAN WHERE BNNO = '001'")).toInt(), 1);
    // The later steps' tables exist; the views were made.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM YZJZB")).toInt(), 0);
    QVERIFY(db.handle().tables(QSql::Views).size() > 0);
}

void TestPosDat::damagedFileRefusedNothingChanged_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    const std::pair<const char *, const char *> cases[] = {
        {"truncated", "不完整"},
        {"truncatedHeader", "不完整"},
        {"bitFlippedPayload", "校验和不符"},
        {"bitFlippedVersion", "校验和不符"},
        // Only the checksum can tell: the file stays well formed and every key still matches.
        {"moneyValueChanged", "校验和不符"},
        {"extraBytes", "多出"},
        {"foreign", "不是 Tallywick 的备份文件"},
        {"empty", "不是 Tallywick 的备份文件"},
        {"newerSchema", "比本程序的版本"},
        {"missing", "找不到备份文件"},
    };
    for (const QString &engine : testdb::engines()) {
        for (const auto &[damage, message] : cases)
            QTest::newRow(qPrintable(testdb::rowName(engine, QLatin1String(damage))))
                << engine << QString::fromLatin1(damage) << QString::fromUtf8(message);
    }
}

void TestPosDat::damagedFileRefusedNothingChanged()
{
    QFETCH(QString, engine);
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QTemporaryDir dir;

    static QByteArray good;
    if (good.isEmpty()) {
        testdb::TestDatabase demo(QStringLiteral("sqlite"), true);
        // A price found once in the file, for the case that changes a money value.
        demo.connect(QStringLiteral("price"))->exec(
            QStringLiteral("UPDATE SPB SET BZJG = ? WHERE SPNO = (SELECT MIN(SPNO) FROM SPB)"), {kMarkedPrice});
        const QString path = dir.filePath(QStringLiteral("good.dat"));
        const Result r = runWickset(argsFor(demo.config()) + QStringList{QStringLiteral("--backup"), path});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        good = readAll(path);
    }
    QByteArray bad = good;
    if (damage == u"truncated")
        bad.truncate(bad.size() / 2);
    else if (damage == u"truncatedHeader")
        bad.truncate(30);
    else if (damage == u"bitFlippedPayload")
        bad[bad.size() * 2 / 3] = char(bad.at(bad.size() * 2 / 3) ^ 0x10);
    else if (damage == u"bitFlippedVersion")
        bad[15] = char(bad.at(15) ^ 0x01);
    else if (damage == u"moneyValueChanged") {
        // The price as stored: integer tag, then the ten-thousandths as a big-endian i64.
        QByteArray value(9, '\0');
        value[0] = 1;
        qToBigEndian(kMarkedPrice, value.data() + 1);
        const qsizetype at = bad.indexOf(value);
        QVERIFY2(at > 56 && bad.indexOf(value, at + 1) < 0, "the marked price is in the file once");
        bad[at + 8] = char(bad.at(at + 8) ^ 0x01); // 9876.5432 becomes 9876.5433
    }
    else if (damage == u"extraBytes")
        bad.append("\n");
    else if (damage == u"foreign")
        bad = "SQLite format 3" + QByteArray(200, '\0');
    else if (damage == u"empty")
        bad.clear();
    else if (damage == u"newerSchema")
        bad = withSchemaVersion(bad, quint32(schema::currentVersion() + 1));
    const QString file = dir.filePath(QStringLiteral("Pos.dat"));
    if (damage != u"missing")
        writeAll(file, bad);

    // Into a database holding data, even with --force: nothing is changed.
    testdb::TestDatabase existing(engine);
    {
        auto db = existing.connect(QStringLiteral("mark"));
        db->exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME) VALUES ('088', '原有客户')"));
    }
    const Dump before = dump(existing.config());
    Result r = runWickset(argsFor(existing.config()) + QStringList{QStringLiteral("--restore"), file, QStringLiteral("--force")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    compareDumps(dump(existing.config()), before);

    // Into a new place: no database is left behind.
    Place fresh(engine);
    r = runWickset(fresh.args() + QStringList{QStringLiteral("--restore"), file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!fresh.exists());
}

void TestPosDat::databaseWithDataNeedsForce()
{
    QFETCH(QString, engine);
    QTemporaryDir dir;
    testdb::TestDatabase demo(QStringLiteral("sqlite"), true);
    const QString file = dir.filePath(QStringLiteral("demo.dat"));
    Result r = runWickset(argsFor(demo.config()) + QStringList{QStringLiteral("--backup"), file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    testdb::TestDatabase existing(engine);
    {
        auto db = existing.connect(QStringLiteral("mark"));
        db->exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME) VALUES ('088', '原有客户')"));
    }
    const Dump before = dump(existing.config());
    r = runWickset(argsFor(existing.config()) + QStringList{QStringLiteral("--restore"), file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("已有数据")) && r.err.contains(QStringLiteral("--force")), qPrintable(r.err));
    compareDumps(dump(existing.config()), before);

    r = runWickset(argsFor(existing.config()) + QStringList{QStringLiteral("--restore"), file, QStringLiteral("--force")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    compareDumps(dump(existing.config()), dump(demo.config()));
    QCOMPARE(rowCount(existing.config(), QStringLiteral("SELECT COUNT(*) FROM KHB WHERE KHNO = '088'")), 0);
}

void TestPosDat::backupNeverOverwritesOrCreates()
{
    QFETCH(QString, engine);
    QTemporaryDir dir;
    testdb::TestDatabase db(engine);
    const QString file = dir.filePath(QStringLiteral("keep.dat"));
    writeAll(file, "an older backup");
    Result r = runWickset(argsFor(db.config()) + QStringList{QStringLiteral("--backup"), file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("已存在")), qPrintable(r.err));
    QCOMPARE(readAll(file), QByteArray("an older backup"));

    r = runWickset(argsFor(db.config()) + QStringList{QStringLiteral("--backup"), file, QStringLiteral("--force")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(posdat::check(file).schemaVersion, schema::currentVersion());

    // A database that is not there is not created by backing it up.
    Place nowhere(engine);
    r = runWickset(nowhere.args() + QStringList{QStringLiteral("--backup"), dir.filePath(QStringLiteral("none.dat"))});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!nowhere.exists());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.dat"))));
}

void TestPosDat::badCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("backupAndRestore") << QStringList{QStringLiteral("--single"), QStringLiteral("x.db"), QStringLiteral("--backup"),
                                                     QStringLiteral("a.dat"), QStringLiteral("--restore"), QStringLiteral("a.dat")};
    QTest::newRow("demoWithRestore") << QStringList{QStringLiteral("--single"), QStringLiteral("x.db"), QStringLiteral("--demo"),
                                                    QStringLiteral("--restore"), QStringLiteral("a.dat")};
    QTest::newRow("emptyFileName") << QStringList{QStringLiteral("--single"), QStringLiteral("x.db"), QStringLiteral("--backup"),
                                                  QStringLiteral("")};
    QTest::newRow("restoreWithoutTarget") << QStringList{QStringLiteral("--restore"), QStringLiteral("a.dat")};
}

void TestPosDat::badCommandLine()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const Result r = runWickset(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.startsWith(QStringLiteral("wickset: ")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.db"))));
}

// Under the usual umask 022 every backup, wickset's and the program's own before the initialisation,
// is readable by its owner only; the program's backup restores with wickset into a new database.
void TestPosDat::backupsArePrivateAndRestorable()
{
    QFETCH(QString, engine);
    const Umask usual(022);
    QTemporaryDir dir;
    testdb::TestDatabase source(engine, true);
    const QString file = dir.filePath(QStringLiteral("Pos.dat"));
    Result r = runWickset(argsFor(source.config()) + QStringList{QStringLiteral("--backup"), file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(modeOf(file), 0600);
    r = runWickset(argsFor(source.config()) + QStringList{QStringLiteral("--backup"), file, QStringLiteral("--force")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(modeOf(file), 0600);

    procs::BackupResult program;
    {
        Db db(QStringLiteral("program"));
        QVERIFY(db.open(source.config()));
        program = procs::backupDatabase(db, dir.filePath(QStringLiteral("before-init")));
    }
    QVERIFY2(program.ok, qPrintable(program.error));
    QVERIFY(program.path.endsWith(QStringLiteral(".dat")));
    QCOMPARE(modeOf(program.path), 0600);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("before-init"))).entryList(QDir::Files | QDir::Hidden).size(), 1);

    Place restored(engine);
    r = runWickset(restored.args() + QStringList{QStringLiteral("--restore"), program.path});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    compareDumps(dump(restored.config()), dump(source.config()));
}

// wickset --backup over a symbolic link, even with --force, leaves the link and what it points to
// as they were; so does a link that points nowhere.
void TestPosDat::backupRefusesSymlink()
{
    QTemporaryDir dir;
    testdb::TestDatabase source(QStringLiteral("sqlite"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    writeAll(victim, "not yours");
    const QString link = dir.filePath(QStringLiteral("link.dat"));
    QVERIFY(QFile::link(victim, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.dat"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("created.txt")), dangling));
    for (const QString &target : {link, dangling}) {
        const Result r = runWickset(argsFor(source.config()) + QStringList{QStringLiteral("--backup"), target, QStringLiteral("--force")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("符号链接")), qPrintable(r.err));
        QVERIFY(QFileInfo(target).isSymLink());
    }
    QCOMPARE(readAll(victim), QByteArray("not yours"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("created.txt"))));
    // Nothing half-written is left beside them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

void TestPosDat::valueOfWrongTypeRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("column");
    // SQLite keeps a value of any type in any column; the backup carries it with a valid checksum.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"textInQuantity", "UPDATE YPDSJB SET CKKCSL = 'abc' WHERE rowid = (SELECT MIN(rowid) FROM YPDSJB)", "列 CKKCSL"},
        {"textInSmallint", "UPDATE SYSRIGHTSET SET RSRIGHT = 'yes' WHERE rowid = (SELECT MIN(rowid) FROM SYSRIGHTSET)", "列 RSRIGHT"},
        {"smallintOutOfRange", "UPDATE SYSRIGHTSET SET RSRIGHT = 70000 WHERE rowid = (SELECT MIN(rowid) FROM SYSRIGHTSET)", "列 RSRIGHT"},
        {"realInMoney", "UPDATE SPB SET BZJG = 1.5 WHERE rowid = (SELECT MIN(rowid) FROM SPB)", "列 BZJG"},
    };
    for (const QString &engine : testdb::engines()) {
        for (const auto &[name, update, column] : cases)
            QTest::newRow(qPrintable(testdb::rowName(engine, QLatin1String(name))))
                << engine << QString::fromLatin1(update) << QString::fromUtf8(column);
    }
}

void TestPosDat::valueOfWrongTypeRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, update);
    QFETCH(QString, column);
    QTemporaryDir dir;
    testdb::TestDatabase source(QStringLiteral("sqlite"), true);
    {
        auto db = source.connect(QStringLiteral("spoil"));
        QCOMPARE(db->execCount(update), 1);
    }
    const QString file = dir.filePath(QStringLiteral("Pos.dat"));
    Result r = runWickset(argsFor(source.config()) + QStringList{QStringLiteral("--backup"), file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    Place fresh(engine);
    r = runWickset(fresh.args() + QStringList{QStringLiteral("--restore"), file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("类型不符")) && r.err.contains(column), qPrintable(r.err));
    QVERIFY(!fresh.exists());
}

QTEST_GUILESS_MAIN(TestPosDat)
#include "tst_posdat.moc"
