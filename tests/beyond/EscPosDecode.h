#pragma once

// Reading back what the roll printer is sent, for the receipt and printer tests: the golden receipt
// files (data/receipt-*.txt) hold this text of the sample receipt.
#include "core/Gbk.h"
#include "sales/EscPosReceipt.h"

#include <QString>
#include <QStringDecoder>

namespace sales {
namespace escposcheck {

// Reads ESC/POS bytes back as text: every command the receipt may hold by name, every text run
// decoded from GBK. Anything else (an unknown command, a stray control byte, invalid GBK) fails.
inline QString decodeEscPos(const QByteArray &b, QString *error)
{
    QString out;
    qsizetype i = 0;
    auto need = [&](qsizetype n) {
        if (i + n > b.size()) {
            *error = QStringLiteral("truncated command at %1").arg(i);
            return false;
        }
        return true;
    };
    auto u = [&](qsizetype k) { return int(quint8(b.at(k))); };
    while (i < b.size()) {
        const int c = u(i);
        if (c == 0x0A) {
            out += u'\n';
            ++i;
        } else if (c == 0x1B) {
            if (!need(2))
                return {};
            const int op = u(i + 1);
            if (op == 0x40) {
                out += QStringLiteral("<ESC @>");
                i += 2;
            } else if ((op == 0x61 || op == 0x64) && need(3)) {
                out += QStringLiteral("<ESC %1 %2>").arg(QChar(op)).arg(u(i + 2));
                i += 3;
            } else if (op == 0x70 && need(5)) {
                out += QStringLiteral("<ESC p %1 %2 %3>").arg(u(i + 2)).arg(u(i + 3)).arg(u(i + 4));
                i += 5;
            } else {
                *error = QStringLiteral("unknown ESC command 0x%1 at %2").arg(op, 2, 16, QChar(u'0')).arg(i);
                return {};
            }
        } else if (c == 0x1C) {
            if (!need(2) || u(i + 1) != 0x26) {
                *error = QStringLiteral("unknown FS command at %1").arg(i);
                return {};
            }
            out += QStringLiteral("<FS &>");
            i += 2;
        } else if (c == 0x1D) {
            if (!need(3))
                return {};
            const int op = u(i + 1);
            if (op == 0x21) {
                out += QStringLiteral("<GS ! 0x%1>").arg(u(i + 2), 2, 16, QChar(u'0'));
                i += 3;
            } else if (op == 0x56 && u(i + 2) == 66 && need(4)) {
                out += QStringLiteral("<GS V 66 %1>").arg(u(i + 3));
                i += 4;
            } else {
                *error = QStringLiteral("unknown GS command 0x%1 at %2").arg(op, 2, 16, QChar(u'0')).arg(i);
                return {};
            }
        } else if (c < 0x20 || c == 0x7F) {
            *error = QStringLiteral("stray control byte 0x%1 at %2").arg(c, 2, 16, QChar(u'0')).arg(i);
            return {};
        } else {
            qsizetype j = i;
            while (j < b.size() && (u(j) >= 0x80 || (u(j) >= 0x20 && u(j) != 0x7F)))
                ++j;
            const QByteArray run = b.mid(i, j - i);
            QStringDecoder gbkDecoder("GBK", QStringDecoder::Flag::Stateless);
            const QString text = gbkDecoder.decode(run);
            if (gbkDecoder.hasError() || gbk::encode(text) != run) {
                *error = QStringLiteral("text at %1 is not GBK").arg(i);
                return {};
            }
            out += text;
            i = j;
        }
    }
    return out;
}

inline RollReceipt sampleReceipt()
{
    RollReceipt r;
    r.shopName = QStringLiteral("小镇超市");
    r.shopTel = QStringLiteral("0571-88880000");
    r.saleNo = QStringLiteral("001X2026121500");
    r.dateText = QStringLiteral("2026-12-15");
    r.operatorName = QStringLiteral("系统管理员");
    r.lines = {
        {QStringLiteral("6921004000015"), QStringLiteral("中性笔"), QStringLiteral("3"), QStringLiteral("2"),
         Money::fromYuan(6)},
        {QStringLiteral("6901234567892"), QStringLiteral("康乐牌纯净矿泉水特大家庭装五升桶装饮用水"),
         QStringLiteral("1.5"), QStringLiteral("12.50"), Money::fromRaw(187500)},
    };
    r.due = Money::fromRaw(247500);
    r.handed = Money::fromYuan(30);
    r.change = Money::fromRaw(52500);
    return r;
}

} // namespace escposcheck
} // namespace sales
