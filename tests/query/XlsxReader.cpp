#include "tests/query/XlsxReader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zlib.h>

namespace xlsxread {

namespace {

quint32 le(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

QByteArray inflateRaw(const QByteArray &in, qsizetype outSize)
{
    QByteArray out(outSize, Qt::Uninitialized);
    z_stream s{};
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
        return {};
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    s.avail_in = uInt(in.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    const int rc = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

QMap<QString, QByteArray> unzip(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray z = f.readAll();
    const qsizetype eocd = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return {};
    const int entries = int(le(z, eocd + 10, 2));
    qsizetype p = qsizetype(le(z, eocd + 16, 4));
    QMap<QString, QByteArray> members;
    for (int i = 0; i < entries; ++i) {
        if (z.mid(p, 4) != QByteArray("PK\x01\x02", 4))
            return {};
        const int method = int(le(z, p + 10, 2));
        const qsizetype packed = le(z, p + 20, 4);
        const qsizetype size = le(z, p + 24, 4);
        const int nameLen = int(le(z, p + 28, 2));
        const int extraLen = int(le(z, p + 30, 2));
        const int commentLen = int(le(z, p + 32, 2));
        const qsizetype local = le(z, p + 42, 4);
        const QString name = QString::fromUtf8(z.mid(p + 46, nameLen));
        const qsizetype data = local + 30 + le(z, local + 26, 2) + le(z, local + 28, 2);
        const QByteArray raw = z.mid(data, packed);
        members.insert(name, method == 0 ? raw : inflateRaw(raw, size));
        p += 46 + nameLen + extraLen + commentLen;
    }
    return members;
}

QMap<QString, Cell> cells(const QByteArray &sheetXml)
{
    QMap<QString, Cell> out;
    QXmlStreamReader xml(sheetXml);
    QString ref;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c") {
            ref = xml.attributes().value(QStringLiteral("r")).toString();
            out[ref].style = xml.attributes().value(QStringLiteral("s")).toInt();
        } else if (xml.isStartElement() && (xml.name() == u"t" || xml.name() == u"v") && !ref.isEmpty()) {
            out[ref].text += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"c") {
            ref.clear();
        }
    }
    return out;
}

QString numberFormat(const QByteArray &stylesXml, int style)
{
    QMap<int, QString> codes{{0, QStringLiteral("General")}};
    QList<int> xfs;
    bool inCellXfs = false;
    QXmlStreamReader xml(stylesXml);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"numFmt") {
            codes.insert(xml.attributes().value(QStringLiteral("numFmtId")).toInt(),
                         xml.attributes().value(QStringLiteral("formatCode")).toString());
        } else if (xml.isStartElement() && xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        } else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf") {
            xfs << xml.attributes().value(QStringLiteral("numFmtId")).toInt();
        }
    }
    if (style < 0 || style >= xfs.size())
        return {};
    // Built-in 2 is "0.00"; the others this export writes are custom.
    if (xfs.at(style) == 2)
        return QStringLiteral("0.00");
    return codes.value(xfs.at(style), QStringLiteral("builtin %1").arg(xfs.at(style)));
}

QMap<int, double> columnWidths(const QByteArray &sheetXml)
{
    QMap<int, double> out;
    QXmlStreamReader xml(sheetXml);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"col") {
            const int min = xml.attributes().value(QStringLiteral("min")).toInt();
            const int max = xml.attributes().value(QStringLiteral("max")).toInt();
            const double width = xml.attributes().value(QStringLiteral("width")).toDouble();
            for (int c = min; c <= max; ++c)
                out.insert(c - 1, width);
        }
    }
    return out;
}

} // namespace xlsxread
