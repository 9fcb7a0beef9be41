// The till window selling through a network cut, worked by the scripted user: the program runs as a
// separate process on a PostgreSQL database reached through a relay this test cuts and restores at
// the script's `await` points.
#include "Relay.h"
#include "tests/data/ShopFixture.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

const QString kProduct = QStringLiteral("6921004000015"); // 中性笔, 2.00, 120 in store 001 of the demo shop

// One retail sale of one 中性笔 at the catalogue price, paid exactly.
QString oneSale()
{
    return QStringLiteral("type edOffNO 003\n"
                          "key edOffNO Enter\n"
                          "type edProductNo %1\n"
                          "key edProductNo Enter\n"
                          "expect edProductName 中性笔\n"
                          "key edPrice Enter\n"
                          "key edCount Enter\n"
                          "expect pnSellsCount 1\n"
                          "key - F1\n"
                          "expect-window 打印零售收款单\n"
                          "key edTrueMoney Enter\n"
                          "key bitPrint Enter\n"
                          "message 信息提示 数据保存成功！\n"
                          "expect-window 零售业务处理\n")
        .arg(kProduct);
}

bool waitForFile(const QString &path, QProcess &program)
{
    return QTest::qWaitFor([&] { return QFileInfo::exists(path) || program.state() == QProcess::NotRunning; }, 120000)
           && QFileInfo::exists(path);
}

QSet<QString> saleNumbers(Db &db)
{
    QSet<QString> numbers;
    QSqlQuery q = db.exec(QStringLiteral("SELECT XSNO FROM XSB"));
    while (q.next())
        numbers.insert(q.value(0).toString());
    return numbers;
}

bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// Points the program's settings file in `dir` at the relay instead of the database.
bool writeRelayIni(testdb::TestDatabase &database, const QString &dir, quint16 relayPort)
{
    QFile f(database.writeIni(dir));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString ini = QString::fromUtf8(f.readAll());
    f.close();
    ini.replace(QStringLiteral("Host=%1\nPort=%2").arg(database.config().host).arg(database.config().port),
                QStringLiteral("Host=127.0.0.1\nPort=%1").arg(relayPort));
    if (!ini.contains(QStringLiteral("Port=%1").arg(relayPort)) || !f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(ini.toUtf8()) > 0;
}

// Starts the program on the settings in `dir` with the script, its state (the journal) in dir/state.
bool startProgram(QProcess &program, const QDir &dir, const QString &script)
{
    QFile f(dir.filePath(QStringLiteral("offline.tws")));
    if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) <= 0)
        return false;
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("TALLYWICK_WINDOWS_INI"), dir.filePath(QStringLiteral("windows.ini")));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TW_PROGRAM),
                  {QStringLiteral("--ini"), dir.filePath(QStringLiteral("SysSet.ini")), QStringLiteral("--script"),
                   dir.filePath(QStringLiteral("offline.tws")), QStringLiteral("--print-dir"), dir.filePath(QStringLiteral("print")),
                   QStringLiteral("--transcript"), dir.filePath(QStringLiteral("transcript.txt"))});
    return program.waitForStarted();
}

QByteArray transcriptOf(const QDir &dir, QProcess &program)
{
    QFile t(dir.filePath(QStringLiteral("transcript.txt")));
    return (t.open(QIODevice::ReadOnly) ? t.readAll().right(3000) : QByteArray()) + "\n--- output ---\n"
           + program.readAll().right(8000);
}

// A shop on the test server that the program reaches through a relay the test can cut, the program's
// settings and state in a temporary folder, and the till in entry mode (product, price, count, then the
// payment window confirms the save).
struct RelayedShop
{
    RelayedShop()
        : database(QStringLiteral("postgresql"), true), db(database.connect(QStringLiteral("check"))),
          relay(database.config().port), dir(work.path())
    {
        db->exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '0' WHERE VRNAME = 'isQuickScan'"));
    }
    // The folder is there and the program's settings point at the relay.
    bool ready() { return work.isValid() && writeRelayIni(database, work.path(), relay.port()); }
    // Runs the program on `script`, which waits at "await cut" and at "await restored": the relay refuses
    // in between, and nothing reaches the server then (`whileCut` may check more). The sales the run
    // stored on the server come back in `sent`.
    void runCutAndRestored(const QString &script, QSet<QString> &sent, const std::function<void()> &whileCut = {})
    {
        const QSet<QString> before = saleNumbers(*db);
        QProcess program;
        QVERIFY(startProgram(program, dir, script));
        QVERIFY2(waitForFile(dir.filePath(QStringLiteral("cut.waiting")), program), transcriptOf(dir, program).constData());
        relay.setRefusing(true);
        QVERIFY(touch(dir.filePath(QStringLiteral("cut"))));
        QVERIFY2(waitForFile(dir.filePath(QStringLiteral("restored.waiting")), program),
                 transcriptOf(dir, program).constData());
        QCOMPARE(saleNumbers(*db), before);
        if (whileCut) {
            whileCut();
            if (QTest::currentTestFailed())
                return;
        }
        relay.setRefusing(false);
        QVERIFY(touch(dir.filePath(QStringLiteral("restored"))));
        QVERIFY(program.waitForFinished(180000));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 transcriptOf(dir, program).constData());
        sent = saleNumbers(*db) - before;
    }

    testdb::TestDatabase database;
    std::unique_ptr<Db> db;
    Relay relay;
    QTemporaryDir work;
    QDir dir;
};

} // namespace

