#pragma once

#include "core/Db.h"
#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Codes printed by label scales for weighed goods: a prefix, the product's scale number (PLU),
// the weight or the price, perhaps a check digit of the value's own, and the code's check digit.
// The layouts a shop's scales print are rows of CZTMGSB; this reads and writes codes by them.
namespace scale {

enum class ValueKind { Weight, Price };

struct Format
{
    int no = 0;
    QString name;
    QString prefix = QStringLiteral("2");
    int length = 13;      // digits in all, the check digit included
    int pluStart = 3;     // positions count from 1
    int pluLength = 5;
    ValueKind kind = ValueKind::Price;
    int valueStart = 8;
    int valueLength = 5;
    int valueUnit = 1;    // weight: grams per unit (1 or 10); price: fen per unit
    bool innerCheck = false; // a check digit of the value stands just before it

    // Why the layout cannot be read (positions outside the code, overlapping fields ...);
    // empty when it is sound.
    QString problem() const;
};

// The format a new database carries: 13 digits, "2", a flag digit, a 5-digit scale number,
// a 5-digit price in fen and the check digit.
Format commonFormat();

// The GS1 check digit of the digits before it (EAN-13, and the same rule for 18 digits).
int checkDigit(QStringView body);
bool checkDigitOk(QStringView code);
// The check digit of a 4- or 5-digit price or weight field; -1 for another length.
int valueCheckDigit(QStringView value);

enum class Status {
    NotScale,      // no format has this prefix and length: an ordinary code
    BadCheckDigit, // the code's own check digit is wrong
    BadValueCheck, // the check digit of the price or weight is wrong
    Decoded
};

struct Decoded
{
    Status status = Status::NotScale;
    Format format;
    QString plu;       // as printed, leading zeros kept
    qint64 grams = 0;  // weight codes
    Money price;       // price codes
};

// Of the formats whose prefix and length fit the code, the one with the longest prefix decides,
// then the first in the order given.
Decoded decode(const QList<Format> &formats, const QString &code);

// The code a scale of this format prints for the scale number and the value in the format's
// units (grams or ten grams, fen); nullopt when they do not fit their fields.
std::optional<QString> encode(const Format &format, const QString &plu, qint64 value);

// A label as a scale would print it for a weight of the product: the code in the format and
// the amount (weight × unit price, to the fen). nullopt when the scale number or the value does
// not fit the format.
struct PrintedLabel
{
    QString code;
    Money amount;
};
std::optional<PrintedLabel> labelFor(const Format &format, const QString &plu, qint64 grams, Money unitPrice);

// A catalogue product as a label line needs it.
struct Product
{
    QString code;
    QString name;
    QString unit;
    Money unitPrice;   // BZJG: the price of one kilogram
    std::optional<Money> lowestPrice; // ZDJG
};

enum class Outcome {
    NotScale,
    BadCheckDigit, // the code's or the value's check digit
    UnknownPlu,    // no product has the scale number
    NoUnitPrice,   // a price code for a product without a price: no quantity can be worked out
    Ok
};

// A decoded label as a sale line: the quantity in kilograms to three decimals and the line
// amount the label stands for, in whole fen (a price code's printed price exactly; a weight
// code's weight times the unit price, rounded to the fen).
struct Line
{
    Outcome outcome = Outcome::NotScale;
    Decoded decoded;
    Product product;
    qint64 thousandths = 0; // the quantity in grams, i.e. thousandths of a kilogram
    Money amount;

    QString quantityText() const; // "1.234", "0.5", "2"
};

using ProductByPlu = std::function<std::optional<Product>(const QString &plu)>;
Line resolve(const Decoded &decoded, const ProductByPlu &findProduct);

// The formats of CZTMGSB in number order; formats whose layout cannot be read are left out.
QList<Format> loadFormats(Db &db);
// The product whose scale number (SPB.CZBM) is the PLU, with or without its leading zeros.
std::optional<Product> findProduct(Db &db, const QString &plu);
// decode + resolve on the database's formats and catalogue.
Line read(Db &db, const QString &code);

} // namespace scale
