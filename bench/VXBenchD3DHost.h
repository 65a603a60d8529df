#pragma once

// The host a Direct3D benchmark runs on: SDL's offscreen windows, no display services, preferences of its
// own, one window and the emulation's device on it. `device` stays null when any step fails.

#include <cstdlib>
#include <memory>

#include "d3demu/D3DDevice.h"
#include "host/VXHostDisplay.h"
#include "host/VXHostWindow.h"
#include "host/VXPreferences.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/KRNPreferences.h"
#include "shell/Win32Window.h"

namespace vxbench {

struct BenchD3DHost {
    std::unique_ptr<vx::host::WindowFactory> windows;
    vx::host::NullDisplayServices displays;
    vx::host::Preferences preferences;
    HWND hwnd = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice_Mac* device = nullptr;

    // `name` names the preferences and the window class; the device gets a 24-bit depth and 8-bit stencil
    // buffer when `depthStencil` is set.
    BenchD3DHost(const char* name, int width, int height, bool depthStencil) : preferences{name} {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        windows = vx::host::CreateSDLWindowFactory();
        if (!windows)
            return;
        KRN::SetDisplayServices(&displays);
        KRN::SetWindowFactory(windows.get());
        KRN::SetPreferencesStore(&preferences);
        GameDisplay::SetPreferences(GameDisplay::GameDisplayInfo{
            GameDisplay::kModeWindow, 0, 640, 480, 32, 0,
            POINT{GameDisplay::kLocationNotSet, GameDisplay::kLocationNotSet}, 3, 0});
        tagWNDCLASSEXA windowClass{};
        windowClass.lpfnWndProc = &Quiet;
        windowClass.lpszClassName = name;
        RegisterClassExA(&windowClass);
        hwnd = CreateWindowExA(0, name, "bench", 0, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        mDepthStencil = depthStencil;
        if (d3d)
            device = MakeDevice();
    }

    // A windowed device on the window (its context current); null when none can be made.
    IDirect3DDevice_Mac* MakeDevice() const {
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.Windowed = TRUE;
        parameters.hDeviceWindow = hwnd;
        if (mDepthStencil) {
            parameters.EnableAutoDepthStencil = TRUE;
            parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        }
        IDirect3DDevice9* made = nullptr;
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, 0, &parameters, &made) != D3D_OK)
            return nullptr;
        return dynamic_cast<IDirect3DDevice_Mac*>(made);
    }

    static LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

private:
    bool mDepthStencil = false;
};

} // namespace vxbench
