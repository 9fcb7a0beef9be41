#pragma once

// Registers the sales windows with the main window's commands: 零售 (miPOS), 批发 (miJobPos)
// and 收银员日结 (miDayOver).
void registerSalesWindows();
