#pragma once

#include "core/Db.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The report procedures: each returns one result set whose columns the windows read by name.
// Values are typed as a query would give them: text as QString, quantities as double, whole
// numbers as int, money as raw ten-thousandths (qlonglong, read with Money::fromDb), dates as
// yyyy-mm-dd text. Date ranges are whole days, both ends included. A code parameter outside
// its list, or an unknown store, raises DbError. Sales are read from the cost-of-sales rows
// (XSCBB, by the time they were recorded), which carry both the selling and the cost amount,
// as the sales statistics do.
namespace procs {

class ResultRows final
{
public:
    ResultRows() = default;
    explicit ResultRows(QStringList columns) : m_columns(std::move(columns)) {}

    const QStringList &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The column's index, compared without regard to case; -1 when there is none.
    int indexOf(const QString &column) const;
    // The value of a row's column by index or by name (invalid for an unknown column).
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &column) const;
    const QVariantList &row(int row) const { return m_rows.at(row); }

    void append(QVariantList row) { m_rows.append(std::move(row)); }

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

// A read-only table model over a result, headed by the column names, for grids and reports.
class ResultModel final : public QAbstractTableModel
{
public:
    explicit ResultModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    void setRows(ResultRows rows);
    const ResultRows &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ResultRows m_rows;
};

// Stock of one store, or of every store together for "ZZZ": spno, spname, SPDW, sl, CBJG, zje
// (sl × CBJG), FLName; products holding no stock there are left out; by product number.
ResultRows spSelYPStore(Db &db, const QString &storeNo);

// Purchase-sale-stock summary of the days from begin to end: BPSERIALNO, BPNAME, BalaPrice,
// BalaCount, BalaMoney (opening), inCount, inMoney (goods receipts), SaleCount, SaleMoney (sold
// less customer returns, at cost), RetuCount, RetuMoney (returns to suppliers), BsCount, BsMoney
// (losses), StoreCount, StoreMoney (closing = opening + in − sales − returns − losses).
// One row per product with any figure other than zero, by product number.
ResultRows spSelYZJZ(Db &db, const QDate &begin, const QDate &end);

// Products with their total stock: BPSERIALNO, BPNAME, JHBZ ("补货" when the stock is below the
// lower limit KCMIN, else empty), CSNAME (default supplier), BZ, StoreCount, KCMAX, KCMIN.
// supplyNo / flNo "zzz" (any case) mean all; type "0" every product, "1" only those to restock.
ResultRows spSelChecked(Db &db, const QString &supplyNo, const QString &flNo, const QString &type);

// Sales amount per supplier over the days: csname, xsje, CSNO. type "0" bought outright, "1"
// consignment, "2" all. The supplier of a sold quantity is the one whose receipt it came from,
// or the product's default supplier when no receipt covered it.
ResultRows spSelSellsMoney(Db &db, const QDate &begin, const QDate &end, const QString &type);

// Sales amount per product of one supplier: SPNO, SPname, xsje; codes as spSelSellsMoney.
ResultRows spSelSPSellsMoney(Db &db, const QDate &begin, const QDate &end, const QString &supplierNo,
                             const QString &type);

// Sales per day and product category: CZDATE, FLNAME, ZJE (cost), XSJE, MLJE (XSJE − ZJE).
// type "0" all, "1" bought outright, "2" consignment. By day, then category number.
ResultRows spSelDaySell(Db &db, const QDate &begin, const QDate &end, const QString &type);

// Sales per department of the product ("0") or per shop assistant credited ("1"): offno, NAME,
// XSSL (whole number), XSJE, ZJE, lr (XSJE − ZJE). By offno.
ResultRows spSelSellsStat(Db &db, const QDate &begin, const QDate &end, const QString &statType);

// The cost-of-sales rows with every customer return as a row that undoes part of a sale: a
// derived table of SPNO, ZYNO, XSSL, XSJE, ZJE and CZDATE (the return's quantity, refund and
// cost negative, on the day of the return, at the cost of the sale it came from) for
// statistics that rank or trace sales in SQL. A non-empty armCondition narrows both arms (the cost
// rows and the returns) alike; it names the columns SPNO and CZDATE unqualified, and its values
// are bound twice, once for each arm.
QString salesNetOfReturnsRows(const Db &db, const QString &armCondition = QString());

} // namespace procs
