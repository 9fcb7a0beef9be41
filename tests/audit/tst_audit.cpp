#include "core/Password.h"
#include "core/Settings.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/AuditLog.h"
#include "data/procs/Period.h"
#include "masterdata/EditorModel.h"
#include "menu/RightsData.h"
#include "menu/SysVarsData.h"
#include "setup/Wickset.h"
#include "tests/support/TestDb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <thread>

// The audit log: what each audited action writes (in its own transaction, nothing when it is
// refused), the hash chain and its check by the set-up tool, on both engines.
class tst_Audit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void writerStoresChangedFieldsWithoutSecrets_data() { testdb::addEngineRows(); }
    void writerStoresChangedFieldsWithoutSecrets();
    void verifyFindsTampering_data();
    void verifyFindsTampering();
    void verifyAuditCommandExitsNonZeroOnBrokenChain_data() { testdb::addEngineRows(); }
    void verifyAuditCommandExitsNonZeroOnBrokenChain();
    void chainStaysWholeWithTwoWriters();
    void actionsWriteTheirRow_data();
    void actionsWriteTheirRow();
    void refusedActionsWriteNoRow_data() { testdb::addEngineRows(); }
    void refusedActionsWriteNoRow();
    void refusedLoginIsLoggedWithoutPassword_data() { testdb::addEngineRows(); }
    void refusedLoginIsLoggedWithoutPassword();
    void passwordChangeIsLoggedWithoutHash_data() { testdb::addEngineRows(); }
    void passwordChangeIsLoggedWithoutHash();
    void operatorEditorPasswordIsLogged_data() { testdb::addEngineRows(); }
    void operatorEditorPasswordIsLogged();
    void refusedOperatorEditorSaveWritesNoPassword_data() { testdb::addEngineRows(); }
    void refusedOperatorEditorSaveWritesNoPassword();
    void loggingKeepsTheConnectionsStatements();
};

namespace {

struct Row
{
    QString op;
    QString machine;
    QString action;
    QString table;
    QString key;
    QJsonObject before;
    QJsonObject after;
};

qint64 rowCount(Db &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM CZRZB")).toLongLong();
}

Row lastRow(Db &db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT BNNO, JQM, CZLX, DXB, DXJ, JZ, XZ FROM CZRZB ORDER BY RZNO DESC"));
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString(), QJsonDocument::fromJson(q.value(5).toString().toUtf8()).object(),
            QJsonDocument::fromJson(q.value(6).toString().toUtf8()).object()};
}

audit::Entry entry(const QString &key, const QVariantMap &before, const QVariantMap &after)
{
    audit::Entry e;
    e.action = audit::action::kRowChanged;
    e.table = QStringLiteral("SPB");
    e.key = key;
    e.before = before;
    e.after = after;
    return e;
}

void writeThree(Db &db)
{
    for (int i = 1; i <= 3; ++i)
        QVERIFY(audit::write(db, entry(QStringLiteral("P%1").arg(i), {{QStringLiteral("BZ"), QStringLiteral("old")}},
                                       {{QStringLiteral("BZ"), QStringLiteral("new %1").arg(i)}}),
                             QStringLiteral("001")));
}

} // namespace

