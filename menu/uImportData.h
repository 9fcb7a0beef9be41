#pragma once

#include "core/uBase.h"
#include "data/import/Import.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The import window of every table: choose a file, correct the column mapping, check, see each
// row with its problems, then write all or nothing. The work is the importer's; the window only
// collects the choices and shows the results.
class TfrmImportData final : public TfrmBase
{
    Q_OBJECT

public:
    TfrmImportData(QWidget *owner, std::unique_ptr<importing::Importer> importer, const QString &name);

    // The file to import (the browse button fills it too).
    QLineEdit *edFileName = nullptr;
    QPushButton *bitBrowse = nullptr;
    QComboBox *cbEncoding = nullptr; // 自动识别, UTF-8, GBK
    QComboBox *cbSheet = nullptr;
    QComboBox *lcbSupply = nullptr;  // opening stock: the supplier of the receipt
    QComboBox *lcbStore = nullptr;   // stock: the store of rows whose file names none
    QGroupBox *rgMode = nullptr;     // 0 insert new rows only, 1 insert and update
    QCheckBox *cbCreateLookups = nullptr;
    QTableWidget *sgMapping = nullptr;
    QTableWidget *sgPreview = nullptr;
    QLabel *lbSummary = nullptr;
    QProgressBar *pbImport = nullptr;
    QPushButton *bitCheck = nullptr;
    QPushButton *bitImport = nullptr;
    QPushButton *bitCancel = nullptr;
    QPushButton *bitClose = nullptr;

protected:
    // While a check or a write runs the window stays open: "取消" is the way out.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void bitBrowseClick();
    void bitCheckClick();
    void bitImportClick();
    void bitCancelClick();
    void fileChanged();
    bool readFile();
    void fillMapping();
    bool runCheck();
    void showResult();
    importing::Options options() const;
    importing::Mapping mapping() const;
    importing::Progress progress();
    void setBusy(bool busy);

    std::unique_ptr<importing::Importer> m_importer;
    QButtonGroup *m_mode = nullptr;
    importing::Sheet m_sheet;
    bool m_sheetRead = false;
    importing::Mapping m_mapping;
    importing::CheckResult m_checked;
    bool m_checkedValid = false;
    bool m_cancel = false;
    bool m_busy = false;
};
