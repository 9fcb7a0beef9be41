#pragma once

#include "reports/engine/DataSet.h"
#include "reports/engine/Layout.h"

#include <QHash>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <vector>

namespace reports {

// One text (and its frame) at its place on a page, in mm inside the printable area.
struct PlacedItem
{
    QRectF rect;
    QString text;
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    bool box = false;
};

struct Page
{
    std::vector<PlacedItem> items;
};

// A report laid out: every value formatted, every sum computed, every page numbered. It is
// plain data, so a test can look at it without a printer; Renderer draws it.
struct Document
{
    QString name;
    QString title;  // the report's title as printed (the first label of the title band)
    QPageLayout pageLayout;
    std::vector<Page> pages;

    int pageCount() const { return int(pages.size()); }
    // The texts of one page in the order they were placed (tests).
    QStringList texts(int page) const;
};

// Texts the caller gives the named labels of a layout (lbTitle, lbUnit, ...), keyed by name
// without regard to case.
class Labels
{
public:
    void set(const QString &name, const QString &text) { m_texts.insert(name.toLower(), text); }
    bool has(const QString &name) const { return m_texts.contains(name.toLower()); }
    QString value(const QString &name, const QString &fallback) const { return m_texts.value(name.toLower(), fallback); }

private:
    QHash<QString, QString> m_texts;
};

// Lays the rows out on pages as the bands say:
// page header and footer on every page; the title once; the column header under the title and
// at the top of every further page; a group header before each group (when its group field
// changes, or once before the first row when it has none), kept together with the group's
// first detail line; one detail band per row; a group footer after each group, with the group's
// sums, which then start again; the summary after the last row. An empty result prints the
// title, column header and group header (with blank fields) only.
Document paginate(const Layout &layout, const DataSet &data, const Labels &labels = {});

} // namespace reports