void tst_Audit::writerStoresChangedFieldsWithoutSecrets()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("a"));
    audit::Entry e = entry(QStringLiteral("P1"),
                           {{QStringLiteral("SPNAME"), QStringLiteral("铅笔")}, {QStringLiteral("BZJG"), 35000},
                            {QStringLiteral("BNPASSWORD"), QStringLiteral("$argon2id$old")}},
                           {{QStringLiteral("SPNAME"), QStringLiteral("铅笔")}, {QStringLiteral("BZJG"), 38000},
                            {QStringLiteral("BNPASSWORD"), QStringLiteral("$argon2id$new")}});
    QVERIFY(audit::write(*db, e, QStringLiteral("002")));
    const Row r = lastRow(*db);
    QCOMPARE(r.op, QStringLiteral("002"));
    QCOMPARE(r.machine, audit::machineName());
    QCOMPARE(r.table, QStringLiteral("SPB"));
    QCOMPARE(r.key, QStringLiteral("P1"));
    // Only the field that changed, and never the password hash.
    QCOMPARE(r.before, QJsonObject({{QStringLiteral("BZJG"), QStringLiteral("35000")}}));
    QCOMPARE(r.after, QJsonObject({{QStringLiteral("BZJG"), QStringLiteral("38000")}}));
    QSqlQuery all = db->exec(QStringLiteral("SELECT JZ || XZ FROM CZRZB"));
    while (all.next())
        QVERIFY(!all.value(0).toString().contains(QStringLiteral("argon2")));

    // A change that changes nothing (or only a secret) is no action and writes nothing.
    audit::Entry same = entry(QStringLiteral("P1"), {{QStringLiteral("BNPASSWORD"), QStringLiteral("a")}},
                              {{QStringLiteral("BNPASSWORD"), QStringLiteral("b")}});
    QVERIFY(!audit::write(*db, same));
    QCOMPARE(rowCount(*db), 1);

    const audit::Verdict v = audit::verify(*db);
    QVERIFY2(v.intact, qPrintable(v.reason));
    QCOMPARE(v.rows, 1);
}

void tst_Audit::verifyFindsTampering_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<bool>("intact");
    QTest::addColumn<qint64>("brokenRow");
    QTest::addColumn<QString>("reasonHas"); // what the reason must say
    const struct
    {
        const char *name;
        QString tamper;
        qint64 brokenRow;
        QString reasonHas;
    } cases[] = {
        {"changedValue", QStringLiteral("UPDATE CZRZB SET XZ = '{\"BZ\":\"other\"}' WHERE RZNO = 2"), 2, QStringLiteral("校验值不符")},
        {"changedOperator", QStringLiteral("UPDATE CZRZB SET BNNO = '009' WHERE RZNO = 1"), 1, QStringLiteral("校验值不符")},
        // The gap is named as such, not only as a hash that does not follow.
        {"deletedMiddleRow", QStringLiteral("DELETE FROM CZRZB WHERE RZNO = 2"), 3, QStringLiteral("缺少第 2 条")},
        // Renumbered to hide the gap: the hash of the row after it still names the row taken out.
        {"deletedAndRenumbered", QStringLiteral("DELETE FROM CZRZB WHERE RZNO = 2;UPDATE CZRZB SET RZNO = 2 WHERE RZNO = 3"), 2,
         QStringLiteral("校验值不符")},
        {"deletedLastRow", QStringLiteral("DELETE FROM CZRZB WHERE RZNO = 3"), 3, QStringLiteral("缺少第 3 至 3 条")},
        {"rehashedWithoutChain",
         QStringLiteral("UPDATE CZRZB SET HX = '%1' WHERE RZNO = 1").arg(audit::sha256Hex(QStringLiteral("x"))), 1,
         QStringLiteral("校验值不符")},
    };
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("clean")))) << engine << QString() << true << qint64(0)
                                                                                  << QString();
        for (const auto &c : cases)
            QTest::newRow(qPrintable(testdb::rowName(engine, QString::fromLatin1(c.name))))
                << engine << c.tamper << false << c.brokenRow << c.reasonHas;
    }
}

void tst_Audit::verifyFindsTampering()
{
    QFETCH(QString, engine);
    QFETCH(QString, tamper);
    QFETCH(bool, intact);
    QFETCH(qint64, brokenRow);
    QFETCH(QString, reasonHas);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("a"));
    writeThree(*db);
    for (const QString &sql : tamper.split(u';', Qt::SkipEmptyParts))
        db->exec(sql);
    const audit::Verdict v = audit::verify(*db);
    QCOMPARE(v.intact, intact);
    QCOMPARE(v.brokenRow, brokenRow);
    QCOMPARE(v.reason.isEmpty(), intact);
    QVERIFY2(v.reason.contains(reasonHas), qPrintable(v.reason));
}

