/*
 * Builds, on first use, the one 800 × 600 device the tests share, and gives them hooks into it.
 * Indexed draws are kept in a list and go on to the real device only when that is switched on;
 * format questions pass through a filter that can refuse texture formats by bit count. The
 * functions behind these hooks call SharedDevice() themselves, so any may come first, and their
 * settings last until changed. A global test environment takes down the device and then the
 * filter.
 */
#include "draw/draw2d/tests/Draw2DTestSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "graphics/device/VXGraphic4Interfaces.h"
#include "testing/VXFakeDeviceEnum.h"

namespace draw2dtest {
namespace {

// The test device, keeping the indexed draws it is asked for.
class RecordingDrawDevice final : public vx::testing::TestDevice {
public:
    using TestDevice::TestDevice;
    // Keeps the numbers as passed in, before the conversion to Direct3D. Nothing here empties the
    // list, so a test that counts draws must allow for earlier ones or clear it through
    // DeviceDraws().
    void DrawPrimitivesIndexed(tPrimType type, uint32_t primitives, uint32_t baseVertex, uint32_t minIndex,
                               uint32_t vertices, uint32_t startIndex) override {
        draws.push_back({static_cast<uint32_t>(type), primitives, baseVertex, minIndex, vertices, startIndex});
        if (reachDevice) {
            // The commit comes first so that the draw uses the state set so far. Each draw gets
            // its own scene because Direct3D 9 takes draws only between BeginScene and EndScene.
            State().CommitState(kCategoryAll);
            Real()->BeginScene();
            // Direct3D's primitive types are numbered one higher, so 3 becomes 4, the triangle
            // list. The arguments also change places: the primitive count goes last.
            Real()->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(type + 1), static_cast<INT>(baseVertex),
                                         minIndex, vertices, startIndex, primitives);
            Real()->EndScene();
        }
    }
    std::vector<IndexedDraw> draws;
    bool reachDevice = false;
};

// Held so that the device goes after the last test (an environment resets it).
std::unique_ptr<RecordingDrawDevice> gDevice;

// Forwards everything to the device's own enumeration except the texture formats it is told to refuse.
class Refusing final : public cIDeviceEnumDX {
public:
    using tPxf = cIDeviceEnum::tPxfEnumType;
    explicit Refusing(cIDeviceEnumDX* inner) : mInner(inner) {}

    bool QueryInterface(uint32_t iid, void** out) override { return mInner->QueryInterface(iid, out); }
    // References are not counted: gRefusing owns the filter and the environment deletes it, so a
    // Release must not free it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    cIDevice* AsIDevice() override { return mInner->AsIDevice(); }
    const cIDevice* AsIDevice() const override { return static_cast<const cIDeviceEnumDX*>(mInner)->AsIDevice(); }
    void DriverInfo(cIVXString* a, cIVXString* b, cIVXString* c, cIVXString* d, cIVXString* e,
                    cIVXString* f) const override {
        mInner->DriverInfo(a, b, c, d, e, f);
    }
    cDisplayMode CurrentDisplayMode() const override { return mInner->CurrentDisplayMode(); }
    tDisplayModeSequence DisplayModes(const cIPixelFormat* filter) const override {
        return mInner->DisplayModes(filter);
    }
    tPixelFormatSequence DisplayModeFormats() const override { return mInner->DisplayModeFormats(); }
    tPixelFormatSequence PixelFormats(tPxf use, const cIPixelFormat* display, uint32_t type) const override {
        return mInner->PixelFormats(use, display, type);
    }
    tPixelFormatSequence PixelFormats(tPxf use, uint32_t type) const override { return mInner->PixelFormats(use, type); }
    // A refused format is turned down without asking the device. Only the two ValidatePixelFormat
    // overloads filter; the format lists and the A8 check pass on the device's answers unchanged.
    bool ValidatePixelFormat(const cIPixelFormat* format, tPxf use, const cIPixelFormat* display) const override {
        return !Refused(format, use) && mInner->ValidatePixelFormat(format, use, display);
    }
    bool ValidatePixelFormat(const cIPixelFormat* format, tPxf use) const override {
        return !Refused(format, use) && mInner->ValidatePixelFormat(format, use);
    }
    tPixelFormatSequence DepthStencilFormats(tPxf use, const cIPixelFormat* display,
                                             const cIPixelFormat* target) const override {
        return mInner->DepthStencilFormats(use, display, target);
    }
    tPixelFormatSequence DepthStencilFormats(tPxf use, const cIPixelFormat* target) const override {
        return mInner->DepthStencilFormats(use, target);
    }
    bool ValidateDepthStencilFormat(const cIPixelFormat* depth, tPxf use, const cIPixelFormat* display,
                                    const cIPixelFormat* target) const override {
        return mInner->ValidateDepthStencilFormat(depth, use, display, target);
    }
    bool ValidateDepthStencilFormat(const cIPixelFormat* depth, tPxf use, const cIPixelFormat* target) const override {
        return mInner->ValidateDepthStencilFormat(depth, use, target);
    }
    int32_t ValidateMultisampleLevel(int32_t level, const cIPixelFormat* display,
                                     const cIPixelFormat* target) const override {
        return mInner->ValidateMultisampleLevel(level, display, target);
    }
    int32_t ValidateMultisampleLevel(int32_t level, const cIPixelFormat* target) const override {
        return mInner->ValidateMultisampleLevel(level, target);
    }
    bool ValidateSurfacePixelCopy(tPxf sourceUse, const cKJSize& sourceSize, const cKJRect& sourceRect,
                                  const cIPixelFormat* sourceFormat, tPxf destUse, const cKJSize& destSize,
                                  const cKJRect& destRect, const cIPixelFormat* destFormat) const override {
        return mInner->ValidateSurfacePixelCopy(sourceUse, sourceSize, sourceRect, sourceFormat, destUse, destSize,
                                                destRect, destFormat);
    }
    bool BoolCap(uint32_t index) const override { return mInner->BoolCap(index); }
    uint32_t IntCap(uint32_t index) const override { return mInner->IntCap(index); }
    cIVXPropertySet* DevicePropertySet() const override { return mInner->DevicePropertySet(); }
    const D3DCAPS9* Direct3DDeviceCaps() const override { return mInner->Direct3DDeviceCaps(); }
    const D3DCAPS9* Direct3DDeviceCaps(bool hardware) const override { return mInner->Direct3DDeviceCaps(hardware); }
    bool BoolConfigFlag(uint32_t index) const override { return mInner->BoolConfigFlag(index); }
    uint32_t IntConfigFlag(uint32_t index) const override { return mInner->IntConfigFlag(index); }
    void Direct3DAdapterIdentifier(D3DADAPTER_IDENTIFIER9* out) const override {
        mInner->Direct3DAdapterIdentifier(out);
    }
    D3DFORMAT ValidateA8FormatForTextures(tPxf use) const override { return mInner->ValidateA8FormatForTextures(use); }

