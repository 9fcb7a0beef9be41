#include "sales/DayBalance.h"

#include "sales/TillLogic.h"

namespace sales {

QString handInMessage(HandInStatus status)
{
    switch (status) {
    case HandInStatus::Saved:
        return QStringLiteral("数据已保存！");
    case HandInStatus::NotANumber:
        return QStringLiteral("实缴款额不是有效的金额，请重新输入！");
    case HandInStatus::NoSerialNumber:
    case HandInStatus::Failed:
        break;
    }
    return QStringLiteral("数据库忙，请稍后再试！");
}

HandInStatus handIn(TfrmDM &dm, const QString &operatorNo, const CashierTakings &takings,
                    const QDateTime &balanceDate, const QString &cashierName, const QString &handedText)
{
    // A hand-in is cash: whole cents and not negative.
    const auto handed = Money::parse(handedText);
    if (!handed || checkCash(handedText) != CashVerdict::Ok)
        return HandInStatus::NotANumber;
    const QString no = dm.GetSerialNo(operatorNo, QStringLiteral("j"));
    if (no.isEmpty())
        return HandInStatus::NoSerialNumber;
    // The hand-in is dated on the day whose takings it marks, whatever the date picker was moved to
    // after the sum.
    const QDateTime recorded = takings.day.isValid() ? QDateTime(takings.day, balanceDate.time()) : balanceDate;
    if (!dm.SaveCashierHandIn(no, recorded, takings.cashierNo, cashierName, *handed, takings))
        return HandInStatus::Failed;
    return HandInStatus::Saved;
}

} // namespace sales