void tst_Audit::verifyAuditCommandExitsNonZeroOnBrokenChain()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    {
        auto db = tdb.connect(QStringLiteral("a"));
        writeThree(*db);
    }
    const DbConfig &c = tdb.config();
    const QStringList args = c.engine == DbConfig::Engine::Sqlite
                                 ? QStringList{QStringLiteral("wickset"), QStringLiteral("--single"), c.path,
                                               QStringLiteral("--verify-audit")}
                                 : QStringList{QStringLiteral("wickset"), QStringLiteral("--server"), c.host,
                                               QStringLiteral("--port"), QString::number(c.port), QStringLiteral("--user"),
                                               c.user, QStringLiteral("--name"), c.name, QStringLiteral("--verify-audit")};
    QString outText;
    QString errText;
    {
        QTextStream out(&outText);
        QTextStream err(&errText);
        QCOMPARE(wickset::run(args, out, err), 0);
    }
    QVERIFY2(outText.contains(QStringLiteral("共 3 条记录")), qPrintable(outText));
    {
        auto db = tdb.connect(QStringLiteral("b"));
        db->exec(QStringLiteral("UPDATE CZRZB SET DXJ = 'P9' WHERE RZNO = 2"));
    }
    outText.clear();
    {
        QTextStream out(&outText);
        QTextStream err(&errText);
        QCOMPARE(wickset::run(args, out, err), 1);
    }
    QVERIFY2(errText.contains(QStringLiteral("第 2 条记录")), qPrintable(errText));
}

// Two connections logging at once on the server: every row continues the chain of the one before.
void tst_Audit::chainStaysWholeWithTwoWriters()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not among the engines under test");
    testdb::TestDatabase tdb(QStringLiteral("postgresql"));
    auto first = tdb.connect(QStringLiteral("a"));
    // The first holds the chain's end in an open transaction; the second's row waits for it and
    // then must follow the first's row, not the end it would have read before.
    first->begin();
    QVERIFY(audit::write(*first, entry(QStringLiteral("A"), {}, {{QStringLiteral("BZ"), 1}})));
    bool secondWrote = false;
    QString secondError;
    // The second connection lives in the thread that uses it.
    std::thread writer([&] {
        auto own = tdb.connect(QStringLiteral("c"));
        try {
            secondWrote = audit::write(*own, entry(QStringLiteral("B"), {}, {{QStringLiteral("BZ"), 2}}));
        } catch (const DbError &e) {
            secondError = e.text();
        }
    });
    // Wait until the other writer is blocked on the chain's end, then let it go.
    QTRY_VERIFY_WITH_TIMEOUT(first->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted")).toInt() > 0, 10000);
    first->commit();
    writer.join();
    QVERIFY2(secondWrote, qPrintable(secondError));
    const audit::Verdict v = audit::verify(*first);
    QVERIFY2(v.intact, qPrintable(v.reason));
    QCOMPARE(v.rows, 2);
}

void tst_Audit::actionsWriteTheirRow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    using namespace audit::action;
    const struct
    {
        const char *name;
        QString action, table, key, field, before, after;
    } cases[] = {
        {"productPrice", kPriceChanged, "SPB", "P1", "BZJG", "3.50", "3.80"},
        {"productRemark", kRowChanged, "SPB", "P1", "BZ", "", "新备注"},
        {"rowAdded", kRowAdded, "SPB", "P2", "SPNAME", "", "橡皮"},
        {"rowDeleted", kRowDeleted, "SPB", "P1", "SPNAME", "铅笔", ""},
        {"rightGranted", kRightsChanged, "SYSRIGHTSET", "001/miQyCZRZ", "RSRIGHT", "1", "0"},
        {"rightAdded", kRightsChanged, "SYSRIGHTSET", "001/miNew", "RSRIGHT", "", "1"},
        {"variable", kVariableChanged, "SYSVARIABLE", "isPrint", "VRVALUE", "-1", "0"},
        {"variableAdded", kVariableChanged, "SYSVARIABLE", "NewVar", "VRVALUE", "", "x"},
        {"initialisation", kDatabaseInitialised, "*", "", "TABLES", "", "XSCBB"},
    };
    for (const QString &engine : testdb::engines()) {
        for (const auto &c : cases)
            QTest::newRow(qPrintable(testdb::rowName(engine, QString::fromLatin1(c.name))))
                << engine << c.action << c.table << c.key << c.field << c.before << c.after;
    }
}

