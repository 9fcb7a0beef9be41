#pragma once

#include <QString>

// The program's log: every refused save, database error, reconnect and unknown commit outcome is
// written with its cause, one line each, to a file in the user's state folder and to standard
// error. The on-screen messages stay short; the cause is here.
//
// The file is $TALLYWICK_LOG when set, else $XDG_STATE_HOME/tallywick/tallywick.log
// (~/.local/state/tallywick/tallywick.log). It rotates at 1 MiB to tallywick.log.1 (one old file is
// kept). Text that looks like a password setting (password=..., Password: ...) is masked before it
// is written.
namespace applog {

enum class Level { Info, Warning, Error };

void write(Level level, const QString &area, const QString &text);
inline void info(const QString &area, const QString &text) { write(Level::Info, area, text); }
inline void warning(const QString &area, const QString &text) { write(Level::Warning, area, text); }
inline void error(const QString &area, const QString &text) { write(Level::Error, area, text); }

// The file written to.
QString path();
// Masks password values in text (exposed for the tests).
QString scrub(const QString &text);
// Rotation threshold in bytes (tests lower it).
void setRotateBytes(qint64 bytes);
// Standard error copy on or off (on by default; TALLYWICK_LOG_QUIET=1 turns it off).
void setEchoToStderr(bool on);

} // namespace applog
