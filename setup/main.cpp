#include "core/Look.h"
#include "setup/Wickset.h"
#include "setup/uWrite.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>


namespace {

// An offscreen platform is nobody's screen: then the command line answers.
bool hasScreen()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(QStringLiteral("offscreen")) || platform.startsWith(QStringLiteral("minimal")))
        return false;
    return !platform.isEmpty() || qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    // Without arguments and with a screen, the installer gets its window; otherwise the command line.
    if (argc == 1 && hasScreen()) {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("wickset"));
        look::apply(&app);
        TfrmWrite window;
        return window.exec() == QDialog::Accepted ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wickset"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return wickset::run(QCoreApplication::arguments(), out, err);
}
