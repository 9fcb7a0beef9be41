#include "stock/StockWindows.h"

#include "core/WindowRegistry.h"
#include "stock/uCheckedData.h"
#include "stock/uInitChecked.h"
#include "stock/uMonthBala.h"
#include "stock/uMoveData.h"

void registerStocktakeWindows()
{
    windows::add(QStringLiteral("miInitChec"), [](QWidget *owner) { return new TfrmInitChecked(owner); });
    windows::add(QStringLiteral("miChecked"), [](QWidget *owner) { return new TfrmCheckedData(owner); });
    windows::add(QStringLiteral("miMoveData"), [](QWidget *owner) { return new TfrmMoveData(owner); });
    windows::add(QStringLiteral("miMonthBala"), [](QWidget *owner) { return new TfrmMonthBala(owner); });
}
