#include "sales/SaleSave.h"

#include "core/Gbk.h"
#include "data/dm/uDM.h"
#include "sales/TillLogic.h"

#include <QSqlQuery>

namespace sales {

namespace {

// Failures inside the transaction: the Transaction guard rolls back while this unwinds.
struct SaveFailure
{
    SaveStatus status;
    QString text;
};

// Reference columns hold NULL, not an empty text, when no staff member is named.
QVariant keyOrNull(const QString &key)
{
    return key.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(key);
}

// The sale header's customer texts are narrower than the customer table's; they are cut at
// the column width (GBK bytes) instead of refusing the sale.
QString fit(const QString &text, int width)
{
    return gbk::leftByWidth(text, width);
}

// One line's values as the tables store them, read once from the grid's texts.
struct StoredLine
{
    QString code;
    QString name;
    QString unit;
    QString staffNo;
    double quantity = 0;
    Money price;
    int rate = 0;
    Money amount;
};

StoredLine stored(const SaleLine &line, bool retail)
{
    StoredLine s;
    s.code = line.code.trimmed();
    s.name = line.name.trimmed();
    s.unit = line.unit.trimmed();
    s.staffNo = retail ? line.staffNo : line.staffNo.trimmed();
    s.quantity = readQuantity(line.count).value_or(0);
    s.price = readAsMoney(line.price).value_or(Money());
    const Money rate = readAsMoney(line.rebate).value_or(Money());
    s.rate = int(rate.raw() / Money::Scale);
    s.amount = lineAmount(s.price, rate, readAsMoney(line.count).value_or(Money()));
    return s;
}

} // namespace

QList<SaleLine> saleLines(const SellsGrid &grid)
{
    QList<SaleLine> lines;
    for (int r = 1; r < grid.rowCount() && !grid.cell(r, SellsGrid::ColCode).trimmed().isEmpty(); ++r) {
        SaleLine l;
        l.code = grid.cell(r, SellsGrid::ColCode);
        l.name = grid.cell(r, SellsGrid::ColName);
        l.price = grid.cell(r, SellsGrid::ColPrice);
        l.rebate = grid.cell(r, SellsGrid::ColRebate);
        l.count = grid.cell(r, SellsGrid::ColCount);
        l.unit = grid.cell(r, SellsGrid::ColUnit);
        l.staffNo = grid.cell(r, SellsGrid::ColOffNo);
        lines << l;
    }
    return lines;
}

QString saveMessage(SaveStatus status)
{
    switch (status) {
    case SaveStatus::Saved:
        return QStringLiteral("数据保存成功！");
    case SaveStatus::AccountFailed:
        return QStringLiteral("网络忙，请稍后重新操作！");
    case SaveStatus::NotANumber:
    case SaveStatus::NoSerialNumber:
    case SaveStatus::Failed:
        break;
    }
    return QStringLiteral("数据库忙，请稍后再试！");
}

std::optional<QString> sysVariableRow(Db &db, const QString &name)
{
    try {
        QSqlQuery q = db.exec(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = ?"), {name});
        if (q.next())
            return q.value(0).toString();
    } catch (const DbError &) {
    }
    return std::nullopt;
}

QString sysVariable(Db &db, const QString &name)
{
    return sysVariableRow(db, name).value_or(QString());
}

SaveResult saveSale(Db &db, TfrmDM &dm, const SaleDocument &doc)
{
    SaveResult result;
    const auto due = Money::parse(doc.dueText);
    const auto amounts = Payment(due.value_or(Money())).amounts(doc.handedText);
    if (!due || !amounts) {
        result.status = SaveStatus::NotANumber;
        return result;
    }

    result.saleNo = dm.GetSerialNo(doc.operatorNo, QStringLiteral("X"));
    if (result.saleNo.isEmpty()) {
        result.status = SaveStatus::NoSerialNumber;
        return result;
    }
    result.movementNo = dm.GetSerialNo(doc.operatorNo, QStringLiteral("W"));
    if (result.movementNo.isEmpty()) {
        result.status = SaveStatus::NoSerialNumber;
        return result;
    }
    const bool checkStore = isStockChecked(sysVariable(db, QStringLiteral("isCheckStore")));
    const bool retail = doc.kind == TillKind::Retail;
    QList<StoredLine> lines;
    for (const SaleLine &line : doc.lines)
        lines << stored(line, retail);

    try {
        Transaction tx(db);

        db.exec(QStringLiteral("INSERT INTO SYYSKB (XSNO, SKDATE, SKMONEY, BNNO, JKFLAG) VALUES (?, %1, ?, ?, 0)")
                    .arg(db.nowExpr()),
                {result.saleNo, amounts->takings().toDb(), doc.operatorNo});

        // Each line's cost rows are written complete with its own price: the same product may stand
        // on two lines at different prices.
        if (checkStore) {
            for (const StoredLine &line : lines) {
                if (!dm.DayOver(result.saleNo, line.code, line.quantity, line.name, line.unit, line.staffNo, line.price))
                    throw SaveFailure{SaveStatus::Failed, QStringLiteral("spDayOver ") + line.code};
            }
        }

        const Money received = retail ? amounts->handed : amounts->received();
        db.exec(QStringLiteral("INSERT INTO XSB (XSNO, SPZE, SKZE, BNNO, XSDATE, KHNO, KHNAME, KHDZ, LXDH, KHLX) "
                               "VALUES (?, ?, ?, ?, %1, ?, ?, ?, ?, ?)")
                    .arg(db.nowExpr()),
                {result.saleNo, amounts->due.toDb(), received.toDb(), doc.operatorNo, doc.customerNo,
                 fit(doc.customerName, 12), fit(doc.address, 30), fit(doc.phone, 20),
                 retail ? QStringLiteral("L") : QStringLiteral("P")});

        for (const StoredLine &line : lines) {
            db.exec(QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPNAME, JLDW, SPSL, SPDJ, ZKL, ZJE, ZYNO) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {result.saleNo, line.code, line.name, line.unit, line.quantity, line.price.toDb(), line.rate,
                     line.amount.toDb(), keyOrNull(line.staffNo)});
            if (checkStore
                && !dm.SaveSaleMovement(result.movementNo, result.saleNo, line.code, line.name, line.unit,
                                        line.quantity, doc.storeNo))
                throw SaveFailure{SaveStatus::Failed, QStringLiteral("销售 movement ") + line.code};
        }

        if (!retail && !dm.SaveKHSellWL(result.saleNo, doc.customerNo, amounts->handed, amounts->due))
            throw SaveFailure{SaveStatus::AccountFailed, QStringLiteral("spSaveKHSellWL")};

        tx.commit();
        result.status = SaveStatus::Saved;
    } catch (const SaveFailure &f) {
        result.status = f.status;
        result.error = f.text;
    } catch (const DbError &e) {
        result.status = SaveStatus::Failed;
        result.error = e.text();
    }
    return result;
}

} // namespace sales
