#pragma once

#include <QString>

#include <optional>

// What Wickset recorded about this machine's installation: the database server's name and the
// kind of installation. Written by Wickset, read by Tallywick as the default for its database host
// and engine when SysSet.ini does not name them.
//
// The file is install.ini, section [ServerKV], keys KorvelServer and VerType ("net" or "single"),
// UTF-8. It lives system-wide in /etc/tallywick (TALLYWICK_SYSCONF_DIR overrides the folder) and,
// where that is not writable, in the user's configuration folder ($XDG_CONFIG_HOME/tallywick).
// The user's file wins when both exist.
namespace installsettings {

struct Values
{
    QString korvelServer; // server machine name or address; empty for a single machine
    QString verType;      // "net" or "single"
};

QString systemFile();
QString userFile();

// The file in use, or nothing when neither exists.
std::optional<Values> read();

// Writes the values, system-wide when that folder can be written, otherwise for the user. Returns
// the file written, or an empty string with *error set.
QString write(const Values &values, QString *error = nullptr);

} // namespace installsettings
