#include "engine/color/color_manager.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/number_writer.h"
#include "engine/pdf/output_stream.h"

#include <string>

namespace korvi {

namespace {

void writeRgb(OutputStream& out, std::uint32_t colour, const char* op) {
    const double scale = 0.00392156862745098;  // 1/255
    out.writeOperator({(colour & 0xFF) * scale, ((colour >> 8) & 0xFF) * scale, ((colour >> 16) & 0xFF) * scale}, op);
}

}  // namespace

ColorManager::ColorManager(DocumentWriter& writer, ColorSettings settings) : settings_(std::move(settings)) {
    if (settings_.mode != 0) {
        colourSpaceNumber_ = writer.newObject();
        profileNumber_ = writer.newObject();
    }
}

// Colours are written in device RGB until profiles are converted and
// embedded; the reserved numbers then stay free in the cross-reference.
void ColorManager::writeFill(OutputStream& out, std::uint32_t colour) const { writeRgb(out, colour, "rg"); }

void ColorManager::writeStroke(OutputStream& out, std::uint32_t colour) const { writeRgb(out, colour, "RG"); }

void ColorManager::writeObjects(DocumentWriter&) {}

}  // namespace korvi
