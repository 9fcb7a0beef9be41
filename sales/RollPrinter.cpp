#include "sales/RollPrinter.h"

#include "sales/SaleSave.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QProcess>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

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

// A device is opened without blocking and written against a deadline: a FIFO nobody reads, or a
// printer that stops taking bytes, must not hold the till.
class DeviceTransport final : public RollPrinterTransport
{
public:
    explicit DeviceTransport(QString path) : m_path(std::move(path)) {}
    void send(const QByteArray &bytes) override
    {
        // No O_CREAT: a printer that is not plugged in must not leave a plain file in /dev.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT)
                fail(QStringLiteral("无法打开打印机 %1：设备不存在").arg(m_path));
            if (error == ENXIO)
                fail(QStringLiteral("无法打开打印机 %1：设备未就绪").arg(m_path));
            fail(QStringLiteral("无法打开打印机 %1：%2").arg(m_path, QString::fromLocal8Bit(std::strerror(error))));
        }
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        QElapsedTimer clock;
        clock.start();
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                fail(QStringLiteral("打印机 %1 写入失败：%2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
            const qint64 left = kWriteMs - clock.elapsed();
            pollfd p{fd, POLLOUT, 0};
            const int ready = left > 0 ? ::poll(&p, 1, int(left)) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                fail(QStringLiteral("打印机 %1 无响应（%2 秒内未接收数据）").arg(m_path).arg(kWriteMs / 1000));
            if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                fail(QStringLiteral("打印机 %1 写入失败：连接已断开").arg(m_path));
        }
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
