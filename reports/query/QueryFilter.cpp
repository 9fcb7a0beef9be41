#include "reports/query/QueryFilter.h"

#include "core/DateText.h"
#include "core/Money.h"
#include "core/Settings.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <exception>

namespace query {

namespace {

constexpr int LikeIndex = 6;
constexpr int NotLikeIndex = 7;

QChar upperAscii(QChar ch)
{
    return (ch >= u'a' && ch <= u'z') ? QChar(ch.unicode() - (u'a' - u'A')) : ch;
}

// The typed text with A-Z folded to upper case, as the column is folded in the statement.
QString foldedText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text)
        out += upperAscii(ch);
    return out;
}

bool hasAsciiLetter(const QString &text)
{
    for (const QChar ch : text) {
        if (upperAscii(ch) >= u'A' && upperAscii(ch) <= u'Z')
            return true;
    }
    return false;
}

// The text of a pattern that matches the typed text literally, with A-Z folded to upper case.
QString likeLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == u'\\' || ch == u'%' || ch == u'_')
            out += u'\\';
        out += upperAscii(ch);
    }
    return out;
}

// More decimals than money holds would be rounded away and find other rows.
bool hasMoreThanFourDecimals(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(u'.');
    return dot >= 0 && t.size() - dot - 1 > 4;
}

bool isPattern(int compare)
{
    return compare == LikeIndex || compare == NotLikeIndex;
}

} // namespace

QString messageText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NoCondition:
        return QStringLiteral("请输入查询条件!");
    case Outcome::Mismatch:
        return QStringLiteral("比较类型匹配错误！请重新输入条件");
    case Outcome::Irregular:
        return QStringLiteral("查询条件不规范，请重新输入！");
    case Outcome::Done:
        break;
    }
    return {};
}

const QStringList &QueryFilter::compareItems()
{
    static const QStringList items{QStringLiteral("等于"),   QStringLiteral("大于"),   QStringLiteral("大于等于"),
                                   QStringLiteral("小于"),   QStringLiteral("小于等于"), QStringLiteral("不等于"),
                                   QStringLiteral("包含"),   QStringLiteral("不包含")};
    return items;
}

const QStringList &QueryFilter::logicItems()
{
    static const QStringList items{QStringLiteral("或者"), QStringLiteral("并且")};
    return items;
}

const QStringList &QueryFilter::compareOps()
{
    static const QStringList ops{QStringLiteral("="),  QStringLiteral(">"),        QStringLiteral(">="),
                                 QStringLiteral("<"),  QStringLiteral("<="),       QStringLiteral("<>"),
                                 QStringLiteral("like"), QStringLiteral("not like"), QStringLiteral("or"),
                                 QStringLiteral("and")};
    return ops;
}

void QueryFilter::setColumns(QList<Column> columns)
{
    m_columns = std::move(columns);
}

int QueryFilter::columnIndex(const QString &name) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void QueryFilter::setBaseSql(const QString &sql)
{
    m_baseSql = sql;
    m_workSql = sql;
}

void QueryFilter::updateLogicEnabled()
{
    m_logicEnabled = !itemText.isEmpty() && !compareText.isEmpty() && !contentText.isEmpty();
}

Outcome QueryFilter::buildValue(int column, int compare, const QString &text, Value &value) const
{
    const QString marker = QStringLiteral("?");
    switch (m_columns.at(column).kind) {
    case FieldKind::DateTime: {
        // Read in the short date format first: a non-date is irregular whatever the comparison.
        const QDate date = settings::readShortDate(text);
        if (!date.isValid())
            return Outcome::Irregular;
        if (isPattern(compare))
            return Outcome::Mismatch;
        value = {marker, date};
        return Outcome::Done;
    }
    case FieldKind::Text:
        if (isPattern(compare))
            value = {QStringLiteral(" ?"), QVariant(u'%' + likeLiteral(text) + u'%')};
        else
            value = {marker, foldedText(text)};
        return Outcome::Done;
    case FieldKind::Money: {
        if (isPattern(compare))
            return Outcome::Mismatch;
        const std::optional<Money> m = Money::parse(text);
        if (!m || hasMoreThanFourDecimals(text))
            return Outcome::Irregular;
        value = {marker, m->toDb()};
        return Outcome::Done;
    }
    case FieldKind::Integer:
    case FieldKind::Float:
    case FieldKind::Bool: {
        if (isPattern(compare))
            return Outcome::Mismatch;
        bool ok = false;
        const double number = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(number))
            return Outcome::Irregular;
        const bool whole = std::trunc(number) == number && std::fabs(number) < 9.0e15;
        value = {marker, whole ? QVariant(qlonglong(number)) : QVariant(number)};
        return Outcome::Done;
    }
    }
    return Outcome::Irregular;
}