class TestOfflineTill : public QObject
{
    Q_OBJECT
private slots:
    void twentySalesThroughTheTillWindow_data();
    void twentySalesThroughTheTillWindow();
    void splitPaymentWhileOffline();
    void recalledHeldSalePaidOffline();
    void startedWithoutTheServer();
    void reloginAfterTheConnectionWent();
    void tillOpensOfflineAfterTheConnectionWent();
};

void TestOfflineTill::twentySalesThroughTheTillWindow_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("connection back") << int(Relay::Mode::Pass);
    // The 7th sale's COMMIT reaches the server and the answer is lost: found stored, not sent again.
    QTest::newRow("cut after the 7th COMMIT") << int(Relay::Mode::CutAfterCommit);
}

void TestOfflineTill::twentySalesThroughTheTillWindow()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not under test");
    QFETCH(int, mode);
    // The program reaches the server only through the relay.
    RelayedShop site;
    QVERIFY(site.ready());
    auto &db = site.db;
    Relay &relay = site.relay;
    const QDir &dir = site.dir;
    QString script = QStringLiteral("login 001 582\n"
                                    "menu miPOS\n"
                                    "expect-window 零售业务处理\n"
                                    "await cut\n");
    for (int i = 0; i < 20; ++i)
        script += oneSale();
    script += QStringLiteral("expect sbHintInfo:0 \"脱机销售 待上传20笔\"\n"
                             "await restored\n"
                             // The till, opened again, finds the server and sends what waits.
                             "close\n"
                             "menu miPOS\n"
                             "expect-window 零售业务处理\n"
                             "expect sbHintInfo:0 \"\"\n"
                             "close\n");
    const int salesBefore = shop::count(*db, QStringLiteral("XSB"));
    const QSet<QString> before = saleNumbers(*db);
    const double stockBefore = db->scalar(QStringLiteral("SELECT CKKCSL FROM YPDSJB WHERE CKNO = '001' AND SPNO = ?"),
                                          {kProduct}).toDouble();

    QProcess program;
    QVERIFY(startProgram(program, dir, script));
    const auto transcript = [&] { return transcriptOf(dir, program); };

    // Logged in (numbers reserved, snapshot taken) and the till open: the network goes.
    QVERIFY2(waitForFile(dir.filePath(QStringLiteral("cut.waiting")), program), transcript().constData());
    relay.setRefusing(true);
    QVERIFY(touch(dir.filePath(QStringLiteral("cut"))));
    // Twenty sales later, it comes back.
    QVERIFY2(waitForFile(dir.filePath(QStringLiteral("restored.waiting")), program), transcript().constData());
    QCOMPARE(shop::count(*db, QStringLiteral("XSB")), salesBefore);
    relay.setRefusing(false);
    relay.setMode(Relay::Mode(mode), 6);
    QVERIFY(touch(dir.filePath(QStringLiteral("restored"))));
    QVERIFY(program.waitForFinished(180000));
    const QByteArray output = program.readAll();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             (output.right(3000) + "\n--- transcript ---\n" + transcript()).constData());
    QCOMPARE(relay.cuts(), mode == int(Relay::Mode::Pass) ? 0 : 1);

    // On the server: twenty sales, each once, with stock, movements, cost rows and takings.
    QCOMPARE(shop::count(*db, QStringLiteral("XSB")), salesBefore + 20);
    const QSet<QString> numbers = saleNumbers(*db) - before;
    QCOMPARE(numbers.size(), 20);
    for (const QString &no : std::as_const(numbers)) {
        QCOMPARE(shop::count(*db, QStringLiteral("XSB"), QStringLiteral("XSNO = ? AND BNNO = '001' AND SPZE = 20000"), {no}), 1);
        QCOMPARE(shop::count(*db, QStringLiteral("SYYSKB"), QStringLiteral("XSNO = ? AND SKMONEY = 20000"), {no}), 1);
        QCOMPARE(shop::count(*db, QStringLiteral("XSMXB"), QStringLiteral("XSNO = ? AND SPNO = ? AND SPSL = 1"), {no, kProduct}), 1);
        QCOMPARE(shop::count(*db, QStringLiteral("XSCBB"), QStringLiteral("XSNO = ?"), {no}), 1);
        QCOMPARE(shop::count(*db, QStringLiteral("QTJHDMXB"), QStringLiteral("JHDNO = ? AND WLTYPE = '销售'"), {no}), 1);
    }
    QCOMPARE(db->scalar(QStringLiteral("SELECT CKKCSL FROM YPDSJB WHERE CKNO = '001' AND SPNO = ?"), {kProduct}).toDouble(),
             stockBefore - 20);
    QCOMPARE(shop::stockMismatches(*db), QStringList());
    QCOMPARE(shop::overusedLines(*db), QStringList());
    QCOMPARE(shop::receiptUseMismatches(*db), QStringList());
}

