#include "menu/SysVarsData.h"

#include "data/AuditLog.h"

#include <QSqlQuery>

namespace sysvars {

std::optional<QString> read(Db &db, const QString &name)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = ?"), {name});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

namespace {
void logChange(Db &db, const QString &name, const std::optional<QString> &before, const QString &after)
{
    audit::Entry e;
    e.action = audit::action::kVariableChanged;
    e.table = QStringLiteral("SYSVARIABLE");
    e.key = name;
    if (before)
        e.before.insert(QStringLiteral("VRVALUE"), *before);
    e.after.insert(QStringLiteral("VRVALUE"), after);
    audit::write(db, e);
}
} // namespace

bool update(Db &db, const QString &name, const QString &value)
{
    const std::optional<QString> before = read(db, name);
    if (!before)
        return false;
    if (db.execCount(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = ?"), {value, name}) <= 0)
        return false;
    logChange(db, name, before, value);
    return true;
}

void upsert(Db &db, const QString &name, const QString &value, const QString &description)
{
    if (read(db, name)) {
        update(db, name, value);
        return;
    }
    db.exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRVALUE, VRNAME, VRSCRIPT) VALUES (?, ?, ?)"), {value, name, description});
    logChange(db, name, std::nullopt, value);
}

std::optional<int> asInteger(const QString &value)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace sysvars
