#include "menu/RightsData.h"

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
            const QVariant stored = db.scalar(QStringLiteral("SELECT RSRIGHT FROM SYSRIGHTSET WHERE BNNO = ? AND RSFUN = ?"),
                                              {operatorNo, c.function.code});
            const int value = c.allowed ? 1 : 0;
            if (!stored.isValid())
                db.exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT) VALUES (?, ?, ?, ?)"),
                        {operatorNo, c.function.code, c.function.caption, value});
            else if ((stored.toInt() != 0) != c.allowed)
                db.exec(QStringLiteral("UPDATE SYSRIGHTSET SET RSRIGHT = ? WHERE BNNO = ? AND RSFUN = ?"),
                        {value, operatorNo, c.function.code});
        } catch (const DbError &) {
            ++failed;
        }
    }
    return failed;
}

} // namespace rights
