#include "reports/stat/StatWindows.h"

#include "core/WindowRegistry.h"
#include "reports/stat/uJXC.h"
#include "reports/stat/uQYcsxsfx.h"
#include "reports/stat/uQyChecked.h"
#include "reports/stat/uQyDaySell.h"
#include "reports/stat/uSellsStat.h"
#include "reports/stat/uStatChecked.h"
#include "reports/stat/uStatProductSellOfDay.h"
#include "reports/stat/uStatProductSellOfMonth.h"
#include "reports/stat/uStatSellOfDay.h"
#include "reports/stat/uStatSellOfMonth.h"
#include "reports/stat/ucykccx.h"

namespace {
template <typename Window>
void add(const char *command)
{
    windows::add(QLatin1String(command), [](QWidget *owner) -> QDialog * { return new Window(owner); });
}
} // namespace

void registerStatWindows()
{
    add<TfrmJXC>("miJXC");
    add<TfrmStatSellOfDay>("N52");
    add<TfrmStatSellOfMonth>("N51");
    add<TfrmStatProductSellOfDay>("N54");
    add<TfrmStatProductSellOfMonth>("N55");
    add<TfrmStatChecked>("miZX");
    add<TfrmSellsStat>("miSellsStat");
    add<Tfrmcykccx>("miQyOutStoreStat");
    add<TfrmQyChecked>("miQyKSChecked");
    add<TfrmQYcsxsfx>("miQySupplySell");
    add<TfrmQyDaySell>("miDaySell");
}
