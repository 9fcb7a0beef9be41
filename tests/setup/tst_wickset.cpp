/*
 * Runs the wickset program as a child process and checks its exit code, its output and the
 * database it leaves behind. Tests that need a database build a Target, which picks a fresh place
 * on SQLite or PostgreSQL, turns it into command-line arguments for run(), and opens the same
 * place through connect() so the test can query the result. Tests of bad arguments, blocked paths
 * and refused logins start the program without a Target. The exit codes expected are 0 for
 * success, 1 for work that could not be done and 2 for a wrong command line. Each data row makes
 * its own Target or folder, so rows share no state and can run in any order.
 */
#include "core/Db.h"
#include "core/Gbk.h"
#include "core/Money.h"
#include "core/Password.h"
#include "data/Schema.h"
#include "data/SchemaSteps.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <map>
#include <memory>

namespace {

// What one run of the program left behind, with both output streams decoded as UTF-8 so that the
// Chinese messages can be compared.
struct Result
{
    // Stays clear of 0, 1 and 2, the codes the tests expect, so a crashed or killed run cannot
    // pass for a normal one.
    int exitCode = -1;
    QString out;
    QString err;
};

// Without a screen, so that no run can open the installer's window and wait for a person.
QProcessEnvironment screenless()
{
    // Start from the full environment, as the child may need its library paths and a PGPASSWORD
    // set outside.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Qt's offscreen platform needs no display, so a GUI application can still start and report on
    // the console.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Starts the program, waits for its end and collects the output. QProcess keeps reading both pipes
// while it waits, so a long output cannot block the child. Without a password argument the child
// inherits whatever PGPASSWORD the test's own environment has.
Result runWickset(const QStringList &args, const QString &password = QString())
{
    QProcess p;
    QProcessEnvironment env = screenless();
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    p.setProcessEnvironment(env);
    p.setProgram(QStringLiteral(WICKSET_PATH));
    p.setArguments(args);
    p.start();
    // Five minutes at most; a run that hangs is killed. The second wait lets QProcess take note of
    // the end, so that exitStatus() below reports a crash and the result becomes -1.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
    }
    Result r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Where one test's database lives, on either engine; a PostgreSQL database is dropped at the end.
class Target final
{
public:
    // Chooses the place and the matching arguments but creates no database; that is left to the
    // first run(). The arguments and m_config must describe the same database, or connect() would
    // check another one than the program made.
    explicit Target(const QString &engine)
    {
        static int counter = 0;
        // For example tw_ws_4711_2_a3f09c: process id, number within this process, six random hex
        // digits. Parallel test runs thus stay apart, and as the name holds just lower-case
        // letters, digits and underscores, it needs no quoting in the DROP DATABASE below.
        const QString tag = QStringLiteral("tw_ws_%1_%2_%3")
                                .arg(QCoreApplication::applicationPid())
                                .arg(++counter)
                                .arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
        if (engine == u"postgresql") {
            m_config = testdb::postgresServer();
            m_config.name = tag;
            m_args = {QStringLiteral("--server"), m_config.host, QStringLiteral("--port"),
                      QString::number(m_config.port), QStringLiteral("--user"), m_config.user,
                      QStringLiteral("--name"), m_config.name};
        } else {
            m_config.engine = DbConfig::Engine::Sqlite;
            m_config.path = m_dir.filePath(QStringLiteral("shop/pos.db")); // the folder does not exist yet
            m_args = {QStringLiteral("--single"), m_config.path};
        }
    }
    // For SQLite there is nothing to do here, as m_dir removes its folder afterwards. Tests
    // declare the Target before their connection, so the connection is destroyed first.
    ~Target()
    {
        if (m_config.engine != DbConfig::Engine::Postgres)
            return;
        DbConfig admin = m_config;
        // PostgreSQL cannot drop the database a session is connected to, so the drop goes through
        // the server's maintenance database.
        admin.name = QStringLiteral("postgres");
        Db db(m_config.name + QStringLiteral("_drop"));
        if (db.open(admin, nullptr, false)) {
            try {
                // IF EXISTS covers a test that failed before the program created anything; FORCE
                // ends sessions that are still connected, which would otherwise make the drop
                // fail. An exception must not leave a destructor, as that would terminate the
                // whole test program, so cleaning up is a best effort.
                db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_config.name));
            } catch (...) {
            }
        }
    }
    // A copy would drop the same database a second time, possibly while the other object still
    // uses it.
    Target(const Target &) = delete;
    Target &operator=(const Target &) = delete;

