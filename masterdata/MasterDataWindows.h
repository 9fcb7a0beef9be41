#pragma once

// Registers the master-data editor windows with their main-window commands.
void registerMasterDataWindows();
