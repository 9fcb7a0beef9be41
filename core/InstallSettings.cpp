#include "core/InstallSettings.h"

#include "core/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace installsettings {

namespace {

const QString kFileName = QStringLiteral("install.ini");
const QString kSection = QStringLiteral("ServerKV");

std::optional<Values> readFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const IniFile ini = IniFile::load(path);
    Values v;
    v.korvelServer = ini.value(kSection, QStringLiteral("KorvelServer")).trimmed();
    v.verType = ini.value(kSection, QStringLiteral("VerType")).trimmed().toLower();
    return v;
}

// Writes the whole file or nothing; the folder is made when missing.
bool writeFile(const QString &path, const Values &values, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法创建文件夹 %1").arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法写入 %1：%2").arg(path, file.errorString());
        return false;
    }
    // Values are one line each: a line break typed into the server name must not add a key.
    const auto oneLine = [](QString s) { return s.replace(u'\r', u' ').replace(u'\n', u' ').trimmed(); };
    const QString text = QStringLiteral("[%1]\nKorvelServer=%2\nVerType=%3\n")
                             .arg(kSection, oneLine(values.korvelServer), oneLine(values.verType));
    file.write(text.toUtf8());
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入 %1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QString systemFile()
{
    const QString dir = qEnvironmentVariable("TALLYWICK_SYSCONF_DIR", QStringLiteral("/etc/tallywick"));
    return QDir(dir).filePath(kFileName);
}

QString userFile()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config");
    return QDir(dir).filePath(QStringLiteral("tallywick/") + kFileName);
}

std::optional<Values> read()
{
    if (auto v = readFile(userFile()))
        return v;
    return readFile(systemFile());
}

QString write(const Values &values, QString *error)
{
    QString systemError;
    if (writeFile(systemFile(), values, &systemError)) {
        // A stale user file would hide the new system-wide values.
        if (QFileInfo::exists(userFile()))
            QFile::remove(userFile());
        return systemFile();
    }
    QString userError;
    if (writeFile(userFile(), values, &userError))
        return userFile();
    if (error)
        *error = systemError + QStringLiteral("；") + userError;
    return QString();
}

} // namespace installsettings
