#pragma once

#include <cstdint>
#include <functional>

// The random source of outfit randomisation: one process-wide generator, made at the first draw and seeded
// from the millisecond clock. Main thread only; no lock.
namespace nQVMKRCore {

// Seeds the generator (making it when there is none yet). For tests; the program never calls it.
void SetOutfitRandomSeed(uint32_t seed);

// A value in [0, n) from the generator, or from the source set below while there is one.
uint32_t OutfitRandomUniform(uint32_t n);

// Replaces the generator's draws by `source`(n) until an empty function is set, so a test can record and
// steer every draw. For tests; the program never calls it.
void SetOutfitRandomSource(std::function<uint32_t(uint32_t)> source);

} // namespace nQVMKRCore
