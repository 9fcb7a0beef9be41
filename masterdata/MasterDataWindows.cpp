#include "masterdata/MasterDataWindows.h"

#include "core/WindowRegistry.h"

void registerMasterDataWindows()
{
}
