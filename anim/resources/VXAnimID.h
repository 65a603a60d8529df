#pragma once

#include <cstddef>
#include <cstdint>

namespace nVXSceneDBAnim {

// The identity of an animation in the animation system's caches: the instance and second instance of
// its resource key. {0, 0} marks an empty place.
struct tAnimID {
    uint32_t instance = 0;
    uint32_t secondInstance = 0;

    constexpr bool operator==(const tAnimID& other) const {
        return instance == other.instance && secondInstance == other.secondInstance;
    }

    // The hash of the id maps: the 32-bit sum of the two words (the map takes it modulo its buckets).
    struct cHashCacheKey {
        size_t operator()(const tAnimID& id) const {
            return static_cast<uint32_t>(id.instance + id.secondInstance);
        }
    };
};

} // namespace nVXSceneDBAnim
