#include "core/Ui.h"
#include "sales/RollPrinter.h"
#include "sales/TillReceipt.h"
#include "tests/beyond/EscPosDecode.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sales;

namespace {

RollReceipt smallReceipt()
{
    RollReceipt r;
    r.shopName = QStringLiteral("小镇超市");
    r.saleNo = QStringLiteral("001X1");
    r.lines = {{QStringLiteral("1"), QStringLiteral("中性笔"), QStringLiteral("1"), QStringLiteral("2"), Money::fromYuan(2)}};
    r.due = Money::fromYuan(2);
    r.handed = Money::fromYuan(5);
    r.change = Money::fromYuan(3);
    return r;
}

RollPrinterSettings settingsFor(const QString &value, bool drawer = true)
{
    RollPrinterSettings s;
    s.target = parseRollPrinterTarget(value);
    s.paper = RollPaper::Mm58;
    s.cashDrawer = drawer;
    return s;
}

// What a printer must be sent for the sample receipt on 58 mm paper, read back as text: for a cash
// sale the drawer's pulse from a reset printer, then the receipt of the golden file.
QString expectedJob(bool cash)
{
    QFile golden(QStringLiteral(TW_BEYOND_DATA "/receipt-58.txt"));
    if (!golden.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1>").arg(golden.fileName());
    return (cash ? QStringLiteral("<ESC @><FS &><ESC p 0 25 250>") : QString()) + QString::fromUtf8(golden.readAll());
}

// The bytes a printer received, read back as text.
QString received(const QByteArray &bytes)
{
    QString error;
    const QString text = escposcheck::decodeEscPos(bytes, &error);
    return error.isEmpty() ? text : QStringLiteral("<not ESC/POS: %1>").arg(error);
}

// A network printer on port 9100 stand-in: accepts one connection and reads until it closes.
QByteArray receiveOneJob(QTcpServer &server)
{
    if (!server.hasPendingConnections() && !server.waitForNewConnection(5000))
        return "<no connection>";
    QTcpSocket *peer = server.nextPendingConnection();
    QByteArray got;
    for (int i = 0; i < 100 && peer->state() == QAbstractSocket::ConnectedState; ++i) {
        peer->waitForReadyRead(50);
        got += peer->readAll();
    }
    got += peer->readAll();
    delete peer;
    return got;
}

} // namespace

class TestRollPrinter : public QObject
{
    Q_OBJECT

private slots:
    void parsesTheTarget_data();
    void parsesTheTarget();
    void drawerPulseOnlyForCash_data();
    void drawerPulseOnlyForCash();
    void networkPrinterGetsTheJob_data();
    void networkPrinterGetsTheJob();
    void offlinePrinterIsReported_data();
    void offlinePrinterIsReported();
    void devicePathIsWrittenDirectly();
    void blockingDeviceDoesNotHoldTheTill_data();
    void blockingDeviceDoesNotHoldTheTill();
    void cupsQueueGetsRawBytesWithoutAShell();
    void cupsRefusalIsReported();
    void refusedReceiptIsOfferedAgain();
    void cashAtTheTills_data();
    void cashAtTheTills();
};

void TestRollPrinter::parsesTheTarget_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("port");
    using K = RollPrinterTarget::Kind;
    QTest::newRow("empty") << QString() << int(K::None) << QString() << 9100;
    QTest::newRow("blank") << QStringLiteral("  ") << int(K::None) << QString() << 9100;
    QTest::newRow("cups") << QStringLiteral("cups:POS58") << int(K::Cups) << QStringLiteral("POS58") << 9100;
    QTest::newRow("cups without queue") << QStringLiteral("cups:") << int(K::Invalid) << QStringLiteral("cups:") << 9100;
    QTest::newRow("device") << QStringLiteral("/dev/usb/lp0") << int(K::Device) << QStringLiteral("/dev/usb/lp0") << 9100;
    QTest::newRow("tcp default port") << QStringLiteral("tcp:192.168.1.50") << int(K::Network) << QStringLiteral("192.168.1.50") << 9100;
    QTest::newRow("tcp with port") << QStringLiteral("tcp:printer.local:9101") << int(K::Network) << QStringLiteral("printer.local") << 9101;
    QTest::newRow("tcp ipv6 with port") << QStringLiteral("tcp:[::1]:9100") << int(K::Network) << QStringLiteral("::1") << 9100;
    QTest::newRow("tcp bare ipv6") << QStringLiteral("tcp:fe80::1") << int(K::Network) << QStringLiteral("fe80::1") << 9100;
    QTest::newRow("tcp port zero") << QStringLiteral("tcp:host:0") << int(K::Invalid) << QStringLiteral("tcp:host:0") << 9100;
    QTest::newRow("tcp port too big") << QStringLiteral("tcp:host:70000") << int(K::Invalid) << QStringLiteral("tcp:host:70000") << 9100;
    QTest::newRow("relative path") << QStringLiteral("lp0") << int(K::Invalid) << QStringLiteral("lp0") << 9100;
}

