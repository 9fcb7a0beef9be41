#include "reports/engine/Format.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace reports {

Money moneyOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    return Money::fromDb(value);
}

QString quantityText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Fifteen significant digits hide the binary noise of sums such as 0.1 + 0.2.
    return QString::number(value, 'g', 15);
}

QString formatValue(const QVariant &value, Format format)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (format) {
    case Format::Money:
        return moneyOf(value).toString();
    case Format::Quantity: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? quantityText(d) : value.toString();
    }
    case Format::Date:
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return value.toString();
    case Format::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return value.toString();
    case Format::Auto:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return quantityText(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        if (value.metaType() == QMetaType::fromType<Money>())
            return value.value<Money>().toString();
        return value.toString();
    }
}

} // namespace reports
