#pragma once

#include "reports/query/uBaseQuery.h"

// 商品信息查询 over vwSPXXCX. The tills and the document windows open it as their product
// search; from a till (ViewMode "View") the cost price column stays hidden.
class TfrmQueryProductInfo final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQueryProductInfo(QWidget *owner = nullptr, Db *db = nullptr);

    // "View" hides the cost price after every run; empty when opened from the menu.
    QString ViewMode;

    void bitSelectClick() override;

    // The product search of the tills and document windows: opens the window modally with the
    // given ViewMode and returns the product number of the row the user double-clicked (the
    // window then closes), or an empty text when the user closed it without choosing.
    static QString searchProduct(QWidget *owner, const QString &viewMode = {}, Db *db = nullptr);

signals:
    void productChosen(const QString &productNo);

protected:
    // The sale mode column shows 代销 for true and 包销 for false.
    QString cellText(int column, const QVariant &value) const override;

private:
    void dgDisplayDataDoubleClick(const QModelIndex &index);
};
