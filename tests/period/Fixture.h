/*
 * Writes the starting rows that the period tests need, going around the procedures under test so
 * that a document can carry whatever recording time a test wants. A test calls masterData first,
 * then the document helpers that name its suppliers, products and shop assistants, and setPeriod
 * to choose which period counts as last closed. The helpers share nothing but the Db passed in.
 * Money values are stored through toDb, and line totals are worked out here from price and count.
 */
#pragma once

#include "core/Db.h"
#include "core/Money.h"

#include <QDateTime>
#include <QString>

// Documents written straight into the tables with the recording times the tests choose.
namespace fixture {

// The text has to be a valid amount, because the parse result is dereferenced directly.
inline Money yuan(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// The text must match the pattern in full, seconds included; otherwise Qt returns an invalid
// QDateTime.
inline QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Suppliers S01, S02; categories 01 食品, 02 饮料; departments D1, D2; shop assistants Z01, Z02;
// stores 001 (base data) and 002; products P1 (S01, 食品, D1, bought outright, cost 8, lower
// limit 10), P2 (S02, 饮料, D2, consignment, cost 3), P3 (S01, 饮料, D1, never stocked).
inline void masterData(Db &db)
{
    // Costs appear here as raw stored integers, ten thousand times the amount in yuan: 80000 is
    // P1's cost of 8 and 30000 is P2's 3.
    const char *const script[] = {
        "INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '华联公司')",
        "INSERT INTO CSB (CSNO, CSNAME) VALUES ('S02', '康达公司')",
        "INSERT INTO SPFLB (FLNO, FLNAME) VALUES ('01', '食品')",
        "INSERT INTO SPFLB (FLNO, FLNAME) VALUES ('02', '饮料')",
        "INSERT INTO DEPT (BMNO, BMNAME) VALUES ('D1', '食品部')",
        "INSERT INTO DEPT (BMNO, BMNAME) VALUES ('D2', '饮料部')",
        "INSERT INTO GZRYB (ZYNO, NAME, ZW) VALUES ('Z01', '李四', '1')",
        "INSERT INTO GZRYB (ZYNO, NAME, ZW) VALUES ('Z02', '王五', '1')",
        "INSERT INTO STORE (CKNO, CKNAME, CKTYPE) VALUES ('002', '二号库', '2')",
        "INSERT INTO SPB (SPNO, SPNAME, SPLB, CBJG, QSGYS, XSFS, BMNO, KCMAX, KCMIN, BZ) VALUES ('P1', '方便面', '01', 80000, 'S01', 0, 'D1', 100, 10, '袋装')",
        "INSERT INTO SPB (SPNO, SPNAME, SPLB, CBJG, QSGYS, XSFS, BMNO, KCMAX, KCMIN) VALUES ('P2', '矿泉水', '02', 30000, 'S02', 1, 'D2', 50, 0)",
        "INSERT INTO SPB (SPNO, SPNAME, SPLB, CBJG, QSGYS, XSFS, BMNO, KCMAX, KCMIN) VALUES ('P3', '可乐', '02', 20000, 'S01', 0, 'D1', 0, 5)",
    };
    // The names are Chinese, so the script has to be read as UTF-8; Latin-1 would garble them.
    for (const char *s : script)
        db.exec(QString::fromUtf8(s));
}

// One goods-receipt line (and its header when new), recorded at `when`.
inline void receipt(Db &db, const QString &no, const QString &supplier, const QString &product, double count,
                    Money price, const QDateTime &when)
{
    // A number seen before keeps its first header, so a second call with the same `no` adds only a
    // line, and its supplier and time are ignored.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM JHDSJB WHERE JHDNO = ?"), {no}).isValid())
        db.exec(QStringLiteral("INSERT INTO JHDSJB (JHDNO, CSNO, BNNO, DJDATE, CZDATE) VALUES (?, ?, '001', ?, ?)"),
                {no, supplier, when, when});
    db.exec(QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SL, DJ, ZJE) VALUES (?, ?, ?, ?, ?)"),
            {no, product, count, price.toDb(), price.times(count).toDb()});
}

// One cost-of-sales row: `count` sold at `sellPrice` out of receipt `receiptNo` at unit cost `cost`.
inline void sale(Db &db, const QString &no, const QString &receiptNo, const QString &product, double count,
                 Money sellPrice, Money cost, const QDateTime &when, const QString &assistant = QStringLiteral("Z01"))
{
    // Two totals are stored, one at the selling price and one at cost: 3 sold at 12.5 with cost 8
    // gives XSJE 37.5 and ZJE 24.
    db.exec(QStringLiteral("INSERT INTO XSCBB (XSNO, JHDNO, SPNO, ZYNO, XSSL, SJ, XSJE, DJ, ZJE, CZDATE)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {no, receiptNo, product, assistant, count, sellPrice.toDb(), sellPrice.times(count).toDb(), cost.toDb(),
             cost.times(count).toDb(), when});
}

// The line refers to both the sale and the receipt the goods came from. The header is written once
// per `no`, always for customer 000 and operator 001.
inline void customerReturn(Db &db, const QString &no, const QString &saleNo, const QString &receiptNo,
                           const QString &product, double count, Money price, const QDateTime &when)
{
    if (!db.scalar(QStringLiteral("SELECT 1 FROM KHTHSJB WHERE THDNO = ?"), {no}).isValid())
        db.exec(QStringLiteral("INSERT INTO KHTHSJB (THDNO, KHNO, BNNO, CZDATE) VALUES (?, '000', '001', ?)"), {no, when});
    db.exec(QStringLiteral("INSERT INTO KHTHMXB (THDNO, JHDNO, XSNO, SPNO, SL, DJ, JE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {no, receiptNo, saleNo, product, count, price.toDb(), price.times(count).toDb()});
}

// The supplier and the time are stored only in the header, so lines added under an existing `no`
// take over those of the first call.
inline void supplierReturn(Db &db, const QString &no, const QString &supplier, const QString &product, double count,
                           Money price, const QDateTime &when)
{
    if (!db.scalar(QStringLiteral("SELECT 1 FROM GYSTHSJB WHERE THDNO = ?"), {no}).isValid())
        db.exec(QStringLiteral("INSERT INTO GYSTHSJB (THDNO, CSNO, BNNO, CZDATE) VALUES (?, ?, '001', ?)"),
                {no, supplier, when});
    db.exec(QStringLiteral("INSERT INTO GYSTHMXB (THDNO, SPNO, SL, DJ, JE) VALUES (?, ?, ?, ?, ?)"),
            {no, product, count, price.toDb(), price.times(count).toDb()});
}

// There is no header here: the row itself holds the operator and the time.
inline void loss(Db &db, const QString &no, const QString &product, double count, Money price, const QDateTime &when)
{
    db.exec(QStringLiteral("INSERT INTO BSB (BSDNO, SPNO, SL, DJ, JE, BNNO, CZRQ) VALUES (?, ?, ?, ?, ?, '001', ?)"),
            {no, product, count, price.toDb(), price.times(count).toDb(), when});
}

inline void stock(Db &db, const QString &store, const QString &product, double count)
{
    db.exec(QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) VALUES (?, ?, ?)"), {store, product, count});
}

// These are updates, so the three variables must already exist in the table. The texts are stored
// exactly as given, which lets a test put in odd or invalid dates.
inline void setPeriod(Db &db, const QString &closingDay, const QString &begin, const QString &end)
{
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = 'CheckedDate'"), {closingDay});
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = 'BalaBegDate'"), {begin});
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = ? WHERE VRNAME = 'BalaEndDate'"), {end});
}

} // namespace fixture
