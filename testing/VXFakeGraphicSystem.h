#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSystemService.h"
#include "testing/VXFakeFrameWork.h"

namespace vx::testing {

// A graphic system service for tests of buffers, cursors and image resources: its screen colour type
// and its cursor support are switches, it makes plain software buffers (or refuses to), and it records
// the cursor buffers it is asked to draw. Header-only; the test program links vx_draw.
class FakeGraphicSystem : public cKJSystemService, public cIVXGraphicSystem {
public:
    // One SetCursorBuffer call: the buffer (held) and the hot spot.
    struct CursorDraw {
        cKJAutoRefCount<cIVXBuffer> buffer;
        int32_t hotSpotX = 0;
        int32_t hotSpotY = 0;
    };

    explicit FakeGraphicSystem(cVXBufferColorType screen = {cVXBufferColorType::kColorTypeRGB565, 16})
        : cKJSystemService(cIVXGraphicSystem::kServiceID, 1499998), mScreen(screen) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXGraphicSystem::kIID) {
            *out = static_cast<cIVXGraphicSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    bool CreateBuffer(uint32_t iid, void** out) override {
        if (mRefuseBuffers) {
            return false;
        }
        cKJAutoRefCount<cVXBuffer> buffer(new (std::nothrow) cVXBuffer());
        return buffer && buffer->QueryInterface(iid, out);
    }
    bool CreateBuffer(cIVXBuffer** out) override { return CreateBuffer(cIVXBuffer::kIID, reinterpret_cast<void**>(out)); }
    cVXBufferColorType GetScreenColorType() override { return mScreen; }
    bool ShowCursor(bool) override { return false; }
    void SetCursorBuffer(cIVXBuffer* buffer, int32_t hotSpotX, int32_t hotSpotY) override {
        mCursorDraws.push_back(CursorDraw{buffer, hotSpotX, hotSpotY});
    }
    bool DoesSystemHaveCursorSupport() override { return mCursorSupport; }
    cIVXBuffer* ActiveDrawBuffer() override { return mActiveDrawBuffer; }
    uint32_t ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) override {
        return mActiveDrawBuffer != nullptr ? mActiveDrawBuffer->ConvertRGBValueToNative(red, green, blue)
                                            : 0;
    }
    bool ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) override {
        return mActiveDrawBuffer != nullptr &&
               mActiveDrawBuffer->ConvertNativeValueToRGB(value, red, green, blue);
    }
    // The buffer handed out as the screen's (held); null by default.
    void SetActiveDrawBuffer(cIVXBuffer* buffer) { mActiveDrawBuffer = buffer; }

    void SetCursorSupport(bool on) { mCursorSupport = on; }
    void SetRefuseBuffers(bool refuse) { mRefuseBuffers = refuse; }
    const std::vector<CursorDraw>& CursorDraws() const { return mCursorDraws; }

    // Adds a graphic system to `framework` for the scope and empties the service getters' caches on the
    // way in and out, so that KJ::GS finds exactly this one.
    class Install {
    public:
        explicit Install(FakeFrameWork& framework,
                         cVXBufferColorType screen = {cVXBufferColorType::kColorTypeRGB565, 16})
            : mFramework(framework), mService(new FakeGraphicSystem(screen)) {
            KJ::ResetServiceCaches();
            mFramework.AddSystemService(mService);
        }
        ~Install() {
            mFramework.RemoveSystemService(mService);
            KJ::ResetServiceCaches();
        }
        Install(const Install&) = delete;
        Install& operator=(const Install&) = delete;

        FakeGraphicSystem* operator->() const { return mService; }
        FakeGraphicSystem& operator*() const { return *mService; }

    private:
        FakeFrameWork& mFramework;
        cKJAutoRefCount<FakeGraphicSystem> mService;
    };

private:
    cVXBufferColorType mScreen;
    bool mCursorSupport = true;
    bool mRefuseBuffers = false;
    cKJAutoRefCount<cIVXBuffer> mActiveDrawBuffer;
    std::vector<CursorDraw> mCursorDraws;
};

} // namespace vx::testing
