#pragma once

#include "core/LineGrid.h"
#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace sales {

enum class TillKind { Retail, Wholesale };

// The sale in progress as the till's string grid holds it: row 0 is the heading row, the lines
// occupy rows 1.. and the grid always ends with one empty row. Every cell is text; the first
// row whose product code is empty ends every scan. The widget only mirrors this class.
class SellsGrid final
{
public:
    enum Column {
        ColBlank = 0,
        ColCode = 1,
        ColName = 2,
        ColPrice = 3,
        ColRebate = 4,
        ColCount = 5,
        ColAmount = 6,
        ColMemPrice = 7,
        ColMemAmount = 8,
        ColStore = 9,
        ColUnit = 10,
        ColOffName = 11,
        ColOffNo = 12,
        ColumnCount = 13,
        // Not shown: the amount a scale label or a discount fixes for its line ("0.00"), empty for
        // other lines.
        ColLabelAmount = 13,
        // Not shown: the price a discount is measured from: the catalogue price the line was sold from
        // (a price typed below it is a discount), or the member price once a member's card set it.
        ColListPrice = 14,
        // Not shown: the manager who allowed the line's discount above the cashier's limit.
        ColApprover = 15,
        // Not shown: the price the line had before a member price replaced it; empty otherwise.
        ColPreMemberPrice = 16
    };

    // What the till's edit boxes hold when a quantity is confirmed.
    struct Entry
    {
        QString productNo;
        QString productName;
        QString price;    // as typed or loaded
        QString rebate = QStringLiteral("100");
        QString count;    // reads as a floating-point number (checked before)
        QString memPrice; // lowest allowed price; empty means the price itself
        QString store;    // display name of the store list
        QString unit;
        QString offName;
        QString offNo;
        // A scale label's line: its amount is the label's, not quantity × price, and it is never
        // merged with another line.
        QString labelAmount;
        QString listPrice; // the catalogue price; empty: the price itself
        QString approver;  // the manager who allowed a price below the cashier's limit
        QString preMemberPrice; // the price before a member price replaced it (a held line's); empty: none
    };

    enum class AddResult { Merged, Inserted };

    explicit SellsGrid(TillKind kind = TillKind::Retail);

    static QStringList headings(TillKind kind);
    // Design widths, with the hidden columns (4, 7, 8, 10, 12) already at 0.
    static QList<int> widths(TillKind kind);

    int rowCount() const { return m_lines.rowCount(); }
    QString cell(int row, int column) const { return m_lines.cell(row, column); }
    // The 13 cells the grid shows (not the label amount kept beside them).
    QStringList row(int row) const { return m_lines.row(row).mid(0, ColumnCount); }
    // The till's line counter: +1 per inserted line, -1 per deletion, 0 after clearing.
    int lineCount() const { return m_lineCount; }
    // The amount a scale label fixes for the line, if it is a label line.
    std::optional<Money> labelAmount(int row) const;
    // Rows 1.. up to (not including) the first row with an empty code.
    int lineRows() const { return m_lines.lineRows(); }
    bool isLineRow(int row) const { return m_lines.isLineRow(row); }

    // Adds a line: merges into an equal line (same code, price text and store text) or inserts
    // the new line on top (row 1).
    AddResult addLine(const Entry &entry);
    // Moves the lines below the given row up by one; false (nothing changes) when the row is not
    // a line.
    bool deleteLine(int row);
    void clear();
    // A discount on a line: its amount is fixed (never merged again), its rate is the whole percent
    // left, and the approving manager (if any) is kept. False when the row is not a line.
    bool setDiscountedAmount(int row, Money amount, int rate, const QString &approver);

    // Quantity of the product already on the sale (sum of column 5 over its lines).
    double soldQuantity(const QString &productNo) const;
    // The sale total: quantity × (price × rate ÷ 100) per line (a label line's own amount), running
    // total rounded to four decimals.
    Money total() const;
    // Distinct non-empty names of column 11, in row order.
    QStringList distinctOffNames() const;

    // A member's card on the sale: every line, and every line added later, is sold at its member price
    // (column 7) where that is lower than its price; column 8 then holds the line's amount as sold.
    // Scale-label lines keep the label's amount. Cleared with the sale.
    void setMember(const QString &cardNo);
    QString memberCardNo() const { return m_memberCardNo; }
    bool hasMember() const { return !m_memberCardNo.isEmpty(); }
    // What the member prices took off the sale: the lines at their former prices less as sold.
    Money memberSaving() const;

private:
    // Sells the line at its member price where that is lower (member sales only).
    void applyMemberPrice(int row);

    LineGrid m_lines; // no row numbers: column 0 stays empty
    int m_lineCount = 0;
    QString m_memberCardNo;
};

// Quantities are doubles shown in the shortest general form ("3" for three, "0.3" for 0.1 + 0.2),
// read from trimmed text in the C locale (core/LineGrid.h).
using ::formatQuantity;
using ::readQuantity;
// A quantity or rate text read as exact money (a quantity that does not fit four decimals is rounded).
std::optional<Money> readAsMoney(const QString &text);
// quantity × price × rate ÷ 100, rounded to four decimals.
Money lineAmount(Money price, Money rate, Money quantity);

} // namespace sales
