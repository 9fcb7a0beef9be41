#pragma once

#include <QString>

// Registers the sales windows with the main window's commands: 零售 (miPOS), 批发 (miJobPos)
// and 收银员日结 (miDayOver); and the variables window's test print.
void registerSalesWindows();

struct ReceiptPrinterChoice;

namespace sales {
// The variables window's "测试打印": a test receipt and the drawer pulse on the chosen printer;
// the printer's reason on failure, empty on success. registerSalesWindows() hands it to the window.
QString printTestReceipt(const ReceiptPrinterChoice &choice);
} // namespace sales
