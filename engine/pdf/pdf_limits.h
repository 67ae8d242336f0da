// The limits of the PDF format that both the engine and the merge library
// keep (header only: the merge's reader links nothing of the engine).
#pragma once

#include <cstdint>

namespace korvi {

// The most indirect objects a PDF reader is required to handle: object
// numbers beyond it are refused rather than allocated or written.
inline constexpr std::int32_t kMaxObjectNumber = 8388607;

}  // namespace korvi
