#pragma once

#include "core/uBase.h"
#include "reports/stat/JxcLayout.h"

#include <memory>

class Db;
class QPushButton;
class QSpinBox;
class QTableView;
class ResultGridModel;
namespace stat {
class StatRun;
class WindowRun;
}

// 进销存查询: the purchase-sale-stock summary of a period, shown in a grid whose columns the user
// may remove (F4 or "删除") or widen before printing it 20 products to a landscape page.
class TfrmJXC final : public TfrmBase
{
    Q_OBJECT
public:
    // db: the connection to read; the program's own when null.
    explicit TfrmJXC(QWidget *owner = nullptr, Db *db = nullptr);
    ~TfrmJXC() override;

    void bitYesClick();
    void bitSelClick();
    void bitPrintClick();
    void bitPreviewClick();
    void bitCloseClick();

    ResultGridModel *resultModel() const { return m_model; }
    // The summary runs on a worker while the window waits; cancelling leaves the grid as it was.
    stat::StatRun &statRun() const;

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    // Closing while the summary runs cancels it first; the window closes once the run has returned.
    void done(int result) override;

    QSpinBox *seBegYear = nullptr;
    QSpinBox *seBegMonth = nullptr;
    QSpinBox *seBegDay = nullptr;
    QSpinBox *seEndYear = nullptr;
    QSpinBox *seEndMonth = nullptr;
    QSpinBox *seEndDay = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitPrint = nullptr;
    QPushButton *bitPreview = nullptr;
    QPushButton *bitSel = nullptr;
    QPushButton *bitClose = nullptr;
    QTableView *dgJXC = nullptr;

private:
    void FormCreate();
    void printPages(bool previewOnly);
    void setSpins(QSpinBox *year, QSpinBox *month, QSpinBox *day, const QString &dateText);

    Db &m_db;
    ResultGridModel *m_model = nullptr;
    jxc::YearRange m_years;
    std::unique_ptr<stat::WindowRun> m_run;
};
