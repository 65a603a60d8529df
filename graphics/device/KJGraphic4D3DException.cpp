/*
 * Asks the DirectX graphic system service for the text of a Direct3D result code, and separately
 * converts hue, saturation and value to red, green and blue. Without a framework, a service or a
 * text, the look-up falls back to a fixed string.
 */
#include "graphics/device/KJGraphic4D3DException.h"

#include <cmath>

#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/VXGraphic4Interfaces.h"

namespace nKJGraphic4 {

std::string D3DErrorToString(int32_t result) {
    const char* text = nullptr;
    std::string copy;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        cKJAutoRefCount<nVXGraphic4::cIGraphicSystemDX> system;
        if (framework->GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID, nVXGraphic4::cIGraphicSystemDX::kIID,
                                        system.AsPPVoidParam()) &&
            system != nullptr) {
            text = system->StubDXGetErrorString(result);
            if (text != nullptr) {
                copy = text;
            }
        }
    }
    return text != nullptr ? copy : std::string("unknown Direct3D error");
}

nVXGraphic4::cColorRGB HSVToRGB(float hue, float saturation, float value, float) {
    const float h = hue - 360.0f * std::floor(hue / 360.0f);
    // k is the nearest primary (0 red, 1 green, 2 blue, 3 red again, hence the modulo below) and f
    // the signed distance to it, from -1 up to 1. Hue 90 at full saturation and value gives k = 1
    // and f = -0.5, so red 0.5, green 1, blue 0.
    const int k = static_cast<int>(std::floor(h / 120.0f + 0.5f));
    const float f = (h - 120.0f * static_cast<float>(k)) / 60.0f;
    float channels[3];
    const int main = k % 3;
    const int next = (k + 1) % 3;
    const int after = (k + 2) % 3;
    channels[main] = value;
    if (f > 0.0f) {
        channels[next] = value * (1.0f - saturation * (1.0f - f));
        channels[after] = value * (1.0f - saturation);
    } else {
        channels[next] = value * (1.0f - saturation);
        channels[after] = value * (1.0f - saturation * (1.0f + f));
    }
    return {channels[0], channels[1], channels[2]};
}

} // namespace nKJGraphic4
