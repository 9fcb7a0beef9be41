/*
 * Opens the program's one database connection, turns a failed open into a report and a user
 * message, and checks or stores operator passwords. DataModuleConnect() records its outcome in the
 * connect members, and ConnectFailureMessage() later picks its wording from the error text kept
 * there. CheckLogin() verifies against BMAN over that connection and CheckLoginOffline() against a
 * copy supplied by a callback; both write the global login state only after the password has
 * matched. Password changes end in StorePasswordHash(). Callbacks are process-wide, not per
 * module, and a module must be constructed before frmBaseDataModule() or appDb() is called.
 */
#include "core/uBaseDataModule.h"

#include "core/Log.h"
#include "core/Password.h"
#include "core/Settings.h"
#include "core/uComm.h"

#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace {
// Not an owning pointer: the constructor sets it, the destructor clears it, and null means that no
// module exists.
TfrmBaseDataModule *g_instance = nullptr;

void writeConnectFailure(const DbConfig &config, const QString &cause)
{
    // The three-argument arg() replaces all markers in one pass, so a "%2" that happens to occur
    // in the cause is printed as it is.
    QString text = QStringLiteral("tallywick: cannot open the database: %1\n  tried: %2\n  settings file: %3\n")
                       .arg(cause.trimmed(), config.describe(), settings::iniPath());
    if (config.engine == DbConfig::Engine::Sqlite)
        text += QStringLiteral("  fix: set DATABASE/Path to a database created by \"wickset --single FILE\" "
                               "that this user may write, or pass --db FILE\n");
    else
        text += QStringLiteral("  fix: check DATABASE/Host, Port, Name and User (or --host, --port, --db, --user); "
                               "the password comes from DATABASE/Password, PGPASSWORD or ~/.pgpass\n");
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // The text has just gone to standard error, so echoing is off for this one log entry;
    // otherwise it would appear there twice.
    applog::setEchoToStderr(false);
    applog::error(QStringLiteral("connect"), text);
    // An unset or non-numeric variable reads as 0, which turns the echo on; only the value 1 keeps
    // it off.
    applog::setEchoToStderr(qEnvironmentVariableIntValue("TALLYWICK_LOG_QUIET") != 1);
}
bool isUnreachable(const QString &error)
{
    static const char *const kNoServer[] = {"Connection refused", "timeout expired", "Connection timed out",
                                            "could not translate host name", "No route to host",
                                            "Network is unreachable", "server closed the connection unexpectedly"};
    // This test must come first, because libpq can report several addresses in one text.
    // "Connection refused" for one address and "FATAL: ..." for the next means that a server did
    // answer, so the result is false.
    if (error.contains(QStringLiteral("FATAL")) || error.contains(QStringLiteral("fe_sendauth")))
        return false;
    return std::any_of(std::begin(kNoServer), std::end(kNoServer),
                       [&](const char *text) { return error.contains(QLatin1String(text), Qt::CaseInsensitive); });
}
} // namespace

TfrmBaseDataModule::TfrmBaseDataModule() : m_database(QStringLiteral("Database"))
{
    if (g_instance)
        throw std::logic_error("only one TfrmBaseDataModule may exist");
    // Reached only when no other module is registered. A constructor that throws never runs its
    // destructor, so a refused second module leaves the first one registered.
    g_instance = this;
}

TfrmBaseDataModule::~TfrmBaseDataModule()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void TfrmBaseDataModule::DataModuleConnect()
{
    // Everything is reset before the attempt, so each early return below leaves the module reading
    // as not connected, with no cause left over from an earlier try.
    m_isConnected = false;
    m_serverUnreachable = false;
    m_connectError.clear();
    m_database.close();
    const DbConfig config = settings::readDb();
    QString error = settings::dbSettingsProblem();
    const bool settingsWrong = !error.isEmpty();
    // With a settings problem the open is skipped by short-circuit, and error still holds the
    // settings text; otherwise open() supplies the cause.
    if (settingsWrong || !m_database.open(config, &error)) {
        m_connectError = error;
        // Only the failures of libpq that mean no server answered at all; a server that answered (a
        // password asked or refused, no such database, another schema version) is not unreachable.
        m_serverUnreachable = !settingsWrong && config.engine == DbConfig::Engine::Postgres && isUnreachable(error);
        writeConnectFailure(config, error);
        return;
    }
    if (m_database.isSqlite()) {
        // A read-only file opens without complaint; find out now rather than at the first save.
        // An update that changes no row still needs the write lock.
        try {
            m_database.begin();
            m_database.exec(QStringLiteral("UPDATE SCHEMA_VERSION SET VERSION = VERSION WHERE 1 = 0"));
            m_database.rollback();
        } catch (const DbError &e) {
            // The open itself had succeeded, so the connection is closed again to agree with
            // m_isConnected, which is still false.
            m_database.close();
            m_connectError = QStringLiteral("the database file cannot be written: ") + e.text();
            writeConnectFailure(config, m_connectError);
            return;
        }
    }
    m_isConnected = true;
}

QString TfrmBaseDataModule::ConnectFailureMessage() const
{
    // The cause is recognised by its wording, so rewording those error texts changes which message
    // appears. The narrower phrase is tested first: a text holding both this and "schema version"
    // must ask for the upgrade.
    if (m_connectError.contains(QStringLiteral("run wickset to upgrade")))
        return QStringLiteral("数据库版本与程序不符，请运行 wickset 升级数据库！");
    if (m_connectError.contains(QStringLiteral("schema version")))
        return QStringLiteral("数据库版本比程序新，请安装与数据库相符的程序！");
    if (m_connectError.startsWith(QStringLiteral("setting DATABASE/")))
        return QStringLiteral("设置文件有误：%1").arg(m_connectError);
    return QStringLiteral("数据库未启动，请启动后重新进入！");
}