    Result run(const QStringList &extra = {}) const { return runWickset(m_args + extra); }
    // Opens the database the program made. The connections of one Target are named check_1,
    // check_2 and so on, so that a new one does not take the name of one still open. The caller
    // owns the result and should let it go before the next run() that replaces the database.
    std::unique_ptr<Db> connect() const
    {
        auto db = std::make_unique<Db>(QStringLiteral("check_") + QString::number(++m_connections));
        QString error;
        // QVERIFY cannot be used here, since it leaves the function with a plain return and this
        // one returns a value. qFatal ends the whole test program instead.
        if (!db->open(m_config, &error))
            qFatal("cannot open the database wickset made: %s", qPrintable(error));
        return db;
    }
    const DbConfig &config() const { return m_config; }

private:
    // Deleted with its contents when the Target goes, which clears away the SQLite file.
    QTemporaryDir m_dir;
    DbConfig m_config;
    QStringList m_args;
    // Mutable because connect() is const and still has to count.
    mutable int m_connections = 0;
};

// Runs a query with a single number as its result. NULL becomes 0, so MAX over an empty table
// reads as 0.
int count(Db &db, const QString &sql, const QVariantList &values = {})
{
    return db.scalar(sql, values).toInt();
}

// Checks the form and the check digit. The first twelve digits are weighted 1, 3, 1, 3 and so on;
// the check digit fills the sum up to a multiple of ten. For 5901234123457 the sum is 17 + 3 * 22
// = 83, and 10 - 3 = 7 is the last digit.
bool validEan13(const QString &code)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{13}$"));
    if (!digits.match(code).hasMatch())
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += code.at(i).digitValue() * (i % 2 ? 3 : 1);
    // The outer % 10 is for sums that already end in 0: there 10 - 0 gives 10, but the check digit
    // is 0.
    return (10 - sum % 10) % 10 == code.at(12).digitValue();
}

} // namespace

// Qt Test finds the private slots by name: it calls X_data() first and then X() once for each row.
// Where addEngineRows() supplies the rows, X() reads the engine's name from the "engine" column. A
// new test must be a private slot without arguments, or it is not run.
class TestWickset : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void createsDatabaseWithBaseData_data();
    void createsDatabaseWithBaseData();
    void runAgainKeepsDataAndForceRecreates_data() { testdb::addEngineRows(); }
    void runAgainKeepsDataAndForceRecreates();
    void refusesDatabaseNewerThanProgram_data() { testdb::addEngineRows(); }
    void refusesDatabaseNewerThanProgram();

    void demoShopIsConsistent_data() { testdb::addEngineRows(); }
    void demoShopIsConsistent();
    void demoRefusedOnExistingDatabase_data() { testdb::addEngineRows(); }
    void demoRefusedOnExistingDatabase();

    void badCommandLine_data();
    void badCommandLine();
    void unwritableFileOrFolder_data();
    void unwritableFileOrFolder();
    void forceKeepsFileThatIsNoDatabase();
    void serverUnreachableOrLoginRefused_data();
    void serverUnreachableOrLoginRefused();
    void helpExplainsUsage();
};

// When this fails, Qt Test skips the other tests, so a program that was not built gives one clear
// failure in place of many confusing ones.
void TestWickset::initTestCase()
{
    QVERIFY2(QFileInfo::exists(QStringLiteral(WICKSET_PATH)), WICKSET_PATH);
}

// Every engine is combined with both ways of calling, giving two rows for each engine.
void TestWickset::createsDatabaseWithBaseData_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("extra");
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("plain")))) << engine << QStringList();
        // --force with nothing to throw away simply creates.
        QTest::newRow(qPrintable(testdb::rowName(engine, QStringLiteral("forceOnNothing"))))
            << engine << QStringList{QStringLiteral("--force")};
    }
}