// Offline the payment window offers the tenders of the till's snapshot: a stored-value card is refused,
// a bank card with cash and change is taken, and the sale reaches the server with its tender rows.
void TestOfflineTill::splitPaymentWhileOffline()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not under test");
    RelayedShop site;
    QVERIFY(site.ready());
    // The stored-value card in use, so that the window offers it.
    site.db->exec(QStringLiteral("UPDATE FKFS SET SYBZ = 1 WHERE FKNO = '05'"));
    auto &db = site.db;
    // 10 中性笔 at 2.00: 12.00 by bank card, 10.00 cash, 2.00 change.
    const QString script = QStringLiteral("login 001 582\n"
                                          "menu miPOS\n"
                                          "expect-window 零售业务处理\n"
                                          "await cut\n"
                                          "type edOffNO 003\n"
                                          "key edOffNO Enter\n"
                                          "type edProductNo %1\n"
                                          "key edProductNo Enter\n"
                                          "expect edProductName 中性笔\n"
                                          "key edPrice Enter\n"
                                          "type edCount 10\n"
                                          "key edCount Enter\n"
                                          "key - F1\n"
                                          "expect-window 打印零售收款单\n"
                                          "expect lbFalseMoney 20.00\n"
                                          "choose cbTender 05\n"
                                          "type edTenderMoney 5\n"
                                          "key - F2\n"
                                          "message 信息提示 脱机销售时不能使用储值卡付款！\n"
                                          "expect-rows sgTenders 0\n"
                                          "choose cbTender 02\n"
                                          "type edTenderMoney 12\n"
                                          "type edTenderRef 6222\n"
                                          "key - F2\n"
                                          "expect-rows sgTenders 1\n"
                                          "expect edTrueMoney 8.00\n"
                                          "type edTrueMoney 10\n"
                                          "expect lbPayMoney 2.00\n"
                                          "key edTrueMoney Enter\n"
                                          "key bitPrint Enter\n"
                                          "message 信息提示 数据保存成功！\n"
                                          "expect-window 零售业务处理\n"
                                          "expect sbHintInfo:0 \"脱机销售 待上传1笔\"\n"
                                          "await restored\n"
                                          "close\n"
                                          "menu miPOS\n"
                                          "expect-window 零售业务处理\n"
                                          "expect sbHintInfo:0 \"\"\n"
                                          "close\n")
                               .arg(kProduct);
    QSet<QString> sent;
    site.runCutAndRestored(script, sent);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(sent.size(), 1);
    const QString no = *sent.cbegin();
    QVERIFY2(no.startsWith(u'X'), qPrintable(no));
    QCOMPARE(shop::count(*db, QStringLiteral("XSB"), QStringLiteral("XSNO = ? AND SPZE = 200000 AND SKZE = 220000"), {no}), 1);
    QCOMPARE(shop::count(*db, QStringLiteral("SYYSKB"), QStringLiteral("XSNO = ? AND SKMONEY = 200000"), {no}), 1);
    QStringList tenders;
    QSqlQuery q = db->exec(QStringLiteral("SELECT HH, FKNO, CAST(FKJE AS BIGINT), CAST(SFJE AS BIGINT), CKHM FROM XSFKB "
                                          "WHERE XSNO = ? ORDER BY HH"),
                           {no});
    while (q.next())
        tenders << QStringLiteral("%1|%2|%3|%4|%5").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                       q.value(3).toString(), q.value(4).toString());
    QCOMPARE(tenders, (QStringList{QStringLiteral("1|02|120000|120000|6222"), QStringLiteral("2|01|80000|100000|")}));
}

