#pragma once

// Registers the stock layer's windows with their main-window commands.
void registerStockWindows();
// The two halves of the layer register their own windows: the movement documents and the
// stocktake and period windows.
void registerMovementWindows();
void registerStocktakeWindows();
// The opening-stock and stocktake-count imports.
void registerStockImportWindows();
