#include "data/SchemaSteps.h"

namespace schema::detail {

void installAuditLog(Db &db)
{
    // CZRZB: one row per action; RZNO runs without gaps, HX chains each row to the one before.
    // CZRZWB: the chain's end (its one row), which every writer moves along and so also serialises.
    runScript(db, QStringLiteral("CREATE TABLE CZRZB (\n"
                                 "  RZNO BIGINT NOT NULL PRIMARY KEY,\n"
                                 "  RZSJ {DATETIME} NOT NULL,\n"
                                 "  BNNO VARCHAR(20) NOT NULL,\n"
                                 "  JQM VARCHAR(80) NOT NULL,\n"
                                 "  CZLX VARCHAR(40) NOT NULL,\n"
                                 "  DXB VARCHAR(40) NOT NULL,\n"
                                 "  DXJ VARCHAR(200) NOT NULL,\n"
                                 "  JZ TEXT NOT NULL,\n"
                                 "  XZ TEXT NOT NULL,\n"
                                 "  HX VARCHAR(64) NOT NULL\n"
                                 ");\n"
                                 "CREATE INDEX IX_CZRZB_RZSJ ON CZRZB(RZSJ);\n"
                                 "CREATE TABLE CZRZWB (\n"
                                 "  RZNO BIGINT NOT NULL,\n"
                                 "  HX VARCHAR(64) NOT NULL\n"
                                 ");\n"));
    db.exec(QStringLiteral("INSERT INTO CZRZWB (RZNO, HX) VALUES (0, ?)"), {QString(64, u'0')});
    if (db.isSqlite())
        db.exec(QStringLiteral("CREATE TRIGGER TR_CZRZB_END AFTER INSERT ON CZRZB"
                               " BEGIN UPDATE CZRZWB SET RZNO = NEW.RZNO, HX = NEW.HX; END"));

    // The query window of the log, a right of its own that only the managers hold at first.
    const QString code = QStringLiteral("miQyCZRZ");
    const QString caption = QStringLiteral("操作日志查询");
    const QString group = QStringLiteral("Query");
    db.exec(QStringLiteral("INSERT INTO MENU (NO, MENUNO, MENUNAME, MENUTYPE)"
                           " SELECT COALESCE(MAX(NO), 0) + 1, ?, ?, ? FROM MENU WHERE MENUTYPE = ?"),
            {code, caption, group, group});
    db.exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT)"
                           " SELECT BNNO, ?, ?, 1 FROM BMAN WHERE BNPOST IN (?, ?)"),
            {code, caption, QStringLiteral("管理员"), QStringLiteral("经理")});
}

} // namespace schema::detail
