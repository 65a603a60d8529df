// Reads the fuzz input as a scene-graph record (the object graphs of resource nodes, scene nodes, shapes,
// lights, geometry nodes and builders) through the scene-graph factory, over each record kind a package
// hands out. The record's type is the class of its first object when that is a scene-graph resource type,
// else one of them picked by the first byte. A refused record hands nothing out; a record
// that reads writes one that reads back; from the second writing on, the bytes stay the same (a shape drops
// bindings that hold nothing when it reads its own writing).

#include <cstddef>
#include <cstdint>

#include "fuzz/RecordFuzzSupport.h"

namespace {

// The resource types of the scene-graph factory other than the geometry data container and the material
// classes, which have targets of their own.
constexpr uint32_t kTypes[] = {
    0x25232B11,                                                             // cSceneNode
    0xE519C933,                                                             // cResourceNode
    0xFC6EB1F7,                                                             // cShape
    0xC9C81B9B, 0xC9C81BA3, 0xC9C81BA9, 0xC9C81BAD,                         // the lights
    0xBCA76DDC,                                                             // cViewer_LEGACY
    0x7BA3838C,                                                             // cGeometryNode
    0x9BFFC10D, 0xDCDDA078, 0x1CFECEB8, 0x5D054225, 0x5CE7E026, 0xAC689A41, // the builders
};

uint32_t TypeOf(const uint8_t* data, size_t size) {
    if (size >= 16) {
        const uint32_t first = uint32_t{data[12]} | uint32_t{data[13]} << 8 | uint32_t{data[14]} << 16 |
                               uint32_t{data[15]} << 24;
        for (uint32_t type : kTypes) {
            if (type == first) {
                return type;
            }
        }
    }
    return kTypes[(size != 0 ? data[0] : 0) % (sizeof(kTypes) / sizeof(kTypes[0]))];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recordfuzz::SceneGraphFramework();
    recordfuzz::cInputScope scope(size);
    const cVXPersistResourceKey key(TypeOf(data, size), 0x7E5CF001, 1);
    recordfuzz::ForEachRecordKind(key, data, size, [&](cIVXPersistDBRecord* record) {
        recordfuzz::ReadWriteRead(recordfuzz::SceneGraphFactory(), key, record, {},
                                  {.stableAfterOneRound = true});
    });
    return 0;
}
