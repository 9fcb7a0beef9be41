#include "stock/StockWindows.h"

#include "core/WindowRegistry.h"
#include "stock/uAuditingInStore.h"
#include "stock/uClientReturn.h"
#include "stock/uDPCL.h"
#include "stock/uGoodsWithdraw.h"
#include "stock/uLose.h"
#include "stock/uReceiveProduct.h"
#include "stock/uWithdrawSupply.h"

void registerMovementWindows()
{
    windows::add("miDPCL", [](QWidget *owner) { return new TfrmDPCL(owner); });
    windows::add("miLose", [](QWidget *owner) { return new TfrmLose(owner); });
    windows::add("miSuppRetu", [](QWidget *owner) { return new TfrmWithdrawSupply(owner); });
    windows::add("miAuditingInStore", [](QWidget *owner) { return new TfrmAuditingInStore(owner); });
    windows::add("miClientRetu", [](QWidget *owner) { return new TfrmClientReturn(owner); });
    windows::add("miOutStore", [](QWidget *owner) { return new TfrmOutStoreroom(owner); });
    windows::add("miGoodRetu", [](QWidget *owner) { return new TfrmGoodsWithdraw(owner); });
    windows::add("miReceive", [](QWidget *owner) { return new TfrmReceiveProduct(owner); });
}