void TestRollPrinter::parsesTheTarget()
{
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(QString, target);
    QFETCH(int, port);
    const RollPrinterTarget t = parseRollPrinterTarget(value);
    QCOMPARE(int(t.kind), kind);
    QCOMPARE(t.target, target);
    QCOMPARE(int(t.port), port);
}

void TestRollPrinter::drawerPulseOnlyForCash_data()
{
    QTest::addColumn<bool>("cash");
    QTest::addColumn<bool>("drawerOn");
    QTest::addColumn<bool>("withReceipt");
    QTest::addColumn<bool>("pulse");
    QTest::newRow("cash") << true << true << true << true;
    QTest::newRow("cash, receipt not ticked") << true << true << false << true;
    QTest::newRow("on account") << false << true << true << false;
    QTest::newRow("cash, drawer off") << true << false << true << false;
}

void TestRollPrinter::drawerPulseOnlyForCash()
{
    QFETCH(bool, cash);
    QFETCH(bool, drawerOn);
    QFETCH(bool, withReceipt);
    QFETCH(bool, pulse);
    const RollReceipt r = smallReceipt();
    const QByteArray job = rollPrinterJob(settingsFor(QStringLiteral("tcp:127.0.0.1"), drawerOn), withReceipt ? &r : nullptr, cash);
    QCOMPARE(job.contains(escpos::drawerPulse()), pulse);
    QCOMPARE(job.contains(escpos::cut()), withReceipt);
    if (pulse) // the drawer opens before the paper moves
        QVERIFY(job.indexOf(escpos::drawerPulse()) < job.indexOf(char(0x0A)) || !withReceipt);
}

void TestRollPrinter::networkPrinterGetsTheJob_data()
{
    QTest::addColumn<bool>("cash");
    QTest::newRow("cash opens the drawer") << true;
    QTest::newRow("on account does not") << false;
}

void TestRollPrinter::networkPrinterGetsTheJob()
{
    QFETCH(bool, cash);
    QTcpServer printer;
    QVERIFY(printer.listen(QHostAddress::LocalHost, 0));
    const RollPrinterSettings s = settingsFor(QStringLiteral("tcp:127.0.0.1:%1").arg(printer.serverPort()));
    const RollReceipt r = escposcheck::sampleReceipt();
    QCOMPARE(printOnRollPrinter(s, &r, cash), QString());
    const QByteArray got = receiveOneJob(printer);
    QCOMPARE(received(got), expectedJob(cash));
    QCOMPARE(got.contains(escpos::drawerPulse()), cash);
    QVERIFY(got.endsWith(escpos::cut()));
}

void TestRollPrinter::offlinePrinterIsReported_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reasonPart");
    // A port nobody listens on: take one from the system, then close it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 closedPort = probe.serverPort();
    probe.close();
    QTest::newRow("network printer off") << QStringLiteral("tcp:127.0.0.1:%1").arg(closedPort) << QStringLiteral("无法连接打印机");
    QTest::newRow("device unplugged") << QStringLiteral("/nonexistent/usb/lp0") << QStringLiteral("无法打开打印机");
    QTest::newRow("bad setting") << QStringLiteral("printer-1") << QStringLiteral("票据打印机设置无效");
}

