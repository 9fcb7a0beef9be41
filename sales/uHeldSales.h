#pragma once

#include "sales/HeldSales.h"

#include <QDialog>

#include <optional>

class QTableWidget;

namespace sales {

// 挂单列表: the held sales of this kind of till, to pick one with Enter or a double click; Esc
// picks none.
class TfrmHeldSales final : public QDialog
{
    Q_OBJECT
public:
    TfrmHeldSales(const QList<HeldSale> &sales, qint64 *chosenId, QWidget *owner = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(int row);

    QTableWidget *sgHeldSales = nullptr;
    QList<HeldSale> m_sales;
    qint64 *m_chosen;
};

// Lets the cashier pick one of the held sales: its number, or nullopt when none was chosen.
std::optional<qint64> pickHeldSale(QWidget *owner, const QList<HeldSale> &sales);

} // namespace sales
