#include "stock/StockWindows.h"

void registerStockWindows()
{
    registerMovementWindows();
    registerStocktakeWindows();
    registerStockImportWindows();
}
