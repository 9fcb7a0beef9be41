#include "core/Money.h"

#include <cmath>
#include <limits>

namespace {

std::int64_t roundHalfAway(long double v)
{
    return static_cast<std::int64_t>(v < 0 ? -std::floor(-v + 0.5L) : std::floor(v + 0.5L));
}

// Every finite long double strictly inside these bounds rounds to a representable count.
bool fitsInt64(long double v)
{
    return v < 9.2e18L && v > -9.2e18L;
}

std::int64_t checkedRound(long double v)
{
    if (!std::isfinite(v) || !fitsInt64(v))
        throw MoneyOverflow();
    return roundHalfAway(v);
}

} // namespace

std::optional<Money> Money::parse(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++i;
    }
    std::int64_t whole = 0;
    int wholeDigits = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        if (whole > (std::numeric_limits<std::int64_t>::max() / Scale - 9) / 10)
            return std::nullopt;
        whole = whole * 10 + (t[i].unicode() - u'0');
        ++wholeDigits;
        ++i;
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            const int d = t[i].unicode() - u'0';
            if (fracDigits < 4)
                frac = frac * 10 + d;
            else if (fracDigits == 4)
                roundUp = d >= 5;
            ++fracDigits;
            ++i;
        }
    }
    if (i != t.size() || (wholeDigits == 0 && fracDigits == 0))
        return std::nullopt;
    for (int k = std::min(fracDigits, 4); k < 4; ++k)
        frac *= 10;
    std::int64_t raw = whole * Scale + frac + (roundUp ? 1 : 0);
    return Money(negative ? -raw : raw);
}

Money Money::fromDb(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return Money();
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    if (ok)
        return Money(v);
    // Some drivers hand back numerics as text ("125000" or "125000.0").
    return Money(checkedRound(value.toString().toDouble()));
}

QString Money::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    std::int64_t div = 1;
    for (int k = decimals; k < 4; ++k)
        div *= 10;
    std::int64_t a = m_raw < 0 ? -m_raw : m_raw;
    a = (a + div / 2) / div; // half away from zero on the magnitude
    std::int64_t unit = 1;
    for (int k = 0; k < decimals; ++k)
        unit *= 10;
    QString s = QString::number(a / unit);
    if (decimals > 0)
        s += u'.' + QString::number(a % unit).rightJustified(decimals, u'0');
    if (m_raw < 0 && a != 0)
        s.prepend(u'-');
    return s;
}

Money Money::roundedToCents() const
{
    if (m_raw < -INT64_MAX + 50 || m_raw > INT64_MAX - 50)
        throw MoneyOverflow();
    const std::int64_t a = m_raw < 0 ? -m_raw : m_raw;
    const std::int64_t r = (a + 50) / 100 * 100;
    return Money(m_raw < 0 ? -r : r);
}

Money Money::times(double factor) const
{
    const long double v = static_cast<long double>(m_raw) * static_cast<long double>(factor);
    if (!std::isfinite(v) || !fitsInt64(v))
        throw MoneyOverflow();
    // Quantities come from decimal text; strip the binary noise before rounding (3 * 0.1 -> 0.3).
    const long double cleaned = std::round(v * 1e6L) / 1e6L;
    return Money(checkedRound(cleaned));
}

Money Money::times(Money factor) const
{
    const long double v = static_cast<long double>(m_raw) * factor.m_raw / Scale;
    return Money(checkedRound(v));
}

Money Money::dividedBy(double divisor) const
{
    if (divisor == 0 || !std::isfinite(divisor))
        return Money();
    const long double v = static_cast<long double>(m_raw) / divisor;
    if (!std::isfinite(v) || !fitsInt64(v))
        throw MoneyOverflow();
    return Money(checkedRound(std::round(v * 1e6L) / 1e6L));
}
