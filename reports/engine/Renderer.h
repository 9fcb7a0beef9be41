#pragma once

#include "reports/engine/Paginator.h"
#include "reports/engine/Printing.h"

#include <QFont>
#include <QFontMetricsF>

#include <QHash>

#include <memory>
#include <vector>

namespace reports {

// The Qt font of a layout font (Windows faces resolve through installFontSubstitutes()).
QFont qtFont(const FontSpec &spec);

// Draws the pages of a laid-out report: millimetres become device units of the target, so
// the same document prints alike on a 1200 dpi PDF, a 600 dpi printer or the preview. A text
// wider than its box is condensed to fit (see fitText) rather than running into the next column.
void renderDocument(const Document &doc, printing::PrintTarget &target);

// How a text is drawn in a box `width` wide: whole and condensed sideways down to kMinCondense
// of its width, so that document numbers, names and dates print complete; only a text too long
// even then (a long remark) is cut, with an ellipsis, at that condensing.
inline constexpr double kMinCondense = 0.6;
struct TextFit
{
    QString text;
    double advance = 0; // the width it takes, condensing included
    double condense = 1.0;
};
TextFit fitText(const QFontMetricsF &metrics, const QString &text, double width);
// The same, for a text whose advance in these metrics is already known.
TextFit fitText(const QFontMetricsF &metrics, const QString &text, double width, double advance);

// Advances of texts in one font on one device, each shaped at most once. A text made only of
// digits, blanks and the signs of numbers, codes and dates (". , - : / + % ( ) #") adds up from
// the advances of its characters and the kerning of each pair of neighbours, each measured the
// first time it is met; any other text is measured whole and remembered. A long report prints
// tens of thousands of different amounts and codes but repeats its names, captions and dates.
class TextMeasure
{
public:
    explicit TextMeasure(const QFontMetricsF &metrics);
    double advance(const QString &text);

private:
    double charAdvance(int index, QChar c);
    double pairKerning(int first, int second, QChar a, QChar b);

    QFontMetricsF m_metrics;
    std::vector<double> m_chars; // per character of the set; negative until measured
    std::vector<double> m_pairs; // per ordered pair; NaN until measured
    QHash<QString, double> m_texts;
};

// A print job for the document; the job shares the document, so it stays valid after the
// caller's copy is gone.
printing::Job makeJob(std::shared_ptr<const Document> doc);

} // namespace reports
