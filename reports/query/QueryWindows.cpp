/*
 * Ties main-window command names to factories that each build one kind of list query window with
 * the caller's widget as owner.
 */
#include "reports/query/QueryWindows.h"

#include "core/WindowRegistry.h"
#include "reports/query/uQueryChecked.h"
#include "reports/query/uQueryFamily.h"
#include "reports/query/uQueryProductInfo.h"

namespace {
template <typename Window>
void add(const char *command)
{
    // The lambda captures nothing: the window type is fixed when the template is instantiated, so
    // a class without a constructor taking a QWidget pointer fails to compile.
    windows::add(QLatin1String(command), [](QWidget *owner) -> QDialog * { return new Window(owner); });
}
} // namespace

void registerQueryWindows()
{
    add<TfrmQueryProductInfo>("miQyProduct");
    add<TfrmQuerySupply>("miQySupply");
    add<TfrmQueryProductSell>("miQySellList");
    add<TfrmQueryOperatorBalance>("miQySYYJK");
    add<TfrmQueryReceive>("miQyInStore");
    add<TfrmQyDP>("miQyDPCL");
    add<TfrmQueryOut>("miQyOutStore");
    add<TfrmQueryGoodsWithdraw>("miQyhjRetu");
    add<TfrmQuerykhth>("miQyKHTH");
    add<TfrmQuerySupplyUndread>("miQyGysRetu");
    add<TfrmQueryChecked>("miQyChecked");
    add<TfrmQueryBS>("miQyBs");
    add<TfrmQyCZRZ>("miQyCZRZ");
    add<TfrmQueryOfflineShortfall>("miQyTJQH");
}
