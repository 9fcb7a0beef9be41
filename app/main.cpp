#include "app/AppWindows.h"
#include "core/Application.h"
#include "core/Settings.h"
#include "setup/uFirstStart.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "core/uLogin.h"
#include "app/script/ScriptRunner.h"
#include "core/Log.h"
#include "data/AuditLog.h"
#include "data/Schema.h"
#include "data/dm/uDM.h"
#include "menu/uMenu.h"
#include "sales/OfflineSelling.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <cstdio>

namespace {

void addStartOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Tallywick store management"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("ini"), QStringLiteral("Settings file to use instead of SysSet.ini beside the program."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("engine"), QStringLiteral("Database engine: sqlite or postgresql."),
                      QStringLiteral("ENGINE")});
    parser.addOption({QStringLiteral("db"), QStringLiteral("SQLite database file, or PostgreSQL database name."),
                      QStringLiteral("PATH|NAME")});
    parser.addOption({QStringLiteral("host"), QStringLiteral("PostgreSQL server host."), QStringLiteral("HOST")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("PostgreSQL server port."), QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("PostgreSQL user."), QStringLiteral("USER")});
    script::addCommandLineOptions(parser);
}

// The settings file, then the database options on top of its DATABASE section.
bool applyStartOptions(const QCommandLineParser &parser, QString *error)
{
    if (parser.isSet(QStringLiteral("ini")))
        settings::setIniPath(parser.value(QStringLiteral("ini")));

    const QStringList dbOptions = {QStringLiteral("engine"), QStringLiteral("db"), QStringLiteral("host"),
                                   QStringLiteral("port"), QStringLiteral("user")};
    if (std::none_of(dbOptions.cbegin(), dbOptions.cend(), [&](const QString &o) { return parser.isSet(o); }))
        return true;

    DbConfig config = settings::readDb();
    if (parser.isSet(QStringLiteral("engine"))) {
        const QString engine = parser.value(QStringLiteral("engine")).toLower();
        if (engine == u"sqlite") {
            config.engine = DbConfig::Engine::Sqlite;
        } else if (engine == u"postgresql" || engine == u"postgres") {
            config.engine = DbConfig::Engine::Postgres;
        } else {
            *error = QStringLiteral("--engine must be sqlite or postgresql, not \"%1\"").arg(engine);
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("db"))) {
        if (config.engine == DbConfig::Engine::Sqlite)
            config.path = parser.value(QStringLiteral("db"));
        else
            config.name = parser.value(QStringLiteral("db"));
    }
    if (parser.isSet(QStringLiteral("host")))
        config.host = parser.value(QStringLiteral("host"));
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        const int port = parser.value(QStringLiteral("port")).toInt(&ok);
        if (!ok || port <= 0 || port > 65535) {
            *error = QStringLiteral("--port must be a port number");
            return false;
        }
        config.port = port;
    }
    if (parser.isSet(QStringLiteral("user")))
        config.user = parser.value(QStringLiteral("user"));
    settings::overrideDb(config);
    return true;
}

// Start-up refusals go to standard error and the log, and, on a screen, into a box before the
// program ends: a wrong setting never falls back to another database.
int refuseStart(const QString &why)
{
    std::fprintf(stderr, "tallywick: %s\n", qPrintable(why));
    applog::setEchoToStderr(false);
    applog::error(QStringLiteral("start"), why);
    const QString platform = QGuiApplication::platformName();
    if (platform != u"offscreen" && platform != u"minimal" && qEnvironmentVariable("TALLYWICK_SCRIPT").isEmpty())
        QMessageBox::critical(nullptr, QStringLiteral("错误"), QStringLiteral("程序无法启动：\n%1").arg(why));
    return 2;
}

// While a lost connection is re-opened the user sees a small notice instead of a frozen window.
void showReconnects()
{
    static QPointer<QLabel> notice;
    Db::setReconnectListener([](Db::ReconnectState state, int attempt) {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // A statistic's worker connection reconnects on its own thread, where no widget may be made.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        if (state == Db::ReconnectState::Trying) {
            if (!notice) {
                notice = new QLabel;
                notice->setWindowFlags(Qt::ToolTip | Qt::WindowStaysOnTopHint);
                notice->setObjectName(QStringLiteral("lbReconnecting"));
                notice->setMargin(12);
            }
            notice->setText(QStringLiteral("正在重新连接数据库…（第%1次）").arg(attempt));
            notice->adjustSize();
            notice->show();
            notice->raise();
        } else if (notice) {
            notice->hide();
        }
    });
}

} // namespace

