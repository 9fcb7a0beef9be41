#pragma once

#include "core/uBase.h"

class Db;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QTableView;
class ResultGridModel;

// 厂商销售查询: sales per supplier over a range of days and sale mode; double-clicking a
// supplier lists its products below.
class TfrmQYcsxsfx final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmQYcsxsfx(QWidget *owner = nullptr, Db *db = nullptr);

    void bitYesClick();
    void DBcsxsDblClick(int row);
    void bitPrintClick();
    void bitExitClick();
    ResultGridModel *supplierModel() const { return m_suppliers; }
    ResultGridModel *productModel() const { return m_products; }
    // The sale-mode code passed to both procedures: "0" 包销, "1" 代销, "2" all.
    QString saleMode() const;

protected:
    QDateEdit *begdate1 = nullptr;
    QDateEdit *enddate1 = nullptr;
    QGroupBox *rgType = nullptr;
    QTableView *DBcsxs = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitPrint = nullptr;
    QPushButton *bitExit = nullptr;

private:
    Db &m_db;
    ResultGridModel *m_suppliers = nullptr;
    ResultGridModel *m_products = nullptr;
    QButtonGroup *m_types = nullptr;
};
