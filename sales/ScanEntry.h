#pragma once

#include "core/Money.h"
#include "sales/SellsGrid.h"

#include <QString>

#include <optional>

// Entry at a till fed by a barcode scanner: the scanner types a code and one Enter at full
// speed, so a code must never land in the price or quantity, and a line that cannot be
// priced within the money range is refused before anything is added.
namespace sales {

// The system variable that switches quick scan on ("-1", as the other switches); off when it
// is missing or reads anything else.
inline const QString kQuickScanVariable = QStringLiteral("isQuickScan");
inline bool isQuickScanOn(const QString &value) { return value.trimmed() == QStringLiteral("-1"); }

// What the code box holds in quick scan: an optional quantity typed before the scan with '*'
// ("6*6921002000017") and the code. nullopt when the quantity part does not read.
struct ScanInput
{
    QString code;
    QString count = QStringLiteral("1");
};
std::optional<ScanInput> parseScanInput(const QString &text);

// The largest multiple of the catalogue price a typed price may reach.
constexpr int kPriceSanityFactor = 100;

enum class PriceSanity {
    Ok,
    LooksLikeCode,   // only digits and at least eight of them: a scanned code, not a price
    AboveSanityBound // more than kPriceSanityFactor times the product's catalogue price
};
// A typed price against the product's catalogue price (BZJG) as the fields hold them. A price
// that does not read is left to the ordinary checks.
PriceSanity checkPriceSanity(const QString &price, const QString &catalogPrice);
QString priceSanityMessage(PriceSanity verdict);

// True when the grid with the entry added keeps every line amount and the sale total inside
// the money range and the quantity readable as money.
bool lineFits(const SellsGrid &grid, const SellsGrid::Entry &entry);
inline QString lineOverflowMessage()
{
    return QStringLiteral("金额超出范围，该商品未加入，请检查单价和数量！");
}
inline QString totalOverflowMessage()
{
    return QStringLiteral("合计金额超出范围，不能收银！");
}

} // namespace sales
