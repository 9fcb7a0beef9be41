#pragma once

// Registers the supplier and customer account windows with their main-window commands.
void registerAccountsWindows();
