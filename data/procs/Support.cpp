#include "data/procs/Internal.h"

#include "core/Gbk.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace procs {

void atomically(Db &db, const std::function<void()> &fn)
{
    if (db.inTransaction()) {
        fn();
        return;
    }
    Transaction tx(db);
    fn();
    tx.commit();
}

void requireWidth(const QString &text, int width, const char *what)
{
    if (!gbk::fits(text, width))
        throw DbError(QStringLiteral("%1超过%2字节：%3").arg(QString::fromUtf8(what)).arg(width).arg(text));
}

void requireKey(const QString &text, int width, const char *what)
{
    if (text.trimmed().isEmpty())
        throw DbError(QStringLiteral("%1为空").arg(QString::fromUtf8(what)));
    requireWidth(text, width, what);
}

void requireQuantity(double quantity)
{
    if (!std::isfinite(quantity) || quantity < 0)
        throw DbError(QStringLiteral("数量无效：%1").arg(quantity));
}

void requireProduct(Db &db, const QString &productNo)
{
    requireKey(productNo, 15, "商品编号");
    if (!db.scalar(QStringLiteral("SELECT 1 FROM SPB WHERE SPNO = ?"), {productNo}).isValid())
        throw DbError(QStringLiteral("商品不存在：%1").arg(productNo));
}

void requireStore(Db &db, const QString &storeNo)
{
    requireKey(storeNo, 3, "仓库编号");
    if (!db.scalar(QStringLiteral("SELECT 1 FROM STORE WHERE CKNO = ?"), {storeNo}).isValid())
        throw DbError(QStringLiteral("仓库不存在：%1").arg(storeNo));
}

namespace detail {

void insertRows(Db &db, const QString &head, const QString &tuple, qsizetype count,
                const std::function<void(qsizetype, QVariantList &)> &values, int rowsPerStatement)
{
    for (qsizetype from = 0; from < count; from += rowsPerStatement) {
        const qsizetype n = std::min<qsizetype>(rowsPerStatement, count - from);
        QVariantList bound;
        for (qsizetype i = from; i < from + n; ++i)
            values(i, bound);
        db.exec(head + QStringList(n, tuple).join(u", "), bound);
    }
}

void requireMoney(Money m, const char *what)
{
    if (m.isNegative())
        throw DbError(QStringLiteral("%1不能为负：%2").arg(QString::fromUtf8(what), m.toString()));
}

QString rowIdColumn(const Db &db)
{
    return db.isSqlite() ? QStringLiteral("rowid") : QStringLiteral("ctid");
}

ProductInfo productInfo(Db &db, const QString &productNo)
{
    requireKey(productNo, 15, "商品编号");
    QSqlQuery q = db.exec(QStringLiteral("SELECT SPNAME, SPDW, CBJG FROM SPB WHERE SPNO = ?"), {productNo});
    if (!q.next())
        throw DbError(QStringLiteral("商品不存在：%1").arg(productNo));
    ProductInfo info{q.value(0).toString(), q.value(1).toString(), Money::fromDb(q.value(2))};
    q.finish(); // done with it: the statement can be run again from the connection's cache
    return info;
}


QHash<QString, QVariant> requireAll(Db &db, const QString &sql, const QStringList &keys,
                                    const std::function<void(const QString &)> &one)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &k : keys) {
        if (!seen.contains(k)) {
            seen.insert(k);
            distinct << k;
        }
    }
    // Each statement takes the same number of keys, the list padded with its last key, so that its
    // text stays the same for the connection's cache.
    QHash<QString, QVariant> found;
    for (qsizetype from = 0; from < distinct.size(); from += kRowsPerInsert) {
        QVariantList values;
        for (qsizetype i = 0; i < kRowsPerInsert; ++i)
            values << distinct.at(std::min(from + i, distinct.size() - 1));
        QSqlQuery q = db.exec(sql.arg(QStringList(kRowsPerInsert, QStringLiteral("?")).join(u", ")), values);
        while (q.next())
            found.insert(q.value(0).toString(), q.record().count() > 1 ? q.value(1) : QVariant());
        q.finish();
    }
    for (const QString &k : std::as_const(distinct)) {
        if (!found.contains(k))
            one(k);
    }
    return found;
}

} // namespace detail

