/*
 * Looks up a member by card number and builds the receipt's member lines, where the card number is
 * masked.
 */
#include "sales/MemberCard.h"

#include <QSqlQuery>

namespace sales {

std::optional<Member> findMember(Db &db, const QString &cardNo)
{
    const QString card = cardNo.trimmed();
    // A blank number is answered without a query.
    if (card.isEmpty())
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT BMCARDNO, BMNAME FROM BMEMBER WHERE BMCARDNO = ?"), {card});
    std::optional<Member> member;
    if (q.next())
        member = Member{q.value(0).toString(), q.value(1).toString()};
    q.finish();
    return member;
}

QString maskedCardNo(const QString &cardNo)
{
    // 12345678 becomes ****5678; a number of four characters or fewer is shown whole.
    const qsizetype shown = std::min<qsizetype>(4, cardNo.size());
    return QString(cardNo.size() - shown, u'*') + cardNo.right(shown);
}

QStringList memberReceiptLines(const SellsGrid &grid, const QString &indent)
{
    if (!grid.hasMember())
        return {};
    return {indent + QStringLiteral("会员卡号：") + maskedCardNo(grid.memberCardNo()),
            indent + QStringLiteral("会员优惠：") + grid.memberSaving().toString()};
}

} // namespace sales
