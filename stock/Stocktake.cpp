#include "stock/Stocktake.h"

#include "data/AuditLog.h"

#include "core/Settings.h"
#include "data/dm/uDM.h"
#include "data/procs/Period.h"
#include "data/procs/Procedures.h"

#include <QHash>
#include <QLocale>
#include <QSqlQuery>

#include <cmath>
#include <stdexcept>

namespace stocktake {

std::optional<double> parseCount(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

QString countText(double quantity)
{
    return QString::number(quantity, 'g', QLocale::FloatingPointShortest);
}

int CountList::add(const QString &productNo, const QString &productName, double quantity, const QString &storeNo)
{
    for (int i = 0; i < m_lines.size(); ++i) {
        CountLine &line = m_lines[i];
        if (line.productNo == productNo && line.storeNo == storeNo) {
            line.quantity = countText(line.quantity.toDouble() + quantity);
            return i;
        }
    }
    m_lines.prepend({productNo, productName, countText(quantity), storeNo});
    return 0;
}

bool CountList::remove(int index)
{
    if (index < 0 || index >= m_lines.size() || m_lines.at(index).productName.isEmpty())
        return false;
    m_lines.removeAt(index);
    return true;
}

bool CountList::hasNamedLines() const
{
    for (const CountLine &line : m_lines) {
        if (!line.productName.isEmpty())
            return true;
    }
    return false;
}

SaveResult saveCounts(TfrmDM &dm, const QList<CountLine> &lines)
{
    SaveResult result;
    Db &db = dm.database();
    try {
        Transaction tx(db);
        for (const CountLine &line : lines) {
            // The update alone cannot tell a missing row from a saved one.
            const bool found = db.scalar(QStringLiteral("SELECT COUNT(*) FROM YPDSJB WHERE SPNO = ? AND CKNO = ?"),
                                         {line.productNo, line.storeNo})
                                   .toInt() > 0;
            if (!found) {
                result.notFound.append(line);
                continue;
            }
            if (!dm.SaveCheckedCount(line.quantity.toDouble(), line.productNo, line.storeNo))
                return SaveResult{};
        }
        tx.commit();
    } catch (const DbError &) {
        return SaveResult{};
    }
    result.status = SaveResult::Status::Saved;
    return result;
}

QString notFoundMessage(const QList<CountLine> &lines)
{
    QStringList rows;
    for (const CountLine &line : lines) {
        rows << QStringLiteral("商品%1%2，仓库%3")
                    .arg(line.productNo,
                         line.productName.isEmpty() ? QString() : QStringLiteral("（%1）").arg(line.productName),
                         line.storeNo.isEmpty() ? QStringLiteral("未选") : line.storeNo);
    }
    return QStringLiteral("以下盘点数据没有对应的库存记录，未能保存：\n%1").arg(rows.join(u'\n'));
}

UpdateResult applyCounts(Db &db, const QString &operatorNo, const std::function<void(int, int)> &progress)
{
    UpdateResult result;
    try {
        Transaction tx(db);
        // The rows to update, with the names their movements carry; locked in the usual order.
        QHash<QString, std::pair<QString, QString>> names;
        QList<procs::StockKey> keys;
        bool differs = false;
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT Y.CKNO, Y.SPNO, S.SPNAME, S.SPDW, Y.CKPDSL - Y.CKKCSL FROM YPDSJB Y "
                                                 "LEFT JOIN SPB S ON S.SPNO = Y.SPNO "
                                                 "WHERE Y.CKGXKCBZ = 0 AND Y.CKPDSL > 0 ORDER BY Y.CKNO, Y.SPNO"));
            while (q.next()) {
                keys.append({q.value(0).toString(), q.value(1).toString()});
                names.insert(q.value(0).toString() + u'\n' + q.value(1).toString(),
                             {q.value(2).toString(), q.value(3).toString()});
                differs = differs || q.value(4).toDouble() != 0;
            }
        }
        if (keys.isEmpty()) {
            result.ok = true;
            return result;
        }
        // The movement number before the stock rows are locked, as every document takes its numbers.
        // (Should another till change a counted row before the lock so that no difference remains, the
        // number stays unused; should a difference appear where none was, it is taken below.)
        if (differs)
            result.movementNo = procs::takeSerialNos(db, operatorNo, {QStringLiteral("W")}).value(0);
        procs::lockStock(db, keys);

