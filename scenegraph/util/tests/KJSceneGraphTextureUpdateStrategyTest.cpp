/*
 * Drives the texture update strategy against surfaces whose bytes sit in a vector the test can
 * read back. The first test makes the calls in the order pre-create, top-mip update, post-create,
 * then checks pixels, padding and lock balance. The second passes a surface that refuses its lock,
 * then a null one. The last follows the reference count through a subclass that reports its own
 * destruction.
 */
#include "scenegraph/util/KJSceneGraphTextureUpdateStrategy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "testing/VXGraphicsStandIns.h"

namespace {

using nKJSceneGraph::cTextureUpdateStrategy;
using vx::testing::StandInLockableSurface;

constexpr uint32_t kRGB565 = 23;

nVXGraphic4::cIPixelFormat* Format(uint32_t id) {
    return nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(id);
}

// Counts its destruction, so the test sees the last Release delete it.
class CountedStrategy : public cTextureUpdateStrategy {
public:
    // Keeps a reference to the caller's counter, so that int must outlive the strategy; the test
    // can then read it after the object is gone.
    explicit CountedStrategy(int& destroyed) : mDestroyed(destroyed) {}

protected:
    ~CountedStrategy() override { ++mDestroyed; }

private:
    int& mDestroyed;
};

class UnlockableSurface : public StandInLockableSurface {
public:
    using StandInLockableSurface::StandInLockableSurface;
    // Refuses without filling in the lock, so the caller gets no pixel pointer from it.
    bool Lock(nVXGraphic4::cSurfaceLock&, int32_t, int32_t, int32_t, int32_t, bool) override { return false; }
};

TEST(TextureUpdateStrategy, FillsA16BitSurfaceWithWhiteAndUnlocksIt) {
    auto* strategy = new cTextureUpdateStrategy();
    strategy->AddRef();
    // A width whose rows are padded by the surface shows that only the row's own bytes are written.
    StandInLockableSurface surface(Format(kRGB565), 5, 3);
    // Five pixels of 2 bytes make a 10-byte row, so a pitch of 16 leaves 6 bytes of padding. The
    // 0x11 fill differs from white, which makes a stray write visible.
    surface.pitch = 16;
    surface.memory.assign(16 * 3, 0x11);
    uint32_t width = 5;
    uint32_t height = 3;
    uint32_t levels = 1;
    float resolution = 1.0f;
    EXPECT_FALSE(strategy->OnPreTextureCreate(width, height, levels, resolution));
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(height, 3u);
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(resolution, 1.0f);
    strategy->UpdateTopMipSurface(&surface, 0, true);
    strategy->OnPostTextureCreate();
    EXPECT_EQ(surface.locks, 1);
    EXPECT_EQ(surface.Locks(), 0);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            uint16_t pixel = 0;
            std::memcpy(&pixel, surface.memory.data() + y * 16 + x * 2, sizeof pixel);
            EXPECT_EQ(pixel, 0xFFFF) << x << ", " << y;
        }
        // Byte 10 is the first one past the row's pixels, where an overrun would land first.
        EXPECT_EQ(surface.memory[static_cast<size_t>(y) * 16 + 10], 0x11) << "padding of row " << y;
    }
    strategy->Release();
}

TEST(TextureUpdateStrategy, LeavesASurfaceThatCannotBeLockedUntouched) {
    cTextureUpdateStrategy* strategy = new cTextureUpdateStrategy();
    strategy->AddRef();
    UnlockableSurface surface(Format(kRGB565), 4, 4);
    strategy->UpdateTopMipSurface(&surface, 0, false);
    EXPECT_EQ(surface.memory, std::vector<uint8_t>(surface.memory.size(), 0));
    strategy->UpdateTopMipSurface(nullptr, 0, false);
    strategy->Release();
}

TEST(TextureUpdateStrategy, AnswersOnlyTheUnknownInterfaceAndDeletesItselfOnTheLastRelease) {
    int destroyed = 0;
    auto* strategy = new CountedStrategy(destroyed);
    EXPECT_EQ(strategy->AddRef(), 1u);
    void* out = nullptr;
    EXPECT_FALSE(strategy->QueryInterface(1, nullptr));
    for (uint32_t iid : {0x4B81DFE2u, 0x4A95F211u, 0u}) {
        SCOPED_TRACE(iid);
        EXPECT_FALSE(strategy->QueryInterface(iid, &out));
        EXPECT_EQ(out, nullptr);
    }
    // A successful query adds a reference, taking the count from 1 to 2, hence the two releases
    // below that return 1 and then 0.
    ASSERT_TRUE(strategy->QueryInterface(1, &out));
    EXPECT_EQ(out, static_cast<cIVXUnknown*>(strategy));
    EXPECT_EQ(strategy->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(strategy->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