void TestRollPrinter::offlinePrinterIsReported()
{
    QFETCH(QString, value);
    QFETCH(QString, reasonPart);
    const RollReceipt r = smallReceipt();
    const QString reason = printOnRollPrinter(settingsFor(value), &r, true);
    QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
    QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/usb/lp0")));
}

void TestRollPrinter::devicePathIsWrittenDirectly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lp0"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly)); // the device node stand-in exists
    }
    const RollReceipt r = escposcheck::sampleReceipt();
    const RollPrinterSettings s = settingsFor(path);
    QCOMPARE(printOnRollPrinter(s, &r, false), QString());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(received(f.readAll()), expectedJob(false));
    // A path that does not exist is reported and not created.
    const QString missing = dir.filePath(QStringLiteral("lp1"));
    QVERIFY(!printOnRollPrinter(settingsFor(missing), &r, false).isEmpty());
    QVERIFY(!QFile::exists(missing));
}

void TestRollPrinter::blockingDeviceDoesNotHoldTheTill_data()
{
    QTest::addColumn<bool>("reader");
    QTest::addColumn<int>("jobBytes");
    QTest::addColumn<QString>("reasonPart");
    // A FIFO that nobody reads blocks a plain open(); one whose reader never reads blocks a plain
    // write() once the pipe is full.
    QTest::newRow("fifoWithoutReader") << false << 0 << QStringLiteral("设备未就绪");
    QTest::newRow("readerNeverReads") << true << (1 << 20) << QStringLiteral("无响应");
}

void TestRollPrinter::blockingDeviceDoesNotHoldTheTill()
{
    QFETCH(bool, reader);
    QFETCH(int, jobBytes);
    QFETCH(QString, reasonPart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lp0"));
    const QByteArray fifo = QFile::encodeName(path);
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const int readEnd = reader ? ::open(fifo.constData(), O_RDONLY | O_NONBLOCK) : -1;
    QVERIFY(!reader || readEnd >= 0);

    const RollReceipt r = smallReceipt();
    const RollPrinterSettings s = settingsFor(path);
    std::atomic<bool> done{false};
    QString reason;
    QStringList asked;
    std::thread till([&] {
        if (jobBytes > 0) {
            try {
                makeRollPrinterTransport(s.target)->send(QByteArray(jobBytes, 'x'));
            } catch (const std::runtime_error &e) {
                reason = QString::fromUtf8(e.what());
            }
        } else {
            // The till's own path: the sale is already stored, the cashier is told and says No.
            ui::setMessageHook([&](const ui::MessageRequest &m) {
                asked << m.text;
                return ui::Answer::No;
            });
            if (!printSaleOnRollPrinter(nullptr, s, r, true, true))
                reason = asked.value(0);
            ui::setMessageHook({});
        }
        done = true;
    });
    // Whatever happens, the thread is freed before the test ends: a reader appears and drains.
    const auto release = qScopeGuard([&] {
        if (!done) {
            const int unblock = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
            char buf[65536];
            while (!done) {
                if (readEnd >= 0)
                    (void)::read(readEnd, buf, sizeof buf);
                if (unblock >= 0)
                    (void)::read(unblock, buf, sizeof buf);
                QThread::yieldCurrentThread();
            }
            if (unblock >= 0)
                ::close(unblock);
        }
        till.join();
        if (readEnd >= 0)
            ::close(readEnd);
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
    if (jobBytes == 0) {
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].startsWith(QStringLiteral("数据保存成功，但票据未能打印！")), qPrintable(asked[0]));
    }
}

void TestRollPrinter::cupsQueueGetsRawBytesWithoutAShell()
{
    // A stand-in lp on PATH records its arguments one per line and the bytes it was given.
    QTemporaryDir dir;
    const QString lp = dir.filePath(QStringLiteral("lp"));
    QFile script(lp);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
                 "cat > \"$(dirname \"$0\")/job\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);

    // A queue name holding shell syntax reaches lp as one plain argument.
    const QString queue = QStringLiteral("POS58;touch pwned $(id)");
    const RollReceipt r = escposcheck::sampleReceipt();
    const RollPrinterSettings s = settingsFor(QStringLiteral("cups:") + queue);
    const QString reason = printOnRollPrinter(s, &r, true);
    qputenv("PATH", oldPath);
    QCOMPARE(reason, QString());

    QFile args(dir.filePath(QStringLiteral("args")));
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(args.readAll()), QStringLiteral("-d\n%1\n-o\nraw\n").arg(queue));
    QFile job(dir.filePath(QStringLiteral("job")));
    QVERIFY(job.open(QIODevice::ReadOnly));
    QCOMPARE(received(job.readAll()), expectedJob(true));
    QVERIFY(!QFile::exists(QStringLiteral("pwned")));
}

