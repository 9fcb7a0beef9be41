#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// A banded report described as data: page set-up, bands and the items on them. Positions and
// sizes are millimetres inside the printable area; a band's items are placed relative to the
// band's top-left corner.
namespace reports {

struct FontSpec
{
    QString family = QStringLiteral("宋体");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    FontSpec sized(double points) const { FontSpec f = *this; f.pointSize = points; return f; }
    FontSpec emboldened() const { FontSpec f = *this; f.bold = true; return f; }
};

// How a data value or a sum prints.
enum class Format {
    Auto,     // text as it is; a floating-point number in its shortest form; dates as yyyy-MM-dd
    Money,    // raw ten-thousandths (as every money column holds) printed "0.00"
    Quantity, // shortest general form: "3", "2.5"
    Date,     // yyyy-MM-dd (text values print as they are)
    DateTime, // yyyy-MM-dd HH:mm:ss (text values print as they are)
};

enum class BandKind {
    PageHeader,   // top of every page
    Title,        // once, at the top of the first page
    ColumnHeader, // below the title on the first page and at the top of every further page
    GroupHeader,  // before each group (a group expression) or once before the first row (none)
    Detail,       // once per row
    GroupFooter,  // after each group, or once after the last row; group sums reset after it
    Summary,      // once after everything
    PageFooter,   // bottom of every page
};

enum class SumScope { Group, Report };

struct Item
{
    enum class Kind {
        Label,      // fixed text; a named label can be set by the caller (lbTitle, lbUnit)
        Field,      // a column of the current row (the group's first row in a group header)
        Sum,        // sum of a column (or of column × factor) over the group or the report
        PageNumber, // text with %1 = this page, %2 = number of pages
    };

    Kind kind = Kind::Label;
    QString name;    // component name of a label the caller fills
    QString text;    // label text, or the page-number pattern
    QString field;   // Field and Sum: column name (case-insensitive)
    QString factor;  // optional: the value is field × factor (money × quantity)
    Format format = Format::Auto;
    SumScope scope = SumScope::Group;
    QRectF rect;     // mm, relative to the band
    Qt::Alignment align = Qt::AlignLeft;
    std::optional<FontSpec> font; // the layout's font when empty
    bool box = false;             // ruled: a frame drawn around the item's rectangle
    QString prefix;               // printed before a field or sum value ("<大写：>")
    QString suffix;               // printed after it ("元")
};

struct Band
{
    BandKind kind = BandKind::Detail;
    QString name;               // component name, e.g. "QRGroup2"
    double height = 6;          // mm
    std::vector<Item> items;
    QString groupField;         // GroupHeader: the column whose change starts a new group
    bool printWhenEmpty = true; // title, column header and group header print over an empty result
};

struct Layout
{
    QString name;                                          // report class name, used for file names
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};                     // mm: left, top, right, bottom
    FontSpec font;                                         // default font of every item
    std::vector<Band> bands;

    QPageLayout pageLayout() const
    {
        return QPageLayout(QPageSize(QPageSize::A4), orientation, margins, QPageLayout::Millimeter);
    }
    // Size of the printable area in mm.
    QSizeF contentSize() const { return pageLayout().paintRect(QPageLayout::Millimeter).size(); }

    Band *band(BandKind kind)
    {
        for (auto &b : bands)
            if (b.kind == kind)
                return &b;
        return nullptr;
    }
    const Band *band(BandKind kind) const { return const_cast<Layout *>(this)->band(kind); }
};

} // namespace reports
