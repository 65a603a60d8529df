// Reads the fuzz input as an image data record through the scene-graph factory, over each record kind a
// package hands out. What reads must answer every level's size and its corner pixels within the level's
// bytes; a refused record leaves a fresh image as it was; a record that reads writes one that reads back
// and writes the same bytes again.

#include <cstddef>
#include <cstdint>

#include "fuzz/RecordFuzzSupport.h"
#include "scenegraph/materials/VXSGImageData.h"

namespace {

using nVXSceneGraph::cIImageData;

void Evaluate(cIVXPersistResource* resource) {
    cKJAutoRefCount<cIImageData> image;
    recordfuzz::Check(resource->QueryInterface(cIImageData::kIID, image.AsPPVoidParam()) && image != nullptr);
    image->RepresentativeColor();
    if (!image->IsInitialized()) {
        return;
    }
    for (uint32_t sub = 0; sub < image->NumSubImages(); ++sub) {
        image->SelectSubImage(sub);
        for (uint32_t level = 0; level < image->NumMipLevels(); ++level) {
            const uint32_t width = image->Width(level);
            const uint32_t height = image->Height(level);
            image->Pitch(level);
            image->LevelDataSize(level);
            if (width != 0 && height != 0 && image->PixelData(level) != nullptr) {
                image->PixelARGB(0, 0, level);
                image->PixelARGB(width - 1, height - 1, level);
            }
        }
    }
    image->SelectSubImage(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recordfuzz::SceneGraphFramework();
    recordfuzz::cInputScope scope(size);
    const cVXPersistResourceKey key(nVXSceneGraph::cImageData::kCLSID, 0x7E5CF001, 1);
    recordfuzz::ForEachRecordKind(key, data, size, [&](cIVXPersistDBRecord* record) {
        recordfuzz::ReadWriteRead(recordfuzz::SceneGraphFactory(), key, record, Evaluate,
                                  {.refusedLeavesFresh = true});
    });
    return 0;
}
