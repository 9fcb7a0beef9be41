#include "stock/StockWindows.h"

#include "core/WindowRegistry.h"
#include "stock/uDPCL.h"
#include "stock/uReceiveProduct.h"

void registerMovementWindows()
{
    windows::add("miDPCL", [](QWidget *owner) { return new TfrmDPCL(owner); });
    windows::add("miReceive", [](QWidget *owner) { return new TfrmReceiveProduct(owner); });
}