namespace {
TfrmBaseDataModule::LoginRefusedListener &loginRefusedListener()
{
    // Built on the first call, so a setter may run before any module exists. It starts empty, and
    // callers test it first because calling an empty std::function throws.
    static TfrmBaseDataModule::LoginRefusedListener listener;
    return listener;
}

TfrmBaseDataModule::OfflineOperatorSource &offlineOperatorSource()
{
    static TfrmBaseDataModule::OfflineOperatorSource source;
    return source;
}

TfrmBaseDataModule::OfflineLoginListener &offlineLoginListener()
{
    static TfrmBaseDataModule::OfflineLoginListener listener;
    return listener;
}

TfrmBaseDataModule::PasswordChangedListener &passwordChangedListener()
{
    static TfrmBaseDataModule::PasswordChangedListener listener;
    return listener;
}

void refused(Db &db, const QString &operatorNo)
{
    if (loginRefusedListener())
        loginRefusedListener()(db, operatorNo);
}
} // namespace

void TfrmBaseDataModule::setLoginRefusedListener(LoginRefusedListener listener)
{
    loginRefusedListener() = std::move(listener);
}

void TfrmBaseDataModule::setOfflineOperatorSource(OfflineOperatorSource source)
{
    offlineOperatorSource() = std::move(source);
}

void TfrmBaseDataModule::setOfflineLoginListener(OfflineLoginListener listener)
{
    offlineLoginListener() = std::move(listener);
}

TfrmBaseDataModule::OfflineLogin TfrmBaseDataModule::CheckLoginOffline(const QString &operatorNo, const QString &password)
{
    if (!offlineOperatorSource())
        return OfflineLogin::Unavailable;
    const OfflineOperator op = offlineOperatorSource()(m_database.config(), operatorNo);
    if (!op.available)
        return OfflineLogin::Unavailable;
    // The same refusal, at the same cost, for an unknown number and a wrong password. The audit log
    // lives on the server: the refusal goes to the till's own log.
    const bool ok = op.found ? password::verify(op.passwordHash, password) : password::verifyUnknown(password);
    if (!ok) {
        applog::warning(QStringLiteral("login"), QStringLiteral("offline login refused for operator \"%1\"").arg(operatorNo));
        return OfflineLogin::Refused;
    }
    applog::warning(QStringLiteral("login"), QStringLiteral("operator %1 logged in without the server").arg(operatorNo));
    CurrentOperatorNo = operatorNo;
    CurrentOperatorName = op.name;
    CurrentOperatorPost = op.post;
    CurrentOperatorPassword = op.passwordHash;
    // Runs after the login state is filled, so the listener already finds the new operator there.
    if (offlineLoginListener())
        offlineLoginListener()(operatorNo);
    return OfflineLogin::Accepted;
}

void TfrmBaseDataModule::setPasswordChangedListener(PasswordChangedListener listener)
{
    passwordChangedListener() = std::move(listener);
}

bool TfrmBaseDataModule::CheckLogin(const QString &operatorNo, const QString &password)
{
    QSqlQuery q = m_database.exec(
        QStringLiteral("SELECT BNNAME, BNPOST, BNPASSWORD FROM BMAN WHERE BNNO = ?"), {operatorNo});
    if (!q.next()) {
        // The result is not used: the call spends the time of a real check, so an unknown number
        // is not refused noticeably faster than a wrong password.
        password::verifyUnknown(password);
        refused(m_database, operatorNo);
        return false;
    }
    const QString storedHash = q.value(2).toString();
    if (!password::verify(storedHash, password)) {
        refused(m_database, operatorNo);
        return false;
    }
    CurrentOperatorNo = operatorNo;
    CurrentOperatorName = q.value(0).toString();
    CurrentOperatorPost = q.value(1).toString();
    CurrentOperatorPassword = storedHash;
    return true;
}

bool TfrmBaseDataModule::UpdatePassword(const QString &operatorNo, const QString &newPassword, QString *storedHash)
{
    try {
        const QString hashed = password::hash(newPassword);
        if (!StorePasswordHash(m_database, operatorNo, hashed))
            return false;
        // Written only after the store succeeded, so on false the caller's string is untouched. If
        // the caller had already opened a transaction, the new hash is not yet committed here.
        if (storedHash)
            *storedHash = hashed;
        return true;
    } catch (const std::exception &) {
        // An exception from the hashing, the statement, the listener or the commit ends here as a
        // plain false.
        return false;
    }
}

// The one statement of the program that writes an operator's password.
bool TfrmBaseDataModule::StorePasswordHash(Db &db, const QString &operatorNo, const QString &hash)
{
    // Stays empty when the caller already has a transaction open; then the commit below is skipped
    // and the outcome is left to the caller.
    std::optional<Transaction> tx;
    if (!db.inTransaction())
        tx.emplace(db);
    if (db.execCount(QStringLiteral("UPDATE BMAN SET BNPASSWORD = ? WHERE BNNO = ?"), {hash, operatorNo}) <= 0)
        return false;
    // Called before the commit, so what the listener writes through db is kept or undone together
    // with the password.
    if (passwordChangedListener())
        passwordChangedListener()(db, operatorNo);
    if (tx)
        tx->commit();
    return true;
}

TfrmBaseDataModule &frmBaseDataModule()
{
    if (!g_instance)
        throw std::logic_error("the connection data module has not been created");
    return *g_instance;
}

Db &appDb()
{
    // The reference survives a reconnect, since DataModuleConnect() closes and reopens the same Db
    // object, but not the destruction of the module.
    return frmBaseDataModule().Database();
}
