#include "sales/RollPrinter.h"

#include "sales/SaleSave.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <stdexcept>

namespace sales {

namespace {

constexpr int kConnectMs = 3000;
constexpr int kWriteMs = 5000;
constexpr int kSpoolMs = 15000;

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

class CupsRawTransport final : public RollPrinterTransport
{
public:
    explicit CupsRawTransport(QString queue) : m_queue(std::move(queue)) {}
    void send(const QByteArray &bytes) override
    {
        QProcess lp;
        // An argument list, never a command line: the queue name is one argument whatever it holds.
        lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), m_queue, QStringLiteral("-o"), QStringLiteral("raw")});
        if (!lp.waitForStarted(kConnectMs))
            fail(QStringLiteral("无法启动打印命令 lp：%1").arg(lp.errorString()));
        lp.write(bytes);
        lp.closeWriteChannel();
        if (!lp.waitForFinished(kSpoolMs)) {
            lp.kill();
            lp.waitForFinished(1000);
            fail(QStringLiteral("打印队列 %1 无响应").arg(m_queue));
        }
        if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
            fail(QStringLiteral("打印队列 %1 拒绝打印：%2")
                     .arg(m_queue, QString::fromLocal8Bit(lp.readAllStandardError()).trimmed()));
    }

private:
    QString m_queue;
};

class DeviceTransport final : public RollPrinterTransport
{
public:
    explicit DeviceTransport(QString path) : m_path(std::move(path)) {}
    void send(const QByteArray &bytes) override
    {
        QFile device(m_path);
        // ExistingOnly: a printer that is not plugged in must not leave a plain file in /dev.
        if (!device.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered))
            fail(QStringLiteral("无法打开打印机 %1：%2")
                     .arg(m_path, device.exists() ? device.errorString() : QStringLiteral("设备不存在")));
        if (device.write(bytes) != bytes.size())
            fail(QStringLiteral("打印机 %1 写入失败：%2").arg(m_path, device.errorString()));
    }

private:
    QString m_path;
};

class NetworkTransport final : public RollPrinterTransport
{
public:
    NetworkTransport(QString host, quint16 port) : m_host(std::move(host)), m_port(port) {}
    void send(const QByteArray &bytes) override
    {
        QTcpSocket socket;
        socket.connectToHost(m_host, m_port);
        if (!socket.waitForConnected(kConnectMs))
            fail(QStringLiteral("无法连接打印机 %1:%2：%3").arg(m_host).arg(m_port).arg(socket.errorString()));
        socket.write(bytes);
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(kWriteMs))
                fail(QStringLiteral("打印机 %1:%2 未接收数据：%3").arg(m_host).arg(m_port).arg(socket.errorString()));
        }
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(kConnectMs);
    }

private:
    QString m_host;
    quint16 m_port;
};

std::optional<RollReceipt> &lastReceiptSlot()
{
    static std::optional<RollReceipt> last;
    return last;
}

} // namespace

RollPrinterTarget parseRollPrinterTarget(const QString &value)
{
    const QString v = value.trimmed();
    RollPrinterTarget t;
    if (v.isEmpty())
        return t;
    if (v.startsWith(u"cups:") && v.size() > 5) {
        t.kind = RollPrinterTarget::Kind::Cups;
        t.target = v.mid(5);
    } else if (v.startsWith(u'/')) {
        t.kind = RollPrinterTarget::Kind::Device;
        t.target = v;
    } else if (v.startsWith(u"tcp:") && v.size() > 4) {
        t.kind = RollPrinterTarget::Kind::Network;
        QString host = v.mid(4);
        const qsizetype colon = host.lastIndexOf(u':');
        // A bare IPv6 address holds colons of its own; only "host:port" or "[v6]:port" has a port.
        if (colon > 0 && (host.count(u':') == 1 || host.startsWith(u'['))) {
            bool ok = false;
            const uint port = host.mid(colon + 1).toUInt(&ok);
            if (!ok || port == 0 || port > 65535) {
                t.kind = RollPrinterTarget::Kind::Invalid;
                t.target = v;
                return t;
            }
            t.port = quint16(port);
            host = host.left(colon);
        }
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        t.target = host;
    } else {
        t.kind = RollPrinterTarget::Kind::Invalid;
        t.target = v;
    }
    return t;
}

std::unique_ptr<RollPrinterTransport> makeRollPrinterTransport(const RollPrinterTarget &t)
{
    switch (t.kind) {
    case RollPrinterTarget::Kind::Cups:
        return std::make_unique<CupsRawTransport>(t.target);
    case RollPrinterTarget::Kind::Device:
        return std::make_unique<DeviceTransport>(t.target);
    case RollPrinterTarget::Kind::Network:
        return std::make_unique<NetworkTransport>(t.target, t.port);
    case RollPrinterTarget::Kind::Invalid:
        fail(QStringLiteral("票据打印机设置无效：%1").arg(t.target));
    case RollPrinterTarget::Kind::None:
        break;
    }
    fail(QStringLiteral("没有设置票据打印机"));
}

RollPrinterSettings readRollPrinterSettings(Db &db)
{
    RollPrinterSettings s;
    s.target = parseRollPrinterTarget(sysVariable(db, QStringLiteral("ReceiptPrinter")));
    s.paper = rollPaperFromText(sysVariable(db, QStringLiteral("ReceiptPaper")));
    s.cashDrawer = sysVariable(db, QStringLiteral("isCashDrawer")).trimmed() != u"0";
    return s;
}

QByteArray rollPrinterJob(const RollPrinterSettings &settings, const RollReceipt *receipt, bool cashPayment)
{
    QByteArray job;
    if (cashPayment && settings.cashDrawer)
        job += escpos::initialise() + escpos::drawerPulse();
    if (receipt)
        job += rollReceiptBytes(*receipt, settings.paper);
    return job;
}

QString printOnRollPrinter(const RollPrinterSettings &settings, const RollReceipt *receipt, bool cashPayment)
{
    const QByteArray job = rollPrinterJob(settings, receipt, cashPayment);
    if (job.isEmpty())
        return {};
    try {
        makeRollPrinterTransport(settings.target)->send(job);
    } catch (const std::exception &e) {
        const QString reason = QString::fromUtf8(e.what());
        return reason.isEmpty() ? QStringLiteral("打印机无响应") : reason;
    }
    return {};
}

void rememberLastRollReceipt(const RollReceipt &receipt)
{
    lastReceiptSlot() = receipt;
}

std::optional<RollReceipt> lastRollReceipt()
{
    return lastReceiptSlot();
}

} // namespace sales
