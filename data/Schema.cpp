#include "data/Schema.h"

#include "data/SchemaSteps.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>

#include <optional>

namespace schema {

namespace detail {

const std::vector<Step> &steps()
{
    static const std::vector<Step> all = {
        {1, "tables, keys, references and indexes; base data",
         [](Db &db) {
             runScript(db, QString::fromUtf8(kTablesV1));
             insertBaseData(db);
         }},
        // per-product balances kept by the month-end close; date indexes for the period reports
        {2, "stock-period balances and date indexes", [](Db &db) { runScript(db, QString::fromUtf8(kPeriodTablesV2)); }},
        // the sale's day as text, indexed, so the sale-line query reads its order instead of sorting every line
        {3, "sale-day text function and index", [](Db &db) { installSaleDayIndex(db); }},
        // the roll printer of the tills: where it is, its paper width, and whether cash opens the drawer
        {4, "receipt printer and cash drawer variables",
         [](Db &db) {
             const char *const vars[][3] = {
                 {"ReceiptPrinter", "", "票据打印机：cups:队列名、设备路径或 tcp:地址[:端口]；空为普通打印"},
                 {"ReceiptPaper", "80", "票据纸宽：58 或 80 毫米"},
                 {"isCashDrawer", "-1", "现金收款时打开钱箱"},
             };
             for (const auto &v : vars)
                 // A variable already set up by hand keeps its value.
                 db.exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRNAME, VRVALUE, VRSCRIPT) SELECT ?, ?, ?"
                                        " WHERE NOT EXISTS (SELECT 1 FROM SYSVARIABLE WHERE VRNAME = ?)"),
                         {QString::fromUtf8(v[0]), QString::fromUtf8(v[1]), QString::fromUtf8(v[2]), QString::fromUtf8(v[0])});
         }},
        // sales a till has put aside: the grid's texts as they were, no takings, no stock
        {5, "held sales of the tills",
         [](Db &db) {
             runScript(db, QStringLiteral(
                               "CREATE TABLE GDB (\n"
                               "  GDNO {ID},\n"
                               "  GDKIND SMALLINT NOT NULL,\n"
                               "  CZYNO VARCHAR(20) NOT NULL,\n"
                               "  CKNO VARCHAR(20),\n"
                               "  KHNO VARCHAR(20),\n"
                               "  KHNAME VARCHAR(100),\n"
                               "  ADDR VARCHAR(200),\n"
                               "  PHONE VARCHAR(60),\n"
                               "  GDDATE {DATETIME} NOT NULL,\n"
                               "  HJJE {MONEY} NOT NULL\n"
                               ");\n"
                               "CREATE TABLE GDMXB (\n"
                               "  GDNO BIGINT NOT NULL,\n"
                               "  HH INTEGER NOT NULL,\n"
                               "  SPNO VARCHAR(40) NOT NULL,\n"
                               "  SPNAME VARCHAR(200),\n"
                               "  SJ VARCHAR(40),\n"
                               "  ZK VARCHAR(40),\n"
                               "  SL VARCHAR(40),\n"
                               "  ZDJG VARCHAR(40),\n"
                               "  CKNAME VARCHAR(100),\n"
                               "  DW VARCHAR(40),\n"
                               "  YYNAME VARCHAR(100),\n"
                               "  YYNO VARCHAR(20),\n"
                               "  PRIMARY KEY (GDNO, HH)\n"
                               ");\n"));
         }},
        // weighed goods: the layouts of label-scale codes, each product's scale number (PLU), and the
        // label amount of a held line (a price label's amount is the printed price, not quantity x price)
        {6, "scale barcode formats and products' scale numbers",
         [](Db &db) {
             runScript(db, QStringLiteral(
                               "CREATE TABLE CZTMGSB (\n"
                               "  GSNO INTEGER NOT NULL PRIMARY KEY,\n"
                               "  GSMC VARCHAR(20),\n"
                               "  QZ VARCHAR(4) NOT NULL,\n"
                               "  TMCD INTEGER NOT NULL,\n"
                               "  PLUWZ INTEGER NOT NULL,\n"
                               "  PLUCD INTEGER NOT NULL,\n"
                               "  SZLX CHAR(1) NOT NULL,\n"
                               "  SZWZ INTEGER NOT NULL,\n"
                               "  SZCD INTEGER NOT NULL,\n"
                               "  SZDW INTEGER NOT NULL DEFAULT 1,\n"
                               "  NJYW SMALLINT NOT NULL DEFAULT 0\n"
                               ");\n"
                               "ALTER TABLE SPB ADD COLUMN CZBM VARCHAR(6);\n"
                               "CREATE UNIQUE INDEX UX_SPB_CZBM ON SPB(CZBM);\n"
                               "ALTER TABLE GDMXB ADD COLUMN BQJE VARCHAR(40);\n"));
             // The common layout: "2", a flag digit, a 5-digit scale number, a 5-digit price in fen.
             db.exec(QStringLiteral("INSERT INTO CZTMGSB (GSNO, GSMC, QZ, TMCD, PLUWZ, PLUCD, SZLX, SZWZ, SZCD, SZDW, NJYW)"
                                    " VALUES (1, ?, '2', 13, 3, 5, '1', 8, 5, 1, 0)"),
                     {QStringLiteral("13位金额码")});
         }},
        // held-sale recall marks: a recalled held sale stays until the sale that recalled it is stored,
        // marked with the till that took it (QDZD) and when (QDSJ)
        {7, "held sale recall marks (QDZD, QDSJ)",
         [](Db &db) {
             runScript(db, QStringLiteral("ALTER TABLE GDB ADD COLUMN QDZD VARCHAR(80);\n"
                                          "ALTER TABLE GDB ADD COLUMN QDSJ {DATETIME};\n"));
         }},
        // quick scan (isQuickScan) on in every new shop, so a scanner works from the first day; a
        // shop that already sold keeps the ordinary entry it had without the variable
        {8, "quick-scan variable",
         [](Db &db) {
             const bool sold = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XSB")).toLongLong() > 0;
             db.exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRNAME, VRVALUE, VRSCRIPT) SELECT ?, ?, ?"
                                    " WHERE NOT EXISTS (SELECT 1 FROM SYSVARIABLE WHERE VRNAME = ?)"),
                     {QStringLiteral("isQuickScan"), sold ? QStringLiteral("0") : QStringLiteral("-1"),
                      QStringLiteral("快速扫码"), QStringLiteral("isQuickScan")});
         }},
        // indexes no statement of the program uses, which every sale kept up to date: takings are looked up
        // by operator (IX_SYYSKB_BNNO), never by sale number; cost rows by sale, date or product, never by receipt
        {9, "unused indexes of the sale's tables dropped",
         [](Db &db) {
             db.exec(QStringLiteral("DROP INDEX IF EXISTS IX_SYYSKB_XSNO"));
             db.exec(QStringLiteral("DROP INDEX IF EXISTS IX_XSCBB_JHDNO"));
         }},
        // the import windows' commands and the first operator's rights to them
        {10, "import commands and their rights", [](Db &db) { installImportCommands(db); }},
        // the charts trace one product's sales and rank a category's: its cost rows by product and time
        {11, "cost rows indexed by product and time",
         [](Db &db) { db.exec(QStringLiteral("CREATE INDEX IX_XSCBB_SPNO ON XSCBB(SPNO, CZDATE)")); }},
        // tenders, the tenders of each sale, discounts under a limit, deleted lines and shift reports
        {12, "tenders, split payment, discounts and shift reports", [](Db &db) { installPayments(db); }},
        // member and stored-value cards at the till: the member card a sale was sold to (XSB.HYKH), and
        // every change of a stored-value card's balance (CZKMXB: payments, returns, top-ups)
        {13, "member card of a sale and the stored-value card ledger",
         [](Db &db) {
             runScript(db, QStringLiteral(
                               "ALTER TABLE XSB ADD COLUMN HYKH VARCHAR(20);\n"
                               "CREATE TABLE CZKMXB (\n"
                               "  MXNO {ID},\n"
                               "  BSCARDNO VARCHAR(20) NOT NULL REFERENCES BSTORECARD(BSCARDNO),\n"
                               "  DJBH VARCHAR(15),\n"
                               "  XSNO VARCHAR(15),\n"
                               "  LX VARCHAR(8) NOT NULL,\n"
                               "  JE {MONEY} NOT NULL,\n"
                               "  YE {MONEY} NOT NULL,\n"
                               "  CZRQ {DATETIME} NOT NULL,\n"
                               "  BNNO VARCHAR(3) NOT NULL\n"
                               ");\n"
                               "CREATE INDEX IX_CZKMXB_CARD ON CZKMXB(BSCARDNO, MXNO);\n"
                               "CREATE INDEX IX_CZKMXB_XSNO ON CZKMXB(XSNO);\n"));
             // The stored-value card now pays through its ledger: its tender is in use.
             db.exec(QStringLiteral("UPDATE FKFS SET SYBZ = 1 WHERE FKNO = '05'"));
         }},
        // the log of who did what: rows chained by their hashes, the chain's end, the query window's right
        {14, "audit log, its chain end and its query command", [](Db &db) { installAuditLog(db); }},
        // selling without the server: sale-number blocks reserved by tills from the end of each series
        // (SERIALNO.YLSL counts them, LSHYLB records them), the stock shortfalls
        // of offline sales sent later (TJQHB), and the shop's identity a till's offline journal is bound to
        {15, "offline selling: reserved number blocks, shortfalls, shop identity",
         [](Db &db) {
             runScript(db, QStringLiteral("CREATE TABLE LSHYLB (\n"
                                          "  STYPE VARCHAR(1) NOT NULL,\n"
                                          "  BNNO VARCHAR(3) NOT NULL,\n"
                                          "  SDATE CHAR(8) NOT NULL,\n"
                                          "  FIRSTNO INTEGER NOT NULL,\n"
                                          "  LASTNO INTEGER NOT NULL,\n"
                                          "  YLZ VARCHAR(40) NOT NULL,\n"
                                          "  CZDATE {DATETIME} NOT NULL,\n"
                                          "  PRIMARY KEY (STYPE, BNNO, SDATE, FIRSTNO)\n"
                                          ");\n"
                                          "CREATE TABLE TJQHB (\n"
                                          "  XSNO VARCHAR(15) NOT NULL,\n"
                                          "  SPNO VARCHAR(15) NOT NULL,\n"
                                          "  SPNAME VARCHAR(40),\n"
                                          "  CKNO VARCHAR(3) NOT NULL,\n"
                                          "  QHSL {FLOAT} NOT NULL,\n"
                                          "  KCSL {FLOAT} NOT NULL,\n"
                                          "  BNNO VARCHAR(3),\n"
                                          "  CZDATE {DATETIME} NOT NULL,\n"
                                          "  PRIMARY KEY (XSNO, SPNO, CKNO)\n"
                                          ");\n"
                                          "CREATE TABLE DPBSB (\n"
                                          "  DPBS VARCHAR(40) NOT NULL PRIMARY KEY\n"
                                          ");\n"
                                          "ALTER TABLE SERIALNO ADD COLUMN YLSL INTEGER NOT NULL DEFAULT 0;\n"));
             db.exec(QStringLiteral("INSERT INTO DPBSB (DPBS) VALUES (?)"),
                     {QUuid::createUuid().toString(QUuid::WithoutBraces)});
             // The manager's list of those shortfalls, a query command the first operator (the
             // manager) may use.
             const QString command = QStringLiteral("miQyTJQH");
             const QString caption = QStringLiteral("脱机销售库存不足");
             db.exec(QStringLiteral("INSERT INTO MENU (NO, MENUNO, MENUNAME, MENUTYPE)"
                                    " SELECT COALESCE(MAX(NO), 0) + 1, ?, ?, 'Query' FROM MENU WHERE MENUTYPE = 'Query'"),
                     {command, caption});
             db.exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT)"
                                    " SELECT BNNO, ?, ?, 1 FROM BMAN WHERE BNNO = '001'"),
                     {command, caption});
         }},
        // what a held sale needs to be paid as it was entered: the member card swiped on it (HYKH), and per
        // line the price its discount is measured from (PJ), its price before a member price (HYQJ) and the
        // manager who allowed its discount (ZKSP), as the grid's texts; NULL in sales held before
        {16, "held sales keep their member card, list prices and discount approvers",
         [](Db &db) {
             runScript(db, QStringLiteral("ALTER TABLE GDB ADD COLUMN HYKH VARCHAR(20);\n"
                                          "ALTER TABLE GDMXB ADD COLUMN PJ VARCHAR(40);\n"
                                          "ALTER TABLE GDMXB ADD COLUMN HYQJ VARCHAR(40);\n"
                                          "ALTER TABLE GDMXB ADD COLUMN ZKSP VARCHAR(20);\n"));
         }},
    };
    return all;
}

