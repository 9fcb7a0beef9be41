#pragma once

#include "sales/EscPosReceipt.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class Db;

// Where the roll printer's bytes go, chosen by the system variable ReceiptPrinter:
//   empty             no roll printer: the till prints as before;
//   cups:QUEUE        a CUPS queue in raw mode (lp -d QUEUE -o raw, started without a shell);
//   /dev/usb/lp0      a device path, opened directly;
//   tcp:HOST[:PORT]   a network printer's raw port (9100 when no port is given).
namespace sales {

struct RollPrinterTarget
{
    enum class Kind { None, Cups, Device, Network, Invalid };
    Kind kind = Kind::None;
    QString target; // queue, path or host; for Invalid the value as read
    quint16 port = 9100;
};

RollPrinterTarget parseRollPrinterTarget(const QString &value);

// Sends a job's bytes to the printer in one piece. Throws std::runtime_error with a readable
// text when the printer does not take them (missing, offline, refused, timed out).
class RollPrinterTransport
{
public:
    virtual ~RollPrinterTransport() = default;
    virtual void send(const QByteArray &bytes) = 0;
};

// Throws std::runtime_error for a target of kind None or Invalid.
std::unique_ptr<RollPrinterTransport> makeRollPrinterTransport(const RollPrinterTarget &target);

struct RollPrinterSettings
{
    RollPrinterTarget target;
    RollPaper paper = RollPaper::Mm80;
    bool cashDrawer = true; // isCashDrawer: "0" turns the drawer pulse off
    bool configured() const { return target.kind != RollPrinterTarget::Kind::None; }
};

// ReceiptPrinter, ReceiptPaper ("58" or "80") and isCashDrawer, read on this connection.
RollPrinterSettings readRollPrinterSettings(Db &db);

// The bytes of one job: the drawer pulse first (so that the drawer opens while the receipt
// prints) when the payment was in cash and the drawer is on, then the receipt when there is one.
QByteArray rollPrinterJob(const RollPrinterSettings &settings, const RollReceipt *receipt, bool cashPayment);

// Builds the job and sends it; returns the printer's reason on failure, empty on success.
// An empty job (no receipt, no pulse) sends nothing.
QString printOnRollPrinter(const RollPrinterSettings &settings, const RollReceipt *receipt, bool cashPayment);

// The receipt printed last on this till (for "重印"); empty before the first one.
void rememberLastRollReceipt(const RollReceipt &receipt);
std::optional<RollReceipt> lastRollReceipt();

} // namespace sales