void tst_Audit::actionsWriteTheirRow()
{
    QFETCH(QString, engine);
    QFETCH(QString, action);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).section(u':', 1);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("a"));
    CurrentOperatorNo = QStringLiteral("001");
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, BZJG) VALUES ('P1', '铅笔', 35000)"));
    db->exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPASSWORD) VALUES ('002', '乙', ?)"), {password::hash(QStringLiteral("1"))});

    // The master-table editor's writes, as its window runs them: submitAll inside a transaction.
    const auto editor = [&](const QString &tableName, const QString &order, const std::function<bool(EditorModel &)> &edit) {
        EditorModel m(db->handle());
        m.setAuditDb(db.get());
        m.setSource(tableName, QString(), order);
        m.setKind(QStringLiteral("BNPASSWORD"), EditorModel::Kind::Password);
        m.setKind(QStringLiteral("BZJG"), EditorModel::Kind::Money);
        QVERIFY(m.selectAll());
        Transaction tx(*db);
        QVERIFY(edit(m));
        QVERIFY2(m.submitAll(), qPrintable(m.lastError().text()));
        tx.commit();
    };
    const qint64 rowsBefore = rowCount(*db);
    if (name == u"productPrice" || name == u"productRemark") {
        editor(QStringLiteral("SPB"), QStringLiteral("SPNO"), [&](EditorModel &m) {
            return m.setData(m.index(0, m.columnOf(field.toLower())), name == u"productPrice" ? QStringLiteral("3.80")
                                                                                             : QStringLiteral("新备注"));
        });
    } else if (name == u"rowAdded") {
        editor(QStringLiteral("SPB"), QStringLiteral("SPNO"), [&](EditorModel &m) {
            const int row = m.rowCount();
            return m.insertRow(row) && m.setData(m.index(row, m.columnOf(QStringLiteral("spno"))), QStringLiteral("P2"))
                && m.setData(m.index(row, m.columnOf(QStringLiteral("spname"))), QStringLiteral("橡皮"));
        });
    } else if (name == u"rowDeleted") {
        editor(QStringLiteral("SPB"), QStringLiteral("SPNO"), [&](EditorModel &m) { return m.removeRow(0); });
    } else if (name == u"rightGranted" || name == u"rightAdded") {
        const QString code = key.section(u'/', 1);
        QCOMPARE(rights::save(*db, QStringLiteral("001"), {{{code, QStringLiteral("x")}, name == u"rightAdded"}}), 0);
    } else if (name == u"variable") {
        Transaction tx(*db);
        QVERIFY(sysvars::update(*db, key, after));
        tx.commit();
    } else if (name == u"variableAdded") {
        sysvars::upsert(*db, key, after, QStringLiteral("新变量"));
    } else if (name == u"initialisation") {
        procs::spIninDatabase(*db);
    }
    QCOMPARE(rowCount(*db), rowsBefore + 1);
    const Row r = lastRow(*db);
    QCOMPARE(r.action, action);
    QCOMPARE(r.table, table);
    QCOMPARE(r.key, key);
    QCOMPARE(r.op, QStringLiteral("001"));
    if (!before.isEmpty())
        QCOMPARE(r.before.value(field).toString(), before);
    else
        QVERIFY(!r.before.contains(field) || r.before.value(field).toString().isEmpty());
    if (!after.isEmpty())
        QVERIFY2(r.after.value(field).toString().startsWith(after), qPrintable(r.after.value(field).toString()));
    const audit::Verdict v = audit::verify(*db);
    QVERIFY2(v.intact, qPrintable(v.reason));
}

