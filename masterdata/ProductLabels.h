#pragma once

#include "core/Money.h"
#include "reports/engine/Printing.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QPainter;

// Barcode labels of the product catalogue: name, price and barcode (EAN-13 for a 13-digit code
// with a valid check digit, Code 128 otherwise, drawn by libzint), on an A4 sheet of 3 x 8 labels.
namespace labels {

struct LabelProduct
{
    QString code;
    QString name;
    Money price;
};

enum class Symbology { Ean13, Code128, None };

// EAN-13 for 13 digits whose check digit is right; Code 128 for other printable ASCII; None for
// a code that neither can carry.
Symbology symbologyFor(const QString &code);

// The bars of a code in the unit square of the barcode's own size: x, y, width, height in modules.
struct Bars
{
    QList<QRectF> bars;
    qreal width = 0;
    qreal height = 0;
    QString error; // libzint's reason when it refused the code
};
Bars encodeBarcode(const QString &code, Symbology symbology);

// A text fitted to a width: as large as it fits on one line between maxPoints and minPoints, else
// wrapped onto up to maxLines lines, breaking only between characters; text that still does not
// fit ends with "…" after the last whole character that does.
struct FittedText
{
    qreal points = 0;
    QStringList lines;
};
FittedText fitText(const QString &text, const QFont &font, qreal width, const QPaintDevice *device,
                   qreal maxPoints, qreal minPoints, int maxLines);

// Each product `copies` times, in order, 24 labels to a page.
QList<LabelProduct> repeatCopies(const QList<LabelProduct> &products, int copies);
printing::Job labelSheetJob(const QList<LabelProduct> &labels);

} // namespace labels
