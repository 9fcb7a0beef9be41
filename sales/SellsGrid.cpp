#include "sales/SellsGrid.h"

#include <QLocale>

#include <cmath>

namespace sales {

std::optional<Money> readAsMoney(const QString &text)
{
    if (auto m = Money::parse(text))
        return m;
    const auto q = readQuantity(text);
    if (!q || std::fabs(*q) > 9.0e14)
        return std::nullopt;
    const long double raw = static_cast<long double>(*q) * Money::Scale;
    return Money::fromRaw(static_cast<std::int64_t>(raw < 0 ? -std::floor(-raw + 0.5L) : std::floor(raw + 0.5L)));
}

Money lineAmount(Money price, Money rate, Money quantity)
{
    const long double v = static_cast<long double>(price.raw()) * rate.raw() / Money::Scale
        * quantity.raw() / Money::Scale / 100.0L;
    if (!(v < 9.2e18L && v > -9.2e18L))
        return Money();
    return Money::fromRaw(static_cast<std::int64_t>(v < 0 ? -std::floor(-v + 0.5L) : std::floor(v + 0.5L)));
}

SellsGrid::SellsGrid(TillKind kind)
    : m_lines(headings(kind) << QString() << QString() << QString() << QString(), ColCode, false)
{
}

std::optional<Money> SellsGrid::labelAmount(int row) const
{
    const QString text = m_lines.cell(row, ColLabelAmount);
    if (text.isEmpty())
        return std::nullopt;
    return Money::parse(text);
}

QStringList SellsGrid::headings(TillKind kind)
{
    return {QString(),
            QStringLiteral("商品编号"),
            QStringLiteral("商品名称"),
            QStringLiteral("商品单价"),
            QStringLiteral("商品折扣"),
            QStringLiteral("商品数量"),
            QStringLiteral("金额"),
            QStringLiteral("会员价"),
            QStringLiteral("会员金额"),
            QStringLiteral("销售类型"),
            QStringLiteral("单位"),
            kind == TillKind::Retail ? QStringLiteral("促销员") : QStringLiteral("销售员"),
            QStringLiteral("工号")};
}

QList<int> SellsGrid::widths(TillKind kind)
{
    if (kind == TillKind::Retail)
        return {2, 84, 100, 59, 0, 51, 55, 0, 0, 64, 0, 48, 0};
    return {2, 84, 114, 59, 0, 51, 55, 0, 0, 64, 0, 46, 0};
}

SellsGrid::AddResult SellsGrid::addLine(const Entry &entry)
{
    const Money rate = readAsMoney(entry.rebate).value_or(Money());
    const Money price = readAsMoney(entry.price).value_or(Money());

    // A member buys at the member price where that is lower: the line is kept and merged at that price.
    QString priceText = entry.price;
    const QString memText = entry.memPrice.isEmpty() ? entry.price : entry.memPrice;
    if (hasMember() && entry.labelAmount.isEmpty()) {
        const auto mem = readAsMoney(memText);
        if (mem && *mem < price)
            priceText = memText;
    }
    const int match = m_lines.findLine([&](const QStringList &line) {
        return line.at(ColCode) == entry.productNo && line.at(ColPrice) == priceText
            && line.at(ColStore) == entry.store && line.at(ColLabelAmount).isEmpty() && entry.labelAmount.isEmpty()
            && line.at(ColApprover) == entry.approver;
    });
    if (match > 0) {
        const double newCount = readQuantity(m_lines.cell(match, ColCount)).value_or(0)
            + readQuantity(entry.count).value_or(0);
        m_lines.setCell(match, ColCount, formatQuantity(newCount));
        const Money unit = lineAmount(readAsMoney(priceText).value_or(price), rate, Money::fromYuan(1));
        m_lines.setCell(match, ColAmount,
                        lineAmount(unit, Money::fromYuan(100), readAsMoney(m_lines.cell(match, ColCount)).value_or(Money()))
                            .toString());
        if (hasMember())
            m_lines.setCell(match, ColMemAmount, m_lines.cell(match, ColAmount));
        return AddResult::Merged;
    }

    const QString memPrice = entry.memPrice.isEmpty() ? entry.price : entry.memPrice;
    const Money quantity = readAsMoney(entry.count).value_or(Money());
    QStringList line(ColPreMemberPrice + 1, QString());
    line[ColCode] = entry.productNo;
    line[ColName] = entry.productName;
    line[ColPrice] = entry.price;
    line[ColRebate] = entry.rebate;
    line[ColCount] = entry.count;
    line[ColAmount] = entry.labelAmount.isEmpty() ? lineAmount(price, rate, quantity).toString() : entry.labelAmount;
    line[ColMemPrice] = memPrice;
    line[ColMemAmount] = lineAmount(readAsMoney(memPrice).value_or(Money()), Money::fromYuan(100), quantity).toString();
    line[ColStore] = entry.store;
    line[ColUnit] = entry.unit;
    line[ColOffName] = entry.offName;
    line[ColOffNo] = entry.offNo;
    line[ColLabelAmount] = entry.labelAmount;
    line[ColListPrice] = entry.listPrice;
    line[ColApprover] = entry.approver;
    line[ColPreMemberPrice] = entry.preMemberPrice;
    m_lines.insertTopLine(line);
    ++m_lineCount;
    if (hasMember())
        applyMemberPrice(1);
    return AddResult::Inserted;
}

bool SellsGrid::deleteLine(int row)
{
    if (m_lineCount <= 0 || !m_lines.deleteLine(row))
        return false;
    --m_lineCount;
    return true;
}

void SellsGrid::clear()
{
    m_lines.clear();
    m_lineCount = 0;
    m_memberCardNo.clear();
}

void SellsGrid::setMember(const QString &cardNo)
{
    m_memberCardNo = cardNo;
    const int n = m_lines.lineRows();
    for (int r = 1; r <= n; ++r)
        applyMemberPrice(r);
}

void SellsGrid::applyMemberPrice(int row)
{
    if (labelAmount(row)) {
        m_lines.setCell(row, ColMemAmount, m_lines.cell(row, ColAmount));
        return;
    }
    const auto price = readAsMoney(m_lines.cell(row, ColPrice));
    const auto mem = readAsMoney(m_lines.cell(row, ColMemPrice));
    if (price && mem && *mem < *price) {
        if (m_lines.cell(row, ColPreMemberPrice).isEmpty())
            m_lines.setCell(row, ColPreMemberPrice, m_lines.cell(row, ColPrice));
        m_lines.setCell(row, ColPrice, m_lines.cell(row, ColMemPrice));
        // The member price is the member's own price, not a cashier's discount: discounts are measured from it.
        m_lines.setCell(row, ColListPrice, m_lines.cell(row, ColMemPrice));
        const Money rate = readAsMoney(m_lines.cell(row, ColRebate)).value_or(Money());
        const Money quantity = readAsMoney(m_lines.cell(row, ColCount)).value_or(Money());
        m_lines.setCell(row, ColAmount, lineAmount(*mem, rate, quantity).toString());
    }
    m_lines.setCell(row, ColMemAmount, m_lines.cell(row, ColAmount));
}

Money SellsGrid::memberSaving() const
{
    Money saving;
    const int n = m_lines.lineRows();
    for (int r = 1; r <= n; ++r) {
        const auto listPrice = readAsMoney(m_lines.cell(r, ColPreMemberPrice));
        if (!listPrice)
            continue;
        const Money rate = readAsMoney(m_lines.cell(r, ColRebate)).value_or(Money());
        const Money quantity = readAsMoney(m_lines.cell(r, ColCount)).value_or(Money());
        const Money sold = readAsMoney(m_lines.cell(r, ColPrice)).value_or(Money());
        saving += lineAmount(*listPrice, rate, quantity) - lineAmount(sold, rate, quantity);
    }
    return saving;
}

bool SellsGrid::setDiscountedAmount(int row, Money amount, int rate, const QString &approver)
{
    if (!m_lines.isLineRow(row))
        return false;
    m_lines.setCell(row, ColAmount, amount.toString());
    m_lines.setCell(row, ColLabelAmount, amount.toString());
    m_lines.setCell(row, ColRebate, QString::number(rate));
    if (!approver.isEmpty())
        m_lines.setCell(row, ColApprover, approver);
    return true;
}

double SellsGrid::soldQuantity(const QString &productNo) const
{
    return m_lines.sumQuantity(ColCount, [&](const QStringList &line) { return line.at(ColCode) == productNo; });
}

Money SellsGrid::total() const
{
    Money sum;
    const int n = m_lines.lineRows();
    for (int r = 1; r <= n; ++r) {
        const QStringList &line = m_lines.row(r);
        if (const auto fixed = labelAmount(r)) {
            sum += *fixed;
            continue;
        }
        const Money price = readAsMoney(line.at(ColPrice)).value_or(Money());
        const Money rate = readAsMoney(line.at(ColRebate)).value_or(Money());
        const Money quantity = readAsMoney(line.at(ColCount)).value_or(Money());
        sum += lineAmount(price, rate, quantity);
    }
    return sum;
}

QStringList SellsGrid::distinctOffNames() const
{
    QStringList names;
    const int n = m_lines.lineRows();
    for (int r = 1; r <= n; ++r) {
        const QString name = m_lines.cell(r, ColOffName).trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

} // namespace sales
