#include "accounts/AccountsWindows.h"

#include "accounts/uClientBala.h"
#include "accounts/uQyGYSWL.h"
#include "accounts/uQyKHWL.h"
#include "accounts/uSuppBala.h"
#include "core/WindowRegistry.h"

void registerAccountsWindows()
{
    windows::add("miSuppBala", [](QWidget *owner) { return new TfrmSuppBala(owner); });
    windows::add("miClientBala", [](QWidget *owner) { return new TfrmClientBala(owner); });
    windows::add("miQyGYSWL", [](QWidget *owner) { return new TfrmQyGYSWL(owner); });
    windows::add("miQyKHWL", [](QWidget *owner) { return new TfrmQyKHWL(owner); });
}
