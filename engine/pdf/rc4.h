// RC4 stream cipher state, as the standard security handler uses it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvi {

struct Rc4State {
    std::uint8_t s[256];
    std::uint8_t i = 0;
    std::uint8_t j = 0;
};

// Key schedule: a fresh state for the key (1 to 256 bytes), with i = j = 0.
Rc4State rc4Init(const std::uint8_t* key, std::size_t keyLength);
// One step: advances the state and returns byte XOR the next key byte.
std::uint8_t rc4Step(std::uint8_t* s, std::uint8_t& i, std::uint8_t& j, std::uint8_t byte);
// Encrypts (or decrypts) n bytes in place.
void rc4Apply(Rc4State& state, std::uint8_t* bytes, std::size_t n);

}  // namespace korvi
