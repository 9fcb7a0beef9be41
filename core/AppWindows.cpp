#include "core/AppWindows.h"

#include "core/WindowRegistry.h"
#include "reports/query/QueryWindows.h"
#include "sales/SalesWindows.h"

void registerAllWindows()
{
    // Each layer adds one line here calling its own registration function, which does
    // windows::add("<command component name>", factory) for each of its windows.
    registerSalesWindows();
    registerQueryWindows();
}
