// Creating and resetting the Direct3D device of a cDeviceDX: the display-mode and format fall-backs, the
// present parameters and behaviour flags, the retries with less, the back buffers as surfaces and the
// start-up frames.
#include <algorithm>
#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/KJGraphic4Selection.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"

namespace nVXGraphic4 {
namespace {

constexpr uint32_t kMaxRefreshRate = 1000;
constexpr DWORD kPresentFlagDeviceClip = 4;
constexpr DWORD kPresentIntervalImmediate = 0x80000000;
constexpr DWORD kCreateMixedVertexProcessing = 0x80;
constexpr DWORD kCreatePureDevice = 0x10;
constexpr DWORD kCreateDisableDriverManagement = 0x100;

// Anything but D3D_OK throws, so other success codes count as failures here too. The device steps
// below that must succeed go through this; calls whose failure has a planned answer test the
// result themselves.
void Check(HRESULT result) {
    if (result != D3D_OK) {
        throw nKJGraphic4::cD3DException(result);
    }
}

// Windowed is one special mode value compared as a whole, so the width, height and format of such
// a mode are not a request for a size.
bool IsWindowedMode(const cDisplayMode& mode) {
    return mode == kWindowedDisplayMode;
}

// An empty sequence gives false, which sends a full-screen request into the fall-back search.
bool ContainsMode(tDisplayModeSequence modes, const cDisplayMode& mode) {
    for (; !modes.AtEnd(); modes.Next()) {
        if (modes.Current() == mode) {
            return true;
        }
    }
    return false;
}

// The type IID is compared before the static_cast because the cast itself checks nothing. Null or
// another kind of format gives 0, which the caller reads as no stencil wanted.
int32_t StencilBits(const cIPixelFormat* format) {
    if (format == nullptr || format->TypeIID() != cIPixelFormatDepthStencil::kIID) {
        return 0;
    }
    return static_cast<const cIPixelFormatDepthStencil*>(format)->StencilBits();
}

cIGraphicSystemDX* GraphicSystemDX() {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out) || out == nullptr) {
        return nullptr;
    }
    auto* system = static_cast<cIGraphicSystemDX*>(out);
    // The reference that came with the lookup is given back at once, so callers get a borrowed
    // pointer that they must not release.
    system->Release();
    return system;
}

// A surface object of the given class bound to a Direct3D surface; the library's own class when the
// framework's COM object does not know the class.
cKJAutoRefCount<cISurfaceDX> MakeSurface(uint32_t clsid, cIDevice* device, IDirect3DSurface9* surface) {
    cKJAutoRefCount<cISurfaceDX> made;
    cIVXFrameWork* framework = KJGetFramework();
    cIVXCOM* com = framework != nullptr ? framework->GetCOMObject() : nullptr;
    if (com == nullptr || !com->GetClassObject(clsid, cISurfaceDX::kIID, made.AsPPVoidParam()) || !made) {
        cIVXUnknown* object = clsid == cRenderTargetDX::kCLSID ? VXCOM_nVXGraphic4_CreatecRenderTargetDX()
                                                                : VXCOM_nVXGraphic4_CreatecDepthStencilSurfaceDX();
        // Holds the new object for the rest of this block, while QueryInterface gives made a
        // reference of its own. If both ways fail, made stays empty and the caller stores an empty
        // surface.
        cKJAutoRefCount<cIVXUnknown> hold(object);
        if (object != nullptr) {
            object->QueryInterface(cISurfaceDX::kIID, made.AsPPVoidParam());
        }
    }
    if (made) {
        made->InitDirect(device, surface);
    }
    return made;
}

} // namespace

