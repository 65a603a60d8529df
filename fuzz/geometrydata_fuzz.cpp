// Reads the fuzz input as a geometry data container's record through the scene-graph factory, over each
// record kind a package hands out. A refused record leaves a fresh container as it was (counts its bytes
// cannot carry leave it empty); a record that reads writes one that reads back and writes the same bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz/RecordFuzzSupport.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recordfuzz::SceneGraphFramework();
    recordfuzz::cInputScope scope(size);
    const cVXPersistResourceKey key(nVXSceneGraph::cGeometryDataContainer::kCLSID, 0x7E5CF001, 1);
    recordfuzz::ForEachRecordKind(key, data, size, [&](cIVXPersistDBRecord* record) {
        recordfuzz::ReadWriteRead(recordfuzz::SceneGraphFactory(), key, record, {},
                                  {.refusedLeavesFresh = true});
    });
    return 0;
}