void TestRollPrinter::cupsRefusalIsReported()
{
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("lp")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ncat >/dev/null\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
    const RollReceipt r = smallReceipt();
    const QString reason = printOnRollPrinter(settingsFor(QStringLiteral("cups:NOPE")), &r, false);
    qputenv("PATH", oldPath);
    QVERIFY2(reason.contains(QStringLiteral("does not exist")), qPrintable(reason));
    QVERIFY(reason.contains(QStringLiteral("NOPE")));
}

void TestRollPrinter::refusedReceiptIsOfferedAgain()
{
    // The printer is unplugged at the first attempt; the cashier plugs it in and answers Yes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lp0"));
    QStringList asked;
    ui::setMessageHook([&](const ui::MessageRequest &m) {
        asked << m.text;
        QFile plugIn(path);
        plugIn.open(QIODevice::WriteOnly);
        return ui::Answer::Yes;
    });
    const RollReceipt r = escposcheck::sampleReceipt();
    const RollPrinterSettings s = settingsFor(path);
    const bool printed = printSaleOnRollPrinter(nullptr, s, r, true, true);
    ui::setMessageHook({});
    QVERIFY(printed);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0], QStringLiteral("数据保存成功，但票据未能打印！\n无法打开打印机 %1：设备不存在\n是否重新打印？").arg(path));
    QVERIFY(asked[0].endsWith(QStringLiteral("是否重新打印？")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(received(f.readAll()), expectedJob(true));
    QVERIFY(lastRollReceipt().has_value());
    QCOMPARE(lastRollReceipt()->saleNo, r.saleNo);

    // Answered No: nothing more is tried.
    int questions = 0;
    ui::setMessageHook([&](const ui::MessageRequest &) {
        ++questions;
        return ui::Answer::No;
    });
    const bool again = printSaleOnRollPrinter(nullptr, settingsFor(dir.filePath(QStringLiteral("lp9"))), r, true, true);
    ui::setMessageHook({});
    QVERIFY(!again);
    QCOMPARE(questions, 1);
}

void TestRollPrinter::cashAtTheTills_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("handed");
    QTest::addColumn<bool>("cash");
    QTest::newRow("retail") << int(TillKind::Retail) << QStringLiteral("20") << true;
    QTest::newRow("wholesale paid in part") << int(TillKind::Wholesale) << QStringLiteral("60") << true;
    QTest::newRow("wholesale on account") << int(TillKind::Wholesale) << QStringLiteral("0") << false;
    QTest::newRow("wholesale nothing typed") << int(TillKind::Wholesale) << QString() << false;
}

void TestRollPrinter::cashAtTheTills()
{
    QFETCH(int, kind);
    QFETCH(QString, handed);
    QFETCH(bool, cash);
    QCOMPARE(isCashPayment(TillKind(kind), handed), cash);
}

QTEST_MAIN(TestRollPrinter)
#include "tst_rollprinter.moc"