void TestWickset::createsDatabaseWithBaseData()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, extra);
    Target target(engine);
    const Result r = target.run(extra);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // A first creation has its own wording. A run that replaced a database says 已重新创建 instead, so
    // this also shows that --force on nothing counts as a plain creation.
    QVERIFY2(r.out.startsWith(QStringLiteral("已创建：")), qPrintable(r.out));
    QVERIFY(r.err.isEmpty());

    auto db = target.connect();
    QCOMPARE(schema::installedVersion(*db), schema::currentVersion());
    // The column holds a hash, so it is checked through password::verify and not compared as text.
    const QString hash = db->scalar(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = '001'")).toString();
    QVERIFY(password::verify(hash, QStringLiteral("582")));
    QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM MENU")) > 40);
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM KHB WHERE KHNO = '000'")), 1);
    // Without --demo the shop is empty.
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM SPB")), 0);
}

// Three runs on one database: create, run again, run with --force. The supplier row written in
// between is the marker: it has to outlive the second run and be gone after the third. Each block
// closes its connection before the program touches the database again.
void TestWickset::runAgainKeepsDataAndForceRecreates()
{
    QFETCH(QString, engine);
    Target target(engine);
    QCOMPARE(target.run().exitCode, 0);
    {
        auto db = target.connect();
        db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', ?)"), {QStringLiteral("留下的厂商")});
    }

    const Result again = target.run();
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QVERIFY(again.out.contains(QStringLiteral("无需改动")));
    {
        auto db = target.connect();
        QCOMPARE(db->scalar(QStringLiteral("SELECT CSNAME FROM CSB WHERE CSNO = 'S01'")).toString(),
                 QStringLiteral("留下的厂商"));
        // Still one operator, so the base data was not inserted a second time.
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM BMAN")), 1);
        // Each step once (their numbers may leave gaps), the newest one last.
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM SCHEMA_VERSION")), int(schema::detail::steps().size()));
        QCOMPARE(count(*db, QStringLiteral("SELECT MAX(VERSION) FROM SCHEMA_VERSION")), schema::currentVersion());
    }

    const Result forced = target.run({QStringLiteral("--force")});
    QVERIFY2(forced.exitCode == 0, qPrintable(forced.err));
    QVERIFY(forced.out.contains(QStringLiteral("已重新创建")));
    auto db = target.connect();
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM CSB")), 0);
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM BMAN WHERE BNNO = '001'")), 1);
}

// A database with a higher schema version must be refused and left as it was, with and without
// --demo.
void TestWickset::refusesDatabaseNewerThanProgram()
{
    QFETCH(QString, engine);
    Target target(engine);
    QCOMPARE(target.run().exitCode, 0);
    // Any number above the current version would do; the message is later searched for exactly
    // this one.
    const int newer = schema::currentVersion() + 7;
    {
        auto db = target.connect();
        db->exec(QStringLiteral("INSERT INTO SCHEMA_VERSION (VERSION, COMMENT) VALUES (?, 'later')"), {newer});
        db->exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', 'x')"));
    }
    for (const QStringList &extra : {QStringList{}, QStringList{QStringLiteral("--demo")}}) {
        const Result r = target.run(extra);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QString::number(newer)), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
    // The marker row and the raised version are both still there, so neither run recreated the
    // database or set its version back.
    auto db = target.connect();
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM CSB")), 1);
    QCOMPARE(count(*db, QStringLiteral("SELECT MAX(VERSION) FROM SCHEMA_VERSION")), newer);
}