// A held sale recalled at the till and paid while the server is away: clearing the till does not discard it,
// the till does not offer it again once the server is back, and the send removes it with the sale.
void TestOfflineTill::recalledHeldSalePaidOffline()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not under test");
    RelayedShop site;
    QVERIFY(site.ready());
    auto &db = site.db;
    const QString script = QStringLiteral("login 001 582\n"
                                          "menu miPOS\n"
                                          "expect-window 零售业务处理\n"
                                          "type edOffNO 003\n"
                                          "key edOffNO Enter\n"
                                          "type edProductNo %1\n"
                                          "key edProductNo Enter\n"
                                          "expect edProductName 中性笔\n"
                                          "key edPrice Enter\n"
                                          "type edCount 3\n"
                                          "key edCount Enter\n"
                                          "key - F6\n"
                                          "message 信息提示 \"已挂单，挂单号 1\"\n"
                                          "key - F7\n"
                                          "expect-window 挂单列表\n"
                                          "key sgHeldSales Enter\n"
                                          "expect-window 零售业务处理\n"
                                          "expect pnSellsCount 1\n"
                                          "await cut\n"
                                          "key - F1\n"
                                          "expect-window 打印零售收款单\n"
                                          "key edTrueMoney Enter\n"
                                          "key bitPrint Enter\n"
                                          "message 信息提示 数据保存成功！\n"
                                          "expect-window 零售业务处理\n"
                                          "expect sbHintInfo:0 \"脱机销售 待上传1笔\"\n"
                                          "await restored\n"
                                          // Back, but not sent yet: the held sale is still there, and paid.
                                          "key - F7\n"
                                          "message 信息提示 没有挂起的销售单！\n"
                                          "expect-sql \"SELECT COUNT(*) FROM GDB\" 1\n"
                                          "close\n"
                                          "menu miPOS\n"
                                          "expect-window 零售业务处理\n"
                                          "expect sbHintInfo:0 \"\"\n"
                                          "expect-sql \"SELECT COUNT(*) FROM GDB\" 0\n"
                                          "key - F7\n"
                                          "message 信息提示 没有挂起的销售单！\n"
                                          "close\n")
                               .arg(kProduct);
    QSet<QString> sent;
    site.runCutAndRestored(script, sent, [&] {
        // Nothing discarded the held sale while the till was cut off.
        QCOMPARE(shop::count(*db, QStringLiteral("GDB")), 1);
        QCOMPARE(shop::count(*db, QStringLiteral("CZRZB"), QStringLiteral("DXB = 'GDB'")), 0);
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sent.size(), 1);
    const QString no = *sent.cbegin();
    QVERIFY2(no.startsWith(u'X'), qPrintable(no));
    QCOMPARE(shop::count(*db, QStringLiteral("XSMXB"), QStringLiteral("XSNO = ? AND SPNO = ? AND SPSL = 3"), {no, QString(kProduct)}),
             1);
    QCOMPARE(shop::count(*db, QStringLiteral("GDB")), 0);
    QCOMPARE(shop::count(*db, QStringLiteral("GDMXB")), 0);
}

// A till started while the server cannot be reached logs in from its journal (kept by an earlier login
// on the server), sells in offline selling, and the sale reaches the server at the next login on it.
void TestOfflineTill::startedWithoutTheServer()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not under test");
    RelayedShop site;
    QVERIFY(site.ready());
    auto &db = site.db;
    Relay &relay = site.relay;
    const QDir &dir = site.dir;
    const QString online = QStringLiteral("login 001 582\nmenu miPOS\nexpect-window 零售业务处理\nclose\n");
    const auto run = [&](const QString &script) {
        QProcess program;
        if (!startProgram(program, dir, script) || !program.waitForFinished(180000))
            return QByteArray("did not run");
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
            return transcriptOf(dir, program);
        return QByteArray();
    };
    // The first login on the server makes the journal.
    QByteArray failed = run(online);
    QVERIFY2(failed.isEmpty(), failed.constData());
    const QSet<QString> before = saleNumbers(*db);

    relay.setRefusing(true);
    // A wrong password is refused as on the server; the right one opens the till offline.
    failed = run(QStringLiteral("login 001 583\n"
                                "message 信息提示 工号密码输入错误，请重新输入！\n"
                                "login 001 582\n"
                                "menu miPOS\n"
                                "expect-window 零售业务处理\n")
                 + oneSale()
                 + QStringLiteral("expect sbHintInfo:0 \"脱机销售 待上传1笔\"\nclose\n"));
    QVERIFY2(failed.isEmpty(), failed.constData());
    QCOMPARE(saleNumbers(*db), before);

    relay.setRefusing(false);
    failed = run(online);
    QVERIFY2(failed.isEmpty(), failed.constData());
    const QSet<QString> sent = saleNumbers(*db) - before;
    QCOMPARE(sent.size(), 1);
    const QString no = *sent.cbegin();
    QVERIFY2(no.startsWith(u'X'), qPrintable(no));
    QCOMPARE(shop::count(*db, QStringLiteral("XSMXB"), QStringLiteral("XSNO = ? AND SPNO = ?"), {no, QString(kProduct)}), 1);
}