// One path serves both first creation and reset; mDevice being null decides which. True means the
// device is operational, not lost, and announced as ready. False comes either after Shutdown (no
// usable mode or format, or a failed first reset) or with the device left in a state where it
// cannot be used yet. Direct3D errors without a planned answer leave as exceptions.
bool cDeviceDX::CreateOrResetDevice() {
    // 1. The canvas and the mode.
    cICanvasW32* canvas = Canvas();
    // A copy, so a fall-back mode changes only this attempt and mParam still holds what was asked
    // for.
    cDisplayMode mode = mParam.displayMode;
    const bool windowed = IsWindowedMode(mode);

    // 2. A full-screen mode the adapter lacks falls back to one it has.
    if (!windowed && !ContainsMode(mEnum->DisplayModes(nullptr), mode)) {
        // Used as both the lowest and the highest depth in the first search, so that search wants
        // exactly this depth; 32 stands in when the requested format is not an ARGB one.
        int32_t bits = 32;
        if (mode.format != nullptr && mode.format->TypeIID() == cIPixelFormatARGB::kIID) {
            bits = mode.format->BitsPerPixel();
        }
        const auto width = static_cast<int32_t>(mode.width);
        const auto height = static_cast<int32_t>(mode.height);
        cDisplayMode found;
        // The searches run in order and the first hit wins. For 1024x768 at 32 bits and 75 Hz:
        // first that size with exactly 32 bits and 75 to 1000 Hz, then that size with 16 to 32
        // bits and any rate up to 1000 Hz, then 800x600 on the same loose terms.
        if (nKJGraphic4::FindDisplayMode(&found, mEnum->DisplayModes(nullptr), width, height, bits, bits,
                                         static_cast<int32_t>(mode.refreshRate), kMaxRefreshRate) ||
            nKJGraphic4::FindDisplayMode(&found, mEnum->DisplayModes(nullptr), width, height, 16, 32, 0,
                                         kMaxRefreshRate) ||
            nKJGraphic4::FindDisplayMode(&found, mEnum->DisplayModes(nullptr), 800, 600, 16, 32, 0, kMaxRefreshRate)) {
            mode = found;
        } else {
            Shutdown();
            return false;
        }
    }

    // 3. and 4. The display format and the device type.
    cIPixelFormatsManager* formats = nKJGraphic4::PixelFormatsManager();
    const cIPixelFormat* displayFormat =
        windowed ? (formats != nullptr ? formats->PixelFormatUnknown() : nullptr) : mode.format;
    // Setup runs with no device yet, and comes before the format and capability queries below. It
    // runs again in step 16 with the real device.
    const D3DDEVTYPE deviceType = mEnum->Setup(nullptr, mParam.configFlags);

    // 5. The back-buffer format: the requested one, or the offered ARGB format with the most bits.
    const cIPixelFormat* backbufferFormat = nullptr;
    if (mParam.backbufferFormat != nullptr &&
        mEnum->ValidatePixelFormat(mParam.backbufferFormat, cIDeviceEnum::kBackbuffer, displayFormat)) {
        backbufferFormat = mParam.backbufferFormat;
    } else {
        for (tPixelFormatSequence offered =
                 mEnum->PixelFormats(cIDeviceEnum::kBackbuffer, displayFormat, cIPixelFormatARGB::kIID);
             !offered.AtEnd(); offered.Next()) {
            cIPixelFormat* candidate = offered.Current();
            // The strict comparison keeps the first of equals: offered 16, 32, 32 bits, the first
            // 32-bit format stays. An empty offer leaves null, which step 7 turns into failure.
            if (backbufferFormat == nullptr || candidate->BitsPerPixel() > backbufferFormat->BitsPerPixel()) {
                backbufferFormat = candidate;
            }
        }
    }

    // 6. The depth-stencil format.
    const cIPixelFormat* depthFormat = nullptr;
    if (backbufferFormat != nullptr) {
        if (mParam.depthStencilFormat != nullptr &&
            mEnum->ValidateDepthStencilFormat(mParam.depthStencilFormat, cIDeviceEnum::kDepthStencilSurface,
                                              displayFormat, backbufferFormat)) {
            depthFormat = mParam.depthStencilFormat;
        } else {
            // A refused request keeps only its stencil bits as a wish; the depth argument is 0. If
            // no format has that stencil, a second search drops it. With a stencil of 0 both
            // searches would be identical, so the second is skipped.
            const int32_t stencil = StencilBits(mParam.depthStencilFormat);
            depthFormat = nKJGraphic4::FindPixelFormatDepthStencil(
                mEnum->DepthStencilFormats(cIDeviceEnum::kDepthStencilSurface, displayFormat, backbufferFormat), 0,
                stencil, false);
            if (depthFormat == nullptr && stencil != 0) {
                depthFormat = nKJGraphic4::FindPixelFormatDepthStencil(
                    mEnum->DepthStencilFormats(cIDeviceEnum::kDepthStencilSurface, displayFormat, backbufferFormat),
                    0, 0, false);
            }
        }
    }

    // 7. Nothing fits the request.
    if (backbufferFormat == nullptr || depthFormat == nullptr) {
        Shutdown();
        return false;
    }

    // 8. to 10. Announce, quiesce, and put down what a creation or reset replaces.
    SendDeviceEvent(cDeviceEvent::kAboutToCreateOrReset);
    // Only a working device can be quiesced and asked to evict. A throw from the eviction comes
    // before mBusy is set, so the flag is not left on.
    if (IsOperational()) {
        QuiesceState();
        Check(mDevice->EvictManagedResources());
    }
    FlushDriverCommandQueue();
    mBusy = true;
    mLost = false;
    mResetFailed = false;
    if (canvas != nullptr) {
        canvas->BlockDeviceInputEvents(true);
        canvas->SetActive(true);
    }
    // Direct3D 9 refuses a Reset while back buffers or other default-pool resources are still
    // referenced, so state and surfaces must be let go before step 13.
    mState->Shutdown();
    DropSurfaces();
    mManager->PreSetup();

    // 11. Full screen.
    if (!windowed && canvas != nullptr) {
        canvas->SetFullscreen(true);
    }

    // 12. The present parameters and behaviour flags.
    D3DPRESENT_PARAMETERS present{};
    const bool copy = (mParam.configFlags & kDeviceConfigCopySwapEffect) != 0;
    // For a windowed device Direct3D takes a zero width and height from the client area of the
    // window.
    present.BackBufferWidth = windowed ? 0 : mode.width;
    present.BackBufferHeight = windowed ? 0 : mode.height;
    present.BackBufferFormat = static_cast<D3DFORMAT>(backbufferFormat->FormatID());
    // Direct3D 9 allows only one back buffer with the copy swap effect, so a request for 3 becomes
    // 1 there. Otherwise the cap bounds the loop that fills mBackbuffers in step 16.
    present.BackBufferCount = copy ? 1 : std::min(mParam.backbufferCount, kMaxBackbuffers);
    if (copy) {
        present.SwapEffect = D3DSWAPEFFECT_COPY;
    } else if (mEnum->BoolConfigFlag(nDeviceEnumCaps::kSubstituteFlipForDiscardSwapEffect)) {
        present.SwapEffect = D3DSWAPEFFECT_FLIP;
    } else {
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    }
    // Direct3D 9 accepts multisampling only with the discard effect. With the others the zeros
    // from the initialiser stay, meaning none.
    if (present.SwapEffect == D3DSWAPEFFECT_DISCARD) {
        // Requests past the signed range are the largest level and quality, not negative ones.
        auto level = static_cast<int32_t>(std::min<uint32_t>(mParam.multisampleLevel, INT32_MAX));
        auto quality = static_cast<int32_t>(std::min<uint32_t>(mParam.multisampleQuality, INT32_MAX));
        nKJGraphic4::ValidateMultisampleLevel(&level, &quality, *mEnum, displayFormat, backbufferFormat);
        present.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(level);
        present.MultiSampleQuality = static_cast<DWORD>(quality);
    }
    present.hDeviceWindow = canvas != nullptr ? canvas->Handle() : nullptr;
    present.Windowed = windowed ? 1 : 0;
    // Direct3D makes the depth surface along with the device and again on each reset; step 16 only
    // fetches it.
    present.EnableAutoDepthStencil = 1;
    present.AutoDepthStencilFormat = static_cast<D3DFORMAT>(depthFormat->FormatID());
    present.Flags = kPresentFlagDeviceClip;
    // Direct3D 9 requires 0 here for a windowed device, so the refresh rate in
    // kWindowedDisplayMode has to be 0.
    present.FullScreen_RefreshRateInHz = mode.refreshRate;
    present.PresentationInterval = (mParam.configFlags & kDeviceConfigWaitForVSync) != 0 &&
                                           !mEnum->BoolConfigFlag(nDeviceEnumCaps::kDisableVSyncSupport)
                                       ? D3DPRESENT_INTERVAL_ONE
                                       : kPresentIntervalImmediate;

    DWORD behaviour = 0;
    const bool hardwareTnL = mEnum->BoolCap(nDeviceEnumCaps::kHardwareTnL);
    const bool hardwareShaders = mEnum->BoolCap(nDeviceEnumCaps::kHardwareVertexShaders);
    bool hardwareVertexProcessing = false;
    // Neither capability gives software processing; both give hardware, unless
    // kDeviceConfigNoPureDevice is set; everything else is mixed. So that flag does more than
    // withhold the pure-device bit: it moves a fully capable adapter to mixed processing.
    if (!hardwareTnL && !hardwareShaders) {
        behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    } else if (hardwareTnL && hardwareShaders && (mParam.configFlags & kDeviceConfigNoPureDevice) == 0) {
        behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        hardwareVertexProcessing = true;
    } else {
        behaviour = kCreateMixedVertexProcessing;
    }
    // Direct3D 9 permits a pure device only together with hardware vertex processing, hence the
    // separate flag rather than the capability alone.
    if (hardwareVertexProcessing && mEnum->BoolCap(nDeviceEnumCaps::kPureDevice)) {
        behaviour |= kCreatePureDevice;
    }
    if (!mEnum->BoolConfigFlag(nDeviceEnumCaps::kEnableDriverMemoryManager)) {
        behaviour |= kCreateDisableDriverManagement;
    }

    // What a failure may still drop: multisampling first, then the extra back buffers.
    auto dropSomething = [&present]() {
        if (present.MultiSampleType != 0 || present.MultiSampleQuality != 0) {
            present.MultiSampleType = D3DMULTISAMPLE_NONE;
            present.MultiSampleQuality = 0;
            return true;
        }
        if (present.BackBufferCount != 1) {
            present.BackBufferCount = 1;
            return true;
        }
        return false;
    };

    HRESULT result = D3D_OK;
    bool created = false;
    bool followUpFailed = false;
    try {
        if (mDevice != nullptr) {
            // 13. Reset.
            for (;;) {
                // Direct3D writes actual values back into the structure it is given. A fresh copy
                // for each attempt keeps the zero sizes and the requested count in present.
                D3DPRESENT_PARAMETERS attempt = present;
                result = mDevice->Reset(&attempt);
                if (result == D3D_OK) {
                    // Leaving full screen takes two resets: the first switches the device to
                    // windowed, then the canvas is restored and the second takes the back-buffer
                    // size from the window as it now is. Clearing mFullscreen first makes the
                    // second success end the loop.
                    if (windowed && mFullscreen) {
                        mFullscreen = false;
                        if (canvas != nullptr) {
                            canvas->SetFullscreen(false);
                        }
                        continue;
                    }
                    break;
                }
                // For these two errors asking for less is not tried; the device goes straight to
                // the lost state.
                if (result == kD3DErrDeviceLost || result == kD3DErrDriverInternalError) {
                    EnterLostState();
                    break;
                }
                if (!dropSomething()) {
                    EnterLostState();
                    break;
                }
            }
            // Both failing exits of the loop have already called EnterLostState. The failed result
            // also keeps step 16 from binding anything.
            if (result != D3D_OK) {
                mResetFailed = true;
                mState->Shutdown();
                mManager->Shutdown();
            }
        } else {
            // 14. Creation.
            cIGraphicSystemDX* system = GraphicSystemDX();
            IDirect3D9* direct3D = system != nullptr ? system->Direct3D(deviceType) : nullptr;
            if (direct3D == nullptr) {
                // Without a Direct3D object no call has failed yet, so an error is put in result
                // to keep step 16 from running on a null device.
                result = D3DERR_INVALIDCALL;
            } else {
                for (;;) {
                    D3DPRESENT_PARAMETERS attempt = present;
                    IDirect3DDevice9* device = nullptr;
                    result = direct3D->CreateDevice(mAdapter, deviceType, present.hDeviceWindow, behaviour, &attempt,
                                                    &device);
                    if (result == D3D_OK && device != nullptr) {
                        mDevice = device;
                        created = true;
                        break;
                    }
                    // Success without a device is turned into an error; otherwise a final D3D_OK
                    // would let step 16 use a null mDevice.
                    if (result == D3D_OK) {
                        result = D3DERR_INVALIDCALL;
                    }
                    // Only a lost device stops the retries at once here. An internal driver error,
                    // unlike in the reset loop, still goes through dropSomething.
                    if (result == kD3DErrDeviceLost) {
                        EnterLostState();
                        break;
                    }
                    if (!dropSomething()) {
                        break;
                    }
                }
            }
            if (created) {
                // The manager gets the bare device before anything is bound to it, and the reset
                // follows. From then on result holds the answer of that reset, so step 16 needs
                // both creation and reset to have worked.
                mManager->DetermineTextureMemoryAdjustment(mAdapter, mDevice, deviceType);
                D3DPRESENT_PARAMETERS attempt = present;
                result = mDevice->Reset(&attempt);
                if (result == kD3DErrDeviceLost) {
                    mResetFailed = true;
                    EnterLostState();
                } else if (result == kD3DErrDriverInternalError) {
                    mBusy = false;
                    throw cError(cError::kInternalDriverError);
                } else if (result != D3D_OK) {
                    // Never operational without its state and back buffers: treated as a failed reset.
                    mResetFailed = true;
                    followUpFailed = true;
                }
            }
        }
    } catch (...) {
        // Clears the busy mark before passing the same exception on, so a throw inside this block
        // does not leave the device marked busy.
        mBusy = false;
        throw;
    }

    // 15.
    mBusy = false;
    if (followUpFailed) {
        // The new device answered its first reset with an error it does not name: it is not kept.
        Shutdown();
        return false;
    }

    // 16. Bind everything to the Direct3D device.
    if (result == D3D_OK) {
        mLost = false;
        mResetFailed = false;
        mFullscreen = !windowed;
        mEnum->Setup(mDevice, mParam.configFlags);
        mManager->Setup(mDevice, windowed);
        // Taken from present rather than mParam, because a retry may have cut the count to 1.
        mNumBackbuffers = present.BackBufferCount;
        for (uint32_t i = 0; i < mNumBackbuffers; ++i) {
            IDirect3DSurface9* surface = nullptr;
            Check(mDevice->GetBackBuffer(0, i, D3DBACKBUFFER_TYPE_MONO, &surface));
            mBackbuffers[i] = MakeSurface(cRenderTargetDX::kCLSID, this, surface);
            // GetBackBuffer hands out a counted reference. It is released once the wrapper has
            // been made, since a leftover one would make the next Reset fail. The depth surface
            // below is treated the same way.
            if (surface != nullptr) {
                surface->Release();
            }
        }
        IDirect3DSurface9* depth = nullptr;
        Check(mDevice->GetDepthStencilSurface(&depth));
        mDepthStencil = MakeSurface(cDepthStencilSurfaceDX::kCLSID, this, depth);
        if (depth != nullptr) {
            depth->Release();
        }
        mState->Setup(mDevice);
        Check(mDevice->SetVertexDeclaration(nullptr));

        // 17. The start-up frames.
        if (mFullscreen || created) {
            for (uint32_t round = 0; round < mNumBackbuffers + 1; ++round) {
                Check(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kStartupClearColor, 1.0f, 0));
                const HRESULT presented = mDevice->Present(nullptr, nullptr, nullptr, nullptr);
                if (presented == D3D_OK) {
                    continue;
                }
                if (presented == kD3DErrDeviceLost) {
                    // Losing the device here is not thrown: the loop stops and the check after
                    // step 19 returns false.
                    EnterLostState();
                } else if (presented == kD3DErrDriverInternalError) {
                    throw cError(cError::kInternalDriverError);
                } else {
                    throw nKJGraphic4::cD3DException(presented);
                }
                break;
            }
        }
    }

    // 18. and 19.
    if (canvas != nullptr) {
        canvas->SetActive(true);
        // Uses the state actually reached, not the one asked for. If a first full-screen creation
        // fails, step 11 has already switched the canvas, but mFullscreen is still false, so the
        // canvas goes back to a window.
        canvas->SetFullscreen(mFullscreen);
        canvas->BlockDeviceInputEvents(!IsOperational());
    }
    // Unlike the earlier failures this one does not call Shutdown, and the two events below are
    // not sent.
    if (!IsOperational() || mLost) {
        if (canvas != nullptr) {
            canvas->Clear();
        }
        return false;
    }

    // 20.
    SendDeviceEvent(cDeviceEvent::kCreatedOrReset);
    SendDeviceEvent(cDeviceEvent::kAfterCreatedOrReset);
    // A scene count above zero means callers are still inside a scene, while the device has none
    // open after a create or reset. One BeginScene is enough whatever the count, as Direct3D 9
    // scenes do not nest.
    if (mSceneCount != 0) {
        Check(mDevice->BeginScene());
    }
    return true;
}

} // namespace nVXGraphic4
