#pragma once

#include <QHash>
#include <QString>

// A Windows-style ini file read as the shop's files are written: GBK or UTF-8 values,
// case-insensitive section and key names, ';' and '#' comment lines.
// A missing or unreadable file reads as empty, never as an error.
class IniFile final
{
public:
    static IniFile load(const QString &path);
    static IniFile parse(const QByteArray &bytes);

    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    bool contains(const QString &section, const QString &key) const;

private:
    QHash<QString, QString> m_values; // "section\nkey" in lower case -> value
};
