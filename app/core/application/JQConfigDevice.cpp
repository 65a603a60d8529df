#include "app/core/application/JQConfigDevice.h"

#include "framework/KJSysServPtr.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "shell/KRNGameDisplay.h"

namespace nPendra {

namespace {

constexpr int32_t kWindowMode = 2;

using tCanvasPtr =
    cKJSysServPtr<nVXGraphic4::cICanvas, nVXGraphic4::cICanvas::kIID, nVXGraphic4::cICanvas::kServiceID>;

} // namespace

void cJQConfigDevice::ChooseSize(bool windowed, int32_t width, int32_t height, int32_t displayWidth,
                                 int32_t displayHeight, int32_t& chosenWidth, int32_t& chosenHeight) {
    chosenWidth = width;
    chosenHeight = height;
    // A window as large as the display would hide its frame and the desktop.
    if (windowed && (width >= displayWidth || height >= displayHeight)) {
        chosenWidth = kDefaultWidth;
        chosenHeight = kDefaultHeight;
    }
}

bool cJQConfigDevice::SetupDevice(cIQVConfigurationManager* /*manager*/, nVXGraphic4::cIDevice* device,
                                  bool /*preferred*/) {
    if (device == nullptr) {
        return false;
    }
    // 1.
    GameDisplay::GameDisplayInfo defaults{};
    GameDisplay::GetDefaults(&defaults);
    defaults.mode = kWindowMode;
    defaults.width = kDefaultWidth;
    defaults.height = kDefaultHeight;
    GameDisplay::GameDisplayInfo preferences{};
    GameDisplay::GetPreferences(&preferences, &defaults);
    GameDisplay::SetPreferences(preferences);
    // 2. to 5.
    if (preferences.mode == kWindowMode) {
        return SetupSized(device, true, preferences.width, preferences.height);
    }
    // A display that cannot be given a full screen of this size (one without such a mode, as a virtual X
    // server) still gets the program: in the window of mode 2, whose size follows the window's rule. The
    // stored mode stays, for a display that can.
    return SetupSized(device, false, preferences.width, preferences.height) ||
           SetupSized(device, true, preferences.width, preferences.height);
}

bool cJQConfigDevice::SetupSized(nVXGraphic4::cIDevice* device, bool windowed, int32_t storedWidth,
                                 int32_t storedHeight) {
    // 2.
    const nVXGraphic4::cDisplayMode current = device->AsIDeviceEnum()->CurrentDisplayMode();
    int32_t width = 0;
    int32_t height = 0;
    ChooseSize(windowed, storedWidth, storedHeight, static_cast<int32_t>(current.width),
               static_cast<int32_t>(current.height), width, height);
    // 3.
    if (const tCanvasPtr canvas; canvas) {
        canvas->SetConfigFlags(kCanvasFlags);
        canvas->SetMinimumClientAreaSize(width, height);
        canvas->SetClientAreaSize(width, height);
        canvas->CenterClientAreaOnMonitor(device->DisplayMonitor());
    }
    // 4.
    mWidth = static_cast<uint32_t>(width);
    mHeight = static_cast<uint32_t>(height);
    // 5.
    return windowed ? SetupDeviceAsWindowed(device) : SetupDeviceAsFullscreen(device);
}

} // namespace nPendra
