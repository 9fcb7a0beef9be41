#include "data/procs/ReportProcs.h"

#include "data/procs/PeriodBalances.h"

#include "core/Money.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace procs {

namespace {

using detail::dayStart;

constexpr double kEpsilon = 1e-9;

void checkRange(const QDate &begin, const QDate &end)
{
    if (!begin.isValid() || !end.isValid())
        throw DbError(QStringLiteral("日期无效"));
}

// The sale-mode condition on SPB.XSFS (1 consignment, 0 bought outright) for a code, or an
// empty condition for "all".
QString saleModeCondition(const QString &type, const QString &outright, const QString &consignment,
                          const QString &all)
{
    if (type == outright)
        return QStringLiteral(" AND COALESCE(P.XSFS, 0) = 0");
    if (type == consignment)
        return QStringLiteral(" AND COALESCE(P.XSFS, 0) = 1");
    if (type == all)
        return {};
    throw DbError(QStringLiteral("销售方式代码“%1”无效").arg(type));
}

bool meansAll(const QString &code)
{
    return code.compare(u"zzz", Qt::CaseInsensitive) == 0;
}

QVariant money(Money m)
{
    return m.toDb();
}

// The supplier a cost-of-sales row X of product P is credited to (see spSelSellsMoney).
const QString kSupplierOfSale = QStringLiteral("COALESCE(J.CSNO, P.QSGYS, '')");
QVariantList dayRange(const QDate &begin, const QDate &end)
{
    return {dayStart(begin), dayStart(end.addDays(1))};
}

// Customer returns as rows shaped like the cost-of-sales rows X they undo: the returned quantity
// and its refund, at the cost at which that sale's units left stock (the cost row of the same
// sale, product and receipt, else of the same sale and product, else the product's cost price,
// as the stock summary values them), the sale's shop assistant, on the day of the return.
const QString kReturnsAsSales = QStringLiteral(
    "(SELECT M.SPNO, M.JHDNO, H.CZDATE, M.SL AS XSSL, M.JE AS XSJE,"
    " (SELECT MAX(C.ZYNO) FROM XSCBB C WHERE C.XSNO = M.XSNO AND C.SPNO = M.SPNO) AS ZYNO,"
    " COALESCE((SELECT MAX(C.DJ) FROM XSCBB C WHERE C.XSNO = M.XSNO AND C.SPNO = M.SPNO"
    "   AND COALESCE(C.JHDNO, '') = COALESCE(M.JHDNO, '')),"
    " (SELECT MAX(C.DJ) FROM XSCBB C WHERE C.XSNO = M.XSNO AND C.SPNO = M.SPNO),"
    " (SELECT S.CBJG FROM SPB S WHERE S.SPNO = M.SPNO), 0) AS UNITCOST"
    " FROM KHTHMXB M JOIN KHTHSJB H ON H.THDNO = M.THDNO)");

struct NetSales
{
    QStringList keys;
    QString name;
    double count = 0;
    Money sales;
    Money cost;
};

// Where a group's name comes from: the table's name column of the row whose key column equals the
// group's key number `key` (every name lookup here is by a table's primary key).
struct NameLookup
{
    QString table;
    QString keyColumn;
    QString nameColumn;
    int key = 0;
};

// Sales less customer returns, grouped by the key expressions, in the order of the keys. The
// expressions see the row as X (the cost row or the return shaped like one), its product as P
// and whatever `joins` adds; `condition` and its values narrow both. The cost rows are summed per
// key alone and named afterwards, so the database groups by the keys only.
std::vector<NetSales> salesNetOfReturns(Db &db, const QStringList &keys, const NameLookup &name, const QString &joins,
                                        const QString &condition, const QVariantList &values)
{
    QStringList keyed;
    QStringList groupKeys;
    for (int i = 0; i < keys.size(); ++i) {
        keyed << QStringLiteral("%1 AS K%2").arg(keys.at(i)).arg(i);
        groupKeys << QStringLiteral("G.K%1").arg(i);
    }
    const QString where = QStringLiteral(" WHERE X.CZDATE >= ? AND X.CZDATE < ?") + condition;
    const QString named = QStringLiteral(" LEFT JOIN %1 N ON N.%2 = ").arg(name.table, name.keyColumn);
    std::map<QStringList, NetSales> groups;
    const auto group = [&](const QSqlQuery &q) -> NetSales & {
        QStringList key;
        for (int i = 0; i < keys.size(); ++i)
            key << q.value(i).toString();
        NetSales &g = groups[key];
        g.keys = key;
        if (g.name.isEmpty())
            g.name = q.value(int(keys.size())).toString();
        return g;
    };
    QSqlQuery sold = db.exec(QStringLiteral("SELECT %1, COALESCE(N.%2, ''), G.CNT, G.XSJE, G.ZJE FROM ("
                                            "SELECT %3, SUM(X.XSSL) AS CNT, CAST(SUM(X.XSJE) AS BIGINT) AS XSJE,"
                                            " CAST(SUM(X.ZJE) AS BIGINT) AS ZJE FROM XSCBB X JOIN SPB P ON P.SPNO = X.SPNO%4%5"
                                            " GROUP BY %6) G%7G.K%8")
                                 .arg(groupKeys.join(QStringLiteral(", ")), name.nameColumn, keyed.join(QStringLiteral(", ")),
                                      joins, where, keys.join(QStringLiteral(", ")), named)
                                 .arg(name.key),
                             values);
    const int n = int(keys.size()) + 1;
    while (sold.next()) {
        NetSales &g = group(sold);
        g.count += sold.value(n).toDouble();
        g.sales += Money::fromDb(sold.value(n + 1));
        g.cost += Money::fromDb(sold.value(n + 2));
    }
    QSqlQuery returned = db.exec(QStringLiteral("SELECT %1, COALESCE(N.%2, ''), X.XSSL, X.XSJE, X.UNITCOST"
                                                " FROM %3 X JOIN SPB P ON P.SPNO = X.SPNO%4%5%6")
                                     .arg(keys.join(QStringLiteral(", ")), name.nameColumn, kReturnsAsSales, joins,
                                          named + keys.at(name.key), where),
                                 values);
    while (returned.next()) {
        NetSales &g = group(returned);
        const double count = returned.value(n).toDouble();
        g.count -= count;
        g.sales -= Money::fromDb(returned.value(n + 1));
        g.cost -= Money::fromDb(returned.value(n + 2)).times(count);
    }
    std::vector<NetSales> out;
    out.reserve(groups.size());
    for (auto &[key, g] : groups)
        out.push_back(std::move(g));
    return out;
}

const QString kSupplierJoins = QStringLiteral(" LEFT JOIN JHDSJB J ON J.JHDNO = X.JHDNO");
const NameLookup kSupplierName{QStringLiteral("CSB"), QStringLiteral("CSNO"), QStringLiteral("CSNAME"), 0};

} // namespace

