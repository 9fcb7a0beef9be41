#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

// Main-window commands open their windows through this registry, keyed by the command's
// component name ("miPOS"); each layer registers its windows at start-up. A command with no
// registered window does nothing.
namespace windows {

using Factory = std::function<QDialog *(QWidget *owner)>;

void add(const QString &command, Factory factory);
bool has(const QString &command);
// Creates the window for the command, or nullptr.
QDialog *create(const QString &command, QWidget *owner);
// Every registered command, sorted.
QStringList commands();

// While the program works without its server (a till selling offline) a gate decides on a command
// before the main window opens it: nullopt leaves it to the usual right check on the server; an empty
// text opens it (the gate checked the right itself); any other text is the refusal to show.
using Gate = std::function<std::optional<QString>(const QString &command)>;
void setGate(Gate gate);
std::optional<QString> gate(const QString &command);

} // namespace windows
