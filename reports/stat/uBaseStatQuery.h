#pragma once

#include "core/uBase.h"
#include "reports/query/QueryFilter.h"
#include "reports/stat/StatRun.h"

#include <memory>

class Db;
class QHBoxLayout;
class QPushButton;
class QTableView;
class ResultGridModel;

// The base of the statistics shown as a grid: the derived window's inputs in a row at the top,
// the grid dgBase over the statistic's result, and the buttons "确定", "打印" and "退出".
class TfrmBaseStatQuery : public TfrmBase
{
    Q_OBJECT
public:
    // db: the connection to read; the program's own when null.
    TfrmBaseStatQuery(const QList<query::Column> &columns, QWidget *owner = nullptr, Db *db = nullptr);
    ~TfrmBaseStatQuery() override;

    ResultGridModel *resultModel() const { return m_model; }
    stat::StatRun &statRun() const { return m_run->statRun(); }

protected:
    // Runs the statistic on a worker (stat::StatRun) and shows its rows; a cancelled run leaves
    // the grid as it was, a failed one empties it and throws what the statistic threw.
    void runStatistic(const stat::StatRun::Work &work);
    // Closing while a statistic runs cancels it first; the window closes once the run has returned.
    void done(int result) override;

    Db &m_db;
    ResultGridModel *m_model = nullptr;
    QHBoxLayout *inputRow = nullptr;
    QTableView *dgBase = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitPrint = nullptr;
    QPushButton *bitExit = nullptr;

private:
    std::unique_ptr<stat::WindowRun> m_run;
};
