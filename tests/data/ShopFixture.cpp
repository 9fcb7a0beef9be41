#include "tests/data/ShopFixture.h"

#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"

#include <QSqlQuery>

#include <cmath>

namespace shop {

void seed(Db &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO STORE (CKNO, CKNAME, CKTYPE) VALUES ('002', '二号仓', '2'), ('003', '样品仓', '1')"));
    db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个'), ('02', '箱')"));
    db.exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '甲厂'), ('S02', '乙厂'), ('S03', '丙厂')"));
    db.exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME) VALUES ('C01', '客户一'), ('C02', '客户二')"));
    db.exec(QStringLiteral("INSERT INTO GZRYB (ZYNO, NAME, ZW) VALUES ('Z01', '张三', '0'), ('Y01', '李四', '1')"));
    for (int i = 2; i <= 8; ++i)
        db.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME) VALUES (?, ?)"),
                {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("操作员%1").arg(i)});
    for (int i = 1; i <= 20; ++i) {
        const QString cost = i == 1 ? QStringLiteral("1.50") : i == 2 ? QStringLiteral("4.00")
                                                          : i == 3 ? QStringLiteral("0.50")
                                                                   : QStringLiteral("2.00");
        db.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, CBJG, PFJG) VALUES (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("P%1").arg(i), QStringLiteral("商品%1").arg(i),
                 i == 2 ? QStringLiteral("箱") : QStringLiteral("个"), Money::parse(u"3.00")->toDb(),
                 Money::parse(cost)->toDb(), Money::parse(u"2.80")->toDb()});
    }
    tx.commit();
}

QString receive(Db &db, const QString &supplier, const QList<Line> &lines, const QString &operatorNo)
{
    const QString j = procs::spGetSerialNo(db, operatorNo, QStringLiteral("J"));
    const QString f = procs::spGetSerialNo(db, operatorNo, QStringLiteral("F"));
    const QString w = procs::spGetSerialNo(db, operatorNo, QStringLiteral("W"));
    Transaction tx(db);
    for (const Line &l : lines) {
        procs::InStoreLine in;
        in.receiptNo = j;
        in.supplierEntryNo = f;
        in.supplierDocNo = QStringLiteral("D-") + j.right(4);
        in.supplierNo = supplier;
        in.handlerNo = QStringLiteral("Z01");
        in.documentDate = QDateTime(QDate(2026, 12, 15), QTime(9, 30));
        in.remark = QStringLiteral("备注");
        in.productNo = l.product;
        in.productName = QStringLiteral("名称") + l.product;
        in.unit = QStringLiteral("个");
        in.quantity = l.quantity;
        in.price = Money::parse(l.price).value_or(Money());
        in.movementNo = w;
        in.storeNo = l.store;
        in.operatorNo = operatorNo;
        procs::spSaveInStore(db, in);
    }
    tx.commit();
    return j;
}

SaleNumbers sell(Db &db, TfrmDM &dm, const QString &customer, const QList<Line> &lines, Money paid,
                 const QString &operatorNo)
{
    const SaleNumbers n = takeSaleNumbers(dm, operatorNo);
    saveSale(db, dm, n, customer, lines, paid, operatorNo);
    return n;
}

SaleNumbers takeSaleNumbers(TfrmDM &dm, const QString &operatorNo)
{
    SaleNumbers n{dm.GetSerialNo(operatorNo, QStringLiteral("X")), dm.GetSerialNo(operatorNo, QStringLiteral("W"))};
    if (n.saleNo.isEmpty() || n.movementNo.isEmpty())
        throw DbError(QStringLiteral("no serial number"));
    return n;
}

