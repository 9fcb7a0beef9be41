#pragma once

#include "sales/RollPrinter.h"

#include <QStringList>

class QWidget;

// The till's side of the roll printer: the receipt of the sale just stored, the drawer for cash,
// and the offer to print again when the printer did not take it.
namespace sales {

class TillWindow;

// Money handed over at the till is cash; a wholesale sale with nothing handed over goes wholly on
// the customer's account and opens no drawer.
bool isCashPayment(TillKind kind, const QString &handedText);

// tenderTexts: the payment's tender lines as the text receipt prints them (tenderReceiptTexts), empty for
// cash alone.
RollReceipt saleRollReceipt(const TillWindow &till, const QString &saleNo, const QString &dateText,
                            const QString &dueText, const QString &handedText, const QString &changeText,
                            const QStringList &tenderTexts);

// After the commit: sends the receipt (when printReceipt) with the drawer pulse (for cash) and,
// while the printer refuses, says so and offers to print again. The sale is already stored and
// stays stored whatever the answer. Returns true when the printer took the job.
bool printSaleOnRollPrinter(QWidget *parent, const RollPrinterSettings &settings, const RollReceipt &receipt,
                            bool printReceipt, bool cash);

// The text receipt just sent to the ordinary printer, for F12.
void rememberLastTextReceipt(const QStringList &lines, TillKind kind, const QString &saleNo = {});

// F12 at the till: the last receipt again, marked "重印", on the printer that printed it: the roll
// printer (no drawer pulse) or the ordinary printer for a text receipt. Each reprint is a row of the
// audit log (重印小票, the sale number), written before it prints.
void reprintLastRollReceipt(QWidget *parent);

} // namespace sales
