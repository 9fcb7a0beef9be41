#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Whole scripts run against the fixture program: those that pass and those that fail, with
// the first line the failure must write to standard error (a pattern).
namespace harness {

struct PassCase
{
    const char *name;
    QString script;
};

struct FailCase
{
    const char *name;
    QString script;
    QStringList extra;   // further arguments of the run
    QString expected;
};

QList<PassCase> passingScripts();
QList<FailCase> failingScripts();

} // namespace harness