    std::vector<int32_t> refusedBits;

private:
    // Goes by bits per pixel alone, and only for texture use: with 16 in the list every 16-bit
    // texture format is refused, while the same format for another use still goes to the device. A
    // null format is left for the device to judge.
    bool Refused(const cIPixelFormat* format, tPxf use) const {
        return use == cIDeviceEnum::kTexture && format != nullptr &&
               std::find(refusedBits.begin(), refusedBits.end(), format->BitsPerPixel()) != refusedBits.end();
    }

    cIDeviceEnumDX* mInner;
};

Refusing* gRefusing = nullptr;

// Takes the shared device down after the last test.
class SharedDeviceEnvironment final : public ::testing::Environment {
public:
    // gDevice is null when no test asked for it. The filter is detached before the device is
    // destroyed and deleted afterwards, so the device does not hold a dangling pointer while it
    // shuts down.
    void TearDown() override {
        if (gDevice != nullptr) {
            gDevice->enumeration = nullptr;
        }
        gDevice.reset();
        delete gRefusing;
        gRefusing = nullptr;
    }
};

// Registered during static initialisation, so before the tests run; googletest owns and deletes
// the environment. The variable exists only for that side effect.
[[maybe_unused]] ::testing::Environment* const kSharedDeviceEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedDeviceEnvironment());

} // namespace

vx::testing::TestDevice& SharedDevice() {
    if (gDevice == nullptr) {
        vx::testing::TestDevice::Options options;
        options.width = 800;
        options.height = 600;
        options.record = false;
        gDevice = std::make_unique<RecordingDrawDevice>(options);
        // A device that failed to start is kept and not retried: callers see it in Ok(), and
        // gRefusing stays null.
        if (gDevice->Ok()) {
            void* out = nullptr;
            if (gDevice->Framework().GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystem::kIID, &out) &&
                out != nullptr) {
                // The void pointer goes back to the interface type that was asked for before the
                // cast down to the fake class; a direct cast could give a wrong address where base
                // classes are offset.
                auto* system = static_cast<vx::testing::FakeEnumGraphicSystem*>(static_cast<cIGraphicSystemDX*>(out));
                system->devices.push_back(gDevice.get());
                system->SetCurrentDeviceNum(0);
                system->Release();
            }
            // EnumDX() is read before the filter is installed, so the filter wraps the device's
            // own enumeration and not itself.
            gRefusing = new Refusing(gDevice->EnumDX());
            gDevice->enumeration = gRefusing;
        }
    }
    return *gDevice;
}

std::vector<IndexedDraw>& DeviceDraws() {
    SharedDevice();
    return gDevice->draws;
}

void SetDrawsReachDevice(bool reach) {
    SharedDevice();
    if (gDevice != nullptr) {
        gDevice->reachDevice = reach;
    }
}

// Replaces the whole list, so an empty vector lifts the refusals. Without a started device there
// is no filter and the call does nothing.
void RefuseTextureFormatBits(std::vector<int32_t> bitsPerPixel) {
    SharedDevice();
    if (gRefusing != nullptr) {
        gRefusing->refusedBits = std::move(bitsPerPixel);
    }
}

// Gives an empty vector, with width untouched, when there is no texture, no lockable level 0 or no
// lock. Otherwise the texels come row by row without padding: in a texture 4 wide, (1, 2) is at 2
// * 4 + 1 = 9.
std::vector<uint32_t> ReadTexture(cITexture* texture, int32_t* width) {
    std::vector<uint32_t> texels;
    cILockableSurface* surface = texture != nullptr ? texture->LockableMipSurface(0) : nullptr;
    if (surface == nullptr) {
        return texels;
    }
    cSurfaceLock lock;
    if (!surface->Lock(lock, true)) {
        return texels;
    }
    const int32_t w = surface->Width();
    const int32_t h = surface->Height();
    const uint32_t bytes = static_cast<uint32_t>(surface->Format()->BitsPerPixel()) / 8;
    texels.resize(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t v = 0;
            // Rows lie pitch bytes apart, which can be more than w * bytes. v starts at zero, so a
            // 16-bit texel fills two bytes and the other two stay 0.
            std::memcpy(&v, lock.pixels + static_cast<int64_t>(y) * lock.pitch + x * bytes, bytes);
            texels[static_cast<size_t>(y) * w + x] = v;
        }
    }
    surface->Unlock(lock);
    lock.surface = nullptr;
    if (width != nullptr) {
        *width = w;
    }
    return texels;
}

} // namespace draw2dtest
