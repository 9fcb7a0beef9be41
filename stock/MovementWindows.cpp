#include "stock/StockWindows.h"

#include "core/WindowRegistry.h"

void registerMovementWindows()
{
}
