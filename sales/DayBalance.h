#pragma once

#include "data/dm/uDM.h"

#include <QDateTime>
#include <QString>

// The cashier day-end's hand-in, free of widgets: the window shows what this decides.
namespace sales {

enum class HandInStatus {
    Saved,
    NotANumber,     // the amount handed in is not a number, negative or finer than a cent: nothing recorded
    NoSerialNumber, // no hand-in number: nothing recorded
    Failed          // the data module refused (a summed row was handed in meanwhile, ...): nothing recorded
};

QString handInMessage(HandInStatus status);

// Records the hand-in of exactly the takings that were summed and shown, dated on the day that was
// summed (balanceDate gives only the time of day).
HandInStatus handIn(TfrmDM &dm, const QString &operatorNo, const CashierTakings &takings,
                    const QDateTime &balanceDate, const QString &cashierName, const QString &handedText);

} // namespace sales
