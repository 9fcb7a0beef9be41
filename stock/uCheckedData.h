#pragma once

#include "core/uBase.h"
#include "stock/Stocktake.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTableWidget;

// 库存盘点: counted quantities are collected in a temporary list, saved into the stocktake table
// of the chosen stores, and turned into gains and losses by "更新库存".
class TfrmCheckedData final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmCheckedData(QWidget *owner = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void FormCreate();
    void ReloadStocktakeList();
    void lcbStoreExit();
    void edProductNoKeyDown();
    void edCountKeyDown();
    void bitDeleteClick();
    void bitClearClick();
    void bitSaveClick();
    void bitUpdateClick();
    void bitSerchClick();
    void bitCloseClick();
    // Writes the temporary list into the grid: heading row, the lines, one free row.
    void showCountList();
    void sgCheckedDataDrawCell();
    QString chosenStore() const;
    // The small "进度" window shown while a save or update runs.
    QWidget *showBusy(QProgressBar **bar);

    QLineEdit *edSerchProductNo = nullptr;
    QPushButton *bitSerch = nullptr;
    QLineEdit *edSerchProductName = nullptr;
    QTableView *dbgCheckedData = nullptr;
    QSqlQueryModel *qyCheckedData = nullptr;
    QTableWidget *sgCheckedData = nullptr;
    QComboBox *lcbStore = nullptr;
    QLineEdit *edProductNo = nullptr;
    QLineEdit *edProductName = nullptr;
    QLineEdit *edCount = nullptr;
    QPushButton *bitDelete = nullptr;
    QPushButton *bitClose = nullptr;
    QPushButton *bitClear = nullptr;
    QPushButton *bitSave = nullptr;
    QPushButton *bitUpdate = nullptr;

    stocktake::CountList m_counts;
    bool m_closing = false; // the window is closing after a failed reload
};
