#pragma once

#include "core/Db.h"
#include "core/Money.h"
#include "sales/SellsGrid.h"

#include <QDate>
#include <QList>
#include <QString>

// The tenders a sale is paid with (table FKFS) and the split of one payment over them, free of
// widgets: the payment windows show what this decides.
namespace sales {

inline constexpr char16_t kCashTender[] = u"01";
inline constexpr char16_t kStoredValueTender[] = u"05";
inline constexpr char16_t kOnAccountTender[] = u"06";

struct Tender
{
    QString code;
    QString name;
    bool givesChange = false;   // ZLBZ: change is paid from this tender (cash)
    bool opensDrawer = false;   // QXBZ
    bool inUse = true;          // SYBZ
    bool wholesaleOnly = false; // PFBZ
};

// Every tender, by code; throws DbError when the table cannot be read.
QList<Tender> readTenders(Db &db);
// The tenders a payment window offers as lines: in use, not wholesale-only at the retail till, and
// never "on account", which is what a wholesale payment leaves unpaid.
QList<Tender> offeredTenders(const QList<Tender> &all, TillKind kind);

struct TenderLine
{
    QString code;
    Money amount;      // what the customer tendered by it (cash: as handed over)
    QString reference; // last digits of the card, the payment's transaction number, ...
};

// One row of XSFKB: what the sale took by a tender.
struct StoredTender
{
    QString code;
    Money taken;    // FKJE: cash net of change; on account: the part not paid
    Money tendered; // SFJE
    QString reference;
};

// What a cashier took by one tender.
struct TenderTaking
{
    QString code;
    QString name;
    Money due;
};
// A cashier's takings of a day per tender, in tender order: a sale paid by several tenders counts
// each of them (cash net of change), a sale paid in cash alone counts its takings as cash; on
// account is no takings and is not listed. openOnly: only the takings not handed in; onlySales:
// only these sales (empty: every sale of the day).
QList<TenderTaking> takingsByTender(Db &db, const QString &cashierNo, const QDate &day, bool openOnly,
                                    const QStringList &onlySales = {});

// What the lines take from one stored-value card (tender "05" lines with that card number).
Money takenFromStoreCard(const QList<TenderLine> &lines, const QString &cardNo);

enum class TenderVerdict {
    Ok,
    Empty,          // no line
    BadAmount,      // an amount that is zero, negative or finer than a cent
    UnknownTender,  // a code that is not offered at this till
    NonCashOver,    // the tenders that give no change exceed the amount due
    Short,          // retail: the tenders do not cover the amount due
    ReferenceTooLong
};

class SplitPayment final
{
public:
    SplitPayment(TillKind kind, Money due, QList<Tender> tenders);

    void setLines(QList<TenderLine> lines) { m_lines = std::move(lines); }
    const QList<TenderLine> &lines() const { return m_lines; }
    Money due() const { return m_due; }

    TenderVerdict check() const;
    QString message(TenderVerdict verdict) const;

    Money tendered() const;
    // Change comes only from the tenders that give it; 0 while the tenders are short.
    Money change() const;
    // SYYSKB.SKMONEY: what the cashier took in.
    Money takings() const { return tendered() - change(); }
    // Wholesale: what the customer still owes (the rest goes on account); 0 at retail.
    Money onAccount() const;
    // One cash line without a reference: the sale is stored as an all-cash sale, with no tender rows.
    bool allCash() const;
    bool opensDrawer() const;
    // The rows the save writes (the on-account rest of a wholesale sale included), in line order.
    QList<StoredTender> stored() const;

    const Tender *tender(const QString &code) const;

private:
    TillKind m_kind;
    Money m_due;
    QList<Tender> m_tenders;
    QList<TenderLine> m_lines;
};

} // namespace sales
