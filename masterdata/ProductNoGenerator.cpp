/*
 * Proposes the next product number by reading the numbers stored under a prefix and adding one to
 * the highest sequence. It only reads, so a proposal reserves nothing until the product is saved.
 */
#include "masterdata/ProductNoGenerator.h"

#include <QSqlQuery>

namespace productno {

Proposal next(Db &db, const QString &prefix)
{
    // The prefix has to be exactly five characters, since it is compared with the first five of
    // SPNO.
    QSqlQuery q = db.exec(QStringLiteral("SELECT SPNO FROM SPB WHERE substr(SPNO, 1, 5) = ? AND length(SPNO) = 8"), {prefix});
    int highest = 0;
    while (q.next()) {
        const QString no = q.value(0).toString();
        // Numbers whose last three characters are not digits were not made here; they cannot clash.
        bool ok = false;
        const QStringView tail = QStringView(no).mid(kPrefixLength);
        const int n = tail.size() == 3 && std::all_of(tail.begin(), tail.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; })
                          ? tail.toInt(&ok)
                          : 0;
        if (ok)
            highest = std::max(highest, n);
    }
    if (highest >= 999)
        return {Outcome::Exhausted, {}};
    // Pads to three digits: a highest of 41 gives 042, and no match gives 001. Gaps below the
    // highest are not filled.
    return {Outcome::Proposed, prefix + QStringLiteral("%1").arg(highest + 1, 3, 10, QLatin1Char('0'))};
}

QString lengthMessage()
{
    return QStringLiteral("自动生成商品编码长度为8位，其中前5位人工输入，后3为自动生成，请检查重新录入！");
}

QString exhaustedMessage(const QString &prefix)
{
    return QStringLiteral("以%1开头的8位商品编码已用到999，不能再自动生成，请换一个前5位！").arg(prefix);
}

} // namespace productno
