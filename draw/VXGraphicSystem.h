#pragma once

#include <cstdint>

#include "draw/VXBuffer.h"
#include "framework/VXUnknown.h"

// The calls of the graphic system service (service 0xC416025C, found through KJ::GS) that pixel buffers,
// cursors, image resources and windows make. The service itself, with the rest of its operations, belongs to
// the graphics layers; a test installs a stand-in (testing/VXFakeGraphicSystem.h).
class cIVXGraphicSystem : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0073283C;
    static constexpr uint32_t kServiceID = 0xC416025C;

    // A new, uninitialised buffer answering `iid`, with one reference; false on failure.
    virtual bool CreateBuffer(uint32_t iid, void** out) = 0;
    virtual bool CreateBuffer(cIVXBuffer** out) = 0;
    // The colour type (with its bits per pixel) of the buffer the screen is drawn into.
    virtual cVXBufferColorType GetScreenColorType() = 0;
    virtual bool ShowCursor(bool show) = 0;
    // Draws `buffer` (borrowed for the call) as the mouse cursor with that hot spot; null removes the
    // drawn cursor.
    virtual void SetCursorBuffer(cIVXBuffer* buffer, int32_t hotSpotX, int32_t hotSpotY) = 0;
    // True when the platform shows system cursors.
    virtual bool DoesSystemHaveCursorSupport() = 0;
    // The buffer the screen is drawn into now (borrowed), or null before there is one.
    virtual cIVXBuffer* ActiveDrawBuffer() = 0;
    // Colour conversions in the screen's pixel format; 0, or false with the outputs untouched, without one.
    virtual uint32_t ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual bool ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) = 0;

protected:
    ~cIVXGraphicSystem() = default;
};
