// The fixed UTF-16 string slots of the records that pass between the drivers
// and the engine (the document information block, the settings' text fields).
// A slot holds its text and a terminator; text that does not fit is cut or
// refused by the caller's choice, and nothing is ever read past the slot.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace velmo {

// The text of a slot: up to its terminator, or the whole slot when it has none.
template <typename Text, typename Unit, std::size_t N>
Text readSlot(const Unit (&slot)[N]) {
    Text text;
    for (std::size_t i = 0; i < N && slot[i]; ++i) text.push_back(static_cast<typename Text::value_type>(slot[i]));
    return text;
}

// The same for a slot of `capacity` units at an address that may be unaligned
// (a record received as bytes).
template <typename Text>
Text readSlotBytes(const unsigned char* field, std::size_t capacity) {
    Text text;
    for (std::size_t i = 0; i < capacity; ++i) {
        char16_t unit;
        std::memcpy(&unit, field + 2 * i, sizeof unit);
        if (unit == 0) break;
        text.push_back(static_cast<typename Text::value_type>(unit));
    }
    return text;
}

// True when the text fits the slot with its terminator.
template <typename Unit, std::size_t N, typename Text>
bool fitsSlot(const Unit (&)[N], const Text& text) {
    return text.size() < N;
}

// Writes the text into the slot, cut to fit, and zero-fills the rest; true
// when nothing was cut.
template <typename Unit, std::size_t N, typename Text>
bool writeSlot(Unit (&slot)[N], const Text& text) {
    const std::size_t n = std::min<std::size_t>(text.size(), N - 1);
    for (std::size_t i = 0; i < n; ++i) slot[i] = static_cast<Unit>(text[i]);
    std::fill(slot + n, slot + N, Unit{});
    return n == text.size();
}

}  // namespace velmo
