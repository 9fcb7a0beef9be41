#pragma once

#include "core/uBase.h"

#include <memory>

class Db;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QTableView;
class ResultGridModel;
namespace stat {
class StatRun;
class WindowRun;
}

// 厂商销售查询: sales per supplier over a range of days and sale mode; double-clicking a
// supplier lists its products below.
class TfrmQYcsxsfx final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmQYcsxsfx(QWidget *owner = nullptr, Db *db = nullptr);
    ~TfrmQYcsxsfx() override;

    void bitYesClick();
    void DBcsxsDblClick(int row);
    void bitPrintClick();
    void bitExitClick();
    ResultGridModel *supplierModel() const { return m_suppliers; }
    ResultGridModel *productModel() const { return m_products; }
    // The sale-mode code passed to both procedures: "0" 包销, "1" 代销, "2" all.
    QString saleMode() const;
    stat::StatRun &statRun() const;

protected:
    // Closing while a list is computed cancels it first; the window closes once the run has returned.
    void done(int result) override;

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
    std::unique_ptr<stat::WindowRun> m_run;
};
