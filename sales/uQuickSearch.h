#pragma once

#include "sales/QuickSearch.h"

#include <QDialog>

#include <optional>

class QTableWidget;

namespace sales {

// 商品查询: the products a typed code, name or pinyin initials found, to pick one with Enter or a
// double click; Esc picks none.
class TfrmQuickSearch final : public QDialog
{
    Q_OBJECT
public:
    TfrmQuickSearch(const QList<QuickSearchHit> &hits, QString *chosenCode, QWidget *owner = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(int row);

    QTableWidget *sgQuickSearch = nullptr;
    QList<QuickSearchHit> m_hits;
    QString *m_chosen;
};

// Looks the text up in the catalogue and lets the cashier pick: nullopt when nothing matched,
// the chosen code, or empty when the list was left without a choice.
std::optional<QString> pickProduct(QWidget *owner, const QString &text);

} // namespace sales
