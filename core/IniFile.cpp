#include "core/IniFile.h"

#include "core/Gbk.h"

#include <QFile>

namespace {
QString slot(const QString &section, const QString &key)
{
    return section.trimmed().toLower() + u'\n' + key.trimmed().toLower();
}
} // namespace

IniFile IniFile::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parse(f.readAll());
}

IniFile IniFile::parse(const QByteArray &bytes)
{
    IniFile ini;
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = gbk::decodeGbkOrUtf8(data);
    QString section;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            section = end > 0 ? line.mid(1, end - 1) : QString();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || section.isEmpty())
            continue;
        const QString key = slot(section, line.left(eq));
        if (!ini.m_values.contains(key))
            ini.m_values.insert(key, line.mid(eq + 1).trimmed());
    }
    return ini;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    return m_values.value(slot(section, key), fallback);
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return m_values.contains(slot(section, key));
}
