#pragma once

#include "core/Settings.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Wickset's window, shown when the program starts without arguments: the installer picks the kind
// of installation, names the database server and confirms. The choice is recorded in the install
// settings file (installsettings); a server or single-machine installation also creates the
// database and fills it from the delivered Pos.dat (an existing one is upgraded in place).
class TfrmWrite final : public QDialog
{
    Q_OBJECT
public:
    enum SetupType { Server = 0, Client = 1, Single = 2 };

    // serverDefaults gives port, user and database name for the server and client kinds.
    explicit TfrmWrite(const DbConfig &serverDefaults = DbConfig(), QWidget *parent = nullptr);

    // Messages go here (caption, text); by default a message box. Tests put their own.
    using MessageHandler = std::function<void(const QString &caption, const QString &text)>;
    void setMessageHandler(MessageHandler handler) { m_message = std::move(handler); }

    // The delivered database; by default Pos.dat beside the program or in ../share/tallywick.
    void setBackupFile(const QString &path) { m_backupFile = path; }
    QString backupFile() const { return m_backupFile; }
    static QString defaultBackupFile();

    // This machine's name as the network knows it: the canonical name of the local host, or the
    // short name when it cannot be resolved.
    static QString localMachineName();
    static QString canonicalName(const QString &shortName);

    void rgSetupTypeClick();
    void bitExecClick();
    void BitBtn1Click();

private:
    QLabel *StaticText2;
    QGroupBox *rgSetupType;
    QButtonGroup *m_setupButtons;
    QFrame *pnIP;
    QLabel *StaticText1;
    QLineEdit *edIP;
    QPushButton *bitExec;
    QPushButton *BitBtn1;
    DbConfig m_serverDefaults;
    QString m_backupFile;
    MessageHandler m_message;
};