void tst_Audit::refusedActionsWriteNoRow()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    auto db = tdb.connect(QStringLiteral("a"));
    CurrentOperatorNo = QStringLiteral("001");
    db->exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, BZJG) VALUES ('P1', '铅笔', 35000)"));
    db->exec(QStringLiteral("INSERT INTO XSB (XSNO, KHNO, BNNO) VALUES ('X1', '000', '001')"));

    // A right for an operator who does not exist is refused, and so is its audit row.
    QCOMPARE(rights::save(*db, QStringLiteral("999"), {{{QStringLiteral("miQyCZRZ"), QStringLiteral("x")}, true}}), 1);
    // A variable that is not there is not changed.
    QVERIFY(!sysvars::update(*db, QStringLiteral("NoSuchVariable"), QStringLiteral("1")));
    // An action rolled back after its row was written takes the row with it.
    {
        Transaction tx(*db);
        QVERIFY(audit::write(*db, entry(QStringLiteral("P1"), {}, {{QStringLiteral("BZ"), 1}})));
    }
    // The editor's delete of a product a sale refers to is refused by the database: no row.
    {
        EditorModel m(db->handle());
        m.setAuditDb(db.get());
        m.setSource(QStringLiteral("SPB"), QString(), QStringLiteral("SPNO"));
        QVERIFY(m.selectAll());
        db->exec(QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPSL) VALUES ('X1', 'P1', 1)"));
        Transaction tx(*db);
        QVERIFY(m.removeRow(0));
        QVERIFY(!m.submitAll());
    }
    QCOMPARE(rowCount(*db), 0);
    QCOMPARE(db->scalar(QStringLiteral("SELECT RZNO FROM CZRZWB")).toLongLong(), 0);
    QVERIFY(audit::verify(*db).intact);
}

void tst_Audit::refusedLoginIsLoggedWithoutPassword()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    QTemporaryDir dir;
    settings::setIniPath(tdb.writeIni(dir.path()));
    TfrmBaseDataModule dm;
    dm.DataModuleConnect();
    QVERIFY(dm.IsConnected());
    audit::recordRefusedLogins();
    const struct
    {
        QString typed;
        QString password;
        bool accepted;
    } attempts[] = {{QStringLiteral("001"), QStringLiteral("wrong-pw"), false},
                    {QStringLiteral("777"), QStringLiteral("guess-pw"), false},
                    {QStringLiteral("001"), QStringLiteral("582"), true}};
    for (const auto &a : attempts)
        QCOMPARE(dm.CheckLogin(a.typed, a.password), a.accepted);
    TfrmBaseDataModule::setLoginRefusedListener({});
    Db &db = dm.Database();
    QCOMPARE(rowCount(db), 2);
    QSqlQuery q = db.exec(QStringLiteral("SELECT BNNO, CZLX, DXJ, JZ || XZ FROM CZRZB ORDER BY RZNO"));
    for (const QString &typed : {QStringLiteral("001"), QStringLiteral("777")}) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), typed);
        QCOMPARE(q.value(1).toString(), audit::action::kLoginFailed);
        QCOMPARE(q.value(2).toString(), typed);
        QVERIFY(!q.value(3).toString().contains(QStringLiteral("-pw")));
    }
}

