#include "menu/RightsData.h"

#include "data/AuditLog.h"

#include <optional>

#include <QSqlQuery>

namespace rights {

const QStringList &groupWords()
{
    static const QStringList words = {QStringLiteral("SysSet"), QStringLiteral("BaseInfo"), QStringLiteral("Operation"),
                                      QStringLiteral("Query"), QStringLiteral("Stat")};
    return words;
}

QList<Function> functionsOf(Db &db, const QString &group)
{
    QList<Function> functions;
    QSqlQuery q = db.exec(QStringLiteral("SELECT MENUNO, MENUNAME FROM MENU WHERE MENUTYPE = ? ORDER BY NO"), {group});
    while (q.next())
        functions.append({q.value(0).toString(), q.value(1).toString()});
    return functions;
}

int save(Db &db, const QString &operatorNo, const QList<Choice> &choices)
{
    int failed = 0;
    for (const Choice &c : choices) {
        try {
            // Each right with its audit row, together or not at all.
            std::optional<Transaction> tx;
            if (!db.inTransaction())
                tx.emplace(db);
            const QVariant stored = db.scalar(QStringLiteral("SELECT RSRIGHT FROM SYSRIGHTSET WHERE BNNO = ? AND RSFUN = ?"),
                                              {operatorNo, c.function.code});
            const int value = c.allowed ? 1 : 0;
            if (!stored.isValid())
                db.exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT) VALUES (?, ?, ?, ?)"),
                        {operatorNo, c.function.code, c.function.caption, value});
            else if ((stored.toInt() != 0) != c.allowed)
                db.exec(QStringLiteral("UPDATE SYSRIGHTSET SET RSRIGHT = ? WHERE BNNO = ? AND RSFUN = ?"),
                        {value, operatorNo, c.function.code});
            audit::Entry e;
            e.action = audit::action::kRightsChanged;
            e.table = QStringLiteral("SYSRIGHTSET");
            e.key = operatorNo + u'/' + c.function.code;
            if (stored.isValid())
                e.before.insert(QStringLiteral("RSRIGHT"), stored.toInt() != 0 ? 1 : 0);
            e.after.insert(QStringLiteral("RSRIGHT"), value);
            audit::write(db, e);
            if (tx)
                tx->commit();
        } catch (const DbError &) {
            ++failed;
        }
    }
    return failed;
}

} // namespace rights
