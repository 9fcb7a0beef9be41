#include "core/Gbk.h"

#include <QStringDecoder>
#include <QTextCodec>

namespace gbk {

namespace {
QTextCodec *codec()
{
    static QTextCodec *c = QTextCodec::codecForName("GBK");
    return c;
}
} // namespace

int width(const QString &text)
{
    int w = 0;
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        const char16_t u = it->unicode();
        if (u < 0x80) {
            ++w;
        } else if (QChar::isHighSurrogate(u)) {
            // Characters outside the basic plane take four bytes in GB18030 and none in GBK.
            w += 4;
            if (it + 1 != text.cend())
                ++it;
        } else {
            w += 2;
        }
    }
    return w;
}

QString leftByWidth(const QString &text, int maxBytes)
{
    QString out;
    int w = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size();
        const int cw = c.unicode() < 0x80 ? 1 : (pair ? 4 : 2);
        if (w + cw > maxBytes)
            break;
        w += cw;
        out += c;
        if (pair)
            out += text.at(++i);
    }
    return out;
}

QByteArray encode(const QString &text)
{
    return codec() ? codec()->fromUnicode(text) : text.toUtf8();
}

QString decode(const QByteArray &bytes)
{
    return codec() ? codec()->toUnicode(bytes) : QString::fromLatin1(bytes);
}

QString decodeGbkOrUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return codec() ? codec()->toUnicode(bytes) : QString::fromLatin1(bytes);
}

} // namespace gbk
