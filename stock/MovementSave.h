#pragma once

#include "core/Money.h"
#include "data/AuditLog.h"
#include "data/procs/Batch.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class Db;
class TfrmDM;

// The stock movement documents as typed values, and their saves. A window parses its grid once
// into one of these documents; the save never reads text again.
namespace stock {

enum class SaveStatus {
    Saved,
    NoLines,  // nothing to save: no number taken, nothing written
    NoNumber, // the database issued no document number; rolled back
    Refused,  // the database refused a line (or the commit); rolled back
    Unknown   // the connection broke at COMMIT and stays broken: number(0) may or may not be stored
};

struct SaveResult
{
    SaveStatus status = SaveStatus::Refused;
    QStringList numbers; // in the order of the serial types asked for
    int refusedLine = -1; // index into the document's lines
    QString error;        // the database's text, for diagnosis
    QString shortage;     // Refused for want of stock: names the product and what is left
    bool saved() const { return status == SaveStatus::Saved; }
    QString number(int i) const { return numbers.value(i); }
};

// One document in one transaction: the numbers of the given serial types, then one call per line in
// the given order; the first refusal rolls everything back. The numbers are taken inside the
// transaction, all at its start and in the one order of procs::takeSerialNos, so a document that is not saved gives its numbers back. A commit whose outcome is
// unknown is settled by looking the document's first number up (DocumentSave, one per kind of
// document in this process): stored is Saved, not stored is Refused, unreachable is Unknown, and
// until it is settled the next save of that kind settles it first instead of saving twice.
using LineSaver = std::function<bool(const QStringList &numbers, int line)>;
SaveResult saveDocument(Db &db, TfrmDM &dm, const QString &operatorNo, const QStringList &serialTypes,
                        const QList<int> &lineOrder, const LineSaver &saveLine);

// The order in which a document's lines are written: by store, then product number, so that two
// documents lock the same stock rows in the same order and wait for each other instead of deadlocking.
// Equal keys keep the document's order.
QList<int> lockOrder(const QList<std::pair<QString, QString>> &storeAndProduct);

struct ReceiptLine
{
    QString productNo;
    QString productName;
    QString unit;
    Money price;
    double quantity = 0;
    QString storeNo;
};
struct ReceiptDocument
{
    QString supplierDocNo;
    QString supplierNo;
    QString handlerNo;
    QDateTime date;
    QString remark;
    QList<ReceiptLine> lines;
    // A row of the audit log written with the receipt, in its transaction, keyed by its number.
    std::optional<audit::Entry> audit;
};
// Numbers "J" (the receipt), "F" (the supplier's account entry), "W" (the movement).
// The receipt is written as a whole (TfrmDM::SaveInStoreDocument), its lines in lock order.
SaveResult saveReceipt(Db &db, TfrmDM &dm, const QString &operatorNo, const ReceiptDocument &doc);

// The lines of a transfer, a display-out or shelf return and a loss are the procedures' own.
using TransferLine = procs::TransferItem;
// Number "W".
SaveResult saveTransfer(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<TransferLine> &lines);

using SampleLine = procs::SampleItem;
// Display-out: numbers "C" and "W", issue kind "出样".
SaveResult saveDisplayOut(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<SampleLine> &lines);
// Shelf return: numbers "t" and "W".
SaveResult saveShelfReturn(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<SampleLine> &lines);

struct ReturnLine
{
    QString productNo;
    QString productName;
    QString unit;
    Money price;
    double quantity = 0;
    QString receiptNo; // the source receipt
    QString saleNo;    // customer returns: the source sale
    QString partyNo;   // the customer or the supplier
    QString storeNo;
};
// Customer return: numbers "c", "K", "W", then one more "K" per further customer of its lines.
SaveResult saveCustomerReturn(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<ReturnLine> &lines);
// Return to supplier: numbers "T", "F", "W", then one more "F" per further supplier of its lines.
SaveResult saveSupplierReturn(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<ReturnLine> &lines);

using LossLine = procs::LossItem;
// Numbers "B" and "W".
SaveResult saveLoss(Db &db, TfrmDM &dm, const QString &operatorNo, const QList<LossLine> &lines);

struct AuditLine
{
    QString receiptSerialNo;
    QString productSerialNo;
    int quantity = 0;
    Money price;
};
// No numbers: each line confirms a pending receipt line.
SaveResult saveAudit(Db &db, TfrmDM &dm, const QList<AuditLine> &lines);

} // namespace stock
