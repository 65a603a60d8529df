#pragma once

#include "family/config/QVConfigDeviceSettings.h"

namespace nPendra {

// The application's device settings: the device is set up in the preferred display mode at the stored
// size, a window too large for the display falling back to 800 x 600. Main thread only.
class cJQConfigDevice : public cQVConfigDeviceSettings {
public:
    static constexpr int16_t kDefaultWidth = 800;
    static constexpr int16_t kDefaultHeight = 600;
    // The canvas flags the application sets before the device.
    static constexpr uint32_t kCanvasFlags = 6;

    // Writes the display preferences back over the window defaults, sizes and centres the canvas and sets
    // the device up windowed or full screen by the preferences' mode; a full screen that cannot be set up
    // becomes the window. `preferred` is not used.
    bool SetupDevice(cIQVConfigurationManager* manager, nVXGraphic4::cIDevice* device,
                     bool preferred) override;

    // The window size of stored preferences of `width` x `height` on a display of the given size.
    static void ChooseSize(bool windowed, int32_t width, int32_t height, int32_t displayWidth,
                           int32_t displayHeight, int32_t& chosenWidth, int32_t& chosenHeight);

private:
    // Sizes the canvas for the stored size and sets the device up windowed or full screen.
    bool SetupSized(nVXGraphic4::cIDevice* device, bool windowed, int32_t storedWidth, int32_t storedHeight);
};

} // namespace nPendra
