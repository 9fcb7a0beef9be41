#include "sales/ScanEntry.h"

namespace sales {

std::optional<ScanInput> parseScanInput(const QString &text)
{
    ScanInput in;
    const QString t = text.trimmed();
    const qsizetype star = t.indexOf(u'*');
    if (star < 0) {
        in.code = t;
        return in;
    }
    const QString count = t.left(star).trimmed();
    const auto q = readQuantity(count);
    if (!q || *q < 0)
        return std::nullopt;
    in.count = formatQuantity(*q);
    in.code = t.mid(star + 1).trimmed();
    return in;
}

PriceSanity checkPriceSanity(const QString &price, const QString &catalogPrice)
{
    const QString t = price.trimmed();
    int digits = 0;
    bool onlyDigits = !t.isEmpty();
    for (const QChar c : t) {
        if (c.isDigit())
            ++digits;
        else
            onlyDigits = false;
    }
    if (onlyDigits && digits >= 8)
        return PriceSanity::LooksLikeCode;
    const auto p = Money::parse(t);
    const auto catalog = Money::parse(catalogPrice);
    if (!p || !catalog || !(Money() < *catalog))
        return PriceSanity::Ok;
    try {
        if (catalog->times(Money::fromYuan(kPriceSanityFactor)) < *p)
            return PriceSanity::AboveSanityBound;
    } catch (const MoneyOverflow &) {
        // A bound beyond the range: no price can exceed it.
    }
    return PriceSanity::Ok;
}

QString priceSanityMessage(PriceSanity verdict)
{
    switch (verdict) {
    case PriceSanity::LooksLikeCode:
        return QStringLiteral("商品价格像是商品条码，不能作为价格，请重新输入！");
    case PriceSanity::AboveSanityBound:
        return QStringLiteral("商品价格超过标价的%1倍，请重新输入！").arg(kPriceSanityFactor);
    case PriceSanity::Ok:
        break;
    }
    return QString();
}

bool lineFits(const SellsGrid &grid, const SellsGrid::Entry &entry)
{
    SellsGrid trial = grid;
    trial.addLine(entry);
    try {
        Money total;
        const int n = trial.lineRows();
        for (int r = 1; r <= n; ++r) {
            const auto quantity = readAsMoney(trial.cell(r, SellsGrid::ColCount));
            if (!quantity)
                return false;
            const Money price = readAsMoney(trial.cell(r, SellsGrid::ColPrice)).value_or(Money());
            const Money rate = readAsMoney(trial.cell(r, SellsGrid::ColRebate)).value_or(Money());
            const Money memPrice = readAsMoney(trial.cell(r, SellsGrid::ColMemPrice)).value_or(Money());
            total += price.times(*quantity).times(rate.toDisplayDouble() / 100.0);
            // The amount at the lowest price is stored with the line too.
            (void)memPrice.times(*quantity);
        }
    } catch (const MoneyOverflow &) {
        return false;
    }
    return true;
}

} // namespace sales
