#pragma once

#include <cstdint>

// The 32-bit hashes of keys and names used by the scene graph, materials and animation. Stored and
// compared keys depend on these values bit for bit. All arithmetic wraps; every function is pure and may
// run on any thread.
namespace nVXNumerics {

// Thomas Wang's 32-bit integer hash.
uint32_t Hash32(uint32_t key);
// The low 32 bits of Thomas Wang's 64-bit integer hash (a different function from the 32-bit one).
uint32_t Hash32(uint64_t key);
// One pass of the three-word mix of Bob Jenkins' lookup2 hash over (a, b, c); returns c.
uint32_t Hash32(uint32_t a, uint32_t b, uint32_t c);
// Bob Jenkins' lookup2 hash of `length` bytes: 12-byte blocks as three little-endian words, then the
// length and the last 0 to 11 bytes. A null `bytes` is allowed only with length 0.
uint32_t Hash32(const void* bytes, uint32_t length, uint32_t seed);

} // namespace nVXNumerics
