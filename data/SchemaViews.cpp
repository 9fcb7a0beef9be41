#include "data/SchemaSteps.h"

#include <QStringList>

// The views that the query windows, printed reports and statistics read. Each is written once;
// the few expressions the engines spell differently (dates as text, whole numbers) come from
// the dialect helpers. Every date column is delivered as yyyy-mm-dd text, so conditions on
// it compare text; money columns stay raw ten-thousandths like the tables.
namespace schema::detail {

namespace {

struct ViewDef
{
    const char *name;
    QString (*body)(const Db &db);
};

QString dateText(const Db &db, const char *column)
{
    return db.dateTextExpr(QString::fromLatin1(column));
}

// A quantity shown as a whole number, rounded half away from zero on both engines
// (PostgreSQL's round of a double rounds half to even, its round of a numeric does not).
QString wholeNumber(const Db &db, const char *column)
{
    if (db.isSqlite())
        return QStringLiteral("CAST(ROUND(%1) AS INTEGER)").arg(QString::fromLatin1(column));
    return QStringLiteral("CAST(ROUND(CAST(%1 AS NUMERIC)) AS INTEGER)").arg(QString::fromLatin1(column));
}

QString vwSPXXCX(const Db &)
{
    return QStringLiteral(
        "SELECT P.SPNO, P.SPNAME, P.SPLB, P.SPDW, P.BZJG, P.ZDJG, P.PFJG, P.KCMAX, P.KCMIN, P.CBJG,"
        " P.QSGYS, P.XSFS, D.BMNAME AS BMName, C.CSNAME, P.BZ"
        " FROM SPB P LEFT JOIN DEPT D ON D.BMNO = P.BMNO LEFT JOIN CSB C ON C.CSNO = P.QSGYS");
}

QString vwCSXXCX(const Db &)
{
    return QStringLiteral("SELECT CSNO, CSNAME, LXR, LXDH, LXDZ FROM CSB");
}

QString vwSPXSMXCX(const Db &db)
{
    return QStringLiteral(
               "SELECT M.XSNO, M.SPNO, M.SPNAME, M.SPSL, M.SPDJ, M.ZKL, M.ZJE, S.BNNO, B.BNNAME,"
               " %1 AS XSDATE, S.KHNO, S.KHNAME AS KHName, S.KHDZ, S.LXDH"
               " FROM XSMXB M JOIN XSB S ON S.XSNO = M.XSNO LEFT JOIN BMAN B ON B.BNNO = S.BNNO")
        .arg(saleDayText(db, QStringLiteral("S.XSDATE")));
}

QString vwMANBALANCE(const Db &db)
{
    return QStringLiteral(
               "SELECT J.JKLSNO, %1 AS JKDATE, J.SYYNO, J.SYYNAME, J.SJJE, J.YJJE, %2 AS CZDATE,"
               " J.BNNO, B.BNNAME FROM SYYJKB J LEFT JOIN BMAN B ON B.BNNO = J.BNNO")
        .arg(dateText(db, "J.JKDATE"), dateText(db, "J.CZDATE"));
}

// JBR is the handler's name (the staff table's NAME, ten wide), or the stored number when
// the staff member is gone.
QString vwRKDCX(const Db &db)
{
    return QStringLiteral(
               "SELECT M.JHDNO, H.JHNO, H.CSNO, C.CSNAME, M.SPNO, M.SPNAME, H.BNNO, B.BNNAME, M.JSDW,"
               " M.SL, M.XSSL, M.DJ, %1 AS DJDATE, COALESCE(G.NAME, H.JBR) AS JBR, %2 AS CZDATE, H.BZ"
               " FROM JHDMXB M JOIN JHDSJB H ON H.JHDNO = M.JHDNO"
               " LEFT JOIN CSB C ON C.CSNO = H.CSNO LEFT JOIN BMAN B ON B.BNNO = H.BNNO"
               " LEFT JOIN GZRYB G ON G.ZYNO = H.JBR")
        .arg(dateText(db, "H.DJDATE"), dateText(db, "H.CZDATE"));
}

QString vwRKMXCX(const Db &db)
{
    return QStringLiteral("SELECT JHDNO, SPNO, SPNAME, JSDW, %1 AS SL, %2 AS XSSL, DJ, ZJE FROM JHDMXB")
        .arg(wholeNumber(db, "SL"), wholeNumber(db, "XSSL"));
}

QString vwDBCL(const Db &db)
{
    return QStringLiteral(
               "SELECT Q.WLNO, Q.JHDNO, Q.CKNO, S.CKNAME, Q.SPNO, Q.SPNAME, Q.JSDW, Q.SL, Q.WLTYPE,"
               " %1 AS CZRQ FROM QTJHDMXB Q LEFT JOIN STORE S ON S.CKNO = Q.CKNO")
        .arg(dateText(db, "Q.CZRQ"));
}

QString vwCKCX(const Db &db)
{
    return QStringLiteral(
               "SELECT K.CKDNO, K.SPNO, K.SPNAME, K.SL, CAST(K.CKFS AS VARCHAR(4)) AS CKFS, K.BNNO,"
               " B.BNNAME, %1 AS CZDATE FROM CKDB K LEFT JOIN BMAN B ON B.BNNO = K.BNNO")
        .arg(dateText(db, "K.CZDATE"));
}

QString vwHJTHCX(const Db &db)
{
    return QStringLiteral(
               "SELECT H.THNO, H.SPNO, H.SPNAME, H.SL, H.BNNO, B.BNNAME, %1 AS CZDATE"
               " FROM HJTHB H LEFT JOIN BMAN B ON B.BNNO = H.BNNO")
        .arg(dateText(db, "H.CZDATE"));
}

// THJE is the amount of the whole return document, JE the line's own amount.
QString vwKHTHCX(const Db &db)
{
    return QStringLiteral(
               "SELECT M.THDNO, H.KHNO, M.SPNO, M.SPNAME, M.JLDW,"
               " (SELECT COALESCE(SUM(T.JE), 0) FROM KHTHMXB T WHERE T.THDNO = M.THDNO) AS THJE,"
               " M.JE, M.DJ, M.SL, B.BNNAME, %1 AS CZDATE"
               " FROM KHTHMXB M JOIN KHTHSJB H ON H.THDNO = M.THDNO LEFT JOIN BMAN B ON B.BNNO = H.BNNO")
        .arg(dateText(db, "H.CZDATE"));
}

QString vwGYSTHCX(const Db &db)
{
    return QStringLiteral(
               "SELECT M.THDNO, H.CSNO, C.CSNAME, H.BNNO, B.BNNAME, M.SPNO, M.SPNAME, M.SL, M.DJ,"
               " M.JLDW, M.JE, %1 AS CZDATE"
               " FROM GYSTHMXB M JOIN GYSTHSJB H ON H.THDNO = M.THDNO"
               " LEFT JOIN CSB C ON C.CSNO = H.CSNO LEFT JOIN BMAN B ON B.BNNO = H.BNNO")
        .arg(dateText(db, "H.CZDATE"));
}

QString vwGYSTHMXCX(const Db &db)
{
    return QStringLiteral("SELECT THDNO, SPNO, SPNAME, JLDW, %1 AS SL, DJ, JE FROM GYSTHMXB")
        .arg(wholeNumber(db, "SL"));
}

// CKGXKCBZ is text so that the stock query's totals row can leave it blank.
QString vwKCCX(const Db &db)
{
    return QStringLiteral(
               "SELECT Y.CKNO, S.CKNAME, Y.SPNO, P.SPNAME, Y.CKKCSL, Y.CKPDSL, Y.CKGXKCL, %1 AS CKPDDATE,"
               " CAST(COALESCE(Y.CKGXKCBZ, 0) AS VARCHAR(3)) AS CKGXKCBZ"
               " FROM YPDSJB Y LEFT JOIN STORE S ON S.CKNO = Y.CKNO LEFT JOIN SPB P ON P.SPNO = Y.SPNO")
        .arg(dateText(db, "Y.CKPDDATE"));
}

QString vwBSCX(const Db &db)
{
    return QStringLiteral(
               "SELECT L.BSDNO, L.BNNO, B.BNNAME, L.SPNO, L.SPNAME, L.JLDW, L.SL, L.DJ, L.JE,"
               " %1 AS CZRQ FROM BSB L LEFT JOIN BMAN B ON B.BNNO = L.BNNO")
        .arg(dateText(db, "L.CZRQ"));
}

// One row per cost-of-sales row: the supplier is the one whose receipt the quantity came
// from, or the product's default supplier when no receipt covered it. The same rule is used
// by the supplier sales procedures, so the printed report agrees with the window.
QString vwTJSellMoney(const Db &db)
{
    return QStringLiteral(
               "SELECT COALESCE(C.CSNAME, '') AS csname, X.XSJE AS xsje, %1 AS xsdate"
               " FROM XSCBB X JOIN SPB P ON P.SPNO = X.SPNO"
               " LEFT JOIN JHDSJB J ON J.JHDNO = X.JHDNO"
               " LEFT JOIN CSB C ON C.CSNO = COALESCE(J.CSNO, P.QSGYS)")
        .arg(dateText(db, "X.CZDATE"));
}

// Stock counts per product: the quantity in the ordinary and main stores, and the quantity on
// display, which is what the sample (display) stores hold plus what was issued for display
// and not yet taken back from the shelves.
QString vwChecked(const Db &)
{
    return QStringLiteral(
        "SELECT P.SPNO, P.SPNAME AS BPNAME, COALESCE(A.INSTORES, 0) AS CDSTORAGEEXISTCOUNT,"
        " COALESCE(A.INSAMPLES, 0) + COALESCE(K.SL, 0) - COALESCE(H.SL, 0) AS CDGOODSEXISTCOUNT"
        " FROM SPB P"
        " LEFT JOIN (SELECT Y.SPNO,"
        "   SUM(CASE WHEN S.CKTYPE = '1' THEN 0 ELSE Y.CKKCSL END) AS INSTORES,"
        "   SUM(CASE WHEN S.CKTYPE = '1' THEN Y.CKKCSL ELSE 0 END) AS INSAMPLES"
        "   FROM YPDSJB Y LEFT JOIN STORE S ON S.CKNO = Y.CKNO GROUP BY Y.SPNO) A ON A.SPNO = P.SPNO"
        " LEFT JOIN (SELECT SPNO, SUM(SL) AS SL FROM CKDB GROUP BY SPNO) K ON K.SPNO = P.SPNO"
        " LEFT JOIN (SELECT SPNO, SUM(SL) AS SL FROM HJTHB GROUP BY SPNO) H ON H.SPNO = P.SPNO");
}

// The stock shortfalls of offline sales sent later, with the sale's day and the names.
QString vwTJQHCX(const Db &db)
{
    return QStringLiteral(
               "SELECT T.XSNO, %1 AS XSDATE, T.SPNO, T.SPNAME, T.CKNO, S.CKNAME, T.QHSL, T.KCSL, T.BNNO, B.BNNAME,"
               " %2 AS CZDATE FROM TJQHB T LEFT JOIN XSB X ON X.XSNO = T.XSNO LEFT JOIN STORE S ON S.CKNO = T.CKNO"
               " LEFT JOIN BMAN B ON B.BNNO = T.BNNO")
        .arg(dateText(db, "X.XSDATE"), dateText(db, "T.CZDATE"));
}

const ViewDef kViews[] = {
    {"vwSPXXCX", vwSPXXCX},       {"VWCSXXCX", vwCSXXCX},     {"vwSPXSMXCX", vwSPXSMXCX},
    {"vwMANBALANCE", vwMANBALANCE}, {"vwRKDCX", vwRKDCX},     {"VWRKMXCX", vwRKMXCX},
    {"vwDBCL", vwDBCL},           {"vwCKCX", vwCKCX},         {"vwHJTHCX", vwHJTHCX},
    {"vwKHTHCX", vwKHTHCX},       {"vwGYSTHCX", vwGYSTHCX},   {"vwGYSTHMXCX", vwGYSTHMXCX},
    {"vwKCCX", vwKCCX},           {"vwBSCX", vwBSCX},         {"vwTJSellMoney", vwTJSellMoney},
    {"vwChecked", vwChecked},
    {"vwTJQHCX", vwTJQHCX},
};

} // namespace

void dropViews(Db &db)
{
    for (const ViewDef &v : kViews)
        db.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(QString::fromLatin1(v.name)));
}

void createViews(Db &db)
{
    for (const ViewDef &v : kViews)
        db.exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(QString::fromLatin1(v.name), v.body(db)));
}

} // namespace schema::detail
