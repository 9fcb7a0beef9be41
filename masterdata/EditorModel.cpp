#include "masterdata/EditorModel.h"

#include "core/Money.h"
#include "core/Password.h"
#include "core/uBaseDataModule.h"
#include "data/AuditLog.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString dateTimeText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(kDateTimeFormat);
    return v.toString().left(19).replace(u'T', u' ');
}

bool isBlank(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// The catalogue's prices and cost: a change of any of them is logged as a price change.
bool isPriceField(const QString &field)
{
    static const QStringList prices = {QStringLiteral("BZJG"), QStringLiteral("ZDJG"), QStringLiteral("PFJG"),
                                       QStringLiteral("CBJG"), QStringLiteral("HYJG")};
    return prices.contains(field.toUpper());
}

bool anyGenerated(const QSqlRecord &r)
{
    for (int i = 0; i < r.count(); ++i) {
        if (r.isGenerated(i))
            return true;
    }
    return false;
}

QVariantMap fieldsOf(const QSqlRecord &r, bool generatedOnly)
{
    QVariantMap m;
    for (int i = 0; i < r.count(); ++i) {
        if (!generatedOnly || r.isGenerated(i))
            m.insert(r.fieldName(i).toUpper(), r.value(i));
    }
    return m;
}

} // namespace

EditorModel::EditorModel(const QSqlDatabase &db, QObject *parent) : QSqlTableModel(parent, db)
{
    setEditStrategy(QSqlTableModel::OnManualSubmit);
}

void EditorModel::setSource(const QString &table, const QString &filter, const QString &orderBy)
{
    // PostgreSQL folds unquoted names to lower case and the driver quotes what it is given.
    setTable(table.toLower());
    setFilter(filter);
    m_orderBy = orderBy;
}

void EditorModel::setKind(const QString &column, Kind kind)
{
    m_kinds.insert(column.toLower(), kind);
}

EditorModel::Kind EditorModel::kind(int column) const
{
    return m_kinds.value(nameOf(column), Kind::Text);
}

void EditorModel::setCodeLabels(const QString &column, const QList<QPair<QString, QString>> &labels)
{
    m_labels.insert(column.toLower(), labels);
}

int EditorModel::columnOf(const QString &name) const
{
    return record().indexOf(name);
}

QString EditorModel::nameOf(int column) const
{
    return record().fieldName(column).toLower();
}

bool EditorModel::selectAll()
{
    if (!select())
        return false;
    while (canFetchMore())
        fetchMore();
    return true;
}

int EditorModel::findRow(int column, const QString &value) const
{
    if (column < 0)
        return -1;
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant v = rawValue(row, column);
        if (!v.isNull() && v.toString() == value)
            return row;
    }
    return -1;
}

QVariant EditorModel::rawValue(int row, int column) const
{
    return QSqlTableModel::data(index(row, column), Qt::EditRole);
}

QString EditorModel::orderByClause() const
{
    return m_orderBy.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + m_orderBy;
}

bool EditorModel::toStored(Kind kind, const QVariant &screen, QVariant *stored)
{
    if (kind == Kind::Flag) {
        if (isBlank(screen))
            *stored = QVariant();
        else if (screen.typeId() == QMetaType::Bool)
            *stored = screen.toBool() ? 1 : 0;
        else
            *stored = screen.toString() == u"0" || screen.toString() == u"false" ? 0 : 1;
        return true;
    }
    if (kind == Kind::DateTime) {
        *stored = isBlank(screen) ? QVariant() : QVariant(dateTimeText(screen));
        return true;
    }
    const QString text = screen.toString();
    if (text.isEmpty()) {
        *stored = QVariant();
        return true;
    }
    switch (kind) {
    case Kind::Money: {
        const std::optional<Money> m = Money::parse(text);
        if (!m)
            return false;
        *stored = m->toDb();
        return true;
    }
    case Kind::Integer: {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (!ok)
            return false;
        *stored = n;
        return true;
    }
    case Kind::Password:
        *stored = password::hash(text);
        return true;
    default:
        *stored = text;
        return true;
    }
}

