#include "menu/SysVarsData.h"

#include <QSqlQuery>

namespace sysvars {

std::optional<QString> read(Db &db, const QString &name)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = ?"), {name});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

bool update(Db &db, const QString &name, const QString &value)
{
    return db.execCount(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = ?"), {value, name}) > 0;
}

void upsert(Db &db, const QString &name, const QString &value, const QString &description)
{
    if (read(db, name))
        update(db, name, value);
    else
        db.exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRVALUE, VRNAME, VRSCRIPT) VALUES (?, ?, ?)"), {value, name, description});
}

std::optional<int> asInteger(const QString &value)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace sysvars
