#include "data/SchemaSteps.h"

namespace schema::detail {

void installImportCommands(Db &db)
{
    // The import windows, each under a right of its own, listed after the commands of their menus;
    // the first operator may use them, as he may every command of a new database.
    const char *const commands[][3] = {
        {"miImportProduct", "商品导入", "BaseInfo"},
        {"miImportSupply", "厂商导入", "BaseInfo"},
        {"miImportClient", "客户导入", "BaseInfo"},
        {"miImportMember", "会员导入", "BaseInfo"},
        {"miImportStock", "期初库存导入", "Operation"},
        {"miImportChecked", "盘点数据导入", "Operation"},
    };
    for (const auto &c : commands) {
        const QString code = QString::fromLatin1(c[0]);
        const QString caption = QString::fromUtf8(c[1]);
        const QString group = QString::fromLatin1(c[2]);
        db.exec(QStringLiteral("INSERT INTO MENU (NO, MENUNO, MENUNAME, MENUTYPE)"
                               " SELECT COALESCE(MAX(NO), 0) + 1, ?, ?, ? FROM MENU WHERE MENUTYPE = ?"),
                {code, caption, group, group});
        db.exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT)"
                               " SELECT BNNO, ?, ?, 1 FROM BMAN WHERE BNNO = '001'"),
                {code, caption});
    }
}

} // namespace schema::detail
