#include "accounts/AccountQueries.h"

#include <QDateTime>
#include <QTime>

namespace accounts {

namespace {

QVariant dayStart(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

QVariant dayAfter(const QDate &day)
{
    return QDateTime(day.addDays(1), QTime(0, 0));
}

// The latest entry of every party whose date is in [?, ?), as LATEST (its ledger row and the party's
// name in NAME): one step down the index (party, XH, JSNO) per party, then the entry by its key. Both
// are materialised, so the total and the rows read them once (a join on the step itself runs it again
// for every row and for both halves of the union).
QString latestEntries(const LedgerKind &k, const QString &masterTable, const QString &nameColumn)
{
    return QStringLiteral("WITH LAST (JSNO) AS MATERIALIZED (SELECT (SELECT N.JSNO FROM %1 N WHERE N.%3 = P.%3 "
                          "ORDER BY N.XH DESC, N.JSNO DESC LIMIT 1) FROM %2 P), "
                          "LATEST AS MATERIALIZED (SELECT L.%3 AS %3, P.%4 AS NAME, L.YE AS YE, L.CZRQ AS CZRQ "
                          "FROM LAST JOIN %1 L ON L.JSNO = LAST.JSNO JOIN %2 P ON P.%3 = L.%3 "
                          "WHERE L.CZRQ >= ? AND L.CZRQ < ?) ")
        .arg(k.table, masterTable, k.partyColumn, nameColumn);
}

} // namespace

query::Statement ledgerPage(const Db &db, Ledger ledger, const QString &partyNo, const QDate &begin,
                            const QDate &end)
{
    const LedgerKind &k = kindOf(ledger);
    return {QStringLiteral("Select JSNO, ZY, PZHM, DJBH, JF, DF, JD, YE, %1 AS CZRQ From %2 "
                           "Where %3 = ? And CZRQ >= ? And CZRQ < ? Order By XH DESC, JSNO DESC")
                .arg(db.dateTimeTextExpr(QStringLiteral("CZRQ")), k.table, k.partyColumn),
            {partyNo, dayStart(begin), dayAfter(end)}};
}

QList<query::Column> ledgerPageColumns(Ledger ledger)
{
    const bool customer = ledger == Ledger::Customer;
    using query::FieldKind;
    return {{QStringLiteral("JSNO"), QStringLiteral("编号")},
            {QStringLiteral("ZY"), QStringLiteral("摘要")},
            {QStringLiteral("PZHM"), QStringLiteral("凭证号码")},
            {QStringLiteral("DJBH"), customer ? QStringLiteral("单据号码") : QStringLiteral("单据编号")},
            {QStringLiteral("JF"), QStringLiteral("借方"), FieldKind::Money},
            {QStringLiteral("DF"), QStringLiteral("贷方"), FieldKind::Money},
            {QStringLiteral("JD"), customer ? QStringLiteral("借/贷") : QStringLiteral("借贷")},
            {QStringLiteral("YE"), QStringLiteral("余额"), FieldKind::Money},
            {QStringLiteral("CZRQ"), QStringLiteral("操作日期")}};
}

query::Statement documentPage(const Db &db, Ledger ledger, const QString &partyNo, const QDate &begin,
                              const QDate &end)
{
    const QVariantList values{partyNo, dayStart(begin), dayAfter(end), partyNo, dayStart(begin), dayAfter(end)};
    if (ledger == Ledger::Customer)
        return {QStringLiteral("Select M.XSNO AS XSNO, M.SPNO AS SPNO, M.SPNAME AS SPNAME, M.JLDW AS JLDW, "
                               "M.SPSL AS SPSL, M.SPDJ AS SPDJ, M.ZJE AS ZJE, %1 AS XSDATE "
                               "From XSMXB M Join XSB X On X.XSNO = M.XSNO "
                               "Where X.ZFBZ = 0 And X.KHNO = ? And X.XSDATE >= ? And X.XSDATE < ? "
                               "Union All "
                               "Select D.THDNO, D.SPNO, D.SPNAME, D.JLDW, D.SL, D.DJ, 0 - D.JE, %2 "
                               "From KHTHMXB D Join KHTHSJB T On T.THDNO = D.THDNO "
                               "Where T.KHNO = ? And T.CZDATE >= ? And T.CZDATE < ? "
                               "Order By XSDATE DESC")
                    .arg(db.dateTimeTextExpr(QStringLiteral("X.XSDATE")), db.dateTimeTextExpr(QStringLiteral("T.CZDATE"))),
                values};
    // A receipt whose handler is not named still shows its lines.
    return {QStringLiteral("Select D.JHDNO AS JHDNO, H.JHNO AS JHNO, %1 AS DJDATE, G.NAME AS NAME, D.SPNO AS SPNO, "
                           "D.SPNAME AS SPNAME, D.JSDW AS JSDW, D.SL AS SL, D.DJ AS DJ, D.ZJE AS ZJE, %2 AS CZDATE, "
                           "H.BZ AS BZ "
                           "From JHDMXB D Join JHDSJB H On H.JHDNO = D.JHDNO Left Join GZRYB G On G.ZYNO = H.JBR "
                           "Where H.CSNO = ? And H.CZDATE >= ? And H.CZDATE < ? "
                           "Union All "
                           "Select D.THDNO, ' ', %3, ' ', D.SPNO, D.SPNAME, D.JLDW, D.SL, D.DJ, 0 - D.JE, %4, ' ' "
                           "From GYSTHMXB D Join GYSTHSJB T On T.THDNO = D.THDNO "
                           "Where T.CSNO = ? And T.CZDATE >= ? And T.CZDATE < ? "
                           "Order By CZDATE DESC")
                .arg(db.dateTextExpr(QStringLiteral("H.DJDATE")), db.dateTimeTextExpr(QStringLiteral("H.CZDATE")),
                     db.dateTextExpr(QStringLiteral("T.CZDATE")), db.dateTimeTextExpr(QStringLiteral("T.CZDATE"))),
            values};
}

QList<query::Column> documentPageColumns(Ledger ledger)
{
    using query::FieldKind;
    if (ledger == Ledger::Customer)
        return {{QStringLiteral("XSNO"), QStringLiteral("编号")},
                {QStringLiteral("SPNO"), QStringLiteral("商品编号")},
                {QStringLiteral("SPNAME"), QStringLiteral("商品名称")},
                {QStringLiteral("JLDW"), QStringLiteral("单位")},
                {QStringLiteral("SPSL"), QStringLiteral("数量"), FieldKind::Float},
                {QStringLiteral("SPDJ"), QStringLiteral("单价"), FieldKind::Money},
                {QStringLiteral("ZJE"), QStringLiteral("金额"), FieldKind::Money},
                {QStringLiteral("XSDATE"), QStringLiteral("操作日期")}};
    return {{QStringLiteral("JHDNO"), QStringLiteral("编号")},
            {QStringLiteral("JHNO"), QStringLiteral("单据号")},
            {QStringLiteral("DJDATE"), QStringLiteral("单据日期")},
            {QStringLiteral("NAME"), QStringLiteral("经办人")},
            {QStringLiteral("SPNO"), QStringLiteral("商品编号")},
            {QStringLiteral("SPNAME"), QStringLiteral("商品名称")},
            {QStringLiteral("JSDW"), QStringLiteral("单位")},
            {QStringLiteral("SL"), QStringLiteral("数量"), FieldKind::Float},
            {QStringLiteral("DJ"), QStringLiteral("单价"), FieldKind::Money},
            {QStringLiteral("ZJE"), QStringLiteral("总金额"), FieldKind::Money},
            {QStringLiteral("CZDATE"), QStringLiteral("操作日期")},
            {QStringLiteral("BZ"), QStringLiteral("备注")}};
}

query::Statement balanceQuery(const Db &db, Ledger ledger, const QDate &begin, const QDate &end)
{
    const LedgerKind &k = kindOf(ledger);
    const QVariantList values{dayStart(begin), dayAfter(end)};
    // SORTKEY keeps the total row first whatever the collation makes of a blank.
    if (ledger == Ledger::Customer)
        return {latestEntries(k, QStringLiteral("KHB"), QStringLiteral("KHNAME"))
                    + QStringLiteral("Select ' ' AS KHNO, '合计' AS KHNAME, CAST(SUM(YE) AS BIGINT) AS YE, ' ' AS CZRQ, "
                                     "0 AS SORTKEY From LATEST "
                                     "Union All "
                                     "Select KHNO, NAME, YE, %1, 1 From LATEST "
                                     "Order By SORTKEY, KHNO")
                          .arg(db.dateTimeTextExpr(QStringLiteral("CZRQ"))),
                values};
    return {latestEntries(k, QStringLiteral("CSB"), QStringLiteral("CSNAME"))
                + QStringLiteral("Select ' ' AS CSNO, '合计' AS CSName, CAST(SUM(YE) AS BIGINT) AS YE, 0 AS SORTKEY From LATEST "
                                 "Union All "
                                 "Select CSNO, NAME, YE, 1 From LATEST "
                                 "Order By SORTKEY, CSNO"),
            values};
}

QList<query::Column> balanceColumns(Ledger ledger)
{
    if (ledger == Ledger::Customer)
        return {{QStringLiteral("KHNO"), QStringLiteral("客户编号")},
                {QStringLiteral("KHNAME"), QStringLiteral("客户名称")},
                {QStringLiteral("YE"), QStringLiteral("余额"), query::FieldKind::Money}};
    return {{QStringLiteral("CSNO"), QStringLiteral("厂商编号")},
            {QStringLiteral("CSName"), QStringLiteral("厂商名称")},
            {QStringLiteral("YE"), QStringLiteral("余额"), query::FieldKind::Money}};
}

std::optional<QDate> earliestEntryDay(Db &db, Ledger ledger)
{
    const LedgerKind &k = kindOf(ledger);
    QSqlQuery q = db.exec(QStringLiteral("Select COUNT(*), %1 From %2")
                              .arg(db.dateTextExpr(QStringLiteral("MIN(CZRQ)")), k.table));
    if (!q.next() || q.value(0).toLongLong() == 0)
        return std::nullopt;
    const QDate day = QDate::fromString(q.value(1).toString(), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    return day;
}

} // namespace accounts