QVariant EditorModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QSqlTableModel::data(index, role);
    const QVariant raw = QSqlTableModel::data(index, Qt::EditRole);
    const QString name = nameOf(index.column());
    if (role == Qt::DisplayRole) {
        const auto labels = m_labels.constFind(name);
        if (labels != m_labels.constEnd()) {
            if (raw.isNull())
                return QString();
            for (const auto &[code, label] : *labels) {
                if (code == raw.toString())
                    return label;
            }
            return QString();
        }
    }
    switch (m_kinds.value(name, Kind::Text)) {
    case Kind::Money:
        return raw.isNull() || !raw.isValid() ? QString() : Money::fromDb(raw).toString();
    case Kind::Password:
        // The hash stays in the model; the screen sees a mask or nothing.
        return role == Qt::DisplayRole && !isBlank(raw) ? QStringLiteral("******") : QString();
    case Kind::Flag:
        return raw.isNull() || !raw.isValid() ? QVariant() : QVariant(raw.toInt() != 0 ? 1 : 0);
    case Kind::DateTime:
        if (role == Qt::DisplayRole)
            return dateTimeText(raw);
        return raw.isNull() ? QVariant() : QVariant(QDateTime::fromString(dateTimeText(raw), kDateTimeFormat));
    default:
        return raw;
    }
}

bool EditorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return QSqlTableModel::setData(index, value, role);
    const Kind k = kind(index.column());
    // An empty password box keeps the stored hash.
    if (k == Kind::Password && value.toString().isEmpty())
        return true;
    QVariant stored;
    if (!toStored(k, value, &stored))
        return false;
    const QVariant current = QSqlTableModel::data(index, Qt::EditRole);
    if (k != Kind::Password) {
        const bool same = isBlank(current) || isBlank(stored)
                              ? isBlank(current) && isBlank(stored)
                              : (k == Kind::DateTime ? dateTimeText(current) == dateTimeText(stored)
                                                     : current.toString() == stored.toString());
        if (same)
            return true;
    }
    return QSqlTableModel::setData(index, stored, role);
}

QVariantMap EditorModel::storedRow(const QSqlRecord &key) const
{
    QStringList where;
    QVariantList values;
    for (int i = 0; i < key.count(); ++i) {
        if (key.isNull(i)) {
            where.append(key.fieldName(i) + QStringLiteral(" IS NULL"));
        } else {
            where.append(key.fieldName(i) + QStringLiteral(" = ?"));
            values.append(key.value(i));
        }
    }
    // Table and column names come from the model's own table, never from what was typed.
    QSqlQuery q = m_auditDb->exec(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(tableName(), where.join(QStringLiteral(" AND "))),
                                  values);
    QVariantMap row;
    if (q.next())
        row = fieldsOf(q.record(), false);
    return row;
}

// Money columns in the log as the screen shows them ("3.80"), not as stored ten-thousandths.
QVariantMap EditorModel::shown(QVariantMap values) const
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (m_kinds.value(it.key().toLower(), Kind::Text) == Kind::Money && !it.value().isNull() && it.value().isValid())
            it.value() = Money::fromDb(it.value()).toString();
    }
    return values;
}

QString EditorModel::keyText(const QSqlRecord &values) const
{
    const QSqlIndex pk = primaryKey();
    QStringList parts;
    for (int i = 0; i < pk.count(); ++i)
        parts.append(values.value(pk.fieldName(i)).toString());
    return parts.join(u'/');
}

EditorModel::PasswordSplit EditorModel::splitPassword(const QSqlRecord &values) const
{
    PasswordSplit split;
    split.rest = values;
    for (int i = 0; i < values.count(); ++i) {
        if (!values.isGenerated(i) || m_kinds.value(values.fieldName(i).toLower(), Kind::Text) != Kind::Password)
            continue;
        split.rest.setGenerated(i, false);
        split.columns.append(values.fieldName(i).toLower());
        if (!isBlank(values.value(i)))
            split.hash = values.value(i).toString();
    }
    return split;
}

