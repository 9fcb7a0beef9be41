#include "data/SchemaSteps.h"

#include "core/Password.h"

#include <QDate>

namespace schema::detail {

namespace {

struct MenuRow
{
    const char *code;
    const char *caption;
    const char *group;
};

// Every right-controlled command of the main window's menus 2 to 8, in menu order.
const MenuRow kMenu[] = {
    {"miRightSet", "权限设置", "SysSet"},
    {"miOperator", "操作员录入", "SysSet"},
    {"miInitDatabase", "初始化数据库", "SysSet"},
    {"miVarSet", "系统变量设置", "SysSet"},
    {"miDept", "部门维护", "BaseInfo"},
    {"miInputStore", "仓库维护", "BaseInfo"},
    {"miSupply", "厂商信息维护", "BaseInfo"},
    {"miClient", "客户信息维护", "BaseInfo"},
    {"miOfficeClerk", "工作人员信息维护", "BaseInfo"},
    {"miProductSpec", "商品分类维护", "BaseInfo"},
    {"miProductUnit", "商品单位维护", "BaseInfo"},
    {"miProduct", "商品目录维护", "BaseInfo"},
    {"miPOS", "零售", "Operation"},
    {"miJobPos", "批发", "Operation"},
    {"miDayOver", "收银员日结", "Operation"},
    {"miReceive", "入库业务处理", "Operation"},
    {"miDPCL", "调拨处理", "Operation"},
    {"miOutStore", "出样业务处理", "Operation"},
    {"miGoodRetu", "出样退回仓库处理", "Operation"},
    {"miClientRetu", "客户退货处理", "Operation"},
    {"miSuppRetu", "退货到供应商处理", "Operation"},
    {"miInitChec", "初始化盘点数据", "Operation"},
    {"miChecked", "库存盘点处理", "Operation"},
    {"miLose", "报损处理", "Operation"},
    {"miMonthBala", "每月结转", "Operation"},
    {"miSuppBala", "付款", "Operation"},
    {"miClientBala", "收款", "Operation"},
    {"miQyProduct", "商品信息查询", "Query"},
    {"miQySupply", "厂商信息查询", "Query"},
    {"miQySellList", "销售明细信息查询", "Query"},
    {"miQySYYJK", "收银员缴款查询", "Query"},
    {"miQyInStore", "入库单查询", "Query"},
    {"miQyDPCL", "调拨查询", "Query"},
    {"miQyOutStore", "出样查询", "Query"},
    {"miQyhjRetu", "货架退货单查询", "Query"},
    {"miQyKHTH", "客户退货查询", "Query"},
    {"miQyGysRetu", "对供应商退货单查询", "Query"},
    {"miQyChecked", "库存盘点信息查询", "Query"},
    {"miQyBs", "报损查询", "Query"},
    {"miQyGYSWL", "供应商往来帐查询", "Stat"},
    {"miQyKHWL", "客户批发往来帐", "Stat"},
    {"miQyOutStoreStat", "分库库存查询", "Stat"},
    {"miQyKSChecked", "库存快速查询", "Stat"},
    {"miQySupplySell", "厂商销售额查询", "Stat"},
    {"miJXC", "进销存查询", "Stat"},
    {"miSellsStat", "销售业绩统计查询", "Stat"},
    {"miDaySell", "日销售查询", "Stat"},
    {"miSellPH", "销售排行榜", "Stat"},
    {"miProductSell", "单品销售分析", "Stat"},
    {"miZX", "滞销产品分析", "Stat"},
};

} // namespace

void insertBaseData(Db &db)
{
    // The operator every new database holds; the login window names number and password.
    db.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPOST, BNPASSWORD) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("001"), QStringLiteral("系统管理员"), QStringLiteral("管理员"), password::hash(QStringLiteral("582"))});

    QHash<QString, int> order;
    for (const MenuRow &m : kMenu) {
        const QString group = QString::fromLatin1(m.group);
        const int no = ++order[group];
        db.exec(QStringLiteral("INSERT INTO MENU (NO, MENUNO, MENUNAME, MENUTYPE) VALUES (?, ?, ?, ?)"),
                {no, QString::fromLatin1(m.code), QString::fromUtf8(m.caption), group});
        db.exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT) VALUES (?, ?, ?, 1)"),
                {QStringLiteral("001"), QString::fromLatin1(m.code), QString::fromUtf8(m.caption)});
    }

    db.exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME) VALUES ('000', ?)"), {QStringLiteral("零售客户")});
    db.exec(QStringLiteral("INSERT INTO STORE (CKNO, CKNAME, CKTYPE) VALUES ('001', ?, '0')"), {QStringLiteral("总仓库")});

    // The stock period: closed on the 25th of each month; the last closed period ends on the
    // 25th before the installation day, so the current one runs from the day after it.
    const QDate today = QDate::currentDate();
    QDate end(today.year(), today.month(), 25);
    if (end >= today)
        end = end.addMonths(-1);
    const QDate beg = end.addMonths(-1).addDays(1);
    const struct
    {
        const char *name;
        QString value;
        const char *script;
    } vars[] = {
        {"CheckedDate", QStringLiteral("25"), "每月结转日期"},
        {"BalaBegDate", beg.toString(QStringLiteral("yyyy-MM-dd")), "上次结转起期"},
        {"BalaEndDate", end.toString(QStringLiteral("yyyy-MM-dd")), "上次结转止期"},
        {"RetailSaleType", QStringLiteral("001"), "零售默认销售方式"},
        {"BatchSaleType", QStringLiteral("001"), "批发默认销售方式"},
        {"isPrint", QStringLiteral("-1"), "默认打印票据"},
        {"isCheckStore", QStringLiteral("-1"), "默认检测库存"},
        {"RetailPrintMode", QStringLiteral("0"), "零售默认打印模式"},
        {"BatchPrintMode", QStringLiteral("1"), "批发默认打印模式"},
    };
    for (const auto &v : vars)
        db.exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRNAME, VRVALUE, VRSCRIPT) VALUES (?, ?, ?)"),
                {QString::fromLatin1(v.name), v.value, QString::fromUtf8(v.script)});
}

} // namespace schema::detail