// A password stored by the data module (the password-change window's save) writes its row in the same
// transaction, naming the operator and never the password or its hash; without the row, no change.
void tst_Audit::passwordChangeIsLoggedWithoutHash()
{
    QFETCH(QString, engine);
    testdb::TestDatabase tdb(engine);
    QTemporaryDir dir;
    settings::setIniPath(tdb.writeIni(dir.path()));
    TfrmBaseDataModule dm;
    dm.DataModuleConnect();
    QVERIFY(dm.IsConnected());
    audit::recordPasswordChanges();
    const auto unset = qScopeGuard([] { TfrmBaseDataModule::setPasswordChangedListener({}); });
    CurrentOperatorNo = QStringLiteral("001");
    Db &db = dm.Database();
    const auto storedHash = [&] { return db.scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString(); };

    QString stored;
    QVERIFY(!dm.UpdatePassword(QStringLiteral("999"), QStringLiteral("n3w-pw"), &stored)); // no such operator
    QCOMPARE(rowCount(db), 0);
    QVERIFY(dm.UpdatePassword(QStringLiteral("001"), QStringLiteral("n3w-pw"), &stored));
    QCOMPARE(storedHash(), stored);
    QCOMPARE(rowCount(db), 1);
    const Row r = lastRow(db);
    QCOMPARE(r.action, audit::action::kPasswordChanged);
    QCOMPARE(r.table, QStringLiteral("BMAN"));
    QCOMPARE(r.key, QStringLiteral("001"));
    QCOMPARE(r.op, QStringLiteral("001"));
    const QString logged = db.scalar(QStringLiteral("SELECT JZ || XZ FROM CZRZB")).toString();
    QVERIFY(!logged.contains(stored.mid(stored.size() / 2)));
    QVERIFY(!logged.contains(QStringLiteral("n3w-pw")));

    // The log refuses its row (its chain end is gone): the password stays as it was.
    db.exec(QStringLiteral("DELETE FROM CZRZWB"));
    QVERIFY(!dm.UpdatePassword(QStringLiteral("001"), QStringLiteral("other-pw")));
    QCOMPARE(storedHash(), stored);
    QCOMPARE(rowCount(db), 1);
}

namespace {

// The operator editor (操作员信息维护) on a test connection, saved as its window saves: one transaction
// around submitAll, committed only when commit is true.
struct OperatorEditor
{
    Db &db;

    bool save(const std::function<bool(EditorModel &)> &edit, bool commit = true, bool onConnection = true) const
    {
        EditorModel m(db.handle());
        if (onConnection)
            m.setAuditDb(&db);
        m.setSource(QStringLiteral("BMAN"), QString(), QStringLiteral("BNNO"));
        m.setKind(QStringLiteral("BNPASSWORD"), EditorModel::Kind::Password);
        if (!m.selectAll())
            return false;
        Transaction tx(db);
        if (!edit(m) || !m.submitAll())
            return false;
        if (commit)
            tx.commit();
        return true;
    }
    static bool set(EditorModel &m, int row, const char *column, const QString &value)
    {
        return row >= 0 && m.setData(m.index(row, m.columnOf(QString::fromLatin1(column))), value);
    }
    static int rowOf(EditorModel &m, const QString &no) { return m.findRow(m.columnOf(QStringLiteral("bnno")), no); }
    static int added(EditorModel &m)
    {
        const int row = m.rowCount();
        return m.insertRow(row) ? row : -1;
    }
    QString hashOf(const QString &no) const
    {
        return db.scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = ?"), {no}).toString();
    }
    // The log as "action|table|key|operator", oldest first.
    QStringList log() const
    {
        QStringList rows;
        QSqlQuery q = db.exec(QStringLiteral("SELECT CZLX, DXB, DXJ, BNNO FROM CZRZB ORDER BY RZNO"));
        while (q.next())
            rows.append(QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(u'|'));
        return rows;
    }
};

// A shop with operator 002 (password "1") whose password changes are logged as the program logs them,
// by operator 001; the recorder goes with it.
struct PasswordShop
{
    explicit PasswordShop(const QString &engine) : tdb(engine), db(tdb.connect(QStringLiteral("a"))), ed{*db}
    {
        audit::recordPasswordChanges();
        CurrentOperatorNo = QStringLiteral("001");
        db->exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPASSWORD) VALUES ('002', '乙', ?)"),
                 {password::hash(QStringLiteral("1"))});
    }
    ~PasswordShop() { TfrmBaseDataModule::setPasswordChangedListener({}); }
    PasswordShop(const PasswordShop &) = delete;
    PasswordShop &operator=(const PasswordShop &) = delete;

    testdb::TestDatabase tdb;
    std::unique_ptr<Db> db;
    OperatorEditor ed;
};

} // namespace

