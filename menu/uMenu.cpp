#include "menu/uMenu.h"

#include <QMenu>
#include <QMenuBar>

TfrmMenu::TfrmMenu(QWidget *owner) : TfrmBaseMenu(owner)
{
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("BrightshelfV3.0"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);

    addCommand(topMenu(QStringLiteral("miSys")), QStringLiteral("miVarSet"), QStringLiteral("&V系统变量设置"));
    addCommand(topMenu(QStringLiteral("miSys")), QStringLiteral("miTender"), QStringLiteral("&T付款方式维护"));

    QMenu *base = topMenu(QStringLiteral("miBase"));
    addCommand(base, QStringLiteral("miDept"), QStringLiteral("&B部门维护"));
    addCommand(base, QStringLiteral("miInputStore"), QStringLiteral("&C仓库维护"));
    addCommand(base, QStringLiteral("miSupply"), QStringLiteral("&S厂商信息维护"));
    addCommand(base, QStringLiteral("miClient"), QStringLiteral("&C客户信息维护"));
    addCommand(base, QStringLiteral("miOfficeClerk"), QStringLiteral("&O工作人员信息维护"));
    addCommand(base, QStringLiteral("miProductSpec"), QStringLiteral("&F商品分类维护"));
    addCommand(base, QStringLiteral("miProductUnit"), QStringLiteral("&D商品单位维护"));
    addCommand(base, QStringLiteral("miProduct"), QStringLiteral("&P商品目录维护"));
    addCommand(base, QStringLiteral("miImportProduct"), QStringLiteral("&I商品导入"));
    addCommand(base, QStringLiteral("miImportSupply"), QStringLiteral("&G厂商导入"));
    addCommand(base, QStringLiteral("miImportClient"), QStringLiteral("&K客户导入"));
    addCommand(base, QStringLiteral("miImportMember"), QStringLiteral("&M会员导入"));

    // The sales menu is this window's own, fourth on the bar.
    auto *sales = new QMenu(QStringLiteral("&P销售处理"), MainMenu);
    sales->setObjectName(QStringLiteral("N24"));
    sales->menuAction()->setObjectName(QStringLiteral("N24"));
    MainMenu->insertMenu(MainMenu->actions().at(3), sales);
    addCommand(sales, QStringLiteral("miPOS"), QStringLiteral("&l零售"));
    addCommand(sales, QStringLiteral("miJobPos"), QStringLiteral("&P批发"));
    addCommand(sales, QStringLiteral("miDayOver"), QStringLiteral("&D收银员日结"));
    addCommand(sales, QStringLiteral("miShiftReport"), QStringLiteral("&Z收银员交班报表"));

    QMenu *operation = topMenu(QStringLiteral("N3"));
    addCommand(operation, QStringLiteral("miReceive"), QStringLiteral("&I入库业务处理"));
    addCommand(operation, QStringLiteral("miImportStock"), QStringLiteral("&Q期初库存导入"));
    addCommand(operation, QStringLiteral("miDPCL"), QStringLiteral("&D调拨处理"));
    addCommand(operation, QStringLiteral("miOutStore"), QStringLiteral("&O出样业务处理"), true);
    addCommand(operation, QStringLiteral("miGoodRetu"), QStringLiteral("&G出样退回仓库处理"), true);
    addCommand(operation, QStringLiteral("miClientRetu"), QStringLiteral("&K客户退货处理"));
    addCommand(operation, QStringLiteral("miSuppRetu"), QStringLiteral("&S退货到供应商处理"));
    addCommand(operation, QStringLiteral("miInitChec"), QStringLiteral("&P初始化盘点数据"));
    addCommand(operation, QStringLiteral("miChecked"), QStringLiteral("&C库存盘点处理"));
    addCommand(operation, QStringLiteral("miImportChecked"), QStringLiteral("&R盘点数据导入"));
    addCommand(operation, QStringLiteral("miLose"), QStringLiteral("&B报损处理"));
    addCommand(operation, QStringLiteral("miMonthBala"), QStringLiteral("&J每月结转"));

    QMenu *accounts = topMenu(QStringLiteral("B1"));
    addCommand(accounts, QStringLiteral("miSuppBala"), QStringLiteral("&F付款"));
    addCommand(accounts, QStringLiteral("miClientBala"), QStringLiteral("&S收款"));

    QMenu *query = topMenu(QStringLiteral("N28"));
    addCommand(query, QStringLiteral("miQyProduct"), QStringLiteral("&P商品信息查询"));
    addCommand(query, QStringLiteral("miQySupply"), QStringLiteral("&S厂商信息查询"));
    addCommand(query, QStringLiteral("miQySellList"), QStringLiteral("&X销售明细信息查询"));
    addCommand(query, QStringLiteral("miQySYYJK"), QStringLiteral("&J收银员缴款查询"));
    addCommand(query, QStringLiteral("miQyInStore"), QStringLiteral("&I入库单查询"));
    addCommand(query, QStringLiteral("miQyDPCL"), QStringLiteral("&D调拨查询"));
    addCommand(query, QStringLiteral("miQyOutStore"), QStringLiteral("&O出样查询"), true);
    addCommand(query, QStringLiteral("miQyhjRetu"), QStringLiteral("&G货架退货单查询"), true);
    addCommand(query, QStringLiteral("miQyKHTH"), QStringLiteral("&K客户退货查询"));
    addCommand(query, QStringLiteral("miQyGysRetu"), QStringLiteral("&R对供应商退货单查询"));
    addCommand(query, QStringLiteral("miQyChecked"), QStringLiteral("&C库存盘点信息查询"));
    addCommand(query, QStringLiteral("miQyBs"), QStringLiteral("&B报损查询"));
    addCommand(query, QStringLiteral("miQyCZRZ"), QStringLiteral("&Z操作日志查询"));
    addCommand(query, QStringLiteral("miQyTJQH"), QStringLiteral("&T脱机销售库存不足"));

    QMenu *stat = topMenu(QStringLiteral("N29"));
    addCommand(stat, QStringLiteral("miQyGYSWL"), QStringLiteral("&G供应商往来帐查询"));
    addCommand(stat, QStringLiteral("miQyKHWL"), QStringLiteral("&K客户批发往来帐"));
    addCommand(stat, QStringLiteral("miQyOutStoreStat"), QStringLiteral("&O分库库存查询"));
    addCommand(stat, QStringLiteral("miQyKSChecked"), QStringLiteral("&C库存快速查询"));
    addCommand(stat, QStringLiteral("miQySupplySell"), QStringLiteral("&X厂商销售额查询"));
    addCommand(stat, QStringLiteral("miJXC"), QStringLiteral("&J进销存查询"));
    addCommand(stat, QStringLiteral("miSellsStat"), QStringLiteral("&Y销售业绩统计查询"));
    addCommand(stat, QStringLiteral("miDaySell"), QStringLiteral("&D日销售查询"));
    QMenu *ranking = addSubmenu(stat, QStringLiteral("miSellPH"), QStringLiteral("&S销售排行榜"));
    addCommand(ranking, QStringLiteral("N52"), QStringLiteral("&D按日"));
    addCommand(ranking, QStringLiteral("N51"), QStringLiteral("&M按月"));
    QMenu *productSell = addSubmenu(stat, QStringLiteral("miProductSell"), QStringLiteral("&P单品销售分析"));
    addCommand(productSell, QStringLiteral("N54"), QStringLiteral("&D按日"));
    addCommand(productSell, QStringLiteral("N55"), QStringLiteral("&M按月"));
    addCommand(stat, QStringLiteral("miZX"), QStringLiteral("&C滞销产品分析"), true);

    for (const char *name : {"miShop", "miSysVar", "miCode", "miMember", "miStoreCard", "miSuppAndProd",
                             "miAuditingInStore", "miMoveData"})
        addHiddenCommand(QString::fromLatin1(name));

    FormCreate();
}
