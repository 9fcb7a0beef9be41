#include "menu/MenuWindows.h"

#include "core/WindowRegistry.h"

void registerMenuWindows()
{
}
