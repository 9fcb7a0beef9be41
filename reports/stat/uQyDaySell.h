#pragma once

#include "core/uBase.h"

class Db;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QTableView;
class ResultGridModel;

// 日销售分析: sales, cost and gross margin per day and category over a range of days.
class TfrmQyDaySell final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmQyDaySell(QWidget *owner = nullptr, Db *db = nullptr);

    void bitYesClick();
    void bitPrintClick();
    void BitBtn3Click(); // 退出
    ResultGridModel *resultModel() const { return m_model; }
    // The sale-mode code passed to the procedure: "0" all, "1" 包销, "2" 代销.
    QString saleMode() const;

protected:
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
};
