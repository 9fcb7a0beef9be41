#include "accounts/AccountsWindows.h"

#include "core/WindowRegistry.h"

void registerAccountsWindows()
{
}
