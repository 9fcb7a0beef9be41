#include "stock/MoveData.h"

#include "core/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace movedata {

std::optional<DbConfig> readDbConfig(const QString &iniPath)
{
    if (iniPath.trimmed().isEmpty() || !QFileInfo(iniPath).isFile())
        return std::nullopt;
    const IniFile ini = IniFile::load(iniPath);
    const QString sec = QStringLiteral("DATABASE");
    DbConfig c;
    const QString engine = ini.value(sec, QStringLiteral("Engine")).toLower();
    c.engine = (engine == u"postgresql" || engine == u"postgres" || engine == u"psql") ? DbConfig::Engine::Postgres
                                                                                     : DbConfig::Engine::Sqlite;
    // A relative SQLite path is the file's neighbour, not the current directory's.
    const QString path = ini.value(sec, QStringLiteral("Path"));
    c.path = path.isEmpty() ? settings::defaultSqlitePath() : QFileInfo(iniPath).dir().absoluteFilePath(path);
    c.host = ini.value(sec, QStringLiteral("Host"), QStringLiteral("."));
    bool ok = false;
    const int port = ini.value(sec, QStringLiteral("Port")).toInt(&ok);
    if (ok && port > 0)
        c.port = port;
    c.name = ini.value(sec, QStringLiteral("Name"), QStringLiteral("pos"));
    c.user = ini.value(sec, QStringLiteral("User"), QStringLiteral("sa"));
    c.password = ini.value(sec, QStringLiteral("Password"));
    return c;
}

namespace {

QString namedIni(const QString &key, const QString &fallback)
{
    const QString own = settings::iniPath();
    const QString value = IniFile::load(own).value(QStringLiteral("STUDIO"), key).trimmed();
    if (value.isEmpty())
        return fallback;
    return QFileInfo(own).dir().absoluteFilePath(value);
}

} // namespace

QString defaultSourceIni()
{
    return namedIni(QStringLiteral("MoveSource"), QString());
}

QString defaultDestIni()
{
    return namedIni(QStringLiteral("MoveDest"), settings::iniPath());
}

std::optional<TableCopy::Mode> modeOf(const QString &mode)
{
    if (mode == u"batAppendUpdate")
        return TableCopy::Mode::AppendUpdate;
    if (mode == u"batAppend")
        return TableCopy::Mode::Append;
    return std::nullopt;
}

QString summaryText(const TableCopy::Summary &summary, const QList<TableCopy::Table> &tables)
{
    QStringList lines;
    for (int i = 0; i < summary.tables.size() && i < tables.size(); ++i) {
        const TableCopy::TableResult &r = summary.tables.at(i);
        lines << QStringLiteral("%1 → %2：新增%3行，更新%4行")
                     .arg(tables.at(i).source, tables.at(i).destination)
                     .arg(r.added)
                     .arg(r.updated);
    }
    if (summary.ok())
        return QStringLiteral("数据上传完毕！\n%1").arg(lines.join(u'\n'));
    // Only the short text: the database's own words are in the log.
    const QString cause = summary.userError.isEmpty() ? QStringLiteral("数据库操作失败，原因已记入日志！") : summary.userError;
    QString text = QStringLiteral("表 %1 上传失败，该表已恢复原状：%2").arg(summary.failedTable, cause);
    if (!lines.isEmpty())
        text += QStringLiteral("\n已完成：\n%1").arg(lines.join(u'\n'));
    return text;
}

} // namespace movedata
