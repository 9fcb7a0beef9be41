#pragma once

#include "core/Db.h"
#include "core/Money.h"
#include "reports/engine/DataSet.h"
#include "sales/Tenders.h"

#include <QDate>
#include <QList>
#include <QString>

// A cashier's shift (one day) in figures, free of widgets: the interim report (X) may be printed
// any number of times, the final one (Z) once per cashier and day.
namespace sales {

// A line deleted from the till before payment (F8, or F9 clearing the sale).
struct VoidedLine
{
    QString code;
    QString name;
    double count = 0;
    Money amount;
};
// Writes the lines in one statement (none: nothing); throws DbError.
void recordVoidedLines(Db &db, const QString &operatorNo, const QList<VoidedLine> &lines);

struct ShiftFigures
{
    QString cashierNo;
    QString cashierName;
    QDate day;
    int salesCount = 0;       // sales the cashier stored that day, retail and wholesale
    Money salesAmount;        // their amounts due
    int returnsCount = 0;     // customer returns the cashier recorded that day
    Money returnsAmount;
    int discountedLines = 0;  // sale lines with a discount
    Money discounts;          // what they gave off
    QList<TenderTaking> tenders; // takings per tender, handed in or not
    Money takings;            // their sum
    int onAccountCount = 0;   // wholesale sales with something left on account
    Money onAccount;
    int heldCount = 0;        // sales the cashier held that day and nobody has paid yet
    Money heldAmount;
    int voidedCount = 0;      // lines deleted before payment
    Money voidedAmount;
    bool finalPrinted = false; // the Z report of the day is already done
};

// Throws DbError when the database refuses a statement.
ShiftFigures shiftFigures(Db &db, const QString &cashierNo, const QDate &day);

enum class FinalStatus { Recorded, AlreadyDone, Failed };
// Marks the day's Z report as done for the cashier (once): AlreadyDone when it was.
FinalStatus recordFinal(Db &db, const QString &cashierNo, const QDate &day, const QString &operatorNo);
QString finalMessage(FinalStatus status);

// The report's rows (项目, 笔数, 金额) with the header fields in every row, for TfrmRepShift.
reports::DataSet shiftRows(const ShiftFigures &figures, bool final);
QString shiftTitle(bool final);

} // namespace sales