        struct Row
        {
            QString storeNo;
            QString productNo;
            double difference;
        };
        QList<Row> rows;
        {
            // A recount books only what differs from the stock now; the row's gain or loss adds up
            // what this stocktake changed (spInitCheckedData sets it back to 0).
            QSqlQuery q = db.exec(QStringLiteral("Update YPDSJB Set CKGXKCL = COALESCE(CKGXKCL, 0) + CKPDSL - CKKCSL, CKGXKCBZ = 1 "
                                                 " Where CKGXKCBZ = 0 and CKPDSL > 0 RETURNING CKNO, SPNO, CKPDSL - CKKCSL"));
            while (q.next())
                rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()});
        }
        result.rows = int(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const Row &row = rows.at(i);
            if (row.difference != 0) {
                if (result.movementNo.isEmpty()) {
                    result.movementNo = procs::spGetSerialNo(db, operatorNo, QStringLiteral("W"));
                    if (result.movementNo.isEmpty())
                        throw DbError(QStringLiteral("没有取得物流单号"));
                }
                const auto name = names.value(row.storeNo + u'\n' + row.productNo);
                procs::Movement m;
                m.movementNo = result.movementNo;
                m.productNo = row.productNo;
                m.productName = name.first;
                m.unit = name.second;
                m.quantity = std::abs(row.difference);
                m.storeNo = row.storeNo;
                m.type = row.difference > 0 ? QStringLiteral("盘盈") : QStringLiteral("盘亏");
                m.operatorNo = operatorNo;
                procs::bookMovement(db, m, true);
                ++result.movements;
            }
            if (progress)
                progress(i + 1, int(rows.size()));
        }
        audit::Entry e;
        e.action = audit::action::kStocktakeUpdate;
        e.table = QStringLiteral("YPDSJB");
        e.key = result.movements > 0 ? result.movementNo : QString();
        e.after = {{QStringLiteral("ROWS"), result.rows}, {QStringLiteral("MOVEMENTS"), result.movements}};
        audit::write(db, e, operatorNo);
        tx.commit();
        if (result.movements == 0)
            result.movementNo.clear(); // taken, but no difference remained: no movement carries it
        result.ok = true;
    } catch (const DbError &e) {
        result = UpdateResult{};
        result.error = e.text();
    }
    return result;
}

namespace {

QDate serverToday(Db &db)
{
    const QVariant now = db.scalar(QStringLiteral("SELECT ") + db.dateTimeTextExpr(db.nowExpr()));
    return QDate::fromString(now.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

CloseStatus closePeriod(TfrmDM &dm, const QDate &begin, const QDate &end)
{
    Db &db = dm.database();
    try {
        const procs::StockPeriod shown{begin, end};
        const bool again = procs::lastClosedPeriod(db) == shown;
        if (!again && begin > serverToday(db))
            return CloseStatus::NotBegun;
        // MonthJZ reads the local short date format, whatever it is: the dates go through it unchanged.
        const QString format = settings::shortDateFormat();
        Transaction tx(db);
        if (!dm.MonthJZ(begin.toString(format), end.toString(format)))
            return CloseStatus::Failed;
        tx.commit();
        return again ? CloseStatus::Reclosed : CloseStatus::Closed;
    } catch (const DbError &) {
        return CloseStatus::Failed;
    } catch (const std::invalid_argument &) {
        return CloseStatus::Failed;
    }
}

QString closeMessage(CloseStatus status)
{
    switch (status) {
    case CloseStatus::Closed:
        return QStringLiteral("数据已成功保存！");
    case CloseStatus::Reclosed:
        return QStringLiteral("该期间已经结转过，本次按原期间重新计算了结转数据，没有重复结转！");
    case CloseStatus::NotBegun:
        return QStringLiteral("本期尚未开始，不能结转，请在本期开始后再结转！");
    case CloseStatus::Failed:
        break;
    }
    return QStringLiteral("网络忙，请稍后重新操作！");
}

} // namespace stocktake
