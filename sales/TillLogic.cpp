/*
 * Holds the till's decisions as functions of the texts in its fields, so the windows only show
 * messages and move the focus. Numbers arrive as typed and are parsed here; text that does not
 * parse gets a verdict or an empty result, never a guessed amount. Payment turns the total and the
 * cash handed over into due, change and takings.
 */
#include "sales/TillLogic.h"

namespace sales {

PriceVerdict checkPrice(const QString &price, const QString &lowestPrice)
{
    const auto p = Money::parse(price);
    const auto lowest = Money::parse(lowestPrice);
    if (!p || !lowest)
        return PriceVerdict::Incomplete;
    // Equal prices pass: with a lowest price of 10, 10 is Ok and 9.99 is BelowLowest.
    return *p < *lowest ? PriceVerdict::BelowLowest : PriceVerdict::Ok;
}

EntryVerdict checkEntry(const EntryCheck &check)
{
    if (check.kind == TillKind::Retail && !check.hasPromoter)
        return EntryVerdict::Ignore;
    if (check.kind == TillKind::Wholesale && !check.hasCustomer)
        return EntryVerdict::NoCustomer;
    if (!check.productReady)
        return EntryVerdict::NoProduct;
    const auto count = readQuantity(check.count);
    if (!count)
        return EntryVerdict::BadQuantity;
    if (*count < 0)
        return EntryVerdict::NegativeQuantity;
    if (!Money::parse(check.price))
        return EntryVerdict::BadQuantity;
    // A sellable text that is no number counts as 0, so a count of 1 is then refused while 0 still
    // passes.
    if (check.checkStore && readQuantity(check.sellable).value_or(0) < *count)
        return EntryVerdict::AboveSellable;
    return EntryVerdict::Accept;
}

QString entryMessage(EntryVerdict verdict)
{
    switch (verdict) {
    case EntryVerdict::NoCustomer:
        return QStringLiteral("数据不全，请重新输入供应商！");
    case EntryVerdict::BadQuantity:
        return QStringLiteral("输入非法数量数据，请重新输入！");
    case EntryVerdict::NegativeQuantity:
        return QStringLiteral("数量不能输入负数，请重新输入！");
    case EntryVerdict::AboveSellable:
        return QStringLiteral("销售数量大于可销售数量，请重新录入！");
    case EntryVerdict::Ignore:
    case EntryVerdict::NoProduct:
    case EntryVerdict::Accept:
        break;
    }
    return QString();
}

bool printCheckFromSysVariable(const std::optional<QString> &isPrint)
{
    if (!isPrint)
        return true;
    const QString t = isPrint->trimmed();
    if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto n = readQuantity(t))
        return *n != 0;
    return true;
}

CashVerdict checkCash(const QString &text)
{
    const auto m = Money::parse(text);
    if (!m)
        return CashVerdict::NotANumber;
    if (m->isNegative())
        return CashVerdict::Negative;
    // raw() counts ten-thousandths, so a whole cent is a multiple of 100: 12.34 is 123400 and
    // passes, 12.345 is 123450 and is refused.
    if (m->raw() % 100 != 0)
        return CashVerdict::BelowCent;
    return CashVerdict::Ok;
}

Payment::Payment(Money total) : m_total(total) {}

Money Payment::due() const
{
    return Money::parse(dueText()).value_or(Money());
}

QString Payment::changeText(const QString &handedText) const
{
    const auto handed = Money::parse(handedText);
    const Money due = this->due();
    if (!handed || handed->isNegative() || *handed < due)
        return QStringLiteral("0.00");
    return (*handed - due).toString();
}

std::optional<Payment::Amounts> Payment::amounts(const QString &handedText) const
{
    const auto handed = Money::parse(handedText);
    if (!handed || checkCash(handedText) != CashVerdict::Ok)
        return std::nullopt;
    return amounts(*handed);
}

std::optional<Payment::Amounts> Payment::amounts(Money handed) const
{
    if (handed.isNegative() || handed.raw() % 100 != 0)
        return std::nullopt;
    Amounts a;
    a.due = due();
    a.handed = handed;
    // Due 50 and handed 100 give change 50 and takings 50; handed 30 gives change 0, takings 30
    // and received 30.
    a.change = handed < a.due ? Money() : handed - a.due;
    return a;
}

} // namespace sales
