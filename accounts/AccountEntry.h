#pragma once

#include "core/Db.h"
#include "core/DocumentSave.h"
#include "core/Money.h"
#include "data/procs/Procedures.h"

#include <QString>

#include <optional>

// A payment to a supplier or a collection from a customer: one hand-made entry on the party's
// settlement ledger, without any widget.
namespace accounts {

using procs::Ledger;

// What differs between the payment and the collection window.
struct LedgerKind
{
    Ledger ledger;
    QString table;        // GYSJSWLB / KHJSWLB
    QString partyColumn;  // CSNO / KHNO
    QString serialType;   // "F" / "K"
    QString sides[2];     // the side items of rgInOrOut by index
    QString noPartyText;  // the message when no party is chosen
};

const LedgerKind &kindOf(Ledger ledger);

// The side item at index 0 lowers the balance, the one at index 1 raises it (both windows).
// Throws MoneyOverflow when the balance leaves money's range.
Money continued(Money lastBalance, Money amount, int sideIndex);
// The message for an amount whose balance leaves money's range.
QString outOfRangeText();

// The window's cells, read once when "存盘" is pressed.
struct EntryDocument
{
    Ledger ledger = Ledger::Supplier;
    QString operatorNo;
    QString partyNo;     // the party list's key; empty when none is chosen
    QString voucherNo;   // edNo
    QString summary;     // edRemark
    QString amountText;  // edMoney
    int sideIndex = 0;   // rgInOrOut
    QString shownBalance; // edYE, as the window computed it
};

enum class EntryStatus {
    Saved,
    NotANumber,     // the amount does not read as money
    NotPositive,    // zero or negative
    OutOfRange,     // the amount, or the balance it makes, lies outside what money can hold; rolled back
    NoParty,
    NoSerialNumber, // the database issued no entry number; rolled back
    Failed,         // the insert was refused; rolled back
    ConnectionLost, // the connection broke before the commit; nothing stored
    Unknown,        // the connection broke at the commit and the entry could not be looked up yet
};

struct EntryResult
{
    EntryStatus status = EntryStatus::Failed;
    QString entryNo;
    Money balance;  // the balance stored with the entry
    QString error;  // the database's text, for diagnosis
    bool saved() const { return status == EntryStatus::Saved; }
};

// The message the window shows for a status (the party message differs per window).
QString entryMessage(Ledger ledger, EntryStatus status);
QString entryMessage(Ledger ledger, const EntryResult &result);

// The saver a window keeps while it lives, so that an entry whose commit outcome was unknown is
// looked up before anything is saved again.
DocumentSave makeEntrySaver(Ledger ledger);

// Checks the cells and stores the entry in one transaction: the entry number is issued inside
// it, the party's latest entry is read under the party's lock and continued by the amount, so
// two tills posting for one party at once each continue the other's balance. The balance stored
// is the one of the party chosen now, whatever the window showed before.
EntryResult saveEntry(Db &db, const EntryDocument &doc, DocumentSave &saver);
EntryResult saveEntry(Db &db, const EntryDocument &doc);

// The party's ledger, newest first (the order in which the entries were written); one value, the
// party's number. CZRQ comes as yyyy-mm-dd hh:mm:ss text on both engines.
QString partyLedgerSql(const Db &db, Ledger ledger);

} // namespace accounts
