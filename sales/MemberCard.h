#pragma once

#include "core/Db.h"
#include "sales/SellsGrid.h"

#include <QString>
#include <QStringList>

#include <optional>

// Member cards at the retail till (BMEMBER): the look-up of a swiped or typed card, and what the
// receipt says of it.
namespace sales {

struct Member
{
    QString cardNo; // as stored
    QString name;
};

// The member whose card number is the trimmed text; nullopt when there is none (or the text is empty).
std::optional<Member> findMember(Db &db, const QString &cardNo);

// The card number with every character but the last four replaced by "*".
QString maskedCardNo(const QString &cardNo);

// The receipt's member lines (card masked, what the member prices saved); none without a member.
QStringList memberReceiptLines(const SellsGrid &grid, const QString &indent);

} // namespace sales