int ResultRows::indexOf(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ResultRows::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows.at(row).at(column);
}

QVariant ResultRows::value(int row, const QString &column) const
{
    return value(row, indexOf(column));
}

void ResultModel::setRows(ResultRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.columnCount();
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.value(index.row(), index.column());
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_rows.columnCount() ? QVariant(m_rows.columns().at(section)) : QVariant();
    return section + 1;
}

ResultRows spSelYPStore(Db &db, const QString &storeNo)
{
    ResultRows out({QStringLiteral("spno"), QStringLiteral("spname"), QStringLiteral("SPDW"), QStringLiteral("sl"),
                    QStringLiteral("CBJG"), QStringLiteral("zje"), QStringLiteral("FLName")});
    const bool all = storeNo.compare(u"ZZZ", Qt::CaseInsensitive) == 0;
    QVariantList values;
    QString where;
    if (!all) {
        if (!db.scalar(QStringLiteral("SELECT 1 FROM STORE WHERE CKNO = ?"), {storeNo}).isValid())
            throw DbError(QStringLiteral("仓库“%1”不存在").arg(storeNo));
        where = QStringLiteral(" WHERE Y.CKNO = ?");
        values << storeNo;
    }
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT Y.SPNO, P.SPNAME, P.SPDW, SUM(Y.CKKCSL), P.CBJG, F.FLNAME"
                       " FROM YPDSJB Y JOIN SPB P ON P.SPNO = Y.SPNO LEFT JOIN SPFLB F ON F.FLNO = P.SPLB%1"
                       " GROUP BY Y.SPNO, P.SPNAME, P.SPDW, P.CBJG, F.FLNAME ORDER BY Y.SPNO")
            .arg(where),
        values);
    while (q.next()) {
        const double sl = q.value(3).toDouble();
        if (std::abs(sl) < kEpsilon)
            continue;
        const Money cost = Money::fromDb(q.value(4));
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), sl, money(cost),
                    money(cost.times(sl)), q.value(5).toString()});
    }
    return out;
}