QString serialSuffix(int runningNo)
{
    if (runningNo < 1 || runningNo > kMaxRunningNo)
        throw DbError(QStringLiteral("流水号已用完：%1").arg(runningNo));
    if (runningNo <= 999)
        return QStringLiteral("%1").arg(runningNo, 3, 10, QLatin1Char('0'));
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int k = runningNo - 1000;
    QString s;
    s += QLatin1Char(char('A' + k / (36 * 36)));
    s += QLatin1Char(digits[(k / 36) % 36]);
    s += QLatin1Char(digits[k % 36]);
    return s;
}

namespace {

// The checks every number makes before anything is written; the operator padded to three characters
// (a shorter operator number keeps its own series and the number its 15 characters).
QString serialOperator(const QString &operatorNo, const QStringList &serialTypes)
{
    for (const QString &serialType : serialTypes) {
        if (serialType.size() != 1 || !serialType.at(0).isLetter() || serialType.at(0).unicode() > 127)
            throw DbError(QStringLiteral("单据类型无效：%1").arg(serialType));
    }
    if (operatorNo.isEmpty() || operatorNo.size() > 3)
        throw DbError(QStringLiteral("操作员编号无效：%1").arg(operatorNo));
    for (QChar c : operatorNo) {
        if (c.unicode() <= 32 || c.unicode() >= 127)
            throw DbError(QStringLiteral("操作员编号无效：%1").arg(operatorNo));
    }
    return operatorNo.leftJustified(3, QLatin1Char('-'));
}

QString serialNumber(const QString &serialType, const QString &day, const QString &op, int running)
{
    const QString number = serialType + day + op + serialSuffix(running);
    if (number.size() != 15)
        throw DbError(QStringLiteral("流水号格式错误：%1").arg(number));
    return number;
}

} // namespace

QString spGetSerialNo(Db &db, const QString &operatorNo, const QString &serialType)
{
    return takeSerialNos(db, operatorNo, {serialType}).value(0);
}

QStringList takeSerialNos(Db &db, const QString &operatorNo, const QStringList &serialTypes)
{
    return takeSerialNos(db, operatorNo, serialTypes, QString(), nullptr);
}

QStringList takeSerialNos(Db &db, const QString &operatorNo, const QStringList &serialTypes,
                          const QString &variableName, std::optional<QString> *variable)
{
    // A document without numbers of its own (the receipt audit) takes none and names no operator.
    if (serialTypes.isEmpty())
        return {};
    const QString op = serialOperator(operatorNo, serialTypes);
    // The series in the order of their letters, each raised by the numbers it gives at once: one
    // statement, whose rows PostgreSQL locks in the order of its VALUES.
    QStringList series = serialTypes;
    std::sort(series.begin(), series.end(), [](const QString &a, const QString &b) {
        return QStringView(a).compare(b, Qt::CaseSensitive) < 0;
    });
    series.erase(std::unique(series.begin(), series.end()), series.end());
    const QString today = db.isSqlite() ? QStringLiteral("strftime('%Y%m%d','now','localtime')")
                                        : QStringLiteral("to_char(LOCALTIMESTAMP,'YYYYMMDD')");
    QVariantList values;
    for (const QString &t : std::as_const(series))
        values << t << op << int(serialTypes.count(t));
    QString sql = QStringLiteral("INSERT INTO SERIALNO (STYPE, BNNO, SDATE, LASTNO) VALUES ")
                  + QStringList(series.size(), QStringLiteral("(?, ?, %1, ?)").arg(today)).join(u", ")
                  + QStringLiteral(" ON CONFLICT (STYPE, BNNO, SDATE) DO UPDATE SET LASTNO = SERIALNO.LASTNO + "
                                   "excluded.LASTNO RETURNING STYPE, LASTNO, SDATE, YLSL");
    // A system variable the caller needs at the same moment comes back with the numbers, current and
    // without a statement of its own.
    if (variable) {
        sql += QStringLiteral(", (SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = ?)");
        values << variableName;
    }
    QHash<QString, std::pair<int, QString>> last; // type: its last running number and day
    QHash<QString, int> reserved;                 // type: how many numbers at its end are reserved
    QStringList numbers;
    atomically(db, [&] {
        QSqlQuery q = db.exec(sql, values);
        while (q.next()) {
            last.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toString().trimmed()});
            reserved.insert(q.value(0).toString(), q.value(3).toInt());
            if (variable)
                *variable = q.value(4).isNull() ? std::nullopt : std::optional<QString>(q.value(4).toString());
        }
        q.finish();
        if (last.size() != series.size())
            throw DbError(QStringLiteral("流水号未取得"));
        // The numbers at the end of the series may be reserved for selling without the server: the
        // series is used up where it meets them (the raise is rolled back with the transaction).
        for (const QString &t : std::as_const(series)) {
            if (last.value(t).first > kMaxRunningNo - reserved.value(t))
                throw DbError(QStringLiteral("操作员%1今日的%2类单据号已用到脱机销售预留的号段，不能再取号！").arg(op, t));
        }
        // A type named twice gets its numbers in the order it is named. A series that runs out throws
        // here, inside the transaction: its increment is rolled back.
        QHash<QString, int> given;
        for (const QString &t : serialTypes) {
            const auto &[lastNo, day] = last.value(t);
            const int running = lastNo - int(serialTypes.count(t)) + 1 + given[t]++;
            numbers << serialNumber(t, day, op, running);
        }
    });
    return numbers;
}