// Creates one demo shop and checks it from several sides: master data, text widths, stock against
// movements, serial numbers and supplier accounts. The first check that fails ends the function,
// so later parts are not looked at for that engine. Checks that loop over rows or count violations
// would pass on empty tables, which is why minimum counts stand beside them.
void TestWickset::demoShopIsConsistent()
{
    QFETCH(QString, engine);
    Target target(engine);
    const Result r = target.run({QStringLiteral("--demo")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("演示")));
    auto db = target.connect();

    // Master data: the three kinds of store, both kinds of staff, customers besides the retail one.
    for (const char *type : {"0", "1", "2"})
        QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM STORE WHERE CKTYPE = '%1'").arg(QLatin1String(type))) > 0);
    QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM GZRYB WHERE ZW = '0'")) > 0);
    QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM GZRYB WHERE ZW = '1'")) > 0);
    QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM KHB WHERE KHNO <> '000'")) > 0);
    QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM SPB")) >= 50);

    // Products: 13-digit EAN numbers; cost <= lowest <= wholesale <= retail.
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT SPNO, CBJG, ZDJG, PFJG, BZJG, SPDW, SPLB, QSGYS FROM SPB"));
        while (q.next()) {
            const QString no = q.value(0).toString();
            QVERIFY2(validEan13(no), qPrintable(no));
            const Money cost = Money::fromDb(q.value(1)), lowest = Money::fromDb(q.value(2)),
                        wholesale = Money::fromDb(q.value(3)), retail = Money::fromDb(q.value(4));
            // Cost must not be zero, since a row with zero in all four prices would satisfy the
            // ordering.
            QVERIFY2(!cost.isZero() && cost <= lowest && lowest <= wholesale && wholesale <= retail, qPrintable(no));
            QVERIFY(!q.value(5).toString().isEmpty() && !q.value(6).toString().isEmpty() && !q.value(7).toString().isEmpty());
        }
    }

    // Every text fits its column as the program counts widths (GBK bytes).
    const struct
    {
        // A Chinese character takes two bytes in GBK, so a width of 16 holds eight of them or
        // sixteen ASCII characters. A longer text put into the demo data shows up here.
        const char *table, *column;
        int width;
    } widths[] = {{"STORE", "CKNAME", 16}, {"SPDWB", "DWMC", 4},  {"SPFLB", "FLNAME", 12}, {"DEPT", "BMNAME", 12},
                  {"CSB", "CSNAME", 40},   {"CSB", "LXR", 12},    {"CSB", "LXDZ", 40},     {"KHB", "KHNAME", 40},
                  {"KHB", "LXR", 12},      {"KHB", "LXDZ", 40},   {"GZRYB", "NAME", 10},   {"BMAN", "BNNAME", 12},
                  {"BMAN", "BNPOST", 10},  {"SPB", "SPNAME", 40}, {"SPB", "SPNO", 15},     {"JHDSJB", "BZ", 40},
                  {"JHDSJB", "JHNO", 15},  {"GYSJSWLB", "ZY", 50}};
    for (const auto &w : widths) {
        // Identifiers cannot be bound as values, so they are put into the text; they come from the
        // table above.
        QSqlQuery q = db->exec(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(w.column), QLatin1String(w.table)));
        while (q.next())
            QVERIFY2(gbk::width(q.value(0).toString()) <= w.width, qPrintable(q.value(0).toString()));
    }

    // Operators besides 001, with hashed passwords and some rights.
    QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM BMAN")) > 1);
    // A password stored as short plain text would be counted here.
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM BMAN WHERE LENGTH(BNPASSWORD) < 20")), 0);
    QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM SYSRIGHTSET WHERE BNNO <> '001' AND RSRIGHT = 1")) > 0);

    // Stock equals the sum of the movements, for every store and product, both ways round.
    QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM QTJHDMXB")) >= 50);
    // Starts from the stock rows. Stock of 12 with movements of 10 and 2 agrees; with the 10 alone
    // it differs by 2 and is counted. COALESCE makes the sum 0 where there are no movements, so
    // stock out of nowhere is found too. The small tolerance allows for floating-point sums.
    QCOMPARE(count(*db, QStringLiteral(
                 "SELECT COUNT(*) FROM YPDSJB Y WHERE ABS(Y.CKKCSL - COALESCE((SELECT SUM(M.SL) FROM QTJHDMXB M "
                 "WHERE M.CKNO = Y.CKNO AND M.SPNO = Y.SPNO), 0)) > 0.000001")),
             0);
    // The other direction: movements whose store and product have no stock row at all, which the
    // query above cannot see.
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM (SELECT CKNO, SPNO FROM QTJHDMXB GROUP BY CKNO, SPNO) G "
                                       "WHERE NOT EXISTS (SELECT 1 FROM YPDSJB Y WHERE Y.CKNO = G.CKNO AND Y.SPNO = G.SPNO)")),
             0);
    QVERIFY(count(*db, QStringLiteral("SELECT COUNT(*) FROM YPDSJB WHERE CKKCSL > 0")) >= 50);
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM YPDSJB WHERE CKKCSL < 0")), 0);

    // Every receipt line has its inflow movement of the same quantity into a store; nothing used up yet.
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM JHDMXB WHERE XSSL <> 0 OR SL <= 0")), 0);
    // The movements are summed for each receipt and product but compared with a single line. The
    // demo may therefore list a product just once on a receipt: lines of 5 and 3 would both be
    // held against 8 and fail.
    QCOMPARE(count(*db, QStringLiteral(
                 "SELECT COUNT(*) FROM JHDMXB D WHERE ABS(D.SL - COALESCE((SELECT SUM(M.SL) FROM QTJHDMXB M "
                 "WHERE M.JHDNO = D.JHDNO AND M.SPNO = D.SPNO AND M.WLTYPE = ?), 0)) > 0.000001"),
                   {QStringLiteral("入库")}),
             0);
    // The demo contains inflows alone. Adding any other kind of movement to it means changing this
    // check.
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM QTJHDMXB WHERE WLTYPE <> ?"), {QStringLiteral("入库")}), 0);
    {
        // Quantity times price must give the line's total. Both sides are Money, so the total has
        // to match what Money::times itself yields, rounding included.
        QSqlQuery q = db->exec(QStringLiteral("SELECT SL, DJ, ZJE, JHDNO FROM JHDMXB"));
        while (q.next())
            QCOMPARE(Money::fromDb(q.value(1)).times(q.value(0).toDouble()), Money::fromDb(q.value(2)));
    }

    // Serial numbers of the documented form, and the counters know them: the next number issued
    // for the same operator, type and day comes after the demo's own.
    static const QRegularExpression serial(QStringLiteral("^[JWF]\\d{8}001\\d{3}$"));
    // Highest running number for each letter and day. The operator is left out of the key because
    // the pattern above admits 001 alone.
    std::map<QString, int> highest; // "J20261215" -> running number
    for (const QString &sql : {QStringLiteral("SELECT JHDNO FROM JHDSJB"), QStringLiteral("SELECT WLNO FROM QTJHDMXB"),
                               QStringLiteral("SELECT JSNO FROM GYSJSWLB")}) {
        QSqlQuery q = db->exec(sql);
        while (q.next()) {
            const QString no = q.value(0).toString();
            QVERIFY2(serial.match(no).hasMatch(), qPrintable(no));
            // J20261215001007 gives the key J20261215 and the number 7. A new key starts at 0, and
            // the same number appearing in several tables does no harm to a maximum.
            int &h = highest[no.left(9)];
            h = std::max(h, no.right(3).toInt());
        }
    }
    for (const auto &[key, last] : highest) {
        // The key is split again into its letter and its date, here J and 20261215; LASTNO must
        // then be at least 7. Validity is tested separately because toInt() would turn a missing
        // value into 0.
        const QVariant stored = db->scalar(
            QStringLiteral("SELECT LASTNO FROM SERIALNO WHERE STYPE = ? AND BNNO = '001' AND SDATE = ?"),
            {key.left(1), key.mid(1)});
        QVERIFY2(stored.isValid() && stored.toInt() >= last, qPrintable(key));
    }

    // Supplier ledgers: per supplier, in the order of writing (XH 1, 2, ...), each balance continues
    // the previous one; a debit raises what the shop owes, a credit lowers it. Each receipt's total
    // is debited to its supplier under the receipt's number.
    {
        // The order matters: the loop recomputes the balance entry by entry, which works only if a
        // supplier's rows come together and in sequence.
        QSqlQuery q = db->exec(QStringLiteral("SELECT CSNO, JSNO, JF, DF, JD, YE, XH FROM GYSJSWLB ORDER BY CSNO, XH"));
        QString supplier;
        Money balance;
        qlonglong entries = 0;
        int credits = 0;
        while (q.next()) {
            // A new supplier starts again with a zero balance and entry number 1.
            if (q.value(0).toString() != supplier) {
                supplier = q.value(0).toString();
                balance = Money();
                entries = 0;
            }
            const QString jsno = q.value(1).toString();
            const Money debit = Money::fromDb(q.value(2)), credit = Money::fromDb(q.value(3));
            const QString side = q.value(4).toString();
            // An entry has a positive amount on exactly one side, and JD has to name that side.
            if (side == QStringLiteral("借")) {
                QVERIFY2(credit.isZero() && debit > Money(), qPrintable(jsno));
            } else {
                QCOMPARE(side, QStringLiteral("贷"));
                QVERIFY2(debit.isZero() && credit > Money(), qPrintable(jsno));
                ++credits;
            }
            // A debit of 100 and then a credit of 40 must show balances of 100 and 60 under the
            // entry numbers 1 and 2.
            balance += debit - credit;
            QCOMPARE(Money::fromDb(q.value(5)), balance);
            QCOMPARE(q.value(6).toLongLong(), ++entries);
        }
        // Without a single credit the other branch above would have gone unchecked.
        QVERIFY(credits > 0);
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM GYSJSWLB WHERE YE < 0")), 0);
    }
    {
        // One row for each receipt: the sum of its lines and the sum debited to its supplier under
        // its number. There is deliberately no COALESCE, so a receipt without a debit comes back
        // as NULL and is reported by number below.
        QSqlQuery q = db->exec(QStringLiteral(
            "SELECT H.JHDNO, H.CSNO, (SELECT SUM(D.ZJE) FROM JHDMXB D WHERE D.JHDNO = H.JHDNO), "
            "(SELECT SUM(L.JF) FROM GYSJSWLB L WHERE L.DJBH = H.JHDNO AND L.CSNO = H.CSNO AND L.JD = ?) FROM JHDSJB H"),
            {QStringLiteral("借")});
        int receipts = 0;
        while (q.next()) {
            QVERIFY2(!q.value(3).isNull(), qPrintable(q.value(0).toString()));
            QCOMPARE(Money::fromDb(q.value(3)), Money::fromDb(q.value(2)));
            ++receipts;
        }
        // Guards against an empty result, for which the loop would check nothing.
        QVERIFY(receipts > 1);
    }
}

