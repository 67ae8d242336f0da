// The one number writer of the engine: real numbers truncated (never rounded)
// to a fixed count of decimals, zero written as "0".
#pragma once

#include <string>

namespace korvi {

// The text of value with the given decimals (negative counts as 0), e.g.
// 612 -> "612.00000", 1.234567 -> "1.23456", 0.000004 -> "0", -0.000004 -> "-0"
// at 5 decimals. NaN and infinities give "0".
std::string formatReal(double value, int decimals);

}  // namespace korvi
