/*
 * Looks a typed text up in the catalogue and lets the user pick one of the hits. pickProduct runs
 * the search, opens the dialog only when something was found, and lends it the address of a local
 * string that choose fills before accepting. Row r of the table stands for m_hits[r], so the rows
 * must stay in the order in which they were filled.
 */
#include "sales/uQuickSearch.h"

#include "core/Ui.h"
#include "core/uBaseDataModule.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sales {

TfrmQuickSearch::TfrmQuickSearch(const QList<QuickSearchHit> &hits, QString *chosenCode, QWidget *owner)
    : QDialog(owner), m_hits(hits), m_chosen(chosenCode)
{
    setWindowTitle(QStringLiteral("商品查询"));
    resize(520, 360);
    sgQuickSearch = new QTableWidget(int(hits.size()), 2, this);
    sgQuickSearch->setObjectName(QStringLiteral("sgQuickSearch"));
    sgQuickSearch->setHorizontalHeaderLabels({QStringLiteral("商品编号"), QStringLiteral("商品名称")});
    sgQuickSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgQuickSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgQuickSearch->setSelectionMode(QAbstractItemView::SingleSelection);
    sgQuickSearch->verticalHeader()->hide();
    for (int row = 0; row < hits.size(); ++row) {
        sgQuickSearch->setItem(row, 0, new QTableWidgetItem(hits[row].code));
        sgQuickSearch->setItem(row, 1, new QTableWidgetItem(hits[row].name));
    }
    sgQuickSearch->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    sgQuickSearch->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sgQuickSearch);
    // With the first hit current, Enter takes it at once without a move of the cursor.
    if (!hits.isEmpty())
        sgQuickSearch->setCurrentCell(0, 0);
    sgQuickSearch->setFocus();
    connect(sgQuickSearch, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { choose(row); });
}

void TfrmQuickSearch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose(sgQuickSearch->currentRow());
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmQuickSearch::choose(int row)
{
    // currentRow() is -1 when no row is current; the dialog then stays open.
    if (row < 0 || row >= m_hits.size())
        return;
    if (m_chosen)
        *m_chosen = m_hits[row].code;
    accept();
}

std::optional<QString> pickProduct(QWidget *owner, const QString &text)
{
    const QList<QuickSearchHit> hits = quickSearchProducts(appDb(), text);
    if (hits.isEmpty())
        return std::nullopt;
    QString chosen;
    // The dialog's result is not needed: chosen stays empty unless choose has written a code into
    // it.
    ui::openModal(new TfrmQuickSearch(hits, &chosen, owner));
    return chosen;
}

} // namespace sales
