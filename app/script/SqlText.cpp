#include "app/script/SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <stdexcept>

namespace script {

namespace {

bool isNumericType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString doubleText(double d)
{
    if (d == 0)
        return QStringLiteral("0");
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QString shortestDecimal(const QString &number)
{
    static const QRegularExpression decimal(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const auto m = decimal.match(number);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return number;
    QString whole = m.captured(2);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString fraction = m.captured(3);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString text = whole;
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    if (m.captured(1) == u"-" && text != u"0")
        text.prepend(u'-');
    return text;
}

QString valueText(const QVariant &value, QMetaType columnType)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return doubleText(value.toDouble());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        break;
    }
    if (isNumericType(value.metaType()))
        return value.toString();
    // PostgreSQL hands NUMERIC columns over as their decimal text.
    if (isNumericType(columnType) && value.typeId() == QMetaType::QString)
        return shortestDecimal(value.toString());
    return value.toString();
}

QString queryText(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    QStringList rows;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QStringList cols;
        for (int i = 0; i < rec.count(); ++i)
            cols << valueText(q.value(i), rec.field(i).metaType());
        rows << cols.join(u'|');
    }
    return rows.join(u'\n');
}

} // namespace script
