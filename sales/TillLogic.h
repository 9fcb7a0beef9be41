#pragma once

#include "core/Money.h"
#include "sales/SellsGrid.h"

#include <QString>

#include <optional>

// The decisions of the tills and their payment windows, free of widgets.
namespace sales {

// Leaving the price field: the price may not be below the product's lowest price.
enum class PriceVerdict { Ok, BelowLowest, Incomplete };
PriceVerdict checkPrice(const QString &price, const QString &lowestPrice);

// Enter in the quantity field, checked in this order.
enum class EntryVerdict {
    Ignore,          // retail: no promoter, nothing happens
    NoCustomer,      // wholesale: no customer chosen
    NoProduct,       // no product looked up for the code in the code field
    BadQuantity,     // quantity or price not a number
    NegativeQuantity,
    AboveSellable,
    Accept
};

struct EntryCheck
{
    TillKind kind = TillKind::Retail;
    bool hasPromoter = false;
    bool hasCustomer = false;
    bool productReady = false; // the code field holds the code last looked up
    QString count;
    QString price;
    bool checkStore = false;   // isCheckStore reads "-1"
    QString sellable;          // the sellable quantity shown
};

EntryVerdict checkEntry(const EntryCheck &check);
// The message the till shows for a verdict (empty when it shows none).
QString entryMessage(EntryVerdict verdict);

// isCheckStore is compared with the exact text "-1".
inline bool isStockChecked(const QString &isCheckStore) { return isCheckStore == QStringLiteral("-1"); }
// The state of "打印票据" from isPrint: no row keeps the design state (ticked); a number
// other than 0 or "True" ticks it, "0"/"False" unticks it; anything unreadable keeps it ticked.
bool printCheckFromSysVariable(const std::optional<QString> &isPrint);

// An amount of cash handed over, received or handed in: it must read as money, be whole cents
// and not be negative, whether it was typed or pasted.
enum class CashVerdict { Ok, NotANumber, Negative, BelowCent };
CashVerdict checkCash(const QString &text);

// The payment window's amounts, all shown as "0.00" text.
class Payment final
{
public:
    explicit Payment(Money total);

    QString totalText() const { return m_total.toString(); }
    // The amount due as the window shows it; the save reads it back from this text.
    QString dueText() const { return m_total.toString(); }
    Money due() const;

    // The change for the amount handed over as typed: "0.00" when it is empty, not a number,
    // negative or below the amount due.
    QString changeText(const QString &handedText) const;

    // The amounts a save records; nullopt when the amount handed over is not a number, is
    // negative or is finer than a cent (such a payment cannot be saved, see checkCash).
    struct Amounts
    {
        Money due;
        Money handed;
        Money change;
        // SYYSKB.SKMONEY: handed over less change.
        Money takings() const { return handed - change; }
        // Wholesale XSB.SKZE: the smaller of amount due and amount handed over.
        Money received() const { return handed < due ? handed : due; }
    };
    std::optional<Amounts> amounts(const QString &handedText) const;
    // The same for an amount already read: nullopt when it is negative or finer than a cent.
    std::optional<Amounts> amounts(Money handed) const;

private:
    Money m_total;
};

} // namespace sales
