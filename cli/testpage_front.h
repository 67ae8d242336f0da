// The printer's test page drawn on a printer device context through hostgdi's
// drawing front, the driver and the engine.
#pragma once

namespace hostgdi {
class PrinterDC;
}

namespace cli {

// Draws the test page on the open page of an A4 printer device context.
void drawTestPageFront(hostgdi::PrinterDC& printer);

}  // namespace cli
