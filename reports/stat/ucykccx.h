#pragma once

#include "core/uBase.h"

#include <memory>

class Db;
class QComboBox;
class QPushButton;
class QTableView;
class ResultGridModel;
namespace stat {
class StatRun;
class WindowRun;
}

// 分库库存查询: the stock of one store, or of all stores ("全部", number "ZZZ"), with its list.
class Tfrmcykccx final : public TfrmBase
{
    Q_OBJECT
public:
    explicit Tfrmcykccx(QWidget *owner = nullptr, Db *db = nullptr);
    ~Tfrmcykccx() override;

    void BitBtn1Click(); // 确定
    void BitBtn3Click(); // 打印
    void BitBtn2Click(); // 退出
    ResultGridModel *resultModel() const { return m_model; }
    stat::StatRun &statRun() const;

protected:
    // Closing while the stock is read cancels it first; the window closes once the run has returned.
    void done(int result) override;

    QComboBox *lcbStore = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QPushButton *BitBtn2 = nullptr;

private:
    Db &m_db;
    ResultGridModel *m_model = nullptr;
    std::unique_ptr<stat::WindowRun> m_run;
};
