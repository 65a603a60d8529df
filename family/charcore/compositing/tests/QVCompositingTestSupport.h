#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "family/charcore/compositing/QVSkinTextureCompositor.h"
#include "family/charcore/compositing/tests/QVCompositingMaterialManager.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "system/VXLog.h"
#include "testing/VXLogServiceStandIn.h"
#include "testing/VXRecordingLogService.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestDevice.h"

// Fixtures of the compositing tests: images in the block formats, and one host for the whole program
// (the manager accessors and the current device keep their first answers for the process): a real
// Direct3D device of the emulation on SDL's offscreen driver (llvmpipe) current in its graphic system,
// the real resource manager over a package of the test's images and materials, the scene-graph system
// with the real texture manager and a material manager of the tests (below), and a log that keeps the
// records.
namespace nQVCompositingTest {

using nQVSkinCompositionSupport::cQVSkinTextureCompositor;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cImageData;

// An image of the size, levels and format whose bytes are all 0xCD.
cKJAutoRefCount<cImageData> MakeImage(uint32_t width, uint32_t height, cIImageData::tFormat format,
                                      uint32_t levels = 1);
// Every block of every level the same.
void FillDXT1(cImageData& image, const cQVSkinTextureCompositor::DXT1Block& block);
void FillDXT5(cImageData& image, uint8_t alpha0, uint8_t alpha1, uint64_t indexBits,
              const cQVSkinTextureCompositor::DXT1Block& color);
// Texels from a small formula per image (a gradient seeded by `seed`): four-colour DXT1 blocks, DXT3 and
// DXT5 blocks of the alpha given per row by `alphaOfRow` (null: 255), ARGB and RGB pixels.
cKJAutoRefCount<cImageData> GradientImage(uint32_t width, uint32_t height, cIImageData::tFormat format,
                                          uint32_t levels, uint32_t seed = 1,
                                          uint8_t (*alphaOfRow)(uint32_t) = nullptr);

using cRecordingLog = vx::testing::RecordingLogService;

struct tHost {
    std::unique_ptr<vx::testing::TestDevice> device;
    vx::testing::TempDir dir;
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment;
    cKJAutoRefCount<cVXPersistResourceManager> resources;
    cKJAutoRefCount<nVXSceneGraph::cTextureManager> textures;
    cKJAutoRefCount<cCompositingMaterialManager> materials;
    cRecordingLog log;
    std::string error;
    bool ready = false;
};
// Made on first use; the tests that need it assert Ready().
tHost& Host();
inline bool Ready() {
    return Host().ready;
}

// The records logged since the last call of Records (each "group|level|text").
std::vector<std::string> TakeRecords();

// Saves the image (or the definition) under the name into the test package and drops it from the cache.
void Store(cImageData* image, const char* name);
void Store(nVXSceneGraph::cIMaterialDefinition* definition, const char* name);
// A "KivoSkin" (or other) definition with the texture parameters, stored as "<name>_txmt".
void StoreMaterial(const char* name, const char* shader,
                   const std::map<std::string, std::string>& parameters);

// The skin images and materials of the sample data, stored once for the program:
//   kvbody_naked-base DXT1 256 x 256 with a full chain, -spec 8-bit alpha, -bump normal map; kvbody_fat-base,
//   kvface_naked-base DXT1 256; kvtop_tee-base DXT5 256 (alpha 255 on rows 0-95, 0 on 160-255, 128
//   between); kvbottom_jeans-base DXT3 256 (alpha 15 on rows 128-255, 0 above); kvbody_suit-base ARGB
//   512 single level; kvover_blush-base ARGB 256 (alpha 128 in two 32 x 32 squares, 0 elsewhere);
//   kvbig-base ARGB 300 x 300; "KivoSkin" materials of those names (kvbody_naked with specular and normal
//   map, kvbig, kvnobump with a normal map that is not stored, kvnobase without a base texture).
void StoreSampleSkins();

// Level 0 of a lockable surface, rows without padding.
std::vector<uint8_t> SurfaceBytes(nVXGraphic4::cILockableSurface* surface);

} // namespace nQVCompositingTest
