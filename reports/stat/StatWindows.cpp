#include "reports/stat/StatWindows.h"

#include "core/WindowRegistry.h"
#include "reports/stat/uJXC.h"

void registerStatWindows()
{
    windows::add(QStringLiteral("miJXC"), [](QWidget *owner) -> QDialog * { return new TfrmJXC(owner); });
}
