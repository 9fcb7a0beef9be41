#include "menu/MenuWindows.h"

#include "core/WindowRegistry.h"
#include "menu/uInitDatabase.h"
#include "menu/uRightSet.h"
#include "menu/uVarSet.h"

void registerMenuWindows()
{
    windows::add(QStringLiteral("miRightSet"), [](QWidget *owner) { return new TfrmRightSet(owner); });
    windows::add(QStringLiteral("miVarSet"), [](QWidget *owner) { return new TfrmVarSet(owner); });
    windows::add(QStringLiteral("miInitDatabase"), [](QWidget *owner) { return new TfrmInitDatabase(owner); });
}
