#include "core/Settings.h"

#include "core/IniFile.h"
#include "core/InstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <optional>

namespace settings {

namespace {
QString g_iniPath;
std::optional<DbConfig> g_override;

QString studioValue(const IniFile &ini, const char *key)
{
    const QString v = ini.value(QStringLiteral("STUDIO"), QLatin1String(key));
    return ini.contains(QStringLiteral("STUDIO"), QLatin1String(key)) ? v : QStringLiteral("DEFAULT");
}
} // namespace

QString iniPath()
{
    if (!g_iniPath.isEmpty())
        return g_iniPath;
    const QString env = qEnvironmentVariable("TALLYWICK_INI");
    if (!env.isEmpty())
        return env;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SysSet.ini"));
    if (QFileInfo::exists(beside))
        return beside;
    return userIniPath();
}

QString userIniPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config");
    return QDir(dir).filePath(QStringLiteral("tallywick/SysSet.ini"));
}

QString writeFirstStart(const QString &path, const StudioSettings &studio, const QString &sqlitePath)
{
    // One line per value: a typed line break must not start another key.
    const auto line = [](const QString &v) {
        QString s = v;
        s.replace(u'\r', u' ').replace(u'\n', u' ');
        return s.trimmed();
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("%1: cannot create the folder").arg(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    const QString text = QStringLiteral("[STUDIO]\nNAME=%1\nTEL=%2\nDL=%3\n\n[DATABASE]\nEngine=sqlite\nPath=%4\n")
                             .arg(line(studio.unitName), line(studio.unitTel), line(studio.unitOther), line(sqlitePath));
    f.write(text.toUtf8());
    if (!f.commit())
        return f.errorString();
    return {};
}

void setIniPath(const QString &path)
{
    g_iniPath = path;
}

StudioSettings readStudio()
{
    const IniFile ini = IniFile::load(iniPath());
    StudioSettings s;
    s.unitName = studioValue(ini, "NAME");
    s.unitTel = studioValue(ini, "TEL");
    s.unitOther = studioValue(ini, "DL");
    s.dateFormat = ini.value(QStringLiteral("STUDIO"), QStringLiteral("DateFormat"));
    return s;
}

QString defaultSqlitePath()
{
    // Not AppDataLocation: that follows the running program's name, and wickset must find the
    // same file as tallywick.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(dir).filePath(QStringLiteral("tallywick/pos.db"));
}

DbConfig readDb()
{
    if (g_override)
        return *g_override;
    const IniFile ini = IniFile::load(iniPath());
    const QString sec = QStringLiteral("DATABASE");
    DbConfig c;
    // What Wickset recorded for this machine fills in the engine and host SysSet.ini leaves out.
    const std::optional<installsettings::Values> installed = installsettings::read();
    QString engine = ini.value(sec, QStringLiteral("Engine")).toLower();
    if (!ini.contains(sec, QStringLiteral("Engine")) && installed && installed->verType == u"net")
        engine = QStringLiteral("postgresql");
    c.engine = (engine == u"postgresql" || engine == u"postgres" || engine == u"psql")
                   ? DbConfig::Engine::Postgres
                   : DbConfig::Engine::Sqlite;
    c.path = ini.value(sec, QStringLiteral("Path"), defaultSqlitePath());
    c.host = ini.value(sec, QStringLiteral("Host"),
                       installed && !installed->korvelServer.isEmpty() ? installed->korvelServer : QStringLiteral("."));
    bool ok = false;
    const int port = ini.value(sec, QStringLiteral("Port")).toInt(&ok);
    if (ok && port > 0)
        c.port = port;
    c.name = ini.value(sec, QStringLiteral("Name"), QStringLiteral("pos"));
    c.user = ini.value(sec, QStringLiteral("User"), QStringLiteral("sa"));
    c.password = ini.value(sec, QStringLiteral("Password"));
    return c;
}

QString dbSettingsProblem()
{
    const IniFile ini = IniFile::load(iniPath());
    const QString sec = QStringLiteral("DATABASE");
    const QString engine = ini.value(sec, QStringLiteral("Engine")).trimmed().toLower();
    if (!engine.isEmpty() && engine != u"sqlite" && engine != u"postgresql" && engine != u"postgres"
        && engine != u"psql")
        return QStringLiteral("setting DATABASE/Engine=\"%1\" in %2 is not a known engine: write sqlite or postgresql")
            .arg(ini.value(sec, QStringLiteral("Engine")), iniPath());
    const QString portText = ini.value(sec, QStringLiteral("Port")).trimmed();
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return QStringLiteral("setting DATABASE/Port=\"%1\" in %2 is not a port number (1-65535)")
                .arg(ini.value(sec, QStringLiteral("Port")), iniPath());
    }
    return {};
}

void overrideDb(const DbConfig &config)
{
    g_override = config;
}

void clearDbOverride()
{
    g_override.reset();
}

QString shortDateFormat()
{
    const QString pinned = readStudio().dateFormat;
    if (!pinned.isEmpty())
        return pinned;
    // Never the system locale's: an English desktop would print "15 Dec 2026" on a receipt.
    return QStringLiteral("yyyy-MM-dd");
}

} // namespace settings

QString DbConfig::describe() const
{
    if (engine == Engine::Sqlite)
        return QStringLiteral("SQLite file %1 (setting DATABASE/Path)").arg(path);
    return QStringLiteral("PostgreSQL database %1 on %2:%3 as user %4 (settings DATABASE/Host, Port, Name, User)")
        .arg(name, host, QString::number(port), user);
}