// A password typed in the operator editor is stored through the data module's password writer: one
// 修改口令 row naming the operator (never the password or its hash) beside the row's own change, written
// in the editor's transaction.
void tst_Audit::operatorEditorPasswordIsLogged()
{
    QFETCH(QString, engine);
    PasswordShop shop(engine);
    auto &db = shop.db;
    const OperatorEditor &ed = shop.ed;
    using E = OperatorEditor;
    const QString changed = audit::action::kRowChanged;
    const QString added = audit::action::kRowAdded;
    const QString pw = audit::action::kPasswordChanged;

    const struct
    {
        const char *name;
        std::function<bool(EditorModel &)> edit;
        QString operatorNo;   // whose password is checked afterwards
        QString password;     // the password that operator then has
        QStringList logged;   // the rows the save adds, as action/table/key
    } cases[] = {
        {"password only", [](EditorModel &m) { return E::set(m, E::rowOf(m, QStringLiteral("002")), "bnpassword", QStringLiteral("pw-only-1")); },
         QStringLiteral("002"), QStringLiteral("pw-only-1"), {pw + QStringLiteral("|BMAN|002")}},
        {"name only, empty password box", [](EditorModel &m) {
             const int row = E::rowOf(m, QStringLiteral("002"));
             return E::set(m, row, "bnpassword", QString()) && E::set(m, row, "bnname", QStringLiteral("乙二"));
         }, QStringLiteral("002"), QStringLiteral("pw-only-1"), {changed + QStringLiteral("|BMAN|002")}},
        {"password and post", [](EditorModel &m) {
             const int row = E::rowOf(m, QStringLiteral("002"));
             return E::set(m, row, "bnpost", QStringLiteral("店长")) && E::set(m, row, "bnpassword", QStringLiteral("pw-both-2"));
         }, QStringLiteral("002"), QStringLiteral("pw-both-2"), {changed + QStringLiteral("|BMAN|002"), pw + QStringLiteral("|BMAN|002")}},
        {"new operator", [](EditorModel &m) {
             const int row = E::added(m);
             return E::set(m, row, "bnno", QStringLiteral("003")) && E::set(m, row, "bnname", QStringLiteral("丙"))
                 && E::set(m, row, "bnpassword", QStringLiteral("pw-new-3"));
         }, QStringLiteral("003"), QStringLiteral("pw-new-3"), {added + QStringLiteral("|BMAN|003"), pw + QStringLiteral("|BMAN|003")}},
        // The password goes to the row under its new number.
        {"renumbered with a password", [](EditorModel &m) {
             const int row = E::rowOf(m, QStringLiteral("003"));
             return E::set(m, row, "bnno", QStringLiteral("004")) && E::set(m, row, "bnpassword", QStringLiteral("pw-ren-4"));
         }, QStringLiteral("004"), QStringLiteral("pw-ren-4"), {changed + QStringLiteral("|BMAN|003"), pw + QStringLiteral("|BMAN|004")}},
    };
    QStringList expected;
    for (const auto &c : cases) {
        QVERIFY2(ed.save(c.edit), c.name);
        for (const QString &row : c.logged)
            expected.append(row + QStringLiteral("|001"));
        QCOMPARE(ed.log(), expected);
        QVERIFY2(password::verify(ed.hashOf(c.operatorNo), c.password), c.name);
    }

    // Neither a password typed nor any stored hash reaches the log.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM CZRZB WHERE CZLX = ? AND XZ LIKE '%已修改%'"), {pw}).toLongLong(), 4);
    QSqlQuery all = db->exec(QStringLiteral("SELECT JZ || XZ FROM CZRZB"));
    QStringList hashes;
    QSqlQuery h = db->exec(QStringLiteral("SELECT BNPASSWORD FROM BMAN"));
    while (h.next())
        hashes.append(h.value(0).toString());
    while (all.next()) {
        const QString text = all.value(0).toString();
        QVERIFY2(!text.contains(QStringLiteral("pw-")) && !text.contains(u'$'), qPrintable(text));
        for (const QString &hash : hashes)
            QVERIFY(!text.contains(hash.mid(hash.size() / 2)));
    }
    const audit::Verdict v = audit::verify(*db);
    QVERIFY2(v.intact, qPrintable(v.reason));
}

