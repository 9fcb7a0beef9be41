#pragma once

#include "core/Db.h"

#include <QString>

#include <functional>

// The connection data module: owns the one database connection of the program and the
// operator checks made on it. Exactly one exists while the program runs (main creates it
// before any window); every layer reaches the connection through frmBaseDataModule().
class TfrmBaseDataModule final
{
public:
    TfrmBaseDataModule();
    ~TfrmBaseDataModule();
    TfrmBaseDataModule(const TfrmBaseDataModule &) = delete;
    TfrmBaseDataModule &operator=(const TfrmBaseDataModule &) = delete;

    // The single connection every statement of the program runs on.
    Db &Database() { return m_database; }
    // True when the last DataModuleConnect opened the connection.
    bool IsConnected() const { return m_isConnected; }
    // Why the last DataModuleConnect failed (for the log and standard error; never the password).
    const QString &ConnectError() const { return m_connectError; }
    // The message the login window shows for that failure.
    QString ConnectFailureMessage() const;
    // True when the last DataModuleConnect failed because no PostgreSQL server answered (refused,
    // timed out, host unknown); false for a server that answered with a refusal (password, database,
    // schema version) and for SQLite.
    bool ServerUnreachable() const { return m_serverUnreachable; }

    // Closes and reopens the connection with the settings of SysSet.ini (or the command-line
    // overrides). On failure IsConnected() is false and the cause, with the setting to fix,
    // goes to standard error (never the password).
    void DataModuleConnect();
    // Looks the operator up by number (bound value) and verifies the password against the
    // stored hash. Success fills the operator values of the login state; failure leaves
    // them as they were. Database errors are not caught (DbError).
    bool CheckLogin(const QString &operatorNo, const QString &password);
    // Stores the hash of the new password. False when no row changed (unknown operator) or
    // the statement failed; on success the stored hash is given back through storedHash. The
    // password-changed listener is told inside the same transaction; when it fails, nothing changes.
    bool UpdatePassword(const QString &operatorNo, const QString &newPassword, QString *storedHash = nullptr);
    // Stores an operator's password hash: the only statement that writes BMAN.BNPASSWORD (the password
    // window and the operator editor both come here; a source check refuses any other). Runs inside the
    // caller's transaction, or a short one of its own when there is none, and tells the
    // password-changed listener inside it. False when no operator has the number (nothing written);
    // database and listener errors are not caught (DbError), and leave the caller to roll back.
    static bool StorePasswordHash(Db &db, const QString &operatorNo, const QString &hash);

    // Told of every login CheckLogin refuses, with the operator number as typed (the audit log's writer
    // sits in a layer above this one). Its errors pass to CheckLogin's caller.
    // Logging in without the server: this till's own copy of the operators (the offline selling
    // journal's snapshot, in a layer above this one) looked up by number.
    struct OfflineOperator
    {
        bool available = false; // the till holds a copy for this server and database
        bool found = false;
        QString name;
        QString post;
        QString passwordHash;
    };
    using OfflineOperatorSource = std::function<OfflineOperator(const DbConfig &server, const QString &operatorNo)>;
    static void setOfflineOperatorSource(OfflineOperatorSource source);
    enum class OfflineLogin { Unavailable, Accepted, Refused };
    // Checks the operator against the till's own copy with the same hash check as CheckLogin (an
    // unknown number costs what a wrong password costs). Accepted fills the operator values of the
    // login state; Unavailable when the till has no copy (no source, or no journal for the server).
    OfflineLogin CheckLoginOffline(const QString &operatorNo, const QString &password);
    // Told of every login CheckLoginOffline accepts, from either login window, with the operator's number:
    // the till then sells offline (the selling side sits in a layer above this one).
    using OfflineLoginListener = std::function<void(const QString &operatorNo)>;
    static void setOfflineLoginListener(OfflineLoginListener listener);

    using LoginRefusedListener = std::function<void(Db &, const QString &operatorNo)>;
    static void setLoginRefusedListener(LoginRefusedListener listener);
    // Told of every password StorePasswordHash stores, inside its transaction (the operator's number only).
    using PasswordChangedListener = std::function<void(Db &, const QString &operatorNo)>;
    static void setPasswordChangedListener(PasswordChangedListener listener);

private:
    Db m_database;
    bool m_isConnected = false;
    bool m_serverUnreachable = false;
    QString m_connectError;
};

// The data module of the running program. Throws std::logic_error when none exists.
TfrmBaseDataModule &frmBaseDataModule();
// Short for frmBaseDataModule().Database().
Db &appDb();