// Every comparison of a text column ignores the case of the letters A-Z and nothing else, on
// both engines: the column and the typed text are both folded to upper case (SQLite's UPPER
// folds ASCII only, PostgreSQL's does under the "C" collation, which also orders by bytes as
// SQLite does). For "包含" and "不包含" the typed text is a literal: '%', '_' and '\\' match
// themselves. "等于" and "不等于" with a value without letters compare the bare column, which
// is the same comparison and keeps the column's index usable.
QString QueryFilter::clause(int column, int compare, const Value &value) const
{
    const Column &c = m_columns.at(column);
    if (c.kind != FieldKind::Text)
        return c.name + u' ' + compareOps().at(compare) + value.sqlText;
    const QString folded = m_postgres ? QStringLiteral("UPPER(%1 COLLATE \"C\")").arg(c.name)
                                      : QStringLiteral("UPPER(%1)").arg(c.name);
    if (isPattern(compare))
        return folded + u' ' + compareOps().at(compare) + value.sqlText + QStringLiteral(" ESCAPE '\\'");
    const bool equality = compare == 0 || compare == 5;
    if (equality && !hasAsciiLetter(value.bound.toString()))
        return c.name + u' ' + compareOps().at(compare) + value.sqlText;
    return folded + u' ' + compareOps().at(compare) + value.sqlText;
}

QString QueryFilter::describe() const
{
    return u'(' + itemText + u' ' + compareText + u' ' + contentText + u')';
}

Outcome QueryFilter::chooseLogic(int logicIndex)
{
    if (logicIndex < 0 || logicIndex >= logicItems().size())
        return Outcome::Done;
    logicText = logicItems().at(logicIndex);

    int column = -1;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).caption == itemText)
            column = int(i);
    }
    const int compare = int(compareItems().indexOf(compareText));
    if (column < 0 || compare < 0) {
        resetIrregular();
        return Outcome::Irregular;
    }
    Value value;
    const Outcome built = buildValue(column, compare, contentText, value);
    if (built == Outcome::Irregular) {
        resetIrregular();
        return built;
    }
    if (built == Outcome::Mismatch) {
        // What is gathered survives for date and numeric columns, and is lost for the others.
        const FieldKind kind = m_columns.at(column).kind;
        if (kind == FieldKind::Money || kind == FieldKind::Text) {
            m_whereText.clear();
            m_pendingClause.clear();
            m_whereValues.clear();
        }
        return built;
    }

    const QString k = clause(column, compare, value);
    const QString word = compareOps().at(8 + logicIndex);
    if (m_whereText.isEmpty()) {
        remark = describe() + u' ' + logicText;
        m_whereText = u'(' + k + QStringLiteral(") ") + word + u' ';
        m_pendingClause = k;
    } else {
        remark = u'(' + remark + describe() + QStringLiteral(") ") + logicText;
        const QString w = m_whereText;
        m_whereText = u'(' + w + k + QStringLiteral(") ") + word + u' ';
        m_pendingClause = w + k;
    }
    m_whereValues.append(value.bound);

    itemText.clear();
    compareText.clear();
    contentText.clear();
    return Outcome::Done;
}

Outcome QueryFilter::run(const Opener &open)
{
    if (m_whereText.isEmpty())
        remark.clear();

    if (!itemText.isEmpty() && !compareText.isEmpty() && !contentText.isEmpty()) {
        int column = -1;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).caption == itemText)
                column = int(i);
        }
        const int compare = int(compareItems().indexOf(compareText));
        if (column < 0 || compare < 0) {
            resetIrregular();
            return Outcome::Irregular;
        }
        Value value;
        const Outcome built = buildValue(column, compare, contentText, value);
        if (built == Outcome::Irregular) {
            resetIrregular();
            return built;
        }
        if (built == Outcome::Mismatch) {
            m_whereText.clear();
            m_pendingClause.clear();
            m_whereValues.clear();
            return built;
        }
        m_whereText += u' ' + clause(column, compare, value);
        m_whereValues.append(value.bound);
        remark += describe();
    } else {
        if (remark.isEmpty())
            return Outcome::NoCondition;
        m_whereText = m_pendingClause;
    }

    m_workSql += m_whereText;
    m_lastSql = m_workSql + u' ' + m_orderSql;
    m_lastValues = m_whereValues;

    try {
        open(lastStatement());
    } catch (const std::exception &) {
        resetIrregular();
        return Outcome::Irregular;
    }

    m_workSql = m_baseSql;
    m_whereText.clear();
    m_pendingClause.clear();
    m_whereValues.clear();
    itemText.clear();
    compareText.clear();
    contentText.clear();
    logicText.clear();
    m_logicEnabled = false;
    return Outcome::Done;
}

void QueryFilter::resetIrregular()
{
    m_whereText.clear();
    m_pendingClause.clear();
    m_whereValues.clear();
    remark.clear();
    m_workSql = m_baseSql;
}

} // namespace query
