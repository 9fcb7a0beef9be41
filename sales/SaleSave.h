#pragma once

#include "core/Db.h"
#include "core/DocumentSave.h"
#include "core/Money.h"
#include "data/procs/Batch.h"
#include "sales/SellsGrid.h"
#include "sales/Tenders.h"
#include "sales/TillAudit.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class TfrmDM;

namespace sales {

// One sale line as the save stores it, read once from the grid (columns 1, 2, 3, 4, 5, 10, 12).
struct SaleLine
{
    QString code;
    QString name;
    Money price;            // SPDJ
    Money rebate = Money::fromYuan(100); // the rate in percent (column 4)
    double count = 0;       // SPSL
    QString unit;
    QString staffNo;        // empty: no salesperson (stored as NULL)
    std::optional<Money> labelAmount; // a scale label's or a discounted line: ZJE is this amount
    std::optional<Money> listPrice;   // the catalogue price the line was sold from, when known
    QString approver;                 // ZKSP: the manager who allowed the discount (empty: none)

    // ZKL: the rate as a whole percent.
    int rate() const { return int(rebate.raw() / Money::Scale); }
    // ZJE: count × price × rate ÷ 100, rounded to four decimals as the grid shows it; a scale
    // label's amount as printed.
    Money amount() const;
    // ZKJE: what the line gives off its catalogue price (or its own price when that is not known):
    // a rate or amount taken off, or a price typed below the catalogue price; 0 for none.
    Money discount() const;
};

// Everything a payment window hands to the save, already typed: the amounts read from its labels
// (readAmounts), the sale window's customer fields, store and lines.
struct SaleDocument
{
    TillKind kind = TillKind::Retail;
    QString operatorNo;
    Money due;           // lbFalseMoney
    Money handed;        // edTrueMoney
    QString customerNo;  // "000" at the retail till
    QString customerName;
    QString address;
    QString phone;
    QString storeNo;     // the store list's key when the save began
    QList<SaleLine> lines;
    qint64 heldId = 0;   // the held sale the till recalled for this sale (0: none), deleted with it
    QString memberCardNo; // XSB.HYKH: the member card the sale was sold to (empty: none)
    // Paid by tender lines; none (or one cash line without a reference): all cash, `handed` is the
    // cash handed over and no tender row is written.
    std::optional<SplitPayment> split;
    tillaudit::DeletedLines deletedLines; // lines deleted before payment: one log row with the sale
    // A sale made while the server was unreachable, sent now: stored under the number and the time it
    // was made with; what the store lacks is taken below zero and reported in SaveResult::shortfalls.
    QString offlineSaleNo;
    QDateTime soldAt;
};

// The lines of the grid from row 1 up to the first row with an empty code, each read once: code,
// name and unit trimmed, price and rate as exact money, the quantity as a double.
QList<SaleLine> saleLines(const SellsGrid &grid);

enum class SaveStatus {
    Saved,
    NotANumber,     // the amount handed over does not read as a number
    BadAmount,      // the amount handed over is negative or finer than a cent, or the tenders do not
                    // pay the sale (amountMessage says why): nothing written
    TooWide,        // a text is wider than its column in GBK bytes: nothing written
    NoSerialNumber, // the database issued no sale or movement number
    Failed,         // a statement or a data-module operation failed; rolled back
    AccountFailed,  // wholesale: the customer account entry failed; rolled back
    Shortage,       // the store no longer holds a line's quantity (another till took it); rolled back
    ConnectionLost, // the connection broke before the commit: nothing was stored
    Unknown,        // the connection broke at COMMIT and the database stays unreachable
    AlreadyStored   // an offline sale whose number the server already holds: nothing written again
};

struct SaveResult
{
    SaveStatus status = SaveStatus::Failed;
    QString saleNo;
    QString movementNo;
    QString error; // the database's text, for diagnosis (never shown to the cashier)
    QString shortageMessage; // Shortage: names the product and what is left
    QString amountMessage;   // BadAmount, TooWide: what is wrong, for the cashier
    QList<procs::Shortfall> shortfalls; // an offline sale: what the store lacked (written to TJQHB)
    bool saved() const { return status == SaveStatus::Saved; }
};

// The payment window's two amounts, read once at its edge. When the amount handed over cannot be
// saved, `refusal` holds the save's answer (NotANumber, or BadAmount with its message in
// amountMessage) and the window shows it: nothing is written and no number is used up.
struct EnteredAmounts
{
    Money due;
    Money handed;
    std::optional<SaveResult> refusal;
};
EnteredAmounts readAmounts(const QString &dueText, const QString &handedText);

// The message the payment window shows for a status.
QString saveMessage(SaveStatus status);
// The same with the result's details (the product short of stock, the number to check).
QString saveMessage(const SaveResult &result);

// The saver of the sale documents: one per till, so that a sale whose commit outcome is unknown is
// settled (looked up by its number) before the same sale can be saved again.
DocumentSave makeSaleSaver();

// Stores the sale in one transaction: the takings row (SYYSKB), the sale header (XSB) and its
// lines (XSMXB); when isCheckStore reads "-1" also the cost rows per line (spDayOver, written
// complete with the line's own price) and the "销售" movement rows; wholesale also the customer's
// account entry. Any failure rolls everything back. An amount handed over that is negative or finer
// than a cent is refused (BadAmount) before anything is written, however the document was built.
// The sale and movement numbers are taken inside that transaction (no gap when it fails; through
// procs::takeSerialNos, in the order every document takes its numbers, in one statement that also
// reads isCheckStore as it stands at that moment), the stock rows are locked first in canonical order
// (store, then product code) and read with the cost prices, the receipt lines after them in product
// order, and every refusal is written to the log with its cause. A retail sale whose lines each take
// from their product's oldest open receipt line runs 11 statements, BEGIN and COMMIT included,
// whatever its number of lines (12 when a line spans receipt lines): on PostgreSQL one round trip each.
// Lines deleted before payment add one statement, the audit log's row (named by the sale number).
SaveResult saveSale(Db &db, TfrmDM &dm, const SaleDocument &doc);
SaveResult saveSale(Db &db, TfrmDM &dm, const SaleDocument &doc, DocumentSave &saver);

// A system variable's value read on this connection; empty when missing or unreadable.
QString sysVariable(Db &db, const QString &name);
// The same, telling a missing row from an empty value.
std::optional<QString> sysVariableRow(Db &db, const QString &name);

} // namespace sales
