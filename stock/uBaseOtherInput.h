#pragma once

#include "core/LineGrid.h"
#include "core/uBase.h"
#include "stock/MovementSave.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class TfrmBaseReport;

// The base of the stock movement windows: header and entry controls on top, the document's lines
// in the grid sgBaseGrid (kept in a LineGrid), the buttons on the right. A derived window adds its
// controls to headerLayout(), sets its columns, and supplies its checks, its save and its report.
class TfrmBaseOtherInput : public TfrmBase
{
    Q_OBJECT
public:
    const LineGrid &lines() const { return m_lines; }
    // The quantity the grid already holds from one source line: its lines of the same product and
    // the same source document (a receipt, a sale), in the count column.
    double enteredFrom(int codeColumn, const QString &code, int sourceColumn, const QString &source,
                       int countColumn) const
    {
        return m_lines.sumQuantity(countColumn, [&](const QStringList &l) {
            return l.at(codeColumn) == code && l.at(sourceColumn) == source;
        });
    }

protected:
    explicit TfrmBaseOtherInput(QWidget *owner = nullptr);

    // The base creation: column 0 is the row number "序号", 30 pixels wide.
    void FormCreate();
    // Headings of columns 1..; the given columns are hidden (width 0).
    void setColumns(const QStringList &headings, const QList<int> &hidden = {});

    // Cancel the document: edit boxes and grid emptied, bitSave disabled.
    virtual void bitNextClick();
    // Delete the selected line; the free row selected does nothing.
    virtual void bitDeleteClick();
    virtual void bitSaveClick() {}
    virtual void bitPreviewClick() {}
    virtual void bitPrintClick() {}
    void bitSerchClick();
    void bitCloseClick();

    void InsertTopLine(const QStringList &cells);
    void RenumberLines();
    Money SumColumn(int column) const { return m_lines.sumColumn(column); }
    LineGrid &grid() { return m_lines; }
    // Shows the lines in sgBaseGrid; enables bitSave once the grid holds a line (never disables it).
    void syncGrid();

    // The messages of a save that did not succeed; refusedMessage is the window's own text.
    void showSaveFailure(const stock::SaveResult &result, const QString &refusedMessage);
    // Runs the report over statement, :no bound to documentNo; preview or print.
    void runReport(TfrmBaseReport &report, const QString &statement, const QString &documentNo, bool print = false);

    // Construction helpers for derived windows.
    QLineEdit *addEdit(const char *name, const QString &label, int row, int column, bool enabled = true);
    QComboBox *addLookup(const char *name, const QString &label, int row, int column);
    // Fills a lookup list with (key, shown text) rows of the statement; false when it cannot be read.
    static bool loadLookup(QComboBox *list, const QString &sql);
    static QString keyOf(const QComboBox *list);
    // A list of earlier lines beside the grid (read-only, whole-row selection), and its filling:
    // the rows of the statement, each cell already as text.
    QTableView *addSourceList(const char *name, const QStringList &headings);
    static void fillSourceList(QTableView *list, const QList<QStringList> &rows);
    static QString sourceCell(const QTableView *list, int column);
    QGridLayout *headerLayout() const { return m_header; }
    QHBoxLayout *gridArea() const { return m_gridArea; }

    QTableWidget *sgBaseGrid = nullptr;
    QPushButton *bitSerch = nullptr;
    QPushButton *bitNext = nullptr;
    QPushButton *bitDelete = nullptr;
    QPushButton *bitSave = nullptr;
    QPushButton *bitPreview = nullptr;
    QPushButton *bitPrint = nullptr;
    QPushButton *bitClose = nullptr;

private:
    LineGrid m_lines;
    QGridLayout *m_header = nullptr;
    QHBoxLayout *m_gridArea = nullptr;
};

// Texts the movement windows share.
namespace stock::text {
inline const QString NoNumber = QStringLiteral("数据库忙，请稍后再试！");
inline const QString NetworkBusy = QStringLiteral("网络忙，请稍后重新操作！");
inline const QString DatabaseBusy = QStringLiteral("数据库忙，请稍后重新操作！");
inline const QString Saved = QStringLiteral("数据已成功保存！");
inline const QString NoLines = QStringLiteral("单据中没有商品，无需保存！");
inline const QString BadNumber = QStringLiteral("数据非法，请重新录入！");
inline const QString NoStore = QStringLiteral("数据不全，请重新选择仓库！");
inline const QString AmountOutOfRange = QStringLiteral("金额超出范围，该商品未加入，请检查单价和数量！");
} // namespace stock::text
