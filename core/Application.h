#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The program's application object: an error that no handler catches ends up in one general
// error box showing the error's text, and the window that raised it stays open.
class Application final : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

namespace app {

// Shows the general error box for an error nobody caught.
void reportError(const std::exception &error);
void reportUnknownError();

// Qt's own dialogs (file, print, colour) speak Chinese: installs qtbase_zh_CN from Qt's
// translations folder (Debian package qt6-translations-l10n). False when it is not there.
bool loadQtTranslations(QCoreApplication *application);

// Ends the program once the current handler returns (the login window's "退出", closing the
// main window). Tests and the scripted-user harness replace what it does.
void endApplication();
using EndHook = std::function<void()>;
void setEndHook(EndHook hook);

} // namespace app
