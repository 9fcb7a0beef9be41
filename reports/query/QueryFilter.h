#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The condition part of a list query window, without any widget: the four lists' texts,
// the readable description, the gathered condition and the statement of each run.
// The user's values never enter the SQL text; each is a '?' with its value bound.
namespace query {

// How a column's value is compared and bound (the field kind of the result set).
enum class FieldKind {
    Text,     // text, and the views' yyyy-mm-dd date text
    DateTime, // a real date-time column: the value is read as a date in the short date format
    Integer,
    Float,
    Bool,
    Money,    // raw ten-thousandths in the database; the value is typed in yuan
};

struct Column
{
    QString name;     // column of the view
    QString caption;  // display name in the column list and, unless gridTitle says otherwise, the grid
    FieldKind kind = FieldKind::Text;
    QString gridTitle;

    QString title() const { return gridTitle.isEmpty() ? caption : gridTitle; }
};

// A statement with its values, in the order of its '?' marks.
struct Statement
{
    QString sql;
    QVariantList values;

    bool isEmpty() const { return sql.isEmpty(); }
};

enum class Outcome {
    Done,        // the step was taken, or the run's statement opened
    NoCondition, // run with nothing gathered and nothing pending
    Mismatch,    // a pattern comparison on a column that is not text
    Irregular,   // a column or comparison not from the lists, a bad value, a refused statement
};

// The message each outcome other than Done shows.
QString messageText(Outcome outcome);

class QueryFilter final
{
public:
    static const QStringList &compareItems(); // "等于" ... "不包含", indexes 0 to 7
    static const QStringList &logicItems();   // "或者", "并且"
    static const QStringList &compareOps();   // "=" ... "not like", then "or", "and"

    void setColumns(QList<Column> columns);
    const QList<Column> &columns() const { return m_columns; }
    int columnIndex(const QString &name) const; // by column name, case-insensitive; -1 if absent

    // The statement up to and including its Where (and a blank); resets the work statement.
    void setBaseSql(const QString &sql);
    // Which engine runs the statement: "包含"/"不包含" are written so that they match the same
    // rows on both (see clause()).
    void setPostgres(bool postgres) { m_postgres = postgres; }
    void setOrderSql(const QString &sql) { m_orderSql = sql; }
    const QString &baseSql() const { return m_baseSql; }
    const QString &orderSql() const { return m_orderSql; }
    const QString &workSql() const { return m_workSql; }
    const QString &whereText() const { return m_whereText; }
    const QString &pendingClause() const { return m_pendingClause; }
    const QVariantList &whereValues() const { return m_whereValues; }

    // The texts of the lists and of the description as the user sees them.
    QString itemText;
    QString compareText;
    QString contentText;
    QString logicText;
    QString remark;

    // The connective list is usable once a column, a comparison and a value are filled in
    // (re-evaluated when one of the three texts changes); it stays usable while gathering.
    bool logicEnabled() const { return m_logicEnabled; }
    void updateLogicEnabled();

    // The user picks connective logicIndex (0 "或者", 1 "并且"): the pending condition joins
    // the gathered one and the three lists empty.
    Outcome chooseLogic(int logicIndex);

    // The run (F8). The opener opens the statement and throws when the database refuses it;
    // a refusal counts as an irregular condition.
    using Opener = std::function<void(const Statement &)>;
    Outcome run(const Opener &open);

    // The last statement run (also one that failed), with its values; empty before any run.
    Statement lastStatement() const { return {m_lastSql, m_lastValues}; }

    // Starts the condition again: nothing gathered, description empty, work statement reset.
    void resetIrregular();

private:
    struct Value
    {
        QString sqlText; // what follows the comparison word: "?" or " ?" for a pattern
        QVariant bound;
    };
    Outcome buildValue(int column, int compare, const QString &text, Value &value) const;
    QString clause(int column, int compare, const Value &value) const;
    QString describe() const;

    QList<Column> m_columns;
    QString m_baseSql;
    QString m_workSql;
    QString m_orderSql;
    QString m_whereText;
    QString m_pendingClause;
    QVariantList m_whereValues;
    QString m_lastSql;
    QVariantList m_lastValues;
    bool m_logicEnabled = false;
    bool m_postgres = false;
};

} // namespace query