// Demo data must not be mixed into a database that already exists, even one holding just the base
// data. The refusal has to name --force, the option that does let the demo in.
void TestWickset::demoRefusedOnExistingDatabase()
{
    QFETCH(QString, engine);
    Target target(engine);
    QCOMPARE(target.run().exitCode, 0);
    const Result r = target.run({QStringLiteral("--demo")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("--force")));
    // The temporary connection closes at the end of this statement, before the forced run replaces
    // the database.
    QCOMPARE(count(*target.connect(), QStringLiteral("SELECT COUNT(*) FROM SPB")), 0);

    // With --force the demo goes into the new database.
    const Result forced = target.run({QStringLiteral("--demo"), QStringLiteral("--force")});
    QVERIFY2(forced.exitCode == 0, qPrintable(forced.err));
    QVERIFY(count(*target.connect(), QStringLiteral("SELECT COUNT(*) FROM SPB")) >= 50);
}

// Each row is a wrong command line and a text its error message must contain, so that the user
// sees which argument was meant. The host h need not exist: these are usage errors and must end
// with 2, not with the 1 of a failed connection.
void TestWickset::badCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("unknownOption") << QStringList{QStringLiteral("--single"), QStringLiteral("--bogus")} << "bogus";
    QTest::newRow("noKind") << QStringList{} << "--single";
    QTest::newRow("bothKinds") << QStringList{QStringLiteral("--single"), QStringLiteral("--server"), QStringLiteral("h")}
                               << "--server";
    QTest::newRow("serverWithoutHost") << QStringList{QStringLiteral("--server")} << "server";
    // An empty argument is passed to the program here, unlike the row above, where the argument is
    // absent.
    QTest::newRow("serverWithEmptyHost") << QStringList{QStringLiteral("--server"), QString()} << "--server";
    QTest::newRow("portNotANumber") << QStringList{QStringLiteral("--server"), QStringLiteral("h"), QStringLiteral("--port"), QStringLiteral("x1")}
                                    << "x1";
    // Ports end at 65535, so this is a number but not a port.
    QTest::newRow("portOutOfRange") << QStringList{QStringLiteral("--server"), QStringLiteral("h"), QStringLiteral("--port"), QStringLiteral("70000")}
                                    << "70000";
    QTest::newRow("userWithSingle") << QStringList{QStringLiteral("--single"), QStringLiteral("--user"), QStringLiteral("u")}
                                    << "--user";
    QTest::newRow("twoFiles") << QStringList{QStringLiteral("--single"), QStringLiteral("a.db"), QStringLiteral("b.db")} << "b.db";
    QTest::newRow("fileWithServer") << QStringList{QStringLiteral("--server"), QStringLiteral("h"), QStringLiteral("a.db")} << "a.db";
    // PostgreSQL takes no bound parameter for the name in CREATE DATABASE, so a name containing
    // SQL has to be turned away before it reaches a statement.
    QTest::newRow("nameThatIsSql") << QStringList{QStringLiteral("--server"), QStringLiteral("h"), QStringLiteral("--name"), QStringLiteral("pos; DROP DATABASE x")}
                                   << "DROP";
}

