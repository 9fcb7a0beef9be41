#pragma once

#include "core/Db.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rights window's data: the functions MENU offers, grouped, and the rights of an operator.
namespace rights {

struct Function
{
    QString code;    // MENU.MENUNO, a main-window command's name
    QString caption; // MENU.MENUNAME
};

// The five groups of the window, in order.
const QStringList &groupWords();
// The functions of one group in MENU's order. Database errors pass (DbError).
QList<Function> functionsOf(Db &db, const QString &group);

struct Choice
{
    Function function;
    bool allowed = false;
};
// Writes each choice for the operator: a missing row is inserted, a row with another value
// updated, an equal one left alone. A statement that fails skips that function and the loop goes
// on. Returns the number of functions that could not be written.
int save(Db &db, const QString &operatorNo, const QList<Choice> &choices);

} // namespace rights