void saveSale(Db &db, TfrmDM &dm, const SaleNumbers &n, const QString &customer, const QList<Line> &lines, Money paid,
              const QString &operatorNo)
{
    const bool retail = customer == u"000";
    Money due;
    for (const Line &l : lines)
        due += Money::parse(l.price)->times(l.quantity);
    Transaction tx(db);
    // The stock rows of all lines first, in the canonical order (PostgreSQL), as the tills do.
    QList<procs::StockKey> keys;
    for (const Line &l : lines)
        keys.append({l.store, l.product});
    procs::lockStock(db, keys);
    db.exec(QStringLiteral("INSERT INTO SYYSKB (XSNO, SKDATE, SKMONEY, BNNO, JKFLAG) VALUES (?, %1, ?, ?, 0)")
                .arg(db.nowExpr()),
            {n.saleNo, due.toDb(), operatorNo});
    for (const Line &l : lines) {
        if (!dm.DayOver(n.saleNo, l.product, l.quantity))
            throw DbError(QStringLiteral("spDayOver refused"));
    }
    db.exec(QStringLiteral("INSERT INTO XSB (XSNO, SPZE, SKZE, BNNO, XSDATE, KHNO, KHNAME, KHLX) VALUES (?, ?, ?, ?, %1, ?, ?, ?)")
                .arg(db.nowExpr()),
            {n.saleNo, due.toDb(), (retail ? due : paid).toDb(), operatorNo, customer, QStringLiteral("顾客"),
             retail ? QStringLiteral("L") : QStringLiteral("P")});
    for (const Line &l : lines) {
        const Money price = *Money::parse(l.price);
        db.exec(QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPNAME, JLDW, SPSL, SPDJ, ZKL, ZJE, ZYNO) "
                               "VALUES (?, ?, ?, ?, ?, ?, 100, ?, 'Y01')"),
                {n.saleNo, l.product, QStringLiteral("名称") + l.product, QStringLiteral("个"), l.quantity,
                 price.toDb(), price.times(l.quantity).toDb()});
        if (!dm.SaveSaleMovement(n.movementNo, n.saleNo, l.product, QStringLiteral("名称") + l.product,
                                 QStringLiteral("个"), l.quantity, l.store))
            throw DbError(QStringLiteral("sale movement refused"));
        if (!dm.CompleteSaleCost(n.saleNo, l.product, QStringLiteral("名称") + l.product, QStringLiteral("个"),
                                 QStringLiteral("Y01"), price))
            throw DbError(QStringLiteral("cost completion refused"));
    }
    if (!retail && !dm.SaveKHSellWL(n.saleNo, customer, paid, due))
        throw DbError(QStringLiteral("account entry refused"));
    tx.commit();
}

int count(Db &db, const QString &table, const QString &where, const QVariantList &values)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return db.scalar(sql, values).toInt();
}

double stock(Db &db, const QString &product, const QString &store)
{
    return procs::spGetSPStoreCount(db, product, store);
}

QStringList stockMismatches(Db &db)
{
    QStringList out;
    const QString sign = procs::stockSignSql(QStringLiteral("M.WLTYPE"));
    QSqlQuery q = db.exec(QStringLiteral("SELECT Y.CKNO, Y.SPNO, Y.CKKCSL, "
                                         "(SELECT COALESCE(SUM((%1) * M.SL), 0) FROM QTJHDMXB M "
                                         " WHERE M.CKNO = Y.CKNO AND M.SPNO = Y.SPNO) FROM YPDSJB Y")
                              .arg(sign));
    while (q.next()) {
        const double booked = q.value(2).toDouble();
        const double moved = q.value(3).toDouble();
        if (std::abs(booked - moved) > 1e-6)
            out << QStringLiteral("%1/%2 stock %3 movements %4")
                       .arg(q.value(0).toString(), q.value(1).toString())
                       .arg(booked)
                       .arg(moved);
    }
    QSqlQuery orphans = db.exec(QStringLiteral("SELECT DISTINCT M.CKNO, M.SPNO FROM QTJHDMXB M WHERE NOT EXISTS "
                                               "(SELECT 1 FROM YPDSJB Y WHERE Y.CKNO = M.CKNO AND Y.SPNO = M.SPNO)"));
    while (orphans.next())
        out << QStringLiteral("%1/%2 movements without stock row").arg(orphans.value(0).toString(), orphans.value(1).toString());
    QSqlQuery unknown = db.exec(QStringLiteral("SELECT WLNO, WLTYPE FROM QTJHDMXB WHERE (%1) = 0").arg(procs::stockSignSql()));
    while (unknown.next())
        out << QStringLiteral("%1 unknown kind %2").arg(unknown.value(0).toString(), unknown.value(1).toString());
    return out;
}

QStringList overusedLines(Db &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT JHDNO, SPNO, SL, XSSL FROM JHDMXB WHERE XSSL > SL + 1e-9 OR XSSL < 0"));
    while (q.next())
        out << QStringLiteral("receipt %1 %2: %3 of %4").arg(q.value(0).toString(), q.value(1).toString())
                   .arg(q.value(3).toDouble()).arg(q.value(2).toDouble());
    QSqlQuery c = db.exec(QStringLiteral("SELECT XSNO, SPNO, XSSL, THSL FROM XSCBB WHERE THSL > XSSL + 1e-9 OR XSSL < 0"));
    while (c.next())
        out << QStringLiteral("sale %1 %2: returned %3 of %4").arg(c.value(0).toString(), c.value(1).toString())
                   .arg(c.value(3).toDouble()).arg(c.value(2).toDouble());
    return out;
}

