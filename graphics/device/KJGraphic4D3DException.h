#pragma once

#include <cstdint>
#include <string>

#include "framework/VXExceptionBase.h"
#include "graphics/resources/VXGraphic4Color.h"

namespace nKJGraphic4 {

// The text of a Direct3D result code, from the graphic system, or "unknown Direct3D error". The text is
// copied: the Direct3D layer writes every answer into one buffer, which the next look-up overwrites.
std::string D3DErrorToString(int32_t result);

// Thrown by value wherever a Direct3D call of the graphics layers fails; carries the failing code.
class cD3DException : public cIVXExceptionBase {
public:
    explicit cD3DException(int32_t result) : mResult(result), mText(D3DErrorToString(result)) {}
    int32_t Result() const { return mResult; }
    const char* What() const override { return mText.c_str(); }

private:
    int32_t mResult;
    std::string mText;
};

// Hue in degrees, saturation and value to red, green and blue; `unused` plays no part.
nVXGraphic4::cColorRGB HSVToRGB(float hue, float saturation, float value, float unused = 0.0f);

} // namespace nKJGraphic4
