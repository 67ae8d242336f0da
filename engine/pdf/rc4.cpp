/*
 * Implements RC4: rc4Init mixes the key into a 256-byte permutation, and rc4Apply XORs data with
 * the key stream drawn from it.
 */
#include "engine/pdf/rc4.h"

#include <utility>

namespace korvi {

Rc4State rc4Init(const std::uint8_t* key, std::size_t keyLength) {
    Rc4State state;
    for (int k = 0; k < 256; ++k) state.s[k] = std::uint8_t(k);
    std::uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        // A short key repeats through the modulo, so keyLength must not be 0.
        j = std::uint8_t(j + state.s[k] + key[std::size_t(k) % keyLength]);
        std::swap(state.s[k], state.s[j]);
    }
    return state;
}

std::uint8_t rc4Step(std::uint8_t* s, std::uint8_t& i, std::uint8_t& j, std::uint8_t byte) {
    i = std::uint8_t(i + 1);
    j = std::uint8_t(j + s[i]);
    std::swap(s[i], s[j]);
    return byte ^ s[std::uint8_t(s[i] + s[j])];
}

void rc4Apply(Rc4State& state, std::uint8_t* bytes, std::size_t n) {
    // The state carries on, so splitting data over several calls gives the same bytes.
    for (std::size_t k = 0; k < n; ++k) bytes[k] = rc4Step(state.s, state.i, state.j, bytes[k]);
}

}  // namespace korvi