// The program's first window: the login window, which opens the main window after a
// successful login.
TfrmLogin *createLoginWindow()
{
    // While the till sells offline the other windows, which need the server, say so.
    windows::setGate([](const QString &command) {
        return sales::offline::Selling::instance().commandGate(appDb(), command, CurrentOperatorNo);
    });
    // A login that finds no server checks the operator against this till's offline journal, and the
    // rights of the menu then come from its snapshot.
    TfrmBaseDataModule::setOfflineOperatorSource([](const DbConfig &server, const QString &operatorNo) {
        return sales::offline::Selling::instance().offlineOperator(server, operatorNo);
    });
    // Logged in from the journal, at the start or at a re-login after the connection went: the till sells
    // offline from then on (the command gate lets only the retail till open), and goes back online when
    // the server answers again.
    TfrmBaseDataModule::setOfflineLoginListener(
        [](const QString &) { sales::offline::Selling::instance().setOffline(true); });
    SetOfflineRightSource([](const QString &operatorNo, const QString &command) -> std::optional<bool> {
        sales::offline::Selling &selling = sales::offline::Selling::instance();
        // Offline, or a re-login that found the connection gone for good: asking the server again
        // would only wait for it once per command.
        if (!selling.isOffline() && !(selling.available() && appDb().connectionLost()))
            return std::nullopt;
        return selling.snapshotRight(operatorNo, command);
    });
    TfrmLogin::setMainWindowFactory([](QWidget *owner) {
        if (!frmBaseDataModule().IsConnected()) {
            // Logged in from the journal (selling offline already): the till tries the server again as it
            // does after a lost connection, once the main window is up.
            auto *menu = new TfrmMenu(owner);
            appDb().retryLater();
            return static_cast<QDialog *>(menu);
        }
        // Logged in on the server: the till's offline journal, snapshot and reserved numbers are made
        // ready, and what waits from an earlier offline spell is sent.
        const QString notice = sales::offline::Selling::instance().atLogin(appDb(), CurrentOperatorNo, UnitName,
                                                                           UnitTel, UnitOther);
        if (!notice.isEmpty())
            ui::warning(owner, notice);
        return static_cast<QDialog *>(new TfrmMenu(owner));
    });
    audit::recordRefusedLogins();
    audit::recordPasswordChanges();
    return new TfrmLogin;
}

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tallywick"));

    QCommandLineParser parser;
    addStartOptions(parser);
    parser.process(app);
    QString error;
    if (!applyStartOptions(parser, &error)) {
        std::fprintf(stderr, "tallywick: %s\n", qPrintable(error));
        return 2;
    }
    // An unknown engine or a port that is not a number stops the program here.
    const QString settingsProblem = settings::dbSettingsProblem();
    if (!settingsProblem.isEmpty())
        return refuseStart(settingsProblem);
    // A database of another schema version is refused when the connection opens.
    Db::setExpectedSchemaVersion(schema::currentVersion());
    showReconnects();

    // A scripted user works the program from the first window on (tallywick --script).
    std::unique_ptr<script::ScriptRunner> scriptRunner;
    if (auto options = script::optionsFromCommandLine(parser)) {
        scriptRunner = std::make_unique<script::ScriptRunner>(*options);
        if (!scriptRunner->load())
            return script::Unreadable;
        scriptRunner->start();
    }

    // The first start asks for the shop and creates the database; a scripted run never waits on it.
    if (!scriptRunner && firststart::needed()) {
        TfrmFirstStart welcome(nullptr, firststart::databaseExists());
        if (welcome.exec() != QDialog::Accepted)
            return 0;
        const QString failed = firststart::apply(welcome.studio(), welcome.demo(), welcome.quickScan());
        if (!failed.isEmpty())
            return refuseStart(failed);
    }

    // The connection exists before any window that uses it; nothing connects until the
    // login window's OK button is pressed.
    TfrmBaseDataModule dataModule;
    // The shared data module, on the same connection; its savers act for the logged-in operator.
    TfrmDM frmDM(dataModule.Database(), [] { return CurrentOperatorNo; });
    registerAllWindows();

    QPointer<TfrmLogin> login = createLoginWindow();
    login->show();
    const int result = app.exec();
    delete login.data();
    ClearLoginState();
    return scriptRunner ? scriptRunner->finish(result) : result;
}
