#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

// Thrown by every Money operation whose result leaves the type's range: an amount is never
// silently wrapped or replaced by zero. Windows catch it and refuse the line or the total.
class MoneyOverflow final : public std::overflow_error
{
public:
    MoneyOverflow() : std::overflow_error("金额超出范围") {}
};

// An exact amount of money: a 64-bit count of ten-thousandths of a yuan.
// There is deliberately no double constructor and no implicit conversion to double;
// rounding happens only at the named points below.
class Money final
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;

    static constexpr Money fromRaw(std::int64_t tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromYuan(std::int64_t yuan)
    {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(yuan, Scale, &r))
            throw MoneyOverflow();
        return Money(r);
    }
    // "12", "12.5", "-0.0001", " 3.14 ". More than four decimals round half away from zero.
    // Returns nullopt for anything that does not read as a number or overflows.
    static std::optional<Money> parse(QStringView text);
    // Reads a stored value (raw ten-thousandths, as every money column holds); null reads as zero.
    static Money fromDb(const QVariant &value);

    constexpr std::int64_t raw() const { return m_raw; }
    // The value to bind for a money column.
    QVariant toDb() const { return QVariant::fromValue<qlonglong>(m_raw); }

    // "0.00" style: two decimals, rounded half away from zero.
    QString toString() const { return toString(2); }
    QString toString(int decimals) const;
    // Rounds to whole cents (half away from zero), as a printed amount shows.
    Money roundedToCents() const;
    // For charts and other display-only uses; never feed the result back into money.
    double toDisplayDouble() const { return double(m_raw) / Scale; }

    // Multiplication by a quantity or a rate; the product is rounded to four decimals.
    // A product outside the range, or a factor that is not a finite number, throws MoneyOverflow.
    Money times(double factor) const;
    Money times(Money factor) const;
    // Division by a quantity, rounded to four decimals; division by zero gives zero (an average
    // of nothing), a quotient outside the range throws MoneyOverflow.
    Money dividedBy(double divisor) const;

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }

    // Checked: a result outside the range throws MoneyOverflow.
    constexpr Money operator-() const
    {
        if (m_raw == INT64_MIN)
            throw MoneyOverflow();
        return Money(-m_raw);
    }
    constexpr Money operator+(Money o) const
    {
        std::int64_t r = 0;
        if (__builtin_add_overflow(m_raw, o.m_raw, &r))
            throw MoneyOverflow();
        return Money(r);
    }
    constexpr Money operator-(Money o) const
    {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(m_raw, o.m_raw, &r))
            throw MoneyOverflow();
        return Money(r);
    }
    constexpr Money &operator+=(Money o) { return *this = *this + o; }
    constexpr Money &operator-=(Money o) { return *this = *this - o; }
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(std::int64_t raw) : m_raw(raw) {}
    std::int64_t m_raw = 0;
};

Q_DECLARE_METATYPE(Money)