// Starts the program itself because runWickset() does not set a working directory, and the
// relative names in the rows would otherwise point into the folder the tests run in.
void TestWickset::badCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mentions);
    QTemporaryDir dir;
    // Run in an empty folder: a usage error must not create any file.
    QProcess p;
    p.setProcessEnvironment(screenless());
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(WICKSET_PATH), args);
    QVERIFY(p.waitForFinished(60000));
    // 2 sets a usage error apart from work that failed, which ends with 1.
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(mentions), qPrintable(err));
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestWickset::unwritableFileOrFolder_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("mentions");
    // A folder that cannot be made because a file of that name is in the way (also as root).
    QTest::newRow("folderBlockedByFile") << "plain.txt/shop/pos.db" << "plain.txt";
    QTest::newRow("pathIsAFolder") << "afolder" << "afolder";
}

// Both obstacles are set up for every row; the row decides which one the path runs into.
void TestWickset::unwritableFileOrFolder()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, mentions);
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    // Known content, so that overwriting or truncating the file would be noticed at the end.
    plain.write("keep me");
    plain.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("afolder")));

    const Result r = runWickset({QStringLiteral("--single"), dir.filePath(relativePath)});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(mentions), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QCOMPARE(plain.readAll(), QByteArray("keep me"));
}

// --force may replace a database but not some other file that happens to be at the path. Both runs
// use the same file, so the final comparison covers the plain run as well.
void TestWickset::forceKeepsFileThatIsNoDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.db"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An SQLite database begins with a fixed header that this text does not have.
    f.write("a text file, not a database");
    f.close();
    for (const QStringList &extra : {QStringList{}, QStringList{QStringLiteral("--force")}}) {
        const Result r = runWickset(QStringList{QStringLiteral("--single"), path} + extra);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(path), qPrintable(r.err));
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("a text file, not a database"));
}

