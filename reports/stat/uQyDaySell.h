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

// 日销售分析: sales, cost and gross margin per day and category over a range of days.
class TfrmQyDaySell final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmQyDaySell(QWidget *owner = nullptr, Db *db = nullptr);
    ~TfrmQyDaySell() override;

    void bitYesClick();
    void bitPrintClick();
    void BitBtn3Click(); // 退出
    ResultGridModel *resultModel() const { return m_model; }
    // The sale-mode code passed to the procedure: "0" all, "1" 包销, "2" 代销.
    QString saleMode() const;
    stat::StatRun &statRun() const;

protected:
    // Closing while the statistic runs cancels it first; the window closes once the run has returned.
    void done(int result) override;

    QDateEdit *dtBegDate = nullptr;
    QDateEdit *dtEndDate = nullptr;
    QGroupBox *rgType = nullptr;
    QTableView *dgDayData = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitPrint = nullptr;
    QPushButton *BitBtn3 = nullptr;

private:
    Db &m_db;
    ResultGridModel *m_model = nullptr;
    QButtonGroup *m_types = nullptr;
    std::unique_ptr<stat::WindowRun> m_run;
};
