#pragma once

#include "core/Money.h"
#include "reports/engine/Layout.h"

#include <QString>
#include <QVariant>

namespace reports {

// A money value of a row: a Money, or raw ten-thousandths as every money column holds them.
Money moneyOf(const QVariant &value);
// A quantity in its shortest general form: "3", "2.5", "-0.125".
QString quantityText(double value);
// The printed text of a value; null prints as nothing.
QString formatValue(const QVariant &value, Format format);

} // namespace reports
