/*
 * Shows the held sales in a read-only table and gives the id of the picked one back to the caller.
 * pickHeldSale keeps the result in a local variable and passes its address to the dialog; a double
 * click or Enter leads to choose, which writes the id there and then accepts. Row r of the table
 * stands for m_sales[r], so the rows must stay in the order in which they were filled.
 */
#include "sales/uHeldSales.h"

#include "core/Ui.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sales {

TfrmHeldSales::TfrmHeldSales(const QList<HeldSale> &sales, qint64 *chosenId, QWidget *owner)
    : QDialog(owner), m_sales(sales), m_chosen(chosenId)
{
    setObjectName(QStringLiteral("frmHeldSales"));
    setWindowTitle(QStringLiteral("挂单列表"));
    resize(620, 360);
    sgHeldSales = new QTableWidget(int(sales.size()), 6, this);
    sgHeldSales->setObjectName(QStringLiteral("sgHeldSales"));
    sgHeldSales->setHorizontalHeaderLabels({QStringLiteral("挂单号"), QStringLiteral("挂单时间"), QStringLiteral("操作员"),
                                           QStringLiteral("行数"), QStringLiteral("合计"), QStringLiteral("客户")});
    sgHeldSales->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgHeldSales->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgHeldSales->setSelectionMode(QAbstractItemView::SingleSelection);
    sgHeldSales->verticalHeader()->hide();
    for (int row = 0; row < sales.size(); ++row) {
        const HeldSale &h = sales[row];
        sgHeldSales->setItem(row, 0, new QTableWidgetItem(QString::number(h.id)));
        sgHeldSales->setItem(row, 1, new QTableWidgetItem(h.heldAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        sgHeldSales->setItem(row, 2, new QTableWidgetItem(h.operatorNo));
        sgHeldSales->setItem(row, 3, new QTableWidgetItem(QString::number(h.lineCount)));
        sgHeldSales->setItem(row, 4, new QTableWidgetItem(h.total.toString()));
        sgHeldSales->setItem(row, 5, new QTableWidgetItem(h.customerName));
    }
    sgHeldSales->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    sgHeldSales->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sgHeldSales);
    if (!sales.isEmpty())
        sgHeldSales->setCurrentCell(0, 0);
    sgHeldSales->setFocus();
    connect(sgHeldSales, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { choose(row); });
}

// The table has no edit triggers and leaves Enter unhandled, so the key travels up to the dialog
// and is turned into a choice here.
void TfrmHeldSales::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose(sgHeldSales->currentRow());
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmHeldSales::choose(int row)
{
    // currentRow() is -1 when the table is empty, so Enter then does nothing and the dialog stays
    // open.
    if (row < 0 || row >= m_sales.size())
        return;
    if (m_chosen)
        *m_chosen = m_sales[row].id;
    accept();
}

std::optional<qint64> pickHeldSale(QWidget *owner, const QList<HeldSale> &sales)
{
    qint64 chosen = 0;
    // 0 stands for no pick, so a held sale needs an id other than 0 to be returned.
    if (ui::openModal(new TfrmHeldSales(sales, &chosen, owner)) != QDialog::Accepted || chosen == 0)
        return std::nullopt;
    return chosen;
}

} // namespace sales
