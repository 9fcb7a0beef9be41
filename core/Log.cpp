#include "core/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>

namespace applog {

namespace {
QMutex g_mutex;
qint64 g_rotateBytes = 1024 * 1024;
int g_echo = -1; // -1: from the environment

bool echo()
{
    if (g_echo < 0)
        g_echo = qEnvironmentVariableIntValue("TALLYWICK_LOG_QUIET") == 1 ? 0 : 1;
    return g_echo == 1;
}

const char *levelName(Level level)
{
    switch (level) {
    case Level::Info:
        return "info";
    case Level::Warning:
        return "warning";
    case Level::Error:
        return "error";
    }
    return "info";
}
} // namespace

QString path()
{
    const QString env = qEnvironmentVariable("TALLYWICK_LOG");
    if (!env.isEmpty())
        return env;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(state).filePath(QStringLiteral("tallywick/tallywick.log"));
}

QString scrub(const QString &text)
{
    // key=value (libpq connection strings, ini lines) and "password: value" forms.
    static const QRegularExpression re(QStringLiteral("((?:password|passwd|pwd|PGPASSWORD)\\s*[=:]\\s*)('[^']*'|\\S+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(re, QStringLiteral("\\1***"));
    return out;
}

void setRotateBytes(qint64 bytes)
{
    QMutexLocker lock(&g_mutex);
    g_rotateBytes = bytes;
}

void setEchoToStderr(bool on)
{
    QMutexLocker lock(&g_mutex);
    g_echo = on ? 1 : 0;
}

void write(Level level, const QString &area, const QString &text)
{
    const QString line = QStringLiteral("%1 [%2] %3 %4: %5\n")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                  QString::number(QCoreApplication::applicationPid()),
                                  QString::fromLatin1(levelName(level)), area,
                                  scrub(text).simplified());
    const QByteArray bytes = line.toUtf8();
    QMutexLocker lock(&g_mutex);
    if (echo()) {
        std::fputs("tallywick: ", stderr);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    const QString file = path();
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (QFileInfo(file).size() >= g_rotateBytes) {
        QFile::remove(file + QStringLiteral(".1"));
        QFile::rename(file, file + QStringLiteral(".1"));
    }
    QFile f(file);
    if (f.open(QIODevice::Append | QIODevice::WriteOnly)) {
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(bytes);
    }
}

} // namespace applog
