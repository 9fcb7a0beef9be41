#include "sales/SalesWindows.h"

#include "core/WindowRegistry.h"
#include "core/Db.h"
#include "core/Log.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "menu/uVarSet.h"
#include "sales/RollPrinter.h"
#include "sales/TillAudit.h"
#include "sales/uJobPOS.h"
#include "sales/uOperatorDayBalance.h"
#include "sales/uPOS.h"
#include "sales/uShiftReport.h"

#include <QDateTime>

namespace sales {

// "测试打印" of the variables window: a short receipt and, with the drawer on, its pulse, sent to
// the printer as the window shows it (saved or not).
QString printTestReceipt(const ReceiptPrinterChoice &choice)
{
    RollPrinterSettings settings;
    settings.target = parseRollPrinterTarget(choice.printer);
    settings.paper = rollPaperFromText(choice.paper);
    settings.cashDrawer = choice.cashDrawer;
    if (settings.target.kind == RollPrinterTarget::Kind::Invalid)
        return QStringLiteral("票据打印机“%1”的写法不对").arg(choice.printer);
    // The pulse opens the drawer without a sale: written to the audit log first, and without the
    // row no pulse is sent.
    if (settings.cashDrawer && settings.configured()) {
        try {
            tillaudit::writeNow(appDb(), {tillaudit::drawerOpened(QStringLiteral("测试打印"))});
        } catch (const DbError &e) {
            applog::error(QStringLiteral("till"), QStringLiteral("drawer pulse not logged: %1").arg(e.text()));
            return QStringLiteral("数据库忙，钱箱未打开，请稍后再试！");
        }
    }
    RollReceipt receipt;
    receipt.shopName = UnitName;
    receipt.shopTel = UnitTel;
    receipt.saleNo = QStringLiteral("测试打印");
    receipt.dateText = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    receipt.operatorName = CurrentOperatorName;
    receipt.lines.append({QStringLiteral("000000"), QStringLiteral("测试打印"), QStringLiteral("1"),
                          QStringLiteral("0.00"), Money()});
    return printOnRollPrinter(settings, &receipt, true);
}

} // namespace sales

void registerSalesWindows()
{
    windows::add(QStringLiteral("miPOS"), [](QWidget *owner) { return new TfrmPOS(owner); });
    windows::add(QStringLiteral("miShiftReport"), [](QWidget *owner) { return new TfrmShiftReport(owner); });
    windows::add(QStringLiteral("miJobPos"), [](QWidget *owner) { return new TfrmJobPOS(owner); });
    windows::add(QStringLiteral("miDayOver"), [](QWidget *owner) { return new TfrmOperatorDayBalance(owner); });
    TfrmVarSet::setTestPrinter(&sales::printTestReceipt);
}