bool EditorModel::storePassword(const QString &operatorNo, const QString &hash)
{
    if (hash.isEmpty())
        return true;
    try {
        if (TfrmBaseDataModule::StorePasswordHash(*m_auditDb, operatorNo, hash))
            return true;
        setLastError(QSqlError(QStringLiteral("no operator %1").arg(operatorNo), QString(), QSqlError::StatementError));
    } catch (const DbError &e) {
        setLastError(QSqlError(e.text(), QString(), QSqlError::StatementError));
    }
    return false;
}

bool EditorModel::passwordWritable(const PasswordSplit &split)
{
    if (split.columns.isEmpty())
        return true;
    // The only password column is the operator's, written by the data module's one password writer on
    // the program's connection, which also logs it.
    if (m_auditDb && tableName().compare(QStringLiteral("bman"), Qt::CaseInsensitive) == 0
        && split.columns == QStringList{QStringLiteral("bnpassword")})
        return true;
    setLastError(QSqlError(QStringLiteral("a password is stored only as an operator's, on the program's connection"),
                           QString(), QSqlError::StatementError));
    return false;
}

bool EditorModel::updateRowInTable(int row, const QSqlRecord &values)
{
    const PasswordSplit split = splitPassword(values);
    if (!passwordWritable(split))
        return false;
    if (!m_auditDb)
        return QSqlTableModel::updateRowInTable(row, values);
    const QSqlRecord key = primaryValues(row);
    QVariantMap before;
    try {
        before = storedRow(key);
    } catch (const DbError &) {
        return false;
    }
    if (anyGenerated(split.rest)) {
        if (!QSqlTableModel::updateRowInTable(row, split.rest))
            return false;
        audit::Entry e;
        e.table = tableName().toUpper();
        e.key = keyText(key);
        const QVariantMap changed = fieldsOf(split.rest, true);
        bool price = false;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            e.after.insert(it.key(), it.value());
            e.before.insert(it.key(), before.value(it.key()));
            price = price || (isPriceField(it.key()) && it.value().toString() != before.value(it.key()).toString());
        }
        e.action = price && e.table == u"SPB" ? audit::action::kPriceChanged : audit::action::kRowChanged;
        e.before = shown(e.before);
        e.after = shown(e.after);
        try {
            audit::write(*m_auditDb, e);
        } catch (const DbError &) {
            return false;
        }
    }
    if (split.columns.isEmpty())
        return true;
    // The operator's number after the change (the row may have been renumbered with it).
    const int no = split.rest.indexOf(QStringLiteral("bnno"));
    const QString operatorNo = no >= 0 && split.rest.isGenerated(no) ? split.rest.value(no).toString()
                                                                     : key.value(QStringLiteral("bnno")).toString();
    return storePassword(operatorNo, split.hash);
}

bool EditorModel::insertRowIntoTable(const QSqlRecord &values)
{
    const PasswordSplit split = splitPassword(values);
    if (!passwordWritable(split))
        return false;
    if (!m_auditDb)
        return QSqlTableModel::insertRowIntoTable(values);
    // A new operator's row goes in without the password, which then takes the one password writer.
    if (!QSqlTableModel::insertRowIntoTable(split.rest))
        return false;
    audit::Entry e;
    e.action = audit::action::kRowAdded;
    e.table = tableName().toUpper();
    e.key = keyText(values);
    e.after = shown(fieldsOf(split.rest, true));
    e.keepUnchanged = true;
    try {
        audit::write(*m_auditDb, e);
    } catch (const DbError &) {
        return false;
    }
    return split.columns.isEmpty() || storePassword(values.value(QStringLiteral("bnno")).toString(), split.hash);
}

bool EditorModel::deleteRowFromTable(int row)
{
    if (!m_auditDb)
        return QSqlTableModel::deleteRowFromTable(row);
    const QSqlRecord key = primaryValues(row);
    QVariantMap before;
    try {
        before = storedRow(key);
    } catch (const DbError &) {
        return false;
    }
    if (!QSqlTableModel::deleteRowFromTable(row))
        return false;
    audit::Entry e;
    e.action = audit::action::kRowDeleted;
    e.table = tableName().toUpper();
    e.key = keyText(key);
    e.before = shown(before);
    e.keepUnchanged = true;
    try {
        audit::write(*m_auditDb, e);
    } catch (const DbError &) {
        return false;
    }
    return true;
}
