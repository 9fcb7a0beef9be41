#include "core/WindowRegistry.h"

#include <QDialog>
#include <QHash>

namespace windows {

namespace {
QHash<QString, Factory> &registry()
{
    static QHash<QString, Factory> r;
    return r;
}
} // namespace

void add(const QString &command, Factory factory)
{
    registry().insert(command, std::move(factory));
}

bool has(const QString &command)
{
    return registry().contains(command);
}

QDialog *create(const QString &command, QWidget *owner)
{
    const auto it = registry().constFind(command);
    if (it == registry().cend() || !*it)
        return nullptr;
    return (*it)(owner);
}

Gate &theGate()
{
    static Gate g;
    return g;
}

void setGate(Gate gate)
{
    theGate() = std::move(gate);
}

std::optional<QString> gate(const QString &command)
{
    return theGate() ? theGate()(command) : std::nullopt;
}

QStringList commands()
{
    QStringList list = registry().keys();
    list.sort();
    return list;
}

} // namespace windows
