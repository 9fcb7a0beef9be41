#pragma once

#include "data/dm/uDM.h"
#include "sales/Tenders.h"

#include <QDateTime>
#include <QList>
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

// What a cashier's summed takings hold per tender: a sale paid by several tenders counts each of
// them (cash net of change), a sale paid in cash alone counts its takings as cash. On account is
// no takings and is not listed.
QList<TenderTaking> tenderTakings(Db &db, const CashierTakings &takings);
// The cash of the takings (what the cashier counts); the other tenders are handed in as recorded.
Money cashDue(const QList<TenderTaking> &byTender);

// Records the hand-in of exactly the takings that were summed and shown, dated on the day that was
// summed (balanceDate gives only the time of day).
HandInStatus handIn(TfrmDM &dm, const QString &operatorNo, const CashierTakings &takings,
                    const QDateTime &balanceDate, const QString &cashierName, const QString &handedText);
// The same per tender: handedText is the cash counted; every other tender is handed in as recorded,
// and one SYYJKMXB row per tender is written with the hand-in, in its transaction. The hand-in's
// SJJE is the cash counted plus the other tenders.
HandInStatus handIn(TfrmDM &dm, const QString &operatorNo, const CashierTakings &takings,
                    const QList<TenderTaking> &byTender, const QDateTime &balanceDate, const QString &cashierName,
                    const QString &cashCountedText, QString *handInNo = nullptr);

} // namespace sales
