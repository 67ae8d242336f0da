// libFuzzer target: any bytes as a font file (a single font or a collection),
// read through the table lookup and rebuilt, subset and whole. Nothing may
// read outside the bytes or loop; a bad font is simply not subset.
#include "engine/text/font_program.h"
#include "engine/text/sfnt.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const korvi::sfnt::Bytes file(data, size);
    // The last bytes choose the face and the glyphs shown.
    const std::int32_t face = size > 0 ? data[size - 1] % 6 : 0;
    std::vector<std::uint16_t> used;
    for (std::size_t k = size > 40 ? size - 40 : 0; k + 1 < size; k += 2)
        used.push_back(static_cast<std::uint16_t>((data[k] << 8) | data[k + 1]));

    const korvi::TableSource source = [&](std::uint32_t tag) -> std::optional<korvi::ByteVector> {
        const auto bytes = korvi::sfnt::tableBytes(file, face, tag);
        if (!bytes) return std::nullopt;
        return korvi::ByteVector(bytes->begin(), bytes->end());
    };
    (void)korvi::isCidKeyedCff(file);
    for (bool twoByte : {false, true}) {
        const auto program = korvi::buildTrueTypeProgram(source, {twoByte, true, used});
        // The rebuilt file must itself be readable by the lookup.
        for (const auto& name : korvi::kProgramTables)
            (void)korvi::sfnt::findTable(program.bytes, 0, korvi::sfnt::tag(name));
    }
    return 0;
}
