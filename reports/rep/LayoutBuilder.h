#pragma once

#include "reports/engine/Layout.h"

#include <QString>

#include <vector>

// The printed lists and documents of the family share one shape; each is described by a
// ReportSpec (its title, captions, fields, grouping and totals) and turned into bands here.
namespace reports::rep {

struct Column
{
    QString caption;
    QString field;
    double weight = 1;                // share of the printable width
    Format format = Format::Auto;
    QString factor;                   // the line prints field × factor (DJ × SL)
};

// A caption (with its own punctuation, "进货单号：") followed by a data field (document header
// fields) or by a caller's label.
struct Captioned
{
    QString caption;
    QString source; // field name, or label name for label rows
};

struct TotalSpec
{
    QString field;
    QString factor;
    Format format = Format::Money;
    QString suffix; // printed after the sum ("元")
};

enum class Grouping {
    Once,        // the group header prints once before the first row (first row's header fields)
    PerDocument, // the group header prints for every value of groupField; totals per document
    EveryPage,   // captions in the column header on every page; totals in the summary
};

struct ReportSpec
{
    QString className;
    QString title;                       // lbTitle
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    Grouping grouping = Grouping::Once;
    QString groupField;                  // PerDocument
    std::vector<Captioned> titleLabels;  // under the title: caption + caller's label
    std::vector<Captioned> headerFields; // group header: caption + field
    std::vector<Captioned> headerLabels; // group header: caption + caller's label
    std::vector<Column> columns;
    QString totalCaption;
    std::vector<TotalSpec> totals;       // each printed under the column of the same field
};

// The layout of the base report: A4 portrait, 10 mm margins, 宋体; a title band with lbTitle
// ("标题", 隶书 22 point, centred) and a page footer with the page number.
Layout baseLayout();
Layout buildLayout(const ReportSpec &spec);

// Width in mm that a text takes in a font of the given size (a Chinese character one em,
// ASCII half an em), for placing captions before their values.
double textWidthMm(const QString &text, double pointSize);

} // namespace reports::rep
