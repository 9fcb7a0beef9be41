#include "reports/query/GridFit.h"

#include "data/ColumnWidths.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace query {

int schemaWidthOf(const QString &columnName)
{
    return schema::widestColumn(columnName);
}

void fitColumns(QTableView *grid, const SchemaWidth &schemaWidth, int rows)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    const QFontMetrics metrics(grid->font());
    // The item delegate's margin on either side of a text, the grid line and a little air.
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 6;
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    const int shown = std::min(model->rowCount(), std::max(0, rows));
    QHeaderView *header = grid->horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c) {
        int width = header->sectionSizeHint(c);
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        width = std::max(width, header->fontMetrics().horizontalAdvance(title) + margin);
        for (int r = 0; r < shown; ++r) {
            const QString text = model->data(model->index(r, c)).toString();
            if (!text.isEmpty())
                width = std::max(width, metrics.horizontalAdvance(text) + margin);
        }
        if (schemaWidth)
            width = std::max(width, std::min(schemaWidth(c), FitMaxSchemaBytes) * digit + margin);
        grid->setColumnWidth(c, std::clamp(width, FitMinWidth, FitMaxWidth));
    }
}

void fitColumnsOnReset(QTableView *grid, SchemaWidth schemaWidth)
{
    fitColumns(grid, schemaWidth);
    QObject::connect(grid->model(), &QAbstractItemModel::modelReset, grid,
                     [grid, schemaWidth] { fitColumns(grid, schemaWidth); });
}

} // namespace query