QString spell(const Db &db, QString sql)
{
    const bool lite = db.isSqlite();
    sql.replace(QStringLiteral("{MONEY}"), QStringLiteral("BIGINT"));
    sql.replace(QStringLiteral("{FLOAT}"), lite ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION"));
    sql.replace(QStringLiteral("{DATETIME}"), lite ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMP(0)"));
    sql.replace(QStringLiteral("{NOW}"), lite ? QStringLiteral("(datetime('now','localtime'))")
                                              : QStringLiteral("LOCALTIMESTAMP(0)"));
    sql.replace(QStringLiteral("{ID}"), lite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                             : QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    return sql;
}

QString saleDayText(const Db &db, const QString &column)
{
    return db.isSqlite() ? db.dateTextExpr(column) : QStringLiteral("DAYTEXT(%1)").arg(column);
}

// PostgreSQL's to_char is only stable (some patterns read the locale), so an index cannot use it;
// DAYTEXT spells a plain yyyy-mm-dd, which depends on nothing but its argument. Declared
// immutable, it is not inlined into the to_char it wraps, so the views and the index agree.
void installSaleDayIndex(Db &db)
{
    if (db.isPostgres())
        db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION DAYTEXT(t TIMESTAMP) RETURNS TEXT"
                               " LANGUAGE SQL IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT to_char(t, 'YYYY-MM-DD') $$"));
    db.exec(QStringLiteral("CREATE INDEX IX_XSB_XSDAY ON XSB(%1)").arg(saleDayText(db, QStringLiteral("XSDATE"))));
}

void runScript(Db &db, const QString &script)
{
    static const QRegularExpression separator(QStringLiteral(";\\s*\\n"));
    for (const QString &part : spell(db, script).split(separator, Qt::SkipEmptyParts)) {
        const QString stmt = part.trimmed();
        if (!stmt.isEmpty())
            db.exec(stmt);
    }
}

} // namespace detail