// A save the database, the log or the caller refuses leaves the password as it was and writes no row.
void tst_Audit::refusedOperatorEditorSaveWritesNoPassword()
{
    QFETCH(QString, engine);
    PasswordShop shop(engine);
    auto &db = shop.db;
    const OperatorEditor &ed = shop.ed;
    using E = OperatorEditor;
    const QString hash = ed.hashOf(QStringLiteral("002"));
    const auto newPassword = [](EditorModel &m) { return E::set(m, E::rowOf(m, QStringLiteral("002")), "bnpassword", QStringLiteral("pw-x")); };

    // A new operator under a number already taken: the insert is refused before any password is stored.
    QVERIFY(!ed.save([](EditorModel &m) {
        const int row = E::added(m);
        return E::set(m, row, "bnno", QStringLiteral("002")) && E::set(m, row, "bnpassword", QStringLiteral("pw-x"));
    }));
    // The caller rolls its transaction back after the save: the password and its row go with it.
    QVERIFY(ed.save(newPassword, false));
    // An editor without the program's connection cannot store a password at all.
    QVERIFY(!ed.save(newPassword, true, false));
    QCOMPARE(ed.hashOf(QStringLiteral("002")), hash);
    QCOMPARE(rowCount(*db), 0);
    QVERIFY(audit::verify(*db).intact);

    // The log refuses its row (its chain end is gone): the password stays as it was.
    db->exec(QStringLiteral("DELETE FROM CZRZWB"));
    QVERIFY(!ed.save(newPassword));
    QCOMPARE(ed.hashOf(QStringLiteral("002")), hash);
    QCOMPARE(rowCount(*db), 0);
}

// On SQLite the chain's hash function is registered once per connection: logging actions does not make
// SQLite compile the connection's kept statements again (defining a function expires every one of them),
// and a connection opened again, or another one, gets the function too.
void tst_Audit::loggingKeepsTheConnectionsStatements()
{
    testdb::TestDatabase tdb(QStringLiteral("sqlite"));
    auto db = tdb.connect(QStringLiteral("a"));
    const auto kept = [&] {
        // A write: kept by the connection outside a transaction too.
        QSqlQuery q = db->exec(QStringLiteral("UPDATE SPB SET BZ = BZ WHERE SPNO = ?"), {QStringLiteral("-")});
        const QVariant handle = q.result()->handle();
        return *static_cast<sqlite3_stmt *const *>(handle.data());
    };
    sqlite3_stmt *statement = kept();
    QVERIFY(statement);
    writeThree(*db);
    QCOMPARE(kept(), statement); // the statement the connection keeps
    writeThree(*db);
    QCOMPARE(kept(), statement);
    QCOMPARE(sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0), 0);

    const DbConfig config = db->config();
    db->close();
    QVERIFY(db->open(config));
    writeThree(*db);
    auto other = tdb.connect(QStringLiteral("b"));
    writeThree(*other);
    QCOMPARE(rowCount(*db), qint64(12));
    QVERIFY(audit::verify(*db).intact);
}

QTEST_GUILESS_MAIN(tst_Audit)
#include "tst_audit.moc"
