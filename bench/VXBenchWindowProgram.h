#pragma once

// Shared by the window benchmarks: the screen's draw context, measured frames of the window tree, images
// filled pixel by pixel, one program for the run, and a window program with the control factory installed
// and DejaVu Sans as one of its system fonts.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJServiceGetters.h"
#include "testing/VXWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlMgr.h"

namespace vx::bench {

// The draw context of the program's screen buffer, or null when it has none.
inline cIVXDrawContext* ScreenContext(vx::testing::WindowProgram& program) {
    cKJAutoRefCount<cIVXDrawContextAsBuffer> screen;
    if (program.Screen() == nullptr ||
        !program.Screen()->QueryInterface(cIVXDrawContextAsBuffer::kIID, screen.AsPPVoidParam())) {
        return nullptr;
    }
    return screen->GetContext();
}

// Plots one frame of the window tree, so that the frames measured find the images painted and uploaded
// already, then measures frames of the window tree flushed to the screen.
inline void PlotFrames(benchmark::State& state, vx::testing::WindowProgram& program) {
    cIVXDrawContext* context = ScreenContext(program);
    program.Manager()->Plot();
    context->Flush();
    for (auto _ : state) {
        program.Manager()->Plot();
        context->Flush();
    }
}

// A width x height ARGB8888 image whose pixel at (x, y) is pixel(x, y).
template <typename Pixel> cKJAutoRefCount<cVXBuffer> FilledImage(int32_t width, int32_t height, Pixel pixel) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    buffer->Init(uint32_t(width), uint32_t(height), {cVXBufferColorType::kColorTypeARGB8888, 32});
    buffer->Lock(cIVXBuffer::kLockWrite);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            buffer->SetPixel(x, y, pixel(x, y));
        }
    }
    buffer->Unlock(cIVXBuffer::kLockWrite);
    return buffer;
}

// A 640 x 480 window program with the control factory as a system service and DejaVu Sans 11 as `font`.
struct ControlsProgram {
    vx::testing::WindowProgram program{640, 480};
    cKJAutoRefCount<cVXWinCtrlMgr> factory{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cIVXFont> font;

    // Starts the program, installs the factory and sets the font as its system font `fontID`; true when
    // the font was found and the factory is the one the getters return.
    bool Start(uint32_t fontID) {
        if (!program.Start()) {
            return false;
        }
        program.Framework().AddSystemService(factory);
        KJ::ResetServiceCaches();
        factory->Init();
        cIVXFont* acquired =
            KJ::FO()->FontAcquire(cKJString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 11, 0, false);
        font = acquired;
        if (acquired != nullptr) {
            acquired->Release();
            factory->SetSystemFont(fontID, font);
        }
        return font != nullptr && KJ::WCM() == static_cast<cIVXWinCtrlMgr*>(factory);
    }
    cIVXDrawContext* Screen() { return ScreenContext(program); }
};

// One program for the run, made at the first call: the device layer keeps its current device between
// program starts. Null when its `started` is false.
template <typename Program> Program* SharedProgram() {
    static Program* sProgram = new Program();
    return sProgram->started ? sProgram : nullptr;
}

} // namespace vx::bench
