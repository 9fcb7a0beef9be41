#include "data/ColumnWidths.h"

#include "core/Gbk.h"
#include "data/SchemaSteps.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace schema {

namespace {

QHash<QString, int> readWidths()
{
    QHash<QString, int> widths;
    static const QRegularExpression table(QStringLiteral(R"(CREATE TABLE (\w+) \()"));
    static const QRegularExpression column(QStringLiteral(R"(^\s*(\w+)\s+(?:VAR)?CHAR\((\d+)\))"),
                                           QRegularExpression::MultilineOption);
    for (const char *script : {detail::kTablesV1, detail::kPeriodTablesV2}) {
        const QString text = QString::fromUtf8(script);
        auto tables = table.globalMatch(text);
        while (tables.hasNext()) {
            const auto t = tables.next();
            const qsizetype end = text.indexOf(QStringLiteral(");"), t.capturedEnd());
            const QString body = text.mid(t.capturedEnd(), end - t.capturedEnd());
            auto columns = column.globalMatch(body);
            while (columns.hasNext()) {
                const auto c = columns.next();
                widths.insert(t.captured(1).toUpper() + u'.' + c.captured(1).toUpper(), c.captured(2).toInt());
            }
        }
    }
    return widths;
}

} // namespace

int columnWidth(const QString &table, const QString &column)
{
    static const QHash<QString, int> widths = readWidths();
    return widths.value(table.toUpper() + u'.' + column.toUpper());
}

int widestColumn(const QString &column)
{
    static const QHash<QString, int> widest = [] {
        QHash<QString, int> byName;
        const QHash<QString, int> widths = readWidths();
        for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
            const QString name = it.key().mid(it.key().indexOf(u'.') + 1);
            byName[name] = std::max(byName.value(name), it.value());
        }
        return byName;
    }();
    return widest.value(column.toUpper());
}

TooWide firstTooWide(const QString &table, const QList<std::pair<QString, QString>> &values)
{
    for (const auto &[column, value] : values) {
        const int width = columnWidth(table, column);
        if (width > 0 && gbk::width(value) > width)
            return {column, value, width};
    }
    return {};
}

} // namespace schema