int currentVersion()
{
    return detail::steps().back().version;
}

int installedVersion(Db &db)
{
    const QStringList tables = db.handle().tables();
    const bool has = std::any_of(tables.cbegin(), tables.cend(), [](const QString &t) {
        return t.compare(u"schema_version", Qt::CaseInsensitive) == 0;
    });
    if (!has)
        return 0;
    return db.scalar(QStringLiteral("SELECT MAX(VERSION) FROM SCHEMA_VERSION")).toInt();
}

void install(Db &db, const InstallOptions &options)
{
    const int from = installedVersion(db);
    const int to = options.upToVersion > 0 ? options.upToVersion : currentVersion();
    if (from > currentVersion())
        throw DbError(QStringLiteral("the database is of version %1, newer than this program's %2")
                          .arg(from)
                          .arg(currentVersion()));
    if (to > currentVersion())
        throw DbError(QStringLiteral("version %1 is newer than this program's %2").arg(to).arg(currentVersion()));
    std::optional<Transaction> tx;
    if (!db.inTransaction())
        tx.emplace(db);
    if (from == 0)
        db.exec(QStringLiteral("CREATE TABLE SCHEMA_VERSION (VERSION INTEGER NOT NULL, COMMENT VARCHAR(200))"));
    const bool views = to == currentVersion();
    if (from < to)
        detail::dropViews(db);
    for (const detail::Step &step : detail::steps()) {
        if (step.version <= from || step.version > to)
            continue;
        step.apply(db);
        db.exec(QStringLiteral("INSERT INTO SCHEMA_VERSION (VERSION, COMMENT) VALUES (?, ?)"),
                {step.version, QString::fromUtf8(step.comment)});
    }
    if (from < to && views)
        detail::createViews(db);
    if (from == 0 && options.demo)
        detail::insertDemoData(db);
    if (tx)
        tx->commit();
}

void createPostgresDatabase(const DbConfig &config, bool force)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!plainName.match(config.name).hasMatch())
        throw DbError(QStringLiteral("invalid database name: %1").arg(config.name));
    DbConfig admin = config;
    admin.name = QStringLiteral("postgres");
    Db db(QStringLiteral("tw_admin_") + config.name);
    QString error;
    if (!db.open(admin, &error, false))
        throw DbError(error);
    const bool exists = db.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                                  {config.name.toLower()})
                            .isValid();
    // The name was checked against a plain identifier above; CREATE DATABASE takes no parameters.
    if (exists && force)
        db.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(config.name));
    if (!exists || force)
        db.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(config.name));
}

} // namespace schema
