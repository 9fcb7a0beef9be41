#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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

} // namespace windows