ResultRows spSelYZJZ(Db &db, const QDate &begin, const QDate &end)
{
    checkRange(begin, end);
    ResultRows out({QStringLiteral("BPSERIALNO"), QStringLiteral("BPNAME"), QStringLiteral("BalaPrice"),
                    QStringLiteral("BalaCount"), QStringLiteral("BalaMoney"), QStringLiteral("inCount"),
                    QStringLiteral("inMoney"), QStringLiteral("SaleCount"), QStringLiteral("SaleMoney"),
                    QStringLiteral("RetuCount"), QStringLiteral("RetuMoney"), QStringLiteral("BsCount"),
                    QStringLiteral("BsMoney"), QStringLiteral("StoreCount"), QStringLiteral("StoreMoney")});
    if (begin > end)
        return out;
    const detail::BalanceAndFlows figures = detail::balanceAndFlows(db, dayStart(begin), dayStart(end.addDays(1)));
    const QHash<QString, detail::Balance> &opening = figures.opening;
    const QHash<QString, detail::Flows> &flows = figures.flows;

    QSet<QString> products;
    for (auto it = opening.cbegin(); it != opening.cend(); ++it)
        products.insert(it.key());
    for (auto it = flows.cbegin(); it != flows.cend(); ++it)
        products.insert(it.key());
    QStringList sorted(products.cbegin(), products.cend());
    std::sort(sorted.begin(), sorted.end());

    // The names of the products shown: by number for a few, in one pass over the catalogue for many.
    QHash<QString, QString> names;
    names.reserve(sorted.size());
    const auto readNames = [&](QSqlQuery q) {
        while (q.next())
            names.insert(q.value(0).toString(), q.value(1).toString());
    };
    constexpr int kBatch = 100;
    if (sorted.size() > 10 * kBatch) {
        readNames(db.exec(QStringLiteral("SELECT SPNO, SPNAME FROM SPB")));
    } else {
        for (qsizetype i = 0; i < sorted.size(); i += kBatch) {
            const QStringList part = sorted.mid(i, kBatch);
            const QString marks = QStringList(part.size(), QStringLiteral("?")).join(u',');
            readNames(db.exec(QStringLiteral("SELECT SPNO, SPNAME FROM SPB WHERE SPNO IN (%1)").arg(marks),
                              QVariantList(part.cbegin(), part.cend())));
        }
    }

    for (const QString &spno : sorted) {
        const detail::Balance b = opening.value(spno);
        const detail::Flows f = flows.value(spno);
        const double closeCount = b.count + f.netCount();
        // Sold out: the value left over joins the cost of sales, so the row still adds up and
        // the month-end balance it closes at is the same zero.
        Money closeMoney = b.money + f.netMoney();
        Money saleMoney = f.saleMoney;
        const Money closed = detail::closingValue(closeCount, closeMoney);
        saleMoney += closeMoney - closed;
        closeMoney = closed;
        const bool nothing = std::abs(b.count) < kEpsilon && b.money.isZero() && std::abs(f.inCount) < kEpsilon
                             && f.inMoney.isZero() && std::abs(f.saleCount) < kEpsilon && f.saleMoney.isZero()
                             && std::abs(f.retuCount) < kEpsilon && f.retuMoney.isZero()
                             && std::abs(f.bsCount) < kEpsilon && f.bsMoney.isZero()
                             && std::abs(f.checkCount) < kEpsilon && f.checkMoney.isZero();
        if (nothing)
            continue;
        // The losses column holds the write-offs and the stocktake's net loss (a net gain lowers it),
        // so that closing = opening + in - sales - returns - losses still holds on every row.
        const double lossCount = f.bsCount - f.checkCount;
        const Money lossMoney = f.bsMoney - f.checkMoney;
        const Money price = std::abs(b.count) < kEpsilon ? Money() : b.money.dividedBy(b.count);
        out.append({spno, names.value(spno), money(price), b.count, money(b.money), f.inCount, money(f.inMoney),
                    f.saleCount, money(saleMoney), f.retuCount, money(f.retuMoney), lossCount, money(lossMoney),
                    closeCount, money(closeMoney)});
    }
    return out;
}

