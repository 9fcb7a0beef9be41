#include "sales/SalesWindows.h"

#include "core/WindowRegistry.h"
#include "sales/uJobPOS.h"
#include "sales/uOperatorDayBalance.h"
#include "sales/uPOS.h"

void registerSalesWindows()
{
    windows::add(QStringLiteral("miPOS"), [](QWidget *owner) { return new TfrmPOS(owner); });
    windows::add(QStringLiteral("miJobPos"), [](QWidget *owner) { return new TfrmJobPOS(owner); });
    windows::add(QStringLiteral("miDayOver"), [](QWidget *owner) { return new TfrmOperatorDayBalance(owner); });
}
