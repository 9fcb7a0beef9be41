/*
 * Times two ways of saving one ten-line goods receipt on the same database: stock::saveReceipt,
 * and a hand-written save made of a few multi-row statements. timeReceipts adds the products,
 * builds the document once and passes it to both saves in each round, so both work against the
 * same growing tables. The hand-written statements are prepared in the constructor, before any
 * timing; save then binds and runs them in one transaction. Values are bound by position, so the
 * placeholders in the constructor and the value lists in save must change together. Times are kept
 * per round, statement counts as averages.
 */
#include "bench/receipt_floor.h"

#include "bench/floor_statements.h"

#include "core/Money.h"
#include "data/dm/uDM.h"
#include "stock/MovementSave.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

#include <map>
#include <utility>

namespace benchfloor {

namespace {

const QString kOperator = QStringLiteral("001");
const QString kSupplier = QStringLiteral("S01");
const QString kStore = QStringLiteral("001");
// Sets the receipt's lines, the products inserted and the placeholder groups of the multi-row
// statements alike, so the three cannot drift apart.
constexpr int kLines = 10;

// Pads to two digits, so 1 gives R01 and 10 gives R10, and text order equals number order up to
// 99.
QString productNo(int i)
{
    return QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'));
}

stock::ReceiptDocument tenLineReceipt()
{
    stock::ReceiptDocument d;
    d.supplierDocNo = QStringLiteral("GH001");
    d.supplierNo = kSupplier;
    d.handlerNo = QStringLiteral("Z01");
    d.date = QDateTime::currentDateTime();
    // Quantities run from 11 to 20 at 3 yuan each, so the receipt adds up to 155 pieces and 465
    // yuan.
    for (int i = 1; i <= kLines; ++i)
        d.lines.append({productNo(i), QStringLiteral("进货商品%1").arg(i), QStringLiteral("个"), Money::fromYuan(3),
                        double(10 + i), kStore});
    return d;
}

// The floor: the fewest statements a hand-written save of the receipt needs, prepared once. The three
// numbers in one upsert; header, lines, stock and movements one multi-row statement each (the stock
// rows upserted in key order, which is the order their locks are taken in on PostgreSQL); the
// supplier's latest account entry read, and the entry continuing its running balance written. On
// PostgreSQL the supplier is locked first, so that two receipts of one supplier never continue the
// same balance (SQLite's BEGIN IMMEDIATE takes the write lock for the whole save).
class FloorReceipt : public FloorStatements
{
public:
    FloorReceipt(QSqlDatabase handle, bool postgres) : FloorStatements(handle, postgres, QStringLiteral("receipt floor"))
    {
        const QString now = this->now();
        // The first save of a day inserts LASTNO 1 for each of the three types and later ones add
        // 1. RETURNING hands back the new values, so no separate read is needed.
        prepare(m_numbers, QStringLiteral("INSERT INTO SERIALNO (STYPE, BNNO, SDATE, LASTNO) VALUES ('F', 'flr', %1, 1),"
                                          " ('J', 'flr', %1, 1), ('W', 'flr', %1, 1) ON CONFLICT (STYPE, BNNO, SDATE)"
                                          " DO UPDATE SET LASTNO = SERIALNO.LASTNO + 1 RETURNING STYPE, LASTNO, SDATE")
                               .arg(today()));
        // Prepared on PostgreSQL only; save tests m_postgres before using it, and the two
        // conditions must stay the same.
        if (postgres)
            prepare(m_lockSupplier, QStringLiteral("SELECT 1 FROM CSB WHERE CSNO = ? FOR NO KEY UPDATE"));
        prepare(m_header, QStringLiteral("INSERT INTO JHDSJB (JHDNO, JHNO, CSNO, JBR, DJDATE, BZ, BNNO, CZDATE) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, %1)").arg(now));
        // Ten groups of seven placeholders take 70 values in one statement; the eighth column,
        // XSSL, starts at the literal 0.
        prepare(m_lines, QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SPNAME, JSDW, SL, DJ, ZJE, XSSL) VALUES ")
                             + QStringList(kLines, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, 0)")).join(u", "));
        // Adds to the stock already there: a row holding 50 that receives 11 becomes 61, while a
        // missing row is created with 11.
        prepare(m_stock, QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) VALUES %1 "
                                        "ON CONFLICT (CKNO, SPNO) DO UPDATE SET CKKCSL = YPDSJB.CKKCSL + excluded.CKKCSL")
                             .arg(QStringList(kLines, QStringLiteral("(?, ?, ?)")).join(u", ")));
        prepare(m_movements, QStringLiteral("INSERT INTO QTJHDMXB (WLNO, JHDNO, SPNO, SPNAME, JSDW, SL, CKNO, WLTYPE, BNNO, CZRQ) VALUES ")
                                 + QStringList(kLines, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, '入库', ?, %1)").arg(now)).join(u", "));
        // JSNO breaks ties between entries with equal XH, so the entry read is a definite one.
        prepare(m_latest, QStringLiteral("SELECT YE, XH FROM GYSJSWLB WHERE CSNO = ? ORDER BY XH DESC, JSNO DESC LIMIT 1"));
        prepare(m_entry, QStringLiteral("INSERT INTO GYSJSWLB (JSNO, CSNO, ZY, PZHM, DJBH, JF, DF, JD, YE, BNNO, CZRQ, XH) "
                                        "VALUES (?, ?, '进货入库', ?, ?, ?, NULL, '借', ?, ?, %1, ?)").arg(now));
    }

