#include "data/SchemaSteps.h"

namespace schema::detail {

// The tenders a till takes, what each sale took by which tender, the discounts given on the sale
// lines (and who allowed them above the cashier's limit), each operator's discount limit, the
// lines a cashier deleted before payment, each hand-in per tender, and the final shift reports already printed.
void installPayments(Db &db)
{
    runScript(db, QStringLiteral(
                      "CREATE TABLE FKFS (\n"
                      "  FKNO VARCHAR(2) NOT NULL PRIMARY KEY,\n"
                      "  FKMC VARCHAR(20) NOT NULL,\n"
                      "  ZLBZ SMALLINT NOT NULL DEFAULT 0,\n"
                      "  QXBZ SMALLINT NOT NULL DEFAULT 0,\n"
                      "  SYBZ SMALLINT NOT NULL DEFAULT 1,\n"
                      "  PFBZ SMALLINT NOT NULL DEFAULT 0\n"
                      ");\n"
                      "CREATE TABLE XSFKB (\n"
                      "  XSNO VARCHAR(15) NOT NULL REFERENCES XSB(XSNO),\n"
                      "  HH INTEGER NOT NULL,\n"
                      "  FKNO VARCHAR(2) NOT NULL REFERENCES FKFS(FKNO),\n"
                      "  FKJE {MONEY} NOT NULL,\n"
                      "  SFJE {MONEY} NOT NULL,\n"
                      "  CKHM VARCHAR(40),\n"
                      "  PRIMARY KEY (XSNO, HH)\n"
                      ");\n"
                      "ALTER TABLE XSMXB ADD COLUMN ZKJE {MONEY};\n"
                      "ALTER TABLE XSMXB ADD COLUMN ZKSP VARCHAR(3);\n"
                      "ALTER TABLE BMAN ADD COLUMN ZKXE INTEGER NOT NULL DEFAULT 0;\n"
                      "CREATE TABLE SCMXB (\n"
                      "  SCID {ID},\n"
                      "  BNNO VARCHAR(3) NOT NULL,\n"
                      "  SCDATE {DATETIME} NOT NULL,\n"
                      "  SPNO VARCHAR(40),\n"
                      "  SPNAME VARCHAR(200),\n"
                      "  SPSL {FLOAT},\n"
                      "  ZJE {MONEY}\n"
                      ");\n"
                      "CREATE INDEX IX_SCMXB_BNNO ON SCMXB(BNNO, SCDATE);\n"
                      "CREATE TABLE SYYJKMXB (\n"
                      "  JKLSNO VARCHAR(15) NOT NULL REFERENCES SYYJKB(JKLSNO),\n"
                      "  FKNO VARCHAR(2) NOT NULL REFERENCES FKFS(FKNO),\n"
                      "  YJJE {MONEY} NOT NULL,\n"
                      "  SJJE {MONEY} NOT NULL,\n"
                      "  PRIMARY KEY (JKLSNO, FKNO)\n"
                      ");\n"
                      "CREATE TABLE SYYZB (\n"
                      "  SYYNO VARCHAR(3) NOT NULL,\n"
                      "  ZBDATE VARCHAR(10) NOT NULL,\n"
                      "  CZDATE {DATETIME} DEFAULT {NOW},\n"
                      "  BNNO VARCHAR(3),\n"
                      "  PRIMARY KEY (SYYNO, ZBDATE)\n"
                      ");\n"));
    // Card and on-account tenders take no change; the stored-value card waits for its ledger.
    const struct
    {
        const char *no;
        const char *name;
        int change, drawer, inUse, wholesaleOnly;
    } tenders[] = {{"01", "现金", 1, 1, 1, 0},   {"02", "银行卡", 0, 0, 1, 0}, {"03", "微信支付", 0, 0, 1, 0},
                   {"04", "支付宝", 0, 0, 1, 0}, {"05", "储值卡", 0, 0, 0, 0}, {"06", "挂账", 0, 0, 1, 1}};
    for (const auto &t : tenders)
        db.exec(QStringLiteral("INSERT INTO FKFS (FKNO, FKMC, ZLBZ, QXBZ, SYBZ, PFBZ) VALUES (?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(t.no), QString::fromUtf8(t.name), t.change, t.drawer, t.inUse, t.wholesaleOnly});
    // The tender editor, the shift report and the discount right, after the commands of their menu; the first operator
    // may use both and give any discount, as he may everything in a new database.
    const char *const commands[][2] = {{"miTender", "付款方式维护"}, {"miShiftReport", "收银员交班报表"}, {"miDiscount", "销售折扣"}};
    for (const auto &c : commands) {
        const QString code = QString::fromLatin1(c[0]);
        const QString caption = QString::fromUtf8(c[1]);
        const QString group = code == u"miTender" ? QStringLiteral("SysSet") : QStringLiteral("Operation");
        db.exec(QStringLiteral("INSERT INTO MENU (NO, MENUNO, MENUNAME, MENUTYPE)"
                               " SELECT COALESCE(MAX(NO), 0) + 1, ?, ?, ? FROM MENU WHERE MENUTYPE = ?"),
                {code, caption, group, group});
        db.exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT)"
                               " SELECT BNNO, ?, ?, 1 FROM BMAN WHERE BNNO = '001'"),
                {code, caption});
    }
    db.exec(QStringLiteral("UPDATE BMAN SET ZKXE = 100 WHERE BNNO = '001'"));
}

} // namespace schema::detail