ResultRows spSelChecked(Db &db, const QString &supplyNo, const QString &flNo, const QString &type)
{
    if (type != u"0" && type != u"1")
        throw DbError(QStringLiteral("打印类型代码“%1”无效").arg(type));
    ResultRows out({QStringLiteral("BPSERIALNO"), QStringLiteral("BPNAME"), QStringLiteral("JHBZ"),
                    QStringLiteral("CSNAME"), QStringLiteral("BZ"), QStringLiteral("StoreCount"),
                    QStringLiteral("KCMAX"), QStringLiteral("KCMIN")});
    QString where = QStringLiteral(" WHERE 1 = 1");
    QVariantList values;
    if (!meansAll(supplyNo)) {
        where += QStringLiteral(" AND P.QSGYS = ?");
        values << supplyNo;
    }
    if (!meansAll(flNo)) {
        where += QStringLiteral(" AND P.SPLB = ?");
        values << flNo;
    }
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT P.SPNO, P.SPNAME, C.CSNAME, P.BZ, COALESCE(S.SL, 0), COALESCE(P.KCMAX, 0),"
                       " COALESCE(P.KCMIN, 0)"
                       " FROM SPB P LEFT JOIN CSB C ON C.CSNO = P.QSGYS"
                       " LEFT JOIN (SELECT SPNO, SUM(CKKCSL) AS SL FROM YPDSJB GROUP BY SPNO) S ON S.SPNO = P.SPNO"
                       "%1 ORDER BY P.SPNO")
            .arg(where),
        values);
    while (q.next()) {
        const double stock = q.value(4).toDouble();
        const int kcmin = q.value(6).toInt();
        const bool restock = stock < kcmin - kEpsilon;
        if (type == u"1" && !restock)
            continue;
        out.append({q.value(0).toString(), q.value(1).toString(), restock ? QStringLiteral("补货") : QString(),
                    q.value(2).toString(), q.value(3).toString(), stock, q.value(5).toInt(), kcmin});
    }
    return out;
}