    void save(const stock::ReceiptDocument &doc)
    {
        begin();
        exec(m_numbers);
        // Keyed by STYPE because the order of the rows from RETURNING is not guaranteed. A number
        // is type, date, "flr" and the counter padded to three digits: 7 becomes 007, and 1000
        // keeps its four digits.
        QMap<QString, QString> numbers;
        while (m_numbers.next())
            numbers.insert(m_numbers.value(0).toString(), m_numbers.value(0).toString() + m_numbers.value(2).toString()
                                                              + QStringLiteral("flr")
                                                              + QString::number(m_numbers.value(1).toInt()).rightJustified(3, u'0'));
        // Ends the read but keeps the statement prepared for the next save.
        m_numbers.finish();
        const QString entryNo = numbers.value(QStringLiteral("F"));
        const QString receiptNo = numbers.value(QStringLiteral("J"));
        const QString movementNo = numbers.value(QStringLiteral("W"));
        if (m_postgres) {
            m_lockSupplier.bindValue(0, doc.supplierNo);
            exec(m_lockSupplier);
        }
        bind(m_header, {receiptNo, doc.supplierDocNo, doc.supplierNo, doc.handlerNo,
                        doc.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), doc.remark, kOperator});
        exec(m_header);
        Money total;
        QVariantList lines;
        QVariantList movements;
        // One pass fills both value lists in the column order of their statements, seven values a
        // line for m_lines and eight for m_movements, and sums the total that the supplier's entry
        // needs later.
        for (const stock::ReceiptLine &l : doc.lines) {
            const Money amount = l.price.times(l.quantity);
            total += amount;
            lines << receiptNo << l.productNo << l.productName << l.unit << l.quantity << l.price.toDb() << amount.toDb();
            movements << movementNo << receiptNo << l.productNo << l.productName << l.unit << l.quantity << l.storeNo
                      << kOperator;
        }
        bind(m_lines, lines);
        exec(m_lines);
        // One row per store and product, in key order.
        std::map<std::pair<QString, QString>, double> stock;
        for (const stock::ReceiptLine &l : doc.lines)
            stock[{l.storeNo, l.productNo}] += l.quantity;
        // m_stock has exactly kLines groups, so fewer distinct keys would leave placeholders
        // without values. Merging repeated products first also matters because PostgreSQL refuses
        // an upsert that touches one row twice.
        if (int(stock.size()) != kLines)
            throw DbError(QStringLiteral("receipt floor: ten lines of ten different products expected"));
        QVariantList stockRows;
        for (const auto &[key, quantity] : stock)
            stockRows << key.first << key.second << quantity;
        bind(m_stock, stockRows);
        exec(m_stock);
        bind(m_movements, movements);
        exec(m_movements);
        m_latest.bindValue(0, doc.supplierNo);
        exec(m_latest);
        Money balance;
        qint64 xh = 0;
        // Without an earlier entry xh stays 0 and the new entry gets 1. With a latest balance of
        // 100 yuan and XH 4, the 465 yuan receipt writes balance 565 and XH 5.
        if (m_latest.next()) {
            balance = Money::fromDb(m_latest.value(0));
            xh = m_latest.value(1).toLongLong();
        }
        m_latest.finish();
        bind(m_entry, {entryNo, doc.supplierNo, doc.supplierDocNo, receiptNo, total.toDb(), (balance + total).toDb(),
                       kOperator, xh + 1});
        exec(m_entry);
        run(QStringLiteral("COMMIT"));
    }

private:
    QSqlQuery m_numbers, m_lockSupplier, m_header, m_lines, m_stock, m_movements, m_latest, m_entry;
};

} // namespace

Timings timeReceipts(Db &db, TfrmDM &dm, int runs, int warmUp)
{
    for (int i = 1; i <= kLines; ++i) {
        db.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) VALUES (?, ?, '个', ?, ?, ?)"),
                {productNo(i), QStringLiteral("进货商品%1").arg(i), Money::fromYuan(6).toDb(), Money::fromYuan(4).toDb(),
                 Money::fromYuan(3).toDb()});
    }
    const stock::ReceiptDocument doc = tenLineReceipt();
    // Built outside the loop, so preparing its statements counts towards no round's time.
    FloorReceipt floor(db.handle(), db.isPostgres());
    Timings t;
    qint64 executed = 0;
    qint64 prepared = 0;
    qint64 floorStatements = 0;
    // The first warmUp rounds run both saves but are not recorded: with runs 5 and warmUp 2,
    // rounds 0 and 1 are dropped and 2 to 6 kept. runs must be above zero, as the averages divide
    // by it.
    for (int i = 0; i < runs + warmUp; ++i) {
        const Db::Counts before = db.counts();
        const qint64 floorBefore = floor.statements();
        QElapsedTimer timer;
        timer.start();
        const stock::SaveResult r = stock::saveReceipt(db, dm, kOperator, doc);
        // Read before the result is checked, so the check is not part of the time. Nanoseconds
        // divided by 1e6 give milliseconds.
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        if (!r.saved())
            throw DbError(QStringLiteral("receipt %1 failed: %2").arg(i).arg(r.error));
        // Taken before the floor runs, so the difference from `before` covers saveReceipt alone,
        // and before the timer restarts, so reading the counters is not timed.
        const Db::Counts after = db.counts();
        timer.restart();
        floor.save(doc);
        const double floorElapsed = double(timer.nsecsElapsed()) / 1e6;
        if (i >= warmUp) {
            t.projectMs.push_back(elapsed);
            t.floorMs.push_back(floorElapsed);
            executed += after.executed - before.executed;
            prepared += after.prepared - before.prepared;
            floorStatements += floor.statements() - floorBefore;
        }
    }
    // Averages over the measured rounds only: 60 statements in 5 runs give 12 per save.
    t.projectStatements = double(executed) / runs;
    t.projectPrepared = double(prepared) / runs;
    t.floorStatements = double(floorStatements) / runs;
    return t;
}

} // namespace benchfloor
