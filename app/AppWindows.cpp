#include "app/AppWindows.h"

#include "accounts/AccountsWindows.h"
#include "masterdata/MasterDataWindows.h"
#include "menu/MenuWindows.h"
#include "reports/query/QueryWindows.h"
#include "reports/stat/StatWindows.h"
#include "sales/SalesWindows.h"
#include "stock/StockWindows.h"

void registerAllWindows()
{
    // One line per layer; each layer's function does windows::add("<command>", factory) for
    // each of its windows, so adding a window touches only its own layer.
    registerMenuWindows();
    registerQueryWindows();
    registerStatWindows();
    registerSalesWindows();
    registerStockWindows();
    registerAccountsWindows();
    registerMasterDataWindows();
}