SerialBlock reserveSerialBlock(Db &db, const QString &operatorNo, const QString &serialType, int count,
                               const QString &holder)
{
    if (count <= 0 || count > 999)
        throw DbError(QStringLiteral("预留数量无效：%1").arg(count));
    requireWidth(holder, 40, "预留者");
    const QString op = serialOperator(operatorNo, {serialType});
    const QString today = db.isSqlite() ? QStringLiteral("strftime('%Y%m%d','now','localtime')")
                                        : QStringLiteral("to_char(LOCALTIMESTAMP,'YYYYMMDD')");
    SerialBlock block;
    atomically(db, [&] {
        // Blocks are taken downwards from the end of the series, counted by YLSL, while online numbers
        // grow upwards in LASTNO: both counters live in the one row, raised in one statement under its
        // row lock, so the series issued online is not moved by a reservation.
        QSqlQuery q = db.exec(QStringLiteral("INSERT INTO SERIALNO (STYPE, BNNO, SDATE, LASTNO, YLSL) VALUES (?, ?, %1, 0, ?) "
                                             "ON CONFLICT (STYPE, BNNO, SDATE) DO UPDATE SET YLSL = SERIALNO.YLSL + "
                                             "excluded.YLSL RETURNING LASTNO, YLSL, SDATE")
                                  .arg(today),
                              {serialType, op, count});
        if (!q.next())
            throw DbError(QStringLiteral("流水号未取得"));
        const int lastIssued = q.value(0).toInt();
        const int reserved = q.value(1).toInt();
        block.day = q.value(2).toString().trimmed();
        q.finish();
        block.first = kMaxRunningNo - reserved + 1;
        block.last = block.first + count - 1;
        // A block that would meet the numbers issued online throws, and the raise is rolled back.
        if (block.first <= lastIssued)
            throw DbError(QStringLiteral("操作员%1今日的%2类单据号已不够预留脱机销售号段！").arg(op, serialType));
        for (int n = block.first; n <= block.last; ++n)
            block.numbers << serialNumber(serialType, block.day, op, n);
        db.exec(QStringLiteral("INSERT INTO LSHYLB (STYPE, BNNO, SDATE, FIRSTNO, LASTNO, YLZ, CZDATE) "
                               "VALUES (?, ?, ?, ?, ?, ?, %1)")
                    .arg(db.nowExpr()),
                {serialType, op, block.day, block.first, block.last, holder});
    });
    return block;
}

double spGetSPStoreCount(Db &db, const QString &productNo, const QString &storeNo)
{
    requireWidth(productNo, 15, "商品编号");
    requireWidth(storeNo, 3, "仓库编号");
    const QVariant v = db.scalar(QStringLiteral("SELECT CKKCSL FROM YPDSJB WHERE SPNO = ? AND CKNO = ?"),
                                 {productNo, storeNo});
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

QString spGetProductLastDate(Db &db, const QString &productNo)
{
    requireWidth(productNo, 18, "商品编号");
    // Movements cover receipts, transfers, returns and sales with stock checking; sales without it
    // leave only their sale rows.
    const QString sql = QStringLiteral(
        "SELECT MAX(D) FROM ("
        " SELECT MAX(CZRQ) AS D FROM QTJHDMXB WHERE SPNO = ?"
        " UNION ALL SELECT MAX(X.XSDATE) FROM XSB X JOIN XSMXB M ON M.XSNO = X.XSNO WHERE M.SPNO = ?"
        " UNION ALL SELECT MAX(J.CZDATE) FROM JHDSJB J JOIN JHDMXB M ON M.JHDNO = J.JHDNO WHERE M.SPNO = ?"
        ") T");
    const QVariant v = db.scalar(sql, {productNo, productNo, productNo});
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().left(10);
}

} // namespace procs
