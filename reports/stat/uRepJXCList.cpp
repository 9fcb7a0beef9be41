/*
 * Cuts a result into pages and builds, outputs and frees one report per page, with the shared
 * JxcLayout carrying the page state.
 */
#include "reports/stat/uRepJXCList.h"

TfrmRepJXCList::TfrmRepJXCList(JxcLayout &layout, const std::vector<QStringList> &cells, QObject *owner)
    : TfrmBaseFZRep(owner)
{
    setObjectName(QStringLiteral("frmRepJXCList"));
    qrep = jxc::buildPage(layout, cells);
}

int runJxcPages(JxcLayout &layout, const procs::ResultRows &rows,
                const std::array<int, JxcLayout::Columns> &gridWidths, bool previewOnly, QObject *owner,
                const std::function<void(TfrmRepJXCList &)> &output)
{
    // Must come first, since the row and page counts read below are those of the prepared layout.
    layout.prepare(rows.rowCount(), gridWidths, previewOnly);
    if (layout.RowCount == 0)
        return 0;
    // Runs on across pages and is not reset: with 20 rows on page 1, page 2 starts at row 20.
    int next = 0;
    for (int pageNo = 1; pageNo <= layout.PageCount; ++pageNo) {
        layout.beginPage(pageNo);
        std::vector<QStringList> cells;
        cells.reserve(size_t(layout.PageRows));
        for (int i = 0; i < layout.PageRows; ++i, ++next) {
            QStringList line;
            for (int c = 0; c < JxcLayout::Columns; ++c)
                line << jxc::cellText(layout, rows, next, c);
            cells.push_back(std::move(line));
        }
        TfrmRepJXCList report(layout, cells, owner);
        output(report);
    }
    return layout.PageCount;
}
