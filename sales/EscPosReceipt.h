#pragma once

#include "core/Money.h"
#include "sales/SellsGrid.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The receipt of a roll printer (58 or 80 mm paper) as the ESC/POS bytes the printer takes,
// with every text in GBK. Built as plain data so that the bytes can be checked without a printer.
namespace sales {

enum class RollPaper { Mm58, Mm80 };

// Characters of the printer's standard font (12 x 24 dots) on one line of the paper.
int rollColumns(RollPaper paper);
// "58" chooses 58 mm paper; anything else (the default) 80 mm.
RollPaper rollPaperFromText(const QString &text);

struct RollReceiptLine
{
    QString code;
    QString name;
    QString quantityText; // as the grid shows it
    QString priceText;    // as the grid shows it
    Money amount;
};

struct RollReceipt
{
    QString shopName;
    QString shopTel;
    QString saleNo;
    QString dateText;
    QString operatorName;
    QList<RollReceiptLine> lines;
    Money due;
    Money handed;
    Money change;
    // The tender lines of a payment by several tenders, as the text receipt prints them
    // ("银行卡 50.00 6222", references masked); empty for cash alone.
    QStringList tenderTexts;
    QString memberCardNo; // masked; empty when no member bought
    Money memberSaving;
    bool reprint = false; // a copy printed again is marked "重印"
};

// The sale's lines as the till's grid holds them (rows 1 up to the first empty code).
QList<RollReceiptLine> rollReceiptLines(const SellsGrid &grid);

// Splits text into lines of at most `columns` GBK bytes, never inside a character.
QStringList wrapByWidth(const QString &text, int columns);

namespace escpos {
// The command bytes the receipt uses, named so that tests can read the bytes back.
inline constexpr char ESC = 0x1B;
inline constexpr char GS = 0x1D;
inline constexpr char FS = 0x1C;
QByteArray initialise();       // ESC @, then FS & (double-byte characters on)
QByteArray align(int mode);    // ESC a n: 0 left, 1 centre, 2 right
QByteArray charSize(int size); // GS ! n: 0x00 normal, 0x11 double width and height
QByteArray feedLines(int n);   // ESC d n
QByteArray cut();              // GS V 66 0: feed to the cutter and cut, leaving a hinge
// ESC p 0 25 250: a 50 ms pulse on drawer pin 2, 500 ms pause, the drawer kick of ESC/POS.
QByteArray drawerPulse();
} // namespace escpos

// The whole receipt: header (shop name large and centred, "重印" for a copy), sale number, date
// and cashier, one block per line with the product's name, the totals and change, one "付款方式："
// line per tender of a split payment, the member's card and saving, the shop's telephone, feed and cut.
QByteArray rollReceiptBytes(const RollReceipt &receipt, RollPaper paper);

} // namespace sales