void TestWickset::serverUnreachableOrLoginRefused_data()
{
    QTest::addColumn<QStringList>("args");
    const DbConfig pg = testdb::postgresServer();
    QTest::newRow("nothingListening") << QStringList{QStringLiteral("--server"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("1")};
    QTest::newRow("unknownHost") << QStringList{QStringLiteral("--server"), QStringLiteral("no-such-host.invalid")};
    QTest::newRow("unknownUser") << QStringList{QStringLiteral("--server"), pg.host, QStringLiteral("--port"), QString::number(pg.port),
                                                QStringLiteral("--user"), QStringLiteral("tw_no_such_role")};
}

void TestWickset::serverUnreachableOrLoginRefused()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not among the engines under test");
    QFETCH(QStringList, args);
    // A password no other output could contain by chance (the test server's own is a word the
    // program's log lines start with).
    const QString secret = QStringLiteral("Zq9-s3cret-7xw");
    // The three causes must lead to the same kind of message and to exit code 1. The password
    // travels in the environment, not among the arguments.
    const Result r = runWickset(args + QStringList{QStringLiteral("--name"), QStringLiteral("tw_ws_never_made")}, secret);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("无法连接")), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("PGPASSWORD")));
    // The password never appears in any output.
    QVERIFY(!r.err.contains(secret) && !r.out.contains(secret));
}

// The options are listed by hand; a new one has to be added here for its help text to be checked.
void TestWickset::helpExplainsUsage()
{
    const Result r = runWickset({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    for (const char *option : {"--single", "--server", "--port", "--user", "--name", "--force", "--demo"})
        QVERIFY2(r.out.contains(QLatin1String(option)), option);
}

// Provides a main() with a QCoreApplication, so the test itself needs no display. The moc file has
// to be included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWickset)
#include "tst_wickset.moc"
