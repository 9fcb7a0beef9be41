#include "masterdata/EditorModel.h"

#include "core/Money.h"
#include "core/Password.h"

#include <QDateTime>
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
