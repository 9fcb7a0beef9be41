#pragma once

#include "core/uBase.h"
#include "reports/query/LazyQueryModel.h"
#include "reports/query/QueryFilter.h"

#include <QString>

#include <functional>
#include <memory>

class Db;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QThreadPool;
class QTimer;

// The shape of every list query: a condition built from four lists (column, comparison,
// value, connective), its readable description, the rows of one view in a grid with their
// count (counted after the rows are shown, without holding up the window), F8 to run, a print preview of the last statement through the window's report, and an
// export of the rows to a spreadsheet file.
//
// A derived window builds on it in its constructor: FormCreate() first, then its columns
// (setSelectFields), its statement up to the Where (setBaseSql), its order (setOrderSql) and
// its report (setReportClass).
class TfrmBaseQuery : public TfrmBase
{
    Q_OBJECT
public:
    // db: the connection to read; the program's own when null.
    explicit TfrmBaseQuery(QWidget *owner = nullptr, Db *db = nullptr);
    ~TfrmBaseQuery() override;

    // The handlers of the window's controls (public so that tests can drive them).
    void cbSelectItemChange();
    void cbSelectCompareChange();
    void cbSelectContentChange();
    void cbSelectLogicChange(int index);
    virtual void bitSelectClick();
    void bitPrintClick();
    void bitExcelClick();
    void bitCloseClick();

    // Waits for the count of the last run and shows it in lbCount. The count is made on a
    // connection of its own after the rows are shown; under the scripted-user harness
    // (printing redirected) the window settles it before the next step.
    void settleCount();
    struct PendingCount;

    // LastSql with its values: the statement of the last run, handed to the report.
    query::Statement lastStatement() const { return m_filter.lastStatement(); }
    const query::QueryFilter &filter() const { return m_filter; }
    query::LazyQueryModel *displayModel() const { return m_model; }
    const QString &reportClass() const { return m_reportClass; }
    // The export's file name before the user changes it: caption, date, ".xlsx".
    QString defaultExportName() const;

    // Where the export is written. Unset, the user picks the file in a file dialog, unless
    // TW_EXPORT_DIR names a folder or printing is redirected to one (the scripted-user
    // harness): then the default name in that folder, and the file is not opened.
    // Returning an empty path cancels the export.
    using ExportPathHook = std::function<QString(QWidget *parent, const QString &suggestedPath)>;
    static void setExportPathHook(ExportPathHook hook);
    // Opens the written file; false when no application could. Unset, the desktop's default
    // application opens it (not when the export went to a folder without asking).
    using OpenFileHook = std::function<bool(const QString &path)>;
    static void setOpenFileHook(OpenFileHook hook);

protected:
    // The base creation: the window's own (SysSet.ini, edits) and the empty condition.
    void FormCreate();
    void setSelectFields(const QList<query::Column> &columns);
    void setBaseSql(const QString &sql);
    void setOrderSql(const QString &sql);
    void setReportClass(const QString &className) { m_reportClass = className; }
    // Display text of a value of grid column `column`; a window may show a column its own way.
    virtual QString cellText(int column, const QVariant &value) const;

    bool FormKeyDown(QKeyEvent *event) override;

    static query::Column col(const char *name, const char *caption, query::FieldKind kind = query::FieldKind::Text);

    Db &m_db;
    query::QueryFilter m_filter;
    query::LazyQueryModel *m_model = nullptr;
    QString m_reportClass;

    QGroupBox *GroupBox1 = nullptr;
    QComboBox *cbSelectItem = nullptr;
    QComboBox *cbSelectCompare = nullptr;
    QComboBox *cbSelectContent = nullptr;
    QComboBox *cbSelectLogic = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLineEdit *edRemark = nullptr;
    QLabel *lbCount = nullptr;
    QTableView *dgDisplayData = nullptr;
    QPushButton *bitExcel = nullptr;
    QPushButton *bitPrint = nullptr;
    QPushButton *bitSelect = nullptr;
    QPushButton *bitClose = nullptr;
    // The row of buttons, for a window that adds a control beside them.
    QHBoxLayout *buttonRow = nullptr;

private:
    void pullLists();
    void pushLists();
    void showOutcome(query::Outcome outcome);
    void openDisplay(const query::Statement &statement);
    void startCount(const query::Statement &statement);
    void showCount();
    QString exportPath();

    QThreadPool *m_countPool = nullptr;
    QTimer *m_countPoll = nullptr;
    std::shared_ptr<PendingCount> m_count;
};
