#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/VXUnknown.h"

namespace nVXSceneGraph {

// One creatable class of the scene-graph module. Each scene-graph library lists its own classes; the
// module's director registers the rows of all of them in row order, and every persisted class is also
// made readable from records.
struct tClassEntry {
    // The class's place in the module's class table, from 1.
    uint32_t row;
    uint32_t clsid;
    // Returns a new object with count 0 (the factory answers its one object).
    cIVXUnknown* (*create)();
    // Objects of the class are stored in records and created by the persist reader.
    bool persisted;
};

// The classes of this library, in row order.
std::span<const tClassEntry> CoreClasses();

} // namespace nVXSceneGraph
