#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d3demu/D3D9.h"
#include "framework/KJCOMDllDirector.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceSupport.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTestData.h"
#include "testing/VXWindowTestHost.h"

// A 64 x 64 windowed device of the emulation on the X server of xvfb-run -a, started through the graphics
// director in a child process, with a scene-graph service of the test's own (System), the texture manager
// and the dynamic buffers of a render context; and the comparison of pictures read back from its back
// buffer with the reviewed PNG files of tests/data/ (VX_WRITE_REFERENCE=1 writes them instead).
namespace nVXSGShaderTest {

constexpr int32_t kDevicePictureSize = 64;
using cDevicePicture = vx::testing::BackBufferPicture;
using cDeviceFramework = nVXSGMaterialsTest::cLogKeepingFramework<vx::testing::EventFrameWorkW32>;

template <class System> class cShaderDeviceHost {
public:
    explicit cShaderDeviceHost(bool pureDevice = false) {
        vx::testing::SDLTestHost& sdl = vx::testing::SDLHost();
        if (!sdl.Ready() || nKJGraphic4::CurrentDevice() != nullptr) {
            return;
        }
        KRN::SetEventSource(sdl.source.get());
        KRN::SetDisplayServices(sdl.display.get());
        KRN::SetWindowFactory(sdl.windows.get());
        KRN::SetKeyboardLayout(sdl.layout.get());
        GameDisplay::ResetForTesting();
        KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector());
        ready = framework.COM().RealInit() && Start(pureDevice);
    }

    nVXGraphic4::cDeviceDX* Device() const {
        return system != nullptr ? system->DeviceDX(system->CurrentDeviceNum()) : nullptr;
    }

    // The service's test material manager, for services that have one.
    auto& Materials() { return sceneGraph->materials; }

    // A render context of the device for a 64 x 64 target; with `state` in place of the device's state.
    nVXSceneGraph::cRenderContext Context(nVXGraphic4::cIDeviceState* state = nullptr) {
        nVXSceneGraph::cRenderContext context;
        context.device = Device();
        context.deviceState = state != nullptr ? state : Device()->AsIDeviceState();
        context.renderTargetDefinition = {kDevicePictureSize, kDevicePictureSize, 1.0f};
        buffers.Fill(context);
        return context;
    }

    // Clears to dark grey, draws, and reads the back buffer back.
    cDevicePicture Frame(const std::function<void()>& draw) {
        nVXGraphic4::cDeviceDX* device = Device();
        device->BeginRender();
        IDirect3DDevice9* d3d = device->Direct3DDevice();
        // The emulation's clear colour holds red in its most significant byte and alpha in its least.
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x202020FF, 1.0f, 0);
        draw();
        device->EndRender();
        return vx::testing::ReadBack(d3d);
    }

    std::string Log() const { return framework.LogText(); }

    cDeviceFramework framework;
    nVXGraphic4::cCanvasW32* canvas = nullptr;
    nVXGraphic4::cGraphicSystemDX* system = nullptr;
    cKJAutoRefCount<System> sceneGraph;
    cDynamicBuffers buffers;
    bool ready = false;

private:
    bool Start(bool pureDevice) {
        using namespace nVXGraphic4;
        if (!GetVXGraphic4COMDllDirector()->OnStart(&framework.COM())) {
            return false;
        }
        void* out = nullptr;
        if (!framework.GetSystemService(cICanvas::kServiceID, cICanvasW32::kIID, &out)) {
            return false;
        }
        canvas = static_cast<cCanvasW32*>(static_cast<cICanvasW32*>(out));
        canvas->Release();
        if (!framework.GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out)) {
            return false;
        }
        system = static_cast<cGraphicSystemDX*>(static_cast<cIGraphicSystemDX*>(out));
        system->Release();
        if (!canvas->Init()) {
            return false;
        }
        canvas->SetClientAreaSize(kDevicePictureSize, kDevicePictureSize);
        canvas->Show(cCanvasW32::kStyleCaption);
        if (!system->Init() || Device() == nullptr) {
            return false;
        }
        cDeviceSetupParam param;
        param.backbufferFormat = cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
        param.backbufferCount = 1;
        param.configFlags = pureDevice ? 0u : static_cast<uint32_t>(kDeviceConfigNoPureDevice);
        if (!Device()->Setup(param) || !Device()->IsOperational() || nKJGraphic4::CurrentDevice() != Device()) {
            return false;
        }
        sceneGraph = new System();
        framework.AddSystemService(sceneGraph);
        nVXSGBlockTest::UseProcessStringPool();
        nVXSceneGraph::cTextureManager::Instance()->Init();
        return buffers.Init(Device());
    }
};

// Runs `body` with a host in a child process; a missing display or device fails the test.
template <class System>
void WithShaderDevice(const std::function<void(cShaderDeviceHost<System>&)>& body, bool pureDevice = false) {
    const int status = vx::testing::RunInChild([&] {
        {
            cShaderDeviceHost<System> host(pureDevice);
            if (!host.ready) {
                ADD_FAILURE() << "no display or device: run the tests under xvfb-run -a";
                return 1;
            }
            body(host);
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

inline bool WriteDevicePNG(const std::string& path, const cDevicePicture& picture) {
    std::vector<uint8_t> rgba;
    for (uint32_t pixel : picture.pixels) {
        rgba.insert(rgba.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                 static_cast<uint8_t>(pixel), 0xFF});
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    const std::string temporary = path + ".tmp";
    if (png_image_write_to_file(&image, temporary.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

// Pixels of two pictures of one size whose channels differ by more than 2.
inline uint32_t DifferingPixels(const cDevicePicture& a, const cDevicePicture& b) {
    uint32_t differing = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        for (int shift : {16, 8, 0}) {
            if (std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF)) > 2) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

// Compares with the reviewed picture of tests/data/ (each channel within 2), or writes it when asked to.
inline void CompareWithReference(const cDevicePicture& picture, const std::string& name) {
    ASSERT_EQ(picture.width, static_cast<uint32_t>(kDevicePictureSize));
    ASSERT_EQ(picture.height, static_cast<uint32_t>(kDevicePictureSize));
    const std::string reference = vx::testing::DataPath(name);
    const char* write = std::getenv("VX_WRITE_REFERENCE");
    if (write != nullptr && std::string(write) == "1") {
        EXPECT_TRUE(WriteDevicePNG(reference, picture)) << reference;
        return;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, reference.c_str()), 0) << reference << ": " << image.message;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image), 0);
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0) << reference;
    ASSERT_EQ(image.width, static_cast<uint32_t>(kDevicePictureSize));
    ASSERT_EQ(image.height, static_cast<uint32_t>(kDevicePictureSize));
    cDevicePicture expected = picture;
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        expected.pixels[i] = 0xFF000000u | uint32_t{rgba[i * 4]} << 16 | uint32_t{rgba[i * 4 + 1]} << 8 | rgba[i * 4 + 2];
    }
    const uint32_t differing = DifferingPixels(picture, expected);
    if (differing != 0) {
        WriteDevicePNG(name + "-actual.png", picture);
        ADD_FAILURE() << differing << " pixels differ from " << reference << "; the picture drawn is " << name
                      << "-actual.png in the working folder";
    }
}

} // namespace nVXSGShaderTest
