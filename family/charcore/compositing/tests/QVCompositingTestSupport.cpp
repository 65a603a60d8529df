/*
 * Builds the images, the materials and the shared host that the compositing tests work on. The
 * image helpers start from MakeImage and overwrite its marked bytes with repeated blocks or a
 * formula, so that results can be compared byte for byte. Host() starts the device, the package
 * and the managers on first use, and a gtest environment takes them down after the tests. The
 * Store functions write into that host's package and drop the cached copy, so they need a host
 * that started. StartHost registers its services before it asks the accessors that cache them.
 */
#include "family/charcore/compositing/tests/QVCompositingTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "framework/KJCOMDllDirector.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJServiceGetters.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeDeviceEnum.h"

namespace nQVCompositingTest {

using Block = cQVSkinTextureCompositor::DXT1Block;

// The 0xCD fill marks bytes that a later step did not write: tests that expect no output look for
// it, and in tests that compare whole levels a leftover shows up as a difference.
cKJAutoRefCount<cImageData> MakeImage(uint32_t width, uint32_t height, cIImageData::tFormat format,
                                      uint32_t levels) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    // Init takes the levels before the format, the reverse of this function's own order.
    EXPECT_TRUE(image->Init(width, height, levels, format, 1.0f, 1));
    for (uint32_t level = 0; level < image->NumMipLevels(); ++level) {
        std::memset(image->PixelData(level), 0xCD, image->LevelDataSize(level));
    }
    return image;
}

void FillDXT1(cImageData& image, const Block& block) {
    for (uint32_t level = 0; level < image.NumMipLevels(); ++level) {
        // Walks the data size and not the rows, so the image has to be DXT1 already. A tail
        // shorter than a block keeps its old bytes.
        for (uint32_t at = 0; at + 8 <= image.LevelDataSize(level); at += 8) {
            std::memcpy(image.PixelData(level) + at, block.bytes, 8);
        }
    }
}

void FillDXT5(cImageData& image, uint8_t alpha0, uint8_t alpha1, uint64_t indexBits, const Block& color) {
    cQVSkinTextureCompositor::DXT5Block block{};
    block.alpha0 = alpha0;
    block.alpha1 = alpha1;
    for (int i = 0; i < 6; ++i) {
        // Low byte first, so texel 0 takes the lowest 3 bits. Six bytes hold 16 indices of 3 bits;
        // the top 16 bits of indexBits are dropped.
        block.indices[i] = static_cast<uint8_t>(indexBits >> (8 * i));
    }
    block.color = color;
    for (uint32_t level = 0; level < image.NumMipLevels(); ++level) {
        for (uint32_t at = 0; at + 16 <= image.LevelDataSize(level); at += 16) {
            std::memcpy(image.PixelData(level) + at, &block, 16);
        }
    }
}

