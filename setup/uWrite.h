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
// of installation, names the database server and confirms. The work is the command line's
// (wickset::install); the window only gathers the choice and shows failures.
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
    MessageHandler m_message;
};