// The connection goes while the main window is open; the cashier who takes over logs in again from the
// till's journal, gets the menu her rights in its snapshot allow (not all commands shut, as the server
// cannot be asked), and the till sells offline: the other windows say they need the server, the till opens
// on its snapshot.
void TestOfflineTill::reloginAfterTheConnectionWent()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not under test");
    RelayedShop site;
    QVERIFY(site.ready());
    Relay &relay = site.relay;
    const QDir &dir = site.dir;
    // 002 陈静 (password 222) may use the till and a few queries; 003's 收货 and the rights window are not hers.
    const QString script = QStringLiteral("login 001 582\n"
                                          "await cut\n"
                                          "answer Yes\n"
                                          "menu miDesOper\n"
                                          "message 信息提示 确定要注销吗？\n"
                                          "menu miAgainLog\n"
                                          "expect-window 重新登录\n"
                                          "login 002 999\n"
                                          "message 信息提示 工号密码输入错误，请重新输入！\n"
                                          "expect-focus edOperatorNo\n"
                                          "login 002 222\n"
                                          "expect-enabled miAgainLog false\n"
                                          "expect-enabled miDesOper true\n"
                                          "expect-enabled miPOS true\n"
                                          "expect-enabled miQyProduct true\n"
                                          "expect-enabled miReceive false\n"
                                          "expect-enabled miRightSet false\n"
                                          // Selling offline now: a query needs the server, the till opens.
                                          "menu miQyProduct\n"
                                          "message 警告 脱机销售中，服务器无法连接：此功能需要连接服务器，请在服务器恢复后再使用！\n"
                                          "menu miPOS\n"
                                          "expect-window 零售业务处理\n"
                                          "expect sbHintInfo:0 \"脱机销售 待上传0笔\"\n"
                                          "close\n");
    QProcess program;
    QVERIFY(startProgram(program, dir, script));
    QVERIFY2(waitForFile(dir.filePath(QStringLiteral("cut.waiting")), program), transcriptOf(dir, program).constData());
    relay.setRefusing(true);
    QVERIFY(touch(dir.filePath(QStringLiteral("cut"))));
    QVERIFY(program.waitForFinished(180000));
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, transcriptOf(dir, program).constData());
}

// The connection goes while the main window is open, and the cashier opens the till without logging in
// again: it opens selling offline, sells, and the other windows say they need the server; once the server
// is back the next opening of the till sends the sale.
void TestOfflineTill::tillOpensOfflineAfterTheConnectionWent()
{
    if (!testdb::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL is not under test");
    RelayedShop site;
    QVERIFY(site.ready());
    auto &db = site.db;
    const QString script = QStringLiteral("login 001 582\n"
                                          "await cut\n"
                                          "menu miPOS\n"
                                          "expect-window 零售业务处理\n"
                                          "expect sbHintInfo:0 \"脱机销售 待上传0笔\"\n")
                           + oneSale()
                           + QStringLiteral("expect sbHintInfo:0 \"脱机销售 待上传1笔\"\n"
                                            "close\n"
                                            "menu miQyProduct\n"
                                            "message 警告 脱机销售中，服务器无法连接：此功能需要连接服务器，请在服务器恢复后再使用！\n"
                                            "await restored\n"
                                            "menu miPOS\n"
                                            "expect-window 零售业务处理\n"
                                            "expect sbHintInfo:0 \"\"\n"
                                            "close\n");
    QSet<QString> sent;
    site.runCutAndRestored(script, sent);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sent.size(), 1);
    const QString no = *sent.cbegin();
    QVERIFY2(no.startsWith(u'X'), qPrintable(no));
    QCOMPARE(shop::count(*db, QStringLiteral("XSMXB"), QStringLiteral("XSNO = ? AND SPNO = ?"), {no, QString(kProduct)}), 1);
}

QTEST_MAIN(TestOfflineTill)
#include "tst_offline_till.moc"
