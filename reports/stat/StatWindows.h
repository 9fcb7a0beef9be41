#pragma once

// Registers the purchase-sale-stock summary, the sales statistics and charts and the stock and
// sales analyses with their main-window commands.
void registerStatWindows();