namespace {

// The 5:6:5 colour of block (bx, by) of a level: a gradient across and down, seeded.
uint16_t Gradient565(uint32_t bx, uint32_t by, uint32_t seed) {
    // The masks wrap each channel inside its 5, 6 or 5 bits, so large block numbers cannot spill
    // into a neighbour. Block (3, 2) with seed 1 gives r 13, g 17, b 10, which packs to 0x6A2A.
    const uint32_t r = (bx * 2 + seed * 7) & 31;
    const uint32_t g = (by * 3 + seed * 11) & 63;
    const uint32_t b = (bx + by + seed * 5) & 31;
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

uint32_t Expand(uint16_t c) {
    const uint32_t r = c >> 11 & 31;
    const uint32_t g = c >> 5 & 63;
    const uint32_t b = c & 31;
    // Copies the top bits of a channel into its empty low bits, so that the ends stay exact: 31
    // becomes 255, 0 stays 0, and 16 becomes 128 | 4 = 132.
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// A four-colour block of two neighbouring colours with a fixed index pattern.
Block FourColor(uint32_t bx, uint32_t by, uint32_t seed) {
    uint16_t c0 = Gradient565(bx, by, seed);
    uint16_t c1 = Gradient565(bx + 3, by + 5, seed + 1);
    if (c0 == c1) {
        c1 = static_cast<uint16_t>(c0 ^ 0x0821);
    }
    // DXT1 reads a block as four-colour when colour 0 is the larger; otherwise index 3 would mean
    // transparent black. The indices need no change after the swap, since the fixture asks just
    // for varied texels.
    if (c0 < c1) {
        std::swap(c0, c1);
    }
    // The low byte of bx goes into all four index rows, while by changes the bytes from the second
    // row up, so neighbours differ in their indices too. Block (1, 0) gets 0x1B1BE4E4 ^ 0x01010101
    // = 0x1A1AE5E5.
    return Block::Make(c0, c1, 0x1B1BE4E4u ^ (bx * 0x01010101u) ^ (by << 8));
}

} // namespace

cKJAutoRefCount<cImageData> GradientImage(uint32_t width, uint32_t height, cIImageData::tFormat format,
                                          uint32_t levels, uint32_t seed, uint8_t (*alphaOfRow)(uint32_t)) {
    cKJAutoRefCount<cImageData> image = MakeImage(width, height, format, levels);
    for (uint32_t level = 0; level < image->NumMipLevels(); ++level) {
        const uint32_t w = image->Width(level);
        const uint32_t h = image->Height(level);
        const uint32_t pitch = image->Pitch(level);
        uint8_t* data = image->PixelData(level);
        // Coordinates of a smaller level are scaled back to level 0, so each level samples the
        // same picture and alphaOfRow is asked with level 0 rows. At level 2 of a 256 wide image w
        // is 64 and the scale 4.
        const uint32_t scale = width / w;
        switch (format) {
        case cIImageData::kFormatDXT1:
        case cIImageData::kFormatDXT3:
        case cIImageData::kFormatDXT5: {
            const uint32_t size = format == cIImageData::kFormatDXT1 ? 8 : 16;
            // Rounding up keeps one block for levels under 4 pixels. The pitch counts here as the
            // bytes of a row of blocks, not of a row of pixels.
            for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
                for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
                    uint8_t* at = data + static_cast<size_t>(by) * pitch + static_cast<size_t>(bx) * size;
                    const Block color = FourColor(bx * scale, by * scale, seed);
                    if (format == cIImageData::kFormatDXT1) {
                        std::memcpy(at, color.bytes, 8);
                        continue;
                    }
                    // DXT3 and DXT5 blocks hold 8 bytes of alpha first and the DXT1-style colour
                    // part after them.
                    std::memcpy(at + 8, color.bytes, 8);
                    if (format == cIImageData::kFormatDXT3) {
                        for (uint32_t row = 0; row < 4; ++row) {
                            // DXT3 keeps 4 bits per texel, two bytes per row of four. Alpha 128
                            // becomes nibble 8, doubled to 0x88 so that a byte covers two texels.
                            const uint32_t a =
                                (alphaOfRow != nullptr ? alphaOfRow((by * 4 + row) * scale) : 255) >> 4;
                            at[row * 2] = static_cast<uint8_t>(a | a << 4);
                            at[row * 2 + 1] = static_cast<uint8_t>(a | a << 4);
                        }
                    } else {
                        // Both alphas the row's; one alpha per block row of 4 is enough for the fixtures.
                        const uint8_t a = alphaOfRow != nullptr ? alphaOfRow(by * 4 * scale) : 255;
                        // Zero indices pick alpha 0 for the 16 texels. The steps of TeeAlpha, at
                        // rows 96 and 160, fall on multiples of 4, so no block of level 0 has to
                        // hold two alphas.
                        at[0] = a;
                        at[1] = a;
                        std::memset(at + 2, 0, 6);
                    }
                }
            }
            break;
        }
        case cIImageData::kFormatARGB8888:
        case cIImageData::kFormatRGB888:
        case cIImageData::kFormatNormalMap888:
        case cIImageData::kFormatA8: {
            for (uint32_t y = 0; y < h; ++y) {
                uint8_t* row = data + static_cast<size_t>(y) * pitch;
                for (uint32_t x = 0; x < w; ++x) {
                    // Dividing by 4 gives a 4 x 4 square of level 0 one colour, the same step as
                    // the block formats use: x 0 to 3 read column 0, x 4 to 7 column 1.
                    const uint32_t c = Expand(Gradient565(x * scale / 4, y * scale / 4, seed));
                    const uint8_t a = alphaOfRow != nullptr ? alphaOfRow(y * scale) : 255;
                    if (format == cIImageData::kFormatARGB8888) {
                        const uint32_t pixel = (c & 0xFFFFFF) | static_cast<uint32_t>(a) << 24;
                        std::memcpy(row + x * 4, &pixel, 4);
                    } else if (format == cIImageData::kFormatA8) {
                        // A8 has its own ramp and ignores alphaOfRow. Pixel (10, 2) with seed 2 is
                        // 10 + 2 + 80 = 92; sums past 255 wrap.
                        row[x] = static_cast<uint8_t>((x * scale + y * scale + seed * 40) & 0xFF);
                    } else {
                        // Blue comes first in memory, then green and red, because the low byte of
                        // the expanded colour is blue.
                        row[x * 3] = static_cast<uint8_t>(c);
                        row[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
                        row[x * 3 + 2] = static_cast<uint8_t>(c >> 16);
                    }
                }
            }
            break;
        }
        // Other formats keep the 0xCD bytes of MakeImage. That is why StoreSampleSkins writes its
        // L8 image by hand.
        default:
            break;
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------------------
// The log.

// ---------------------------------------------------------------------------------------------------------
// The host.

namespace {

// The scene-graph system as the compositing reaches it.
class cCompositingSystem : public nVXSceneGraph::cISceneGraphSystem, public cKJSystemService {
public:
    cCompositingSystem() : cKJSystemService(kServiceID, 200000) {}

    // Answers for the scene-graph interface itself and leaves other ids to the service base. The
    // caller gets a counted reference and has to release it.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both bases declare the counting methods. Forwarding them to the service base keeps one
    // count, whichever interface a caller holds.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    // There is no sequence to hand out, so a call stops the test program at once instead of going
    // on with a made-up value. The pointer getters below can answer null.
    tSceneSequence Scenes() override { std::abort(); }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override { return materials; }
    nVXSceneGraph::cITextureManager* TextureManager() override { return textures; }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    nVXSceneGraph::cIStringPool* StringPool() override { return nVXSceneGraph::cStringPool::Instance(); }
    nVXSceneGraph::cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return nullptr; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    // Plain pointers without a count: the references in tHost keep both managers alive. StartHost
    // sets them before this service is registered.
    nVXSceneGraph::cIMaterialManager* materials = nullptr;
    nVXSceneGraph::cITextureManager* textures = nullptr;

protected:
    ~cCompositingSystem() override = default;
};

// The scene graph's core and materials classes under an id of the tests.
class cCompositingDirector : public cKJCOMDllDirector {
public:
    // Joins the two class tables into one director. Persisted classes are also made known to the
    // binary reader, which the stored images and materials depend on when they are read back.
    cCompositingDirector() {
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D31; }
};

// Returned by reference so that StartHost can fill it; it stays null if the start stops earlier,
// and TearDown tests for that.
cKJAutoRefCount<cCompositingSystem>& System() {
    static cKJAutoRefCount<cCompositingSystem> system;
    return system;
}

// Works through the start in dependency order. A failed step leaves its reason in host.error and
// returns false with the later members still null, and TearDown has to cope with such a half-made
// host.
bool StartHost(tHost& host) {
    vx::testing::TestDevice::Options options;
    options.record = false;
    host.device = std::make_unique<vx::testing::TestDevice>(options);
    if (!host.device->Ok()) {
        host.error = host.device->Error();
        return false;
    }
    vx::testing::FakeFrameWork& framework = host.device->Framework();
    void* out = nullptr;
    if (!framework.GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                    nVXGraphic4::cIGraphicSystem::kIID, &out) ||
        out == nullptr) {
        host.error = "no graphic system";
        return false;
    }
    auto* system =
        static_cast<vx::testing::FakeEnumGraphicSystem*>(static_cast<nVXGraphic4::cIGraphicSystemDX*>(out));
    // The device goes into the list before number 0 is made current, since that number refers to
    // an entry of the list.
    system->devices.push_back(host.device.get());
    system->SetCurrentDeviceNum(0);
    system->Release();
    framework.AddSystemService(&host.log);

    // Static because AddDirector is given its address, which has to outlive this call. The three
    // directors are added before RealInit starts the COM object.
    static cCompositingDirector sDirector;
    KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector());
    KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
    KJGetCOMDllDirector()->AddDirector(&sDirector);
    if (!framework.COM().RealInit()) {
        host.error = "the COM object did not start";
        return false;
    }
    nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
    // Both cached pool pointers are set by hand to the one process-wide pool.
    nKJSceneGraph::nManagerCache::gStringPool.store(pool);
    nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
    pool->Init();

    host.segment = new cVXDBSegmentPackedFile();
    // The || chain runs Init, SetPath and Open in that order and stops at the first that fails.
    if (!host.segment->Init() || !host.segment->SetPath(cKJString((host.dir / "skins.package").c_str())) ||
        !host.segment->Open(true, true)) {
        host.error = "the package could not be opened";
        return false;
    }
    host.resources = new cVXPersistResourceManager();
    framework.AddSystemService(host.resources);
    // Reset after the resource manager is added, so that accessors which already hold an answer
    // look the service up again.
    KJ::ResetServiceCaches();
    host.resources->RegisterDBSegment(host.segment);
    nVXSceneGraph::cSceneGraphFactory* factory = nVXSceneGraph::cSceneGraphFactory::Instance();
    factory->RegisterAsObjectFactory(cImageData::kCLSID);
    factory->RegisterAsObjectFactory(nVXSceneGraph::cLevelInfo::kCLSID);
    factory->RegisterAsObjectFactory(nVXSceneGraph::cMaterialDefinition::kCLSID);

    // The material manager's Init is empty and is not called; the texture manager does need its
    // own.
    host.materials = new cCompositingMaterialManager();
    host.textures = new nVXSceneGraph::cTextureManager();
    host.textures->Init();
    System() = new cCompositingSystem();
    System()->materials = host.materials;
    System()->textures = host.textures;
    framework.AddSystemService(System());
    // Asking the accessors here makes them cache the test's managers before a test can reach them,
    // and shows that the registration took effect.
    return nKJSceneGraph::MaterialManager() == host.materials &&
           nKJSceneGraph::TextureManager() == host.textures;
}

// Has no SetUp: the host starts in the first call of Host(), so a run of tests that do not need it
// never pays for a device.
class cHostEnvironment : public ::testing::Environment {
public:
    void TearDown() override;
};

// Lets TearDown find out whether a host exists without calling Host(), which would start one just
// to close it.
bool& Started() {
    static bool started = false;
    return started;
}

void cHostEnvironment::TearDown() {
    if (!Started()) {
        return;
    }
    tHost& host = Host();
    // The managers shut down while the device still exists. The null tests cover a StartHost that
    // returned early.
    if (host.textures != nullptr) {
        host.textures->Shutdown();
    }
    if (host.materials != nullptr) {
        host.materials->Shutdown();
    }
    if (host.device != nullptr && host.device->Ok()) {
        vx::testing::FakeFrameWork& framework = host.device->Framework();
        if (System() != nullptr) {
            framework.RemoveSystemService(System());
        }
        if (host.resources != nullptr) {
            // resources is set after the segment has been opened, so a segment is present here. It
            // is unregistered before it is closed below.
            host.resources->UnregisterDBSegment(host.segment);
            host.resources->Shutdown();
            framework.RemoveSystemService(host.resources);
        }
        framework.RemoveSystemService(&host.log);
        framework.COM().RealShutdown();
    }
    if (host.segment != nullptr) {
        host.segment->Close();
        host.segment->Shutdown();
    }
    host.segment = nullptr;
    host.resources = nullptr;
    // Cached service pointers are cleared once the services are gone. The device goes last,
    // because the framework used above belongs to it.
    KJ::ResetServiceCaches();
    host.device.reset();
}

// Runs during static initialisation, so the environment is registered before the tests start.
// gtest takes ownership of the object; the constant just gives the call a place and is not read.
[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new cHostEnvironment());

} // namespace

tHost& Host() {
    static tHost* host = [] {
        // Set before StartHost so that a host which fails halfway is still taken down.
        Started() = true;
        auto* made = new tHost();
        // StartHost gets the new object as a parameter and must not call Host(): entering this
        // initialiser again while it runs is undefined.
        made->ready = StartHost(*made);
        return made;
    }();
    return *host;
}

std::vector<std::string> TakeRecords() {
    return Host().log.Take();
}

namespace {

cVXPersistResourceKey KeyOf(const char* name) {
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
    return key;
}

} // namespace

// "kvbig-base" is stored as "kvbig-base_txtr". The image is marked dirty before Serialize so that
// it counts as changed, and then unregistered so that the next lookup does not return this same
// object.
void Store(cImageData* image, const char* name) {
    const std::string resource = std::string(name) + "_txtr";
    ASSERT_TRUE(image->SetNameAndSegment(resource.c_str(), Host().segment));
    image->SetDirty(true);
    ASSERT_TRUE(image->Serialize());
    Host().resources->UnregisterResource(KeyOf(resource.c_str()));
}

void Store(nVXSceneGraph::cIMaterialDefinition* definition, const char* name) {
    // Storing needs the concrete class; another implementation of the interface fails the
    // assertion below.
    auto* stored = dynamic_cast<nVXSceneGraph::cMaterialDefinition*>(definition);
    ASSERT_NE(stored, nullptr);
    const std::string resource = std::string(name) + "_txmt";
    ASSERT_TRUE(stored->SetNameAndSegment(resource.c_str(), Host().segment));
    stored->SetDirty(true);
    ASSERT_TRUE(stored->Serialize());
    Host().resources->UnregisterResource(KeyOf(resource.c_str()));
}

void StoreMaterial(const char* name, const char* shader,
                   const std::map<std::string, std::string>& parameters) {
    cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> definition(new nVXSceneGraph::cMaterialDefinition());
    // The definition carries the bare name, while its resource gets the "_txmt" suffix that the
    // tests' material manager looks for.
    definition->SetMaterialName(name);
    definition->SetDefinition(shader);
    for (const auto& [key, value] : parameters) {
        definition->SetParameter(key.c_str(), value.c_str());
    }
    Store(definition, name);
}

namespace {

// Row 95 gives 255, rows 96 to 159 give 128, and row 160 gives 0, so one layer covers the opaque,
// mixed and clear cases.
uint8_t TeeAlpha(uint32_t row) {
    return row < 96 ? 255 : row >= 160 ? 0 : 128;
}

uint8_t JeansAlpha(uint32_t row) {
    return row >= 128 ? 255 : 0;
}

} // namespace

void StoreSampleSkins() {
    static bool stored = false;
    if (stored) {
        return;
    }
    // Set before the work, so a failed store is reported once and not repeated by later tests. The
    // differing seeds below give the images different texels, which shows which one was used.
    stored = true;
    using F = cIImageData;
    // Nine levels take 256 down to 1.
    Store(GradientImage(256, 256, F::kFormatDXT1, 9, 1), "kvbody_naked-base");
    Store(GradientImage(256, 256, F::kFormatA8, 1, 2), "kvbody_naked-spec");
    Store(GradientImage(256, 256, F::kFormatNormalMap888, 1, 3), "kvbody_naked-bump");
    Store(GradientImage(256, 256, F::kFormatDXT1, 1, 4), "kvbody_fat-base");
    Store(GradientImage(256, 256, F::kFormatDXT1, 1, 5), "kvface_naked-base");
    Store(GradientImage(256, 256, F::kFormatDXT5, 1, 6, TeeAlpha), "kvtop_tee-base");
    Store(GradientImage(256, 256, F::kFormatDXT3, 1, 7, JeansAlpha), "kvbottom_jeans-base");
    Store(GradientImage(512, 512, F::kFormatARGB8888, 1, 8), "kvbody_suit-base");
    Store(GradientImage(300, 300, F::kFormatARGB8888, 1, 9), "kvbig-base");
    Store(GradientImage(256, 256, F::kFormatNormalMap888, 1, 10), "kvtop_tee-bump");
    Store(GradientImage(256, 256, F::kFormatA8, 1, 12), "kvtop_tee-spec");
    {
        cKJAutoRefCount<cImageData> height = MakeImage(256, 256, F::kFormatL8);
        for (uint32_t y = 0; y < 256; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                // Wraps at 256: pixel (100, 10) is 300 + 50 = 350, stored as 94.
                height->PixelData(0)[y * height->Pitch(0) + x] = static_cast<uint8_t>((x * 3 + y * 5) & 0xFF);
            }
        }
        Store(height, "kvheight-base");
    }
    {
        cKJAutoRefCount<cImageData> blush = GradientImage(256, 256, F::kFormatARGB8888, 1, 11);
        for (uint32_t y = 0; y < 256; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(blush->PixelData(0) + y * blush->Pitch(0));
            for (uint32_t x = 0; x < 256; ++x) {
                // The sides of both squares fall on multiples of 4, so a 4 x 4 block is wholly
                // inside or wholly outside. The colour bits stay, and the alpha alone is replaced.
                const bool inside = y >= 96 && y < 128 && ((x >= 64 && x < 96) || (x >= 160 && x < 192));
                row[x] = (row[x] & 0xFFFFFF) | (inside ? 0x80000000u : 0u);
            }
        }
        Store(blush, "kvover_blush-base");
    }
    StoreMaterial("kvbody_naked", "KivoSkin",
                  {{"stdMatBaseTextureName", "kvbody_naked-base"},
                   {"stdMatSpecMaskTextureName", "kvbody_naked-spec"},
                   {"stdMatNormalMapTextureName", "kvbody_naked-bump"}});
    for (const char* name : {"kvbody_fat", "kvface_naked", "kvtop_tee", "kvbottom_jeans", "kvbody_suit",
                             "kvbig", "kvover_blush"}) {
        StoreMaterial(name, "KivoSkin", {{"stdMatBaseTextureName", std::string(name) + "-base"}});
    }
    StoreMaterial(
        "kvtop_tee_bumped", "KivoSkin",
        {{"stdMatBaseTextureName", "kvtop_tee-base"}, {"stdMatNormalMapTextureName", "kvtop_tee-bump"}});
    // Names a normal map that is not stored, for the case of a texture that cannot be found.
    StoreMaterial(
        "kvnobump", "KivoSkin",
        {{"stdMatBaseTextureName", "kvtop_tee-base"}, {"stdMatNormalMapTextureName", "kvmissing-bump"}});
    StoreMaterial("kvnobase", "KivoSkin", {{"stdMatSpecMaskTextureName", "kvbody_naked-spec"}});
    // A shader other than "KivoSkin", with a base texture that does exist.
    StoreMaterial("kvhair_short", "StandardMaterial", {{"stdMatBaseTextureName", "kvbody_fat-base"}});
}

// A null surface or a failed lock gives an empty vector. Two failures would compare equal, so a
// caller should check the size as well.
std::vector<uint8_t> SurfaceBytes(nVXGraphic4::cILockableSurface* surface) {
    std::vector<uint8_t> bytes;
    nVXGraphic4::cSurfaceLock lock;
    if (surface == nullptr || !surface->Lock(lock, true)) {
        return bytes;
    }
    for (uint32_t row = 0; row < lock.memoryRows; ++row) {
        const uint8_t* from = lock.pixels + static_cast<ptrdiff_t>(row) * lock.pitch;
        bytes.insert(bytes.end(), from, from + lock.bytesPerRow);
    }
    return bytes;
}

} // namespace nQVCompositingTest