ResultRows spSelSellsMoney(Db &db, const QDate &begin, const QDate &end, const QString &type)
{
    checkRange(begin, end);
    const QString mode = saleModeCondition(type, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"));
    ResultRows out({QStringLiteral("csname"), QStringLiteral("xsje"), QStringLiteral("CSNO")});
    for (const NetSales &g : salesNetOfReturns(db, {kSupplierOfSale}, kSupplierName, kSupplierJoins, mode,
                                               dayRange(begin, end)))
        out.append({g.name, money(g.sales), g.keys.at(0)});
    return out;
}

ResultRows spSelSPSellsMoney(Db &db, const QDate &begin, const QDate &end, const QString &supplierNo,
                             const QString &type)
{
    checkRange(begin, end);
    const QString mode = saleModeCondition(type, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"));
    ResultRows out({QStringLiteral("SPNO"), QStringLiteral("SPname"), QStringLiteral("xsje")});
    QVariantList values = dayRange(begin, end);
    values << supplierNo;
    for (const NetSales &g : salesNetOfReturns(db, {QStringLiteral("X.SPNO")},
                                               NameLookup{QStringLiteral("SPB"), QStringLiteral("SPNO"), QStringLiteral("SPNAME"), 0},
                                               kSupplierJoins,
                                               mode + QStringLiteral(" AND %1 = ?").arg(kSupplierOfSale), values))
        out.append({g.keys.at(0), g.name, money(g.sales)});
    return out;
}

ResultRows spSelDaySell(Db &db, const QDate &begin, const QDate &end, const QString &type)
{
    checkRange(begin, end);
    const QString mode = saleModeCondition(type, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0"));
    ResultRows out({QStringLiteral("CZDATE"), QStringLiteral("FLNAME"), QStringLiteral("ZJE"), QStringLiteral("XSJE"),
                    QStringLiteral("MLJE")});
    const QString day = db.dateTextExpr(QStringLiteral("X.CZDATE"));
    for (const NetSales &g : salesNetOfReturns(db, {day, QStringLiteral("COALESCE(P.SPLB, '')")},
                                               NameLookup{QStringLiteral("SPFLB"), QStringLiteral("FLNO"), QStringLiteral("FLNAME"), 1},
                                               QString(), mode,
                                               dayRange(begin, end)))
        out.append({g.keys.at(0), g.name, money(g.cost), money(g.sales), money(g.sales - g.cost)});
    return out;
}

ResultRows spSelSellsStat(Db &db, const QDate &begin, const QDate &end, const QString &statType)
{
    checkRange(begin, end);
    QString key;
    NameLookup name;
    if (statType == u"0") {
        key = QStringLiteral("COALESCE(P.BMNO, '')");
        name = {QStringLiteral("DEPT"), QStringLiteral("BMNO"), QStringLiteral("BMNAME"), 0};
    } else if (statType == u"1") {
        key = QStringLiteral("COALESCE(X.ZYNO, '')");
        name = {QStringLiteral("GZRYB"), QStringLiteral("ZYNO"), QStringLiteral("NAME"), 0};
    } else {
        throw DbError(QStringLiteral("统计类型代码“%1”无效").arg(statType));
    }
    ResultRows out({QStringLiteral("offno"), QStringLiteral("NAME"), QStringLiteral("XSSL"), QStringLiteral("XSJE"),
                    QStringLiteral("ZJE"), QStringLiteral("lr")});
    for (const NetSales &g : salesNetOfReturns(db, {key}, name, QString(), QString(), dayRange(begin, end)))
        out.append({g.keys.at(0), g.name, int(std::llround(g.count)), money(g.sales), money(g.cost),
                    money(g.sales - g.cost)});
    return out;
}

QString salesNetOfReturnsRows(const Db &db, const QString &armCondition)
{
    const QString where = armCondition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + armCondition;
    // Both roundings are half away from zero, as Money's own.
    const QString cost = db.isPostgres()
        ? QStringLiteral("CAST(ROUND(CAST(R.UNITCOST AS NUMERIC) * CAST(R.XSSL AS NUMERIC)) AS BIGINT)")
        : QStringLiteral("CAST(ROUND(R.UNITCOST * R.XSSL) AS INTEGER)");
    return QStringLiteral("(SELECT SPNO, ZYNO, XSSL, XSJE, ZJE, CZDATE FROM XSCBB%3"
                          " UNION ALL SELECT R.SPNO, R.ZYNO, -R.XSSL, -R.XSJE, -%1, R.CZDATE FROM %2 R%3)")
        .arg(cost, kReturnsAsSales, where);
}

} // namespace procs
