#pragma once

#include "core/uBase.h"
#include "stock/MovementSave.h"

#include <optional>

class QComboBox;
class QPushButton;
class QTableView;
class QTableWidget;

// 审核入库单: pending receipt lines are confirmed with the audited quantity and unit price. The auditor
// picks a receipt from the pending list; its lines fill the sheet, where quantity and price are typed.
class TfrmAuditingInStore final : public TfrmBase
{
    Q_OBJECT
public:
    enum Column { ColSerial, ColSupplier, ColProduct, ColName, ColUnit, ColCount, ColPrice, ColMoney };

    explicit TfrmAuditingInStore(QWidget *owner = nullptr);

    // The sheet's lines as typed values; nullopt when a quantity is empty or not a whole number, or a
    // price is empty or not a number.
    std::optional<QList<stock::AuditLine>> document() const;

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void FormCreate();
    void writeHeadings();
    void openOrders();
    void bitQueryClick();
    void dgOrderDblClick();
    void sgAuditingKeyPress(QKeyEvent *event);
    void bitSaveClick();
    void bitNextClick();
    // Rows 1 .. rowCount - 2 hold lines; the last row is the total row.
    int lineRows() const;
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    void showTotal();

    QTableView *dgOrder = nullptr;
    QComboBox *lcbSupply = nullptr;
    QPushButton *bitQuery = nullptr;
    QPushButton *bitSave = nullptr;
    QPushButton *bitExit = nullptr;
    QPushButton *bitNext = nullptr;
    QTableWidget *sgAuditing = nullptr;

    QString m_orderSupplier; // the supplier restriction of the pending list; empty: all
    bool m_loaded = false;   // the sheet holds a receipt (the total row exists)
    int m_typingRow = -1;    // the cell being typed into: the first key replaces its text
    int m_typingColumn = -1;
};
