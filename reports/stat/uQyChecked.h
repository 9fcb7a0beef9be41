#pragma once

#include "core/uBase.h"

#include <memory>

class Db;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTableView;
class ResultGridModel;
namespace stat {
class StatRun;
class WindowRun;
}

// 库存快速查询: products with their stock, by supplier and category ("zzz" for all), all of them
// or only those to restock, which the column 是否进货 marks.
class TfrmQyChecked final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmQyChecked(QWidget *owner = nullptr, Db *db = nullptr);
    ~TfrmQyChecked() override;

    void bitYesClick();
    void BitBtn1Click(); // 打印
    void bitExitClick();
    ResultGridModel *resultModel() const { return m_model; }
    stat::StatRun &statRun() const;
    // The three codes passed to the procedure and the report: supplier, category, print kind.
    QStringList params() const;

protected:
    // Closing while the stock is read cancels it first; the window closes once the run has returned.
    void done(int result) override;

    QComboBox *lcbSupply = nullptr;
    QComboBox *lcbSPFL = nullptr;
    QGroupBox *rgtype = nullptr;
    QTableView *dgChecked = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *bitExit = nullptr;

private:
    Db &m_db;
    ResultGridModel *m_model = nullptr;
    std::unique_ptr<stat::WindowRun> m_run;
    QButtonGroup *m_types = nullptr;
};
