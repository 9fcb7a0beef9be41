#pragma once

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

#include <algorithm>

namespace gridcheck {

// The columns of a grid too narrow for their heading or for one of the cells it shows, each as
// "column N 'heading': W px for T px of text"; empty when every text fits.
inline QStringList cutColumns(const QTableView *grid)
{
    QStringList cut;
    const QAbstractItemModel *model = grid->model();
    const QFontMetrics cells(grid->font());
    const QFontMetrics headings(grid->horizontalHeader()->font());
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString heading = model->headerData(c, Qt::Horizontal).toString();
        int widest = headings.horizontalAdvance(heading);
        for (int r = 0; r < model->rowCount(); ++r)
            widest = std::max(widest, cells.horizontalAdvance(model->index(r, c).data().toString()));
        if (grid->columnWidth(c) < widest)
            cut << QStringLiteral("column %1 '%2': %3 px for %4 px of text").arg(c).arg(heading).arg(grid->columnWidth(c)).arg(widest);
    }
    return cut;
}

} // namespace gridcheck
