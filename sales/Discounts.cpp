/*
 * Works out price cuts and decides who may grant them. readDiscountLimit loads an operator's right
 * and percentage, judgeDiscount weighs a request against them without touching the database, and
 * checkManager runs the same judgement again with the manager's row once his password matches.
 * Both verdict types have a function that turns them into a message, empty when the answer is yes.
 * Computed amounts go through roundToCent, while the limit itself is compared in Money.
 */
#include "sales/Discounts.h"

#include "core/Password.h"

#include <QSqlQuery>

namespace sales {

namespace {

// (before − after) × 100 ≤ before × percent, in exact money.
bool withinPercent(Money before, Money after, int percent)
{
    const Money off = before - after;
    // Multiplying both sides avoids a division that could round at the limit. With 10 percent,
    // 100.00 down to 90.00 compares 1000 with 1000 and passes; down to 89.99 compares 1001 with
    // 1000 and fails.
    return off.times(Money::fromYuan(100)) <= before.times(Money::fromYuan(percent));
}

Money roundToCent(long double raw)
{
    // A raw unit is a hundredth of a cent. Halves round away from zero: raw 1250 is 12.5 cents and
    // returns as 1300, raw -1250 as -1300.
    const long double cents = raw / 100.0L;
    const auto rounded = static_cast<std::int64_t>(cents < 0 ? -std::floor(-cents + 0.5L) : std::floor(cents + 0.5L));
    return Money::fromRaw(rounded * 100);
}

} // namespace

DiscountLimit readDiscountLimit(Db &db, const QString &operatorNo)
{
    // A failing query throws: a lost connection is not the same as an operator without the right.
    DiscountLimit limit;
    // The LEFT JOIN keeps the operator's row when he has no miDiscount entry: RSRIGHT is then NULL
    // and hasRight stays false.
    QSqlQuery q = db.exec(QStringLiteral("SELECT M.ZKXE, R.RSRIGHT FROM BMAN M LEFT JOIN SYSRIGHTSET R "
                                         "ON R.BNNO = M.BNNO AND R.RSFUN = 'miDiscount' WHERE M.BNNO = ?"),
                          {operatorNo});
    if (q.next()) {
        // NULL reads as 0, and a stored 150 counts as 100.
        limit.maxPercent = std::clamp(q.value(0).toInt(), 0, 100);
        limit.hasRight = !q.value(1).isNull() && q.value(1).toInt() != 0;
    }
    q.finish();
    return limit;
}

DiscountVerdict judgeDiscount(const DiscountLimit &limit, const DiscountRequest &r)
{
    if (r.after.isNegative() || r.after > r.before || r.before.isNegative())
        return DiscountVerdict::Invalid;
    // Tested before the equality below, so even an unreduced amount under the floor needs a
    // manager.
    if (r.after < r.lowest)
        return DiscountVerdict::BelowLowest;
    // Nothing taken off needs no right.
    if (r.after == r.before)
        return DiscountVerdict::Allowed;
    if (!limit.hasRight || !withinPercent(r.before, r.after, limit.maxPercent))
        return DiscountVerdict::AboveLimit;
    return DiscountVerdict::Allowed;
}

QString discountMessage(DiscountVerdict verdict)
{
    switch (verdict) {
    case DiscountVerdict::Allowed:
        return {};
    case DiscountVerdict::Invalid:
        return QStringLiteral("折扣无效，请重新输入！");
    case DiscountVerdict::AboveLimit:
        return QStringLiteral("折扣超过您的权限，请主管输入工号和密码！");
    case DiscountVerdict::BelowLowest:
        return QStringLiteral("销售价低于最低销售价格，请主管输入工号和密码！");
    }
    return {};
}

std::optional<Money> discountedAmount(Money before, DiscountKind kind, Money value)
{
    if (value.isNegative() || value.isZero() || before.isNegative())
        return std::nullopt;
    if (kind == DiscountKind::Amount) {
        // Taking off the whole amount passes and leaves zero.
        if (value.raw() % 100 != 0 || value > before)
            return std::nullopt;
        return before - value;
    }
    if (value > Money::fromYuan(100))
        return std::nullopt;
    // The percent is itself a Money, so fractions such as 12.5 work. 15 percent off 19.99 leaves
    // 16.9915, rounded to 16.99.
    const long double left = static_cast<long double>(before.raw()) * (Money::fromYuan(100) - value).raw()
        / Money::fromYuan(100).raw();
    return roundToCent(left);
}

int ratePercent(Money before, Money after)
{
    if (before.isZero() || before.isNegative())
        return 100;
    if (after >= before)
        return 100;
    // Any discount shows below 100, however small.
    const long double p = static_cast<long double>(after.raw()) * 100.0L / before.raw();
    // 999.00 out of 1000.00 is 99.9 and would round to 100, hence the cap at 99.
    return std::min(99, int(std::floor(p + 0.5L)));
}

ManagerVerdict checkManager(Db &db, const QString &managerNo, const QString &password, const DiscountRequest &request)
{
    // A failing query throws (the caller shows the connection error): it is not a wrong password.
    QString hash;
    QSqlQuery q = db.exec(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = ?"), {managerNo.trimmed()});
    if (q.next())
        hash = q.value(0).toString();
    q.finish();
    // An unknown number takes as long as a wrong password and gets the same answer.
    if (hash.isEmpty()) {
        password::verifyUnknown(password);
        return ManagerVerdict::WrongPassword;
    }
    if (!password::verify(hash, password))
        return ManagerVerdict::WrongPassword;
    const DiscountLimit limit = readDiscountLimit(db, managerNo.trimmed());
    // The manager's own limit decides; below the lowest price he overrides the floor, not his limit.
    DiscountRequest asked = request;
    // With a zero floor judgeDiscount cannot answer BelowLowest, because a negative amount is
    // already Invalid.
    asked.lowest = Money();
    // hasRight is tested separately because judgeDiscount allows an unchanged amount even without
    // the right.
    if (!limit.hasRight || judgeDiscount(limit, asked) != DiscountVerdict::Allowed)
        return ManagerVerdict::NotAllowed;
    return ManagerVerdict::Approved;
}

QString managerMessage(ManagerVerdict verdict)
{
    switch (verdict) {
    case ManagerVerdict::Approved:
        return {};
    case ManagerVerdict::WrongPassword:
        return QStringLiteral("主管工号或密码错误！");
    case ManagerVerdict::NotAllowed:
        return QStringLiteral("该主管无权给予此折扣！");
    }
    return {};
}

QList<Money> spreadDiscount(const QList<Money> &amounts, Money newTotal)
{
    QList<Money> out;
    Money total;
    for (Money a : amounts)
        total += a;
    // A zero total would be divided by below; the amounts then come back unchanged and newTotal is
    // not used.
    if (amounts.isEmpty() || total.isZero())
        return amounts;
    Money given;
    for (qsizetype i = 0; i < amounts.size(); ++i) {
        if (i + 1 == amounts.size()) {
            // Three lines of 10.00 brought to 20.00 become 6.67, 6.67 and 6.66.
            out << newTotal - given;
            break;
        }
        const Money part = roundToCent(static_cast<long double>(amounts.at(i).raw()) * newTotal.raw() / total.raw());
        out << part;
        given += part;
    }
    return out;
}

} // namespace sales
