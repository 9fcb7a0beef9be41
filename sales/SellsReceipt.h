#pragma once

#include "reports/engine/Printing.h"
#include "sales/SellsGrid.h"
#include "sales/Tenders.h"

#include <QFont>
#include <QString>
#include <QStringList>

// The two printed forms of a sale: the text receipt drawn line by line, and the data of the
// sale bill's labels. Both are built here as data; the payment windows only print them.
namespace sales {

struct TextReceipt
{
    TillKind kind = TillKind::Retail;
    QString shopName;     // SysSet.ini NAME
    QString shopTel;      // SysSet.ini TEL
    QString customerName;
    QString operatorName;
    QString saleNo;
    QString dateText;     // today in the short date format
    QString dueText;      // as the payment window shows it
    QString handedText;   // as typed
    QString changeText;   // as shown
    // A payment by several tenders: one text per tender line ("银行卡 50.00 6222"), printed after the
    // change; empty for cash alone. See tenderReceiptTexts.
    QStringList tenderTexts;
};

// The receipts' text of each tender a sale was paid by, made from the rows the save writes to XSFKB:
// the tender's name, the amount tendered by it and its reference masked but for the last four
// characters ("银行卡 50.00 6222", "储值卡 8.00 ***0123"), and "挂账 40.00" for what a wholesale
// customer left on account. A stored-value card pays by its number alone, so no receipt shows it whole.
QStringList tenderReceiptTexts(const QList<StoredTender> &rows, const QList<Tender> &tenders);

// Pads with blanks to a GBK byte width; longer text is kept whole.
QString padRight(const QString &text, int width);
QString padLeft(const QString &text, int width);

// The receipt's lines: heading block, one line per grid line (its amount is the line amount
// of column 6), totals and the shop's telephone.
QStringList sellsTextLines(const TextReceipt &receipt, const SellsGrid &grid);

// Draws the lines as the receipt printer expects them: one page per printable height, line 1
// (the shop name) in 14 points, every other line in 10 points.
printing::RenderFn sellsTextRenderer(const QStringList &lines, TillKind kind);
// The text receipt's face: monospaced CJK, where a Chinese character is two Latin ones wide.
QFont receiptFont(TillKind kind, int pointSize);

// The sale bill's label texts.
struct SellBillInput
{
    TillKind kind = TillKind::Retail;
    QString shopName;
    QString shopOther;    // SysSet.ini DL
    QString shopTel;
    QString customerName;
    QString saleNo;
    QString dateText;
    QString dueText;
    QString handedText;
    QString storeName;
    QStringList salespeople; // distinct names of the sale's lines
    QString operatorName;
};

struct SellBillLabels
{
    QString lbTitle;
    QString lbOther;
    QString lbDw;
    QString lbDH;
    QString lbDate;
    QString lbTel;
    QString lbUpCaseMoney;
    QString lbMoney;
    QString lbRemark;
    QString lbStore;
    QString lbOff;
    QString lbOper;
};

// Wholesale: "实收：60元;挂帐：40.00元" when something went on account (or more was handed over);
// empty when the amounts are equal, the amount handed over is negative or not a number.
QString wholesaleRemark(const QString &dueText, const QString &handedText);
SellBillLabels sellBillLabels(const SellBillInput &input);

} // namespace sales
