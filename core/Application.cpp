#include "core/Application.h"

#include "core/Db.h"
#include "core/Look.h"
#include "core/Ui.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace app {

namespace {
EndHook g_endHook;
bool g_reporting = false;

void showError(const QString &text)
{
    // An error raised while the box itself is up is not shown again.
    if (g_reporting)
        return;
    g_reporting = true;
    try {
        ui::message({nullptr, QStringLiteral("错误"), text, ui::Icon::Critical, ui::Buttons::Ok});
    } catch (...) {
    }
    g_reporting = false;
}
} // namespace

void reportError(const std::exception &error)
{
    if (const auto *db = dynamic_cast<const DbError *>(&error))
        showError(db->userText()); // a driver's own text goes to the log, never into a box
    else
        showError(QString::fromUtf8(error.what()));
}

void reportUnknownError()
{
    showError(QStringLiteral("未知错误"));
}

bool loadQtTranslations(QCoreApplication *application)
{
    auto *translator = new QTranslator(application);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void endApplication()
{
    if (g_endHook)
        g_endHook();
    else
        QCoreApplication::exit(0);
}

void setEndHook(EndHook hook)
{
    g_endHook = std::move(hook);
}

} // namespace app

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    app::loadQtTranslations(this);
    look::apply(this);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        app::reportError(e);
    } catch (...) {
        app::reportUnknownError();
    }
    return false;
}
