#pragma once

#include "core/Db.h"
#include "core/Money.h"
#include "sales/SellsGrid.h"

#include <QList>
#include <QString>

#include <optional>

// Discounts at the till, free of widgets: a line discount, a whole-sale discount (percent or
// amount) and a price typed below the catalogue price are each limited by the operator's right
// ("miDiscount") and his largest discount in percent (BMAN.ZKXE); above it, or below the lowest
// allowed price, a manager who may give it approves with his number and password.
namespace sales {

struct DiscountLimit
{
    bool hasRight = false;
    int maxPercent = 0;
};

// The operator's right and limit; no right and 0 for an unknown operator. A failing query throws its
// DbError (the connection went): that is not an operator without the right.
DiscountLimit readDiscountLimit(Db &db, const QString &operatorNo);

// A discount asked for: the amount before it, after it, and the amount at the lowest allowed price.
struct DiscountRequest
{
    Money before;
    Money after;
    Money lowest;
};

enum class DiscountVerdict {
    Allowed,
    Invalid,        // nothing to take off, more than the amount, or a percent outside 0..100
    AboveLimit,     // above the operator's limit (or he has no right): a manager must approve
    BelowLowest     // below the lowest allowed price: only a manager may allow it
};

DiscountVerdict judgeDiscount(const DiscountLimit &limit, const DiscountRequest &request);
QString discountMessage(DiscountVerdict verdict);

enum class DiscountKind { Percent, Amount };
// The amount after taking a percent (rounded to the cent) or an amount off; nullopt when the value
// is not above zero, is not whole cents, or takes more than the amount (a percent above 100).
std::optional<Money> discountedAmount(Money before, DiscountKind kind, Money value);

// The rate the line stores (XSMXB.ZKL), a whole percent of what is left: 100 for no discount.
int ratePercent(Money before, Money after);

enum class ManagerVerdict {
    Approved,
    WrongPassword,  // an unknown number or a wrong password: the same answer for both
    NotAllowed      // the manager's own right or limit does not cover this discount
};
ManagerVerdict checkManager(Db &db, const QString &managerNo, const QString &password, const DiscountRequest &request);
QString managerMessage(ManagerVerdict verdict);

// A whole-sale discount spread over the lines in proportion to their amounts, rounded to the
// cent; the last line takes what rounding leaves, so the lines add up to the new total exactly.
QList<Money> spreadDiscount(const QList<Money> &amounts, Money newTotal);

} // namespace sales