QStringList receiptUseMismatches(Db &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT R.JHDNO, R.SPNO, R.USED, "
        " (SELECT COALESCE(SUM(C.XSSL), 0) FROM XSCBB C WHERE C.JHDNO = R.JHDNO AND C.SPNO = R.SPNO)"
        " + (SELECT COALESCE(SUM(G.SL), 0) FROM GYSTHMXB G WHERE G.JHDNO = R.JHDNO AND G.SPNO = R.SPNO) "
        "FROM (SELECT JHDNO, SPNO, SUM(XSSL) AS USED FROM JHDMXB GROUP BY JHDNO, SPNO) R"));
    while (q.next()) {
        if (std::abs(q.value(2).toDouble() - q.value(3).toDouble()) > 1e-6)
            out << QStringLiteral("%1 %2: used %3, taken %4").arg(q.value(0).toString(), q.value(1).toString())
                       .arg(q.value(2).toDouble()).arg(q.value(3).toDouble());
    }
    return out;
}

QStringList brokenLedgerChains(Db &db)
{
    QStringList out;
    for (const auto &[table, party, debitSign] : {std::tuple{QStringLiteral("GYSJSWLB"), QStringLiteral("CSNO"), 1},
                                                  std::tuple{QStringLiteral("KHJSWLB"), QStringLiteral("KHNO"), -1}}) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1, JSNO, JF, DF, JD, YE, XH FROM %2 ORDER BY %1, XH").arg(party, table));
        QString current;
        Money balance;
        qint64 lastXh = 0;
        while (q.next()) {
            if (q.value(0).toString() != current) {
                current = q.value(0).toString();
                balance = Money();
                lastXh = 0;
            }
            const bool debit = q.value(4).toString() == u"借";
            if ((debit ? q.value(2) : q.value(3)).isNull() || !(debit ? q.value(3) : q.value(2)).isNull())
                out << QStringLiteral("%1 %2 %3: %4 entry with JF %5, DF %6")
                           .arg(table, current, q.value(1).toString(), q.value(4).toString(),
                                q.value(2).isNull() ? QStringLiteral("NULL") : q.value(2).toString(),
                                q.value(3).isNull() ? QStringLiteral("NULL") : q.value(3).toString());
            const Money amount = Money::fromDb(debit ? q.value(2) : q.value(3));
            balance += (debit ? debitSign : -debitSign) > 0 ? amount : -amount;
            const Money ye = Money::fromDb(q.value(5));
            const qint64 xh = q.value(6).toLongLong();
            if (ye != balance || xh != lastXh + 1)
                out << QStringLiteral("%1 %2 %3: YE %4 expected %5, XH %6 after %7")
                           .arg(table, current, q.value(1).toString(), ye.toString(), balance.toString())
                           .arg(xh)
                           .arg(lastXh);
            balance = ye;
            lastXh = xh;
        }
    }
    return out;
}

QStringList tableCounts(Db &db)
{
    QStringList out;
    for (const char *t : {"JHDSJB", "JHDMXB", "QTJHDMXB", "YPDSJB", "XSB", "XSMXB", "XSCBB", "SYYSKB", "SYYJKB",
                          "GYSJSWLB", "KHJSWLB", "GYSTHSJB", "GYSTHMXB", "KHTHSJB", "KHTHMXB", "BSB", "HJTHB", "CKDB"}) {
        const QString table = QString::fromLatin1(t);
        out << table + u'=' + QString::number(count(db, table));
    }
    // Quantities too: a refused line must not leave a changed stock or used-up quantity behind.
    out << QStringLiteral("CKKCSL=") + db.scalar(QStringLiteral("SELECT COALESCE(SUM(CKKCSL), 0) FROM YPDSJB")).toString();
    out << QStringLiteral("XSSL=") + db.scalar(QStringLiteral("SELECT COALESCE(SUM(XSSL), 0) FROM JHDMXB")).toString();
    out << QStringLiteral("THSL=") + db.scalar(QStringLiteral("SELECT COALESCE(SUM(THSL), 0) FROM XSCBB")).toString();
    out << QStringLiteral("YE=") + db.scalar(QStringLiteral("SELECT COALESCE(SUM(YE), 0) FROM GYSJSWLB")).toString()
               + u'/' + db.scalar(QStringLiteral("SELECT COALESCE(SUM(YE), 0) FROM KHJSWLB")).toString();
    return out;
}

} // namespace shop
