/*
 * Checks the strategies that compose layered skin textures into a surface: diffuse, bump map and
 * specular mask. Tests build a strategy from layer and base names, run UpdateTopMipSurface on a
 * plain memory surface, then compare the bytes with values worked out from the loaded sample
 * images, or the log with the expected reports. The first test also goes through a procedural
 * texture and its device copy. Failure tests rely on the fill pattern of the memory surface to
 * prove that nothing was written. Log records are shared between steps, so each TakeRecords call
 * hands over what has gathered since the last one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "family/charcore/compositing/QVSkinTextureCompositor.h"
#include "family/charcore/compositing/internal/QVCompositedTextureStrategies.h"
#include "family/charcore/compositing/tests/QVCompositingTestSupport.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/materials/VXSGTexture.h"

namespace {

using namespace nQVCompositingTest;
using namespace nQVSkinCompositionSupport::nStrategies;
using nQVSkinCompositionSupport::cQVSkinTextureCompositor;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cImageData;

nVXGraphic4::cIPixelFormat* ARGB() {
    return nVXGraphic4::cPixelFormatsManagerDX::Instance().PixelFormatARGB(32, 8, 8, 8, 8);
}

nVXGraphic4::cIPixelFormat* DXT1() {
    return nVXGraphic4::cPixelFormatsManagerDX::Instance().PixelFormatDXT(1);
}

// A memory surface over `bytes`, every byte 0xAB at first.
struct tMemSurface {
    std::vector<uint8_t> bytes;
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> surface;

    // DXT1 stores rows of 4x4 blocks, so the pitch counts one block row: 256 high gives (256 + 3)
    // / 4 = 64 rows, and with pitch 512 that is 32768 bytes. `bytes` has to stay declared before
    // `surface`, since members are built in that order and the surface is handed the buffer's
    // address. Resizing `bytes` later would leave the surface pointing at freed memory.
    tMemSurface(uint32_t width, uint32_t height, nVXGraphic4::cIPixelFormat* format, uint32_t pitch)
        : bytes(static_cast<size_t>(pitch) * (format == DXT1() ? (height + 3) / 4 : height), 0xAB),
          surface(new nKJGraphic4::cMemBlockAsSurface(bytes.data(), format, width, height,
                                                      static_cast<int32_t>(pitch))) {}
    // One changed byte is enough to return false, so a step that stops half way through its
    // writing is noticed too.
    bool Untouched() const {
        return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xAB; });
    }
    uint32_t Pixel(uint32_t x, uint32_t y, uint32_t width) const {
        uint32_t value;
        std::memcpy(&value, &bytes[(static_cast<size_t>(y) * width + x) * 4], 4);
        return value;
    }
};

// Layers are added in list order, bottom first. Each pair is the layer's own texture and the base
// image that goes with it; the bump and mask tests take the blend alpha from the base. An empty
// first name stands for a layer without a texture of that kind.
template <class Kind> cKJAutoRefCount<Kind> Make(std::vector<std::pair<std::string, std::string>> layers) {
    cKJAutoRefCount<Kind> strategy(new Kind());
    for (const auto& [layer, base] : layers) {
        strategy->AddLayer(layer.c_str(), base.c_str());
    }
    return strategy;
}

// Uses the strategies' own loader, so expected values come from the same images the strategy sees.
cKJAutoRefCount<cIImageData> Load(const char* name) {
    return cCompositedTextureUpdateStrategy::LoadTexture(cKJString(name));
}

// Matches the text anywhere in a record, so a caller may leave out the leading category and level,
// and other records do not disturb it.
bool Logged(const std::vector<std::string>& records, const std::string& text) {
    return std::any_of(records.begin(), records.end(),
                       [&](const std::string& record) { return record.find(text) != std::string::npos; });
}

class QVCompositedStrategies : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // ready host.
        ASSERT_TRUE(Ready()) << Host().error;
        StoreSampleSkins();
        // Drops whatever the setup logged; many tests compare the whole record list and would
        // otherwise see those entries.
        TakeRecords();
    }
};

// What the compositor alone makes of the images at 256 x 256.
std::vector<uint8_t> CompositorAlone(const std::vector<cIImageData*>& images) {
    cQVSkinTextureCompositor compositor;
    // The first image is the bottom and must exist, as images[0] is read unchecked. The others are
    // blended over it in order, so swapping two of them changes the expected result.
    compositor.Init(*images[0], 0);
    for (size_t k = 1; k < images.size(); ++k) {
        compositor.Blend(*images[k], 0);
    }
    cKJAutoRefCount<cImageData> out = MakeImage(256, 256, cIImageData::kFormatDXT1);
    compositor.Extract(*out, 0);
    return std::vector<uint8_t>(out->PixelData(0), out->PixelData(0) + out->LevelDataSize(0));
}

TEST_F(QVCompositedStrategies, TheDiffuseCompositeOnTheDeviceEqualsTheCompositorAlone) {
    auto strategy = Make<cDiffuseCompositedTextureUpdateStrategy>(
        {{"kvbody_naked-base", "kvbody_naked-base"}, {"kvtop_tee-base", "kvtop_tee-base"}});
    cKJAutoRefCount<nVXSceneGraph::cProceduralTexture> texture(new nVXSceneGraph::cProceduralTexture());
    // The zeros give no size, so the 256 x 256 checked below has to come from the strategy's
    // layers.
    ASSERT_TRUE(texture->InitAs2DTexture(strategy, 0, 0, 0, DXT1(), 1.0f));
    ASSERT_TRUE(texture->InitDeviceTextures());
    EXPECT_EQ(texture->Width(), 256u);
    EXPECT_EQ(texture->Height(), 256u);
    EXPECT_FALSE(strategy->HoldsImages()) << "dropped after the creation";
    cKJAutoRefCount<nVXGraphic4::cITexture> device;
    ASSERT_TRUE(
        texture->DeviceTexture(0)->QueryInterface(nVXGraphic4::cITexture::kIID, device.AsPPVoidParam()));
    EXPECT_EQ(device->Width(0), 256);
    // 256, 128, 64, 32, 16, 8, 4, 2 and 1 make nine levels.
    EXPECT_EQ(device->NumLevels(), 9u) << "a full chain";
    cKJAutoRefCount<cIImageData> naked = Load("kvbody_naked-base");
    cKJAutoRefCount<cIImageData> tee = Load("kvtop_tee-base");
    const std::vector<uint8_t> alone = CompositorAlone({naked, tee});
    RecordProperty("deviceFormat", device->MipSurface(0)->Format()->DisplayName());
    // The device may hold another format than the one asked for. Compressed bytes can be compared
    // directly only when it kept DXT1.
    if (device->MipSurface(0)->Format() == DXT1()) {
        EXPECT_EQ(SurfaceBytes(device->LockableMipSurface(0)), alone);
    } else {
        // The device holds the composite decoded: compare pixel by pixel.
        cKJAutoRefCount<cImageData> decoded = MakeImage(256, 256, cIImageData::kFormatDXT1);
        std::memcpy(decoded->PixelData(0), alone.data(), alone.size());
        // The reference must go through DXT1 first and be decoded afterwards; an uncompressed
        // composite would lack the compression loss that the device pixels carry.
        ASSERT_TRUE(decoded->ChangeFormat(cIImageData::kFormatARGB8888));
        tMemSurface expected(256, 256, ARGB(), 1024);
        nVXGraphic4::cImageManipDX::Instance().CopySurfaceToSurface(device->MipSurface(0), expected.surface);
        EXPECT_EQ(std::memcmp(expected.bytes.data(), decoded->PixelData(0), expected.bytes.size()), 0);
    }
    // An empty list shows that the whole creation ran without a report.
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());
    // An update composes again from the resources.
    texture->Update();
    // The images were dropped after creation, so equal bytes here mean the update loaded them
    // anew.
    if (device->MipSurface(0)->Format() == DXT1()) {
        EXPECT_EQ(SurfaceBytes(device->LockableMipSurface(0)), alone);
    }
}

TEST_F(QVCompositedStrategies, ASingleLevelLayerOf512IsUsedThroughAHalvedCopy) {
    auto strategy = Make<cDiffuseCompositedTextureUpdateStrategy>(
        {{"kvbody_naked-base", "kvbody_naked-base"}, {"kvbody_suit-base", "kvbody_suit-base"}});
    // The starting values differ from the expected ones, so the checks below prove that the
    // strategy wrote all four.
    uint32_t width = 0, height = 0, levels = 7;
    float resolution = 0;
    EXPECT_TRUE(strategy->OnPreTextureCreate(width, height, levels, resolution));
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 256u);
    EXPECT_EQ(levels, 0u);
    EXPECT_FLOAT_EQ(resolution, 1.0f);
    // A row of 256 pixels is 64 blocks of 8 bytes, hence the pitch of 512.
    tMemSurface surface(256, 256, DXT1(), 512);
    strategy->UpdateTopMipSurface(surface.surface, 0, true);
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());
    cKJAutoRefCount<cIImageData> suit = Load("kvbody_suit-base");
    cCompositedTextureUpdateStrategy::tMipLevel halved =
        cCompositedTextureUpdateStrategy::FindMipLevel(suit, 256, 256);
    ASSERT_TRUE(halved.found);
    // Compares the raw pointers, that is, whether it is the same object and not whether the
    // contents match.
    EXPECT_NE(halved.image.operator->(), suit.operator->()) << "a copy";
    EXPECT_EQ(halved.image->Width(0), 256u);
    EXPECT_EQ(halved.image->Format(), cIImageData::kFormatARGB8888);
    // The copy is the 512 level filtered down: near the pixels it stands for.
    const auto* big = reinterpret_cast<const uint32_t*>(suit->PixelData(0));
    const auto* small = reinterpret_cast<const uint32_t*>(halved.image->PixelData(0));
    // The shifts pick the three colour bytes; the alpha byte at shift 24 is left out.
    for (uint32_t shift : {0u, 8u, 16u}) {
        // Pixel (20, 10) of the copy stands for the 2 x 2 pixels starting at (40, 20) in the 512
        // level. Filtering mixes neighbours, so the values are only required to lie within 24 of
        // each other.
        const int near = static_cast<int>(small[10 * 256 + 20] >> shift & 0xFF);
        const int far = static_cast<int>(big[20 * 512 + 40] >> shift & 0xFF);
        EXPECT_NEAR(near, far, 24) << shift;
    }
    cKJAutoRefCount<cIImageData> naked = Load("kvbody_naked-base");
    // The test's own halved copy stands in for the suit layer, so equality also shows that the
    // strategy halves in the same way.
    EXPECT_EQ(surface.bytes, CompositorAlone({naked, halved.image}));
}

TEST_F(QVCompositedStrategies, ALayerOf300StopsTheUpdate) {
    // The 300 image comes first here, so the failure falls in the initial step, before there is
    // any blending.
    auto strategy = Make<cDiffuseCompositedTextureUpdateStrategy>(
        {{"kvbig-base", "kvbig-base"}, {"kvbody_naked-base", "kvbody_naked-base"}});
    tMemSurface surface(256, 256, DXT1(), 512);
    strategy->UpdateTopMipSurface(surface.surface, 0, true);
    const std::vector<std::string> records = TakeRecords();
    // Two reports are expected: one names the texture and the size it lacks, the other names the
    // step that gave up.
    EXPECT_TRUE(Logged(records,
                       "Skin Composition|2|Texture kvbig-base_txtr does not have a miplevel of size 256x256! "
                       "Cannot composite!\n"))
        << (records.empty() ? "" : records[0]);
    EXPECT_TRUE(Logged(records, "Skin Composition|2|Error occurred in InitTexture()! Cannot composite!\n"));
    EXPECT_TRUE(surface.Untouched());
    EXPECT_TRUE(strategy->HoldsImages()) << "kept until OnPostTextureCreate";
    strategy->OnPostTextureCreate();
    EXPECT_FALSE(strategy->HoldsImages());
    // As a further layer it fails the blend.
    auto second = Make<cDiffuseCompositedTextureUpdateStrategy>(
        {{"kvbody_naked-base", "kvbody_naked-base"}, {"kvbig-base", "kvbig-base"}});
    // The same surface can be used again because the first run left its fill pattern intact.
    second->UpdateTopMipSurface(surface.surface, 0, false);
    EXPECT_TRUE(Logged(TakeRecords(), "Error occurred in BlendTextures()! Cannot composite!\n"));
    EXPECT_TRUE(surface.Untouched());
}

TEST_F(QVCompositedStrategies, AFirstLayerThatCannotLoadGives256AFullChainAndTheLowestResolution) {
    auto strategy = Make<cDiffuseCompositedTextureUpdateStrategy>(
        {{"kvnothing-base", "kvnothing-base"}, {"kvbody_naked-base", "kvbody_naked-base"}});
    uint32_t width = 1, height = 1, levels = 3;
    float resolution = 5.0f;
    // Creation is allowed to go on although the layer is missing; the failure shows only in the
    // fallback values and the log.
    EXPECT_TRUE(strategy->OnPreTextureCreate(width, height, levels, resolution));
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 256u);
    EXPECT_EQ(levels, 0u);
    EXPECT_FLOAT_EQ(resolution, 0.0001f);
    EXPECT_FALSE(strategy->HoldsImages());
    // The order matters in this comparison: the loader reports first, then the strategy that
    // called it.
    EXPECT_EQ(TakeRecords(),
              (std::vector<std::string>{
                  "Skin Composition|2|Texture kvnothing-base could not be loaded!\n",
                  "Skin Composition|2|Could not load texture kvnothing-base! Cannot composite!\n"}));
    // The update tries again and stops without writing.
    tMemSurface surface(256, 256, DXT1(), 512);
    strategy->UpdateTopMipSurface(surface.surface, 0, true);
    EXPECT_TRUE(surface.Untouched());
    // No images were kept after the failed attempt, so the second one loads again and logs the
    // same number of records.
    EXPECT_EQ(TakeRecords().size(), 2u);
}

TEST_F(QVCompositedStrategies, InputsSmallerThanTheSurfaceStopTheUpdate) {
    auto strategy = Make<cDiffuseCompositedTextureUpdateStrategy>(
        {{"kvbody_naked-base", "kvbody_naked-base"}, {"kvtop_tee-base", "kvtop_tee-base"}});
    // The surface is twice the size of the layers. Larger inputs are scaled down, but smaller ones
    // are refused and never enlarged.
    tMemSurface surface(512, 512, DXT1(), 1024);
    strategy->UpdateTopMipSurface(surface.surface, 0, true);
    EXPECT_EQ(TakeRecords(),
              (std::vector<std::string>{
                  "Skin Composition|2|All input textures are expected to be at least 512x512, texture "
                  "kvbody_naked-base is 256x256! Cannot composite!\n"}));
    EXPECT_TRUE(surface.Untouched());
    // A base image too small at a later position (the layer itself has no texture of the kind).
    auto bump = Make<cBumpMapCompositedTextureUpdateStrategy>(
        {{"kvbody_suit-base", "kvbody_suit-base"}, {"", "kvtop_tee-base"}});
    tMemSurface argb(512, 512, ARGB(), 2048);
    bump->UpdateTopMipSurface(argb.surface, 0, true);
    EXPECT_TRUE(Logged(TakeRecords(),
                       "All input textures must be at least 512x512, texture kvtop_tee-base is "
                       "256x256! Cannot composite!\n"));
    EXPECT_TRUE(argb.Untouched());
}

TEST_F(QVCompositedStrategies, MipLevelChoice) {
    cKJAutoRefCount<cIImageData> naked = Load("kvbody_naked-base");
    ASSERT_NE(naked, nullptr);
    EXPECT_EQ(cCompositedTextureUpdateStrategy::BestMipLevel(*naked, 64, 64), 2u);
    // 90 lies between level 1 (128, 38 away) and level 2 (64, 26 away), and the nearer one is
    // chosen even though it is smaller than asked for.
    EXPECT_EQ(cCompositedTextureUpdateStrategy::BestMipLevel(*naked, 90, 90), 2u);
    // A request above the top size ends at level 0.
    EXPECT_EQ(cCompositedTextureUpdateStrategy::BestMipLevel(*naked, 1000, 1000), 0u);
    auto exact = cCompositedTextureUpdateStrategy::FindExactMipLevel(naked, 32, 32);
    EXPECT_TRUE(exact.found);
    EXPECT_EQ(exact.level, 3u);
    // 48 falls between the 64 and 32 levels; unlike BestMipLevel, the exact search takes no
    // neighbour.
    EXPECT_FALSE(cCompositedTextureUpdateStrategy::FindExactMipLevel(naked, 48, 48).found);
    auto level = cCompositedTextureUpdateStrategy::FindMipLevel(naked, 128, 128);
    EXPECT_TRUE(level.found);
    EXPECT_EQ(level.level, 1u);
    // A level of the right size already exists, so the image itself is returned with a level
    // number and no copy is made.
    EXPECT_EQ(level.image.operator->(), naked.operator->());
    cKJAutoRefCount<cIImageData> big = Load("kvbig-base");
    // 150 is exactly half of 300 and still not found, so an even halving alone does not earn a
    // copy.
    EXPECT_FALSE(cCompositedTextureUpdateStrategy::FindMipLevel(big, 150, 150).found);
    cKJAutoRefCount<cIImageData> suit = Load("kvbody_suit-base");
    // 512 to 128 takes two halvings, so the scaled copy is not limited to one step.
    auto quarter = cCompositedTextureUpdateStrategy::FindMipLevel(suit, 128, 128);
    EXPECT_TRUE(quarter.found);
    EXPECT_EQ(quarter.image->Width(0), 128u);
    // Both sides must shrink by the same factor; 256 x 128 from a square image is refused.
    EXPECT_FALSE(cCompositedTextureUpdateStrategy::FindMipLevel(suit, 256, 128).found);
}

// The work image of the bump strategy after the loop, as 32-bit words.
uint32_t Word(const std::vector<uint8_t>& bytes, uint32_t x, uint32_t y) {
    uint32_t value;
    // Assumes rows of 256 four-byte pixels without padding; memcpy reads the word without any
    // alignment demand on the byte buffer.
    std::memcpy(&value, &bytes[(static_cast<size_t>(y) * 256 + x) * 4], 4);
    return value;
}

// Packs the three bytes of a pixel with the first one lowest, matching the memory order of a
// 32-bit word. Rows are stepped by Pitch because three-byte rows may be padded. The top byte stays
// 0, so callers add 0xFF000000 themselves.
uint32_t Normal(cIImageData& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.PixelData(0) + y * image.Pitch(0) + x * 3;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

// Weights `n` by a and `w` by 256 - a in each channel and cuts off the fraction: 255 over 128 at a
// = 128 gives (32640 + 16384) >> 8 = 191. At a = 255 the formula would not return `n` exactly (255
// over 0 gives 254), which is why opaque rows are compared with the plain normal instead.
uint32_t Mix(uint32_t n, uint32_t w, uint32_t a) {
    uint32_t out = 0;
    for (uint32_t c = 0; c < 3; ++c) {
        out |= ((((n >> (8 * c)) & 0xFF) * a + ((w >> (8 * c)) & 0xFF) * (256 - a)) >> 8) << (8 * c);
    }
    return out;
}

TEST_F(QVCompositedStrategies, TheBumpBlendFollowsTheUpperLayersAlpha) {
    auto strategy = Make<cBumpMapCompositedTextureUpdateStrategy>(
        {{"kvbody_naked-bump", "kvbody_naked-base"}, {"kvtop_tee-bump", "kvtop_tee-base"}});
    tMemSurface surface(256, 256, ARGB(), 1024);
    strategy->UpdateTopMipSurface(surface.surface, 0, true);
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());
    ASSERT_FALSE(surface.Untouched());
    cKJAutoRefCount<cIImageData> lower = Load("kvbody_naked-bump");
    cKJAutoRefCount<cIImageData> upper = Load("kvtop_tee-bump");
    // Samples the left edge, an inner column and the right edge, so a wrong row step or width
    // would show.
    for (uint32_t x : {0u, 77u, 255u}) {
        // Alpha 255 on rows 0-95: the upper normal.
        EXPECT_EQ(Word(surface.bytes, x, 10), 0xFF000000u | Normal(*upper, x, 10));
        // Alpha 128 between: the even mix.
        EXPECT_EQ(Word(surface.bytes, x, 130),
                  0xFF000000u | Mix(Normal(*upper, x, 130), Normal(*lower, x, 130), 128));
        // Alpha 0 from row 160: the lower one kept.
        EXPECT_EQ(Word(surface.bytes, x, 200), 0xFF000000u | Normal(*lower, x, 200));
    }
}

TEST_F(QVCompositedStrategies, ASecondLayerWithoutANormalMapBlendsTheDefaultNormal) {
    auto strategy = Make<cBumpMapCompositedTextureUpdateStrategy>(
        {{"kvbody_naked-bump", "kvbody_naked-base"}, {"", "kvtop_tee-base"}});
    tMemSurface surface(256, 256, ARGB(), 1024);
    strategy->UpdateTopMipSurface(surface.surface, 0, true);
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());
    cKJAutoRefCount<cIImageData> lower = Load("kvbody_naked-bump");
    // Row 5 is opaque in the upper base, so the default normal appears unmixed.
    EXPECT_EQ(Word(surface.bytes, 5, 5), 0xFF8080FFu) << "bytes 255, 128, 128";
    EXPECT_EQ(Word(surface.bytes, 5, 130), 0xFF000000u | Mix(0x8080FF, Normal(*lower, 5, 130), 128));
    EXPECT_EQ(Word(surface.bytes, 5, 250), 0xFF000000u | Normal(*lower, 5, 250));
}

TEST_F(QVCompositedStrategies, BumpLayersOfTheWrongFormatOrSizeAreReported) {
    auto wrong = Make<cBumpMapCompositedTextureUpdateStrategy>(
        {{"kvbody_naked-bump", "kvbody_naked-base"}, {"kvtop_tee-base", "kvtop_tee-base"}});
    tMemSurface surface(256, 256, ARGB(), 1024);
    wrong->UpdateTopMipSurface(surface.surface, 0, true);
    std::vector<std::string> records = TakeRecords();
    // Fatal on purpose: the checks below index records[0] and records[1].
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(
        records[0].rfind("BlendTextures(): BumpStrategy|2|Texture kvtop_tee-base is the wrong format to "
                         "composite (",
                         0),
        0u)
        << records[0];
    EXPECT_EQ(records[1], "Skin Composition|2|Error occurred in BlendTextures()! Cannot composite!\n");
    EXPECT_TRUE(surface.Untouched());
    // A normal map of another size: the 256 layer against a 128 work image.
    tMemSurface small(128, 128, ARGB(), 512);
    // The first layer has no normal map, so the size mismatch can only come from the second.
    auto smaller = Make<cBumpMapCompositedTextureUpdateStrategy>(
        {{"", "kvbody_naked-base"}, {"kvbody_naked-bump", "kvbody_naked-base"}});
    smaller->UpdateTopMipSurface(small.surface, 0, true);
    records = TakeRecords();
    EXPECT_TRUE(Logged(records,
                       "BlendTextures(): BumpStrategy|2|Texture kvbody_naked-bump does not match the "
                       "dimensions of the base map\n"));
    EXPECT_TRUE(small.Untouched());
}

TEST_F(QVCompositedStrategies, AHeightMapLayerBlendsItsNormals) {
    auto strategy = Make<cBumpMapCompositedTextureUpdateStrategy>(
        {{"kvbody_naked-bump", "kvbody_naked-base"}, {"kvheight-base", "kvtop_tee-base"}});
    tMemSurface surface(256, 256, ARGB(), 1024);
    strategy->UpdateTopMipSurface(surface.surface, 0, true);
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());
    cKJAutoRefCount<cIImageData> lower = Load("kvbody_naked-bump");
    // The lower normal kept where the upper layer is clear, replaced where it is opaque.
    EXPECT_EQ(Word(surface.bytes, 9, 200), 0xFF000000u | Normal(*lower, 9, 200));
    // Only a difference is required, because the normals derived from the heights are not worked
    // out here.
    EXPECT_NE(Word(surface.bytes, 9, 20), 0xFF000000u | Normal(*lower, 9, 20));
}

// A bump blend whose mask cannot be made fails the step with a report.
TEST_F(QVCompositedStrategies, ABumpBlendWithoutAMaskFailsWithAReport) {
    // Both normal maps blend well in other tests; only the second base differs, so the missing
    // mask is due to it.
    auto strategy = Make<cBumpMapCompositedTextureUpdateStrategy>(
        {{"kvbody_naked-bump", "kvbody_naked-base"}, {"kvtop_tee-bump", "kvheight-base"}});
    tMemSurface surface(256, 256, ARGB(), 1024);
    strategy->UpdateTopMipSurface(surface.surface, 0, true);
    EXPECT_EQ(
        TakeRecords(),
        (std::vector<std::string>{
            "Skin Composition|2|Could not make or lock the mask surface of size 256x256! Cannot composite!\n",
            "Skin Composition|2|Error occurred in BlendTextures()! Cannot composite!\n"}));
    // The bottom layer was already taken in when the blend failed, so an untouched surface shows
    // that the target is written only after all blends succeed.
    EXPECT_TRUE(surface.Untouched());
}

TEST_F(QVCompositedStrategies, TheSpecMaskIsWrittenAndLaidOverByTheLayersAlpha) {
    // The specular mask's finish writes the bottom layer's mask; further masks follow their base alpha,
    // layers without one keep what is below.
    nVXGraphic4::cIPixelFormat* a8 = nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatA8);
    cKJAutoRefCount<cIImageData> lower = Load("kvbody_naked-spec");
    cKJAutoRefCount<cIImageData> upper = Load("kvtop_tee-spec");
    {
        auto strategy = Make<cSpecMaskCompositedTextureUpdateStrategy>(
            {{"kvbody_naked-spec", "kvbody_naked-base"}, {"", "kvtop_tee-base"}});
        tMemSurface surface(256, 256, a8, 256);
        strategy->UpdateTopMipSurface(surface.surface, 0, true);
        EXPECT_EQ(TakeRecords(), std::vector<std::string>());
        // One call covers the whole mask, as both sides hold 256 rows of 256 bytes without gaps.
        EXPECT_EQ(std::memcmp(surface.bytes.data(), lower->PixelData(0), 256 * 256), 0);
    }
    auto strategy = Make<cSpecMaskCompositedTextureUpdateStrategy>(
        {{"kvbody_naked-spec", "kvbody_naked-base"}, {"kvtop_tee-spec", "kvtop_tee-base"}});
    tMemSurface surface(256, 256, a8, 256);
    strategy->UpdateTopMipSurface(surface.surface, 0, true);
    EXPECT_EQ(TakeRecords(), std::vector<std::string>());
    for (uint32_t x : {3u, 100u}) {
        // Rows 10, 130 and 200 fall in the tee's bands of alpha 255, 128 and 0. In the middle band
        // 200 over 100 gives (25600 + 12800) >> 8 = 150.
        EXPECT_EQ(surface.bytes[10 * 256 + x], upper->PixelData(0)[10 * 256 + x]);
        EXPECT_EQ(surface.bytes[130 * 256 + x],
                  (upper->PixelData(0)[130 * 256 + x] * 128 + lower->PixelData(0)[130 * 256 + x] * 128) >> 8);
        EXPECT_EQ(surface.bytes[200 * 256 + x], lower->PixelData(0)[200 * 256 + x]);
    }
    // A mask not in 8-bit alpha is reported.
    auto wrong = Make<cSpecMaskCompositedTextureUpdateStrategy>({{"kvbody_naked-bump", "kvbody_naked-base"}});
    // The surface still holds the previous composite, so only the log can be checked here.
    wrong->UpdateTopMipSurface(surface.surface, 0, true);
    EXPECT_TRUE(Logged(TakeRecords(),
                       "Textures for spec mask compositing are not in 8-bit alpha format! Cannot "
                       "composite!\n"));
}

} // namespace
