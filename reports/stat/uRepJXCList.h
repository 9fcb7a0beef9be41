#pragma once

#include "reports/stat/JxcLayout.h"
#include "reports/stat/uBaseFZRep.h"

#include <QStringList>

#include <functional>

#include <vector>

// 进销存报表: one landscape page of the purchase-sale-stock summary, built from the shared
// JxcLayout (page number, page count, printed columns and widths) and the page's cell texts.
class TfrmRepJXCList final : public TfrmBaseFZRep
{
    Q_OBJECT
public:
    // The creation builds the page: cells[r][c] for the layout's PageRows rows.
    TfrmRepJXCList(JxcLayout &layout, const std::vector<QStringList> &cells, QObject *owner = nullptr);

    static QString caption() { return QStringLiteral("进销存报表"); }
};

// Prints the result the way the summary window does: the layout is prepared from the rows and
// the grid's widths, then each page is one report, created, handed to `output` (print or
// preview) and freed before the next. Returns the number of pages built; nothing for no rows.
// An error while a page is built or output ends the loop (the page's report is freed) and
// passes to the caller.
int runJxcPages(JxcLayout &layout, const procs::ResultRows &rows,
                const std::array<int, JxcLayout::Columns> &gridWidths, bool previewOnly, QObject *owner,
                const std::function<void(TfrmRepJXCList &)> &output);
