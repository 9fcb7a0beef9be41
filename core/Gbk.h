#pragma once

#include <QByteArray>
#include <QString>

// The one place that knows about GBK (code page 936): byte widths of text, which is how
// every column width of the database is counted, and decoding of GBK files.
namespace gbk {

// Number of bytes the text takes in GBK: ASCII 1, every other character 2
// (characters GBK cannot encode are counted as 2 as well, the width of its replacement).
int width(const QString &text);
// True when the text fits a column of maxBytes bytes.
inline bool fits(const QString &text, int maxBytes) { return width(text) <= maxBytes; }
// The longest prefix of text that fits in maxBytes (never splits a character).
QString leftByWidth(const QString &text, int maxBytes);
QByteArray encode(const QString &text);
// Decodes GBK bytes.
QString decode(const QByteArray &bytes);
// Decodes bytes that are valid UTF-8 as UTF-8, anything else as GBK.
QString decodeGbkOrUtf8(const QByteArray &bytes);

} // namespace gbk
