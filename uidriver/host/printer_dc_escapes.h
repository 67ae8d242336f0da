// The graphics driver's escapes on a host device context.
#pragma once

#include "hostgdi/front/printer_dc.h"
#include "uidriver/events/save_system.h"

namespace korvipdu {

class PrinterDcEscapes : public DriverEscapes {
public:
    explicit PrinterDcEscapes(hostgdi::PrinterDC& dc) : dc_(dc) {}
    int escape(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize) override {
        return dc_.extEscape(static_cast<int>(code), static_cast<int>(inSize), in, static_cast<int>(outSize), out);
    }

private:
    hostgdi::PrinterDC& dc_;
};

}  // namespace korvipdu
