// The button against the bare calls it comes down to: a device frame of 1,000 image-strip buttons with
// "OK" captions against Blt of the same frames and DrawTextLine of the same captions through the screen
// draw context. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "testing/VXWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlMgr.h"

namespace {

constexpr int kButtons = 1000;
constexpr uint32_t kButtonFontID = 0x68963C54;
constexpr int32_t kFrameW = 24;
constexpr int32_t kFrameH = 16;
constexpr const char* kCaption = "OK";

cKJRect Cell(int index) {
    const int x = (index % 25) * 25;
    const int y = (index / 25) * 11;
    return {x, y, x + kFrameW, y + kFrameH};
}

struct Program {
    vx::testing::WindowProgram program{640, 480};
    cKJAutoRefCount<cVXWinCtrlMgr> factory{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cIVXFont> font;
    cKJAutoRefCount<cVXBuffer> strip{new cVXBuffer()};
    bool started = false;

    Program() {
        if (!program.Start()) {
            return;
        }
        program.Framework().AddSystemService(factory);
        KJ::ResetServiceCaches();
        factory->Init();
        cIVXFont* acquired =
            KJ::FO()->FontAcquire(cKJString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 11, 0, false);
        font = acquired;
        if (acquired != nullptr) {
            acquired->Release();
            factory->SetSystemFont(kButtonFontID, font);
        }
        strip->Init(uint32_t(kFrameW * 4), uint32_t(kFrameH), {cVXBufferColorType::kColorTypeARGB8888, 32});
        strip->Lock(cIVXBuffer::kLockWrite);
        for (int32_t y = 0; y < kFrameH; ++y) {
            for (int32_t x = 0; x < kFrameW * 4; ++x) {
                strip->SetPixel(x, y, 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t(y * 8) << 8 | 0x40);
            }
        }
        strip->Unlock(cIVXBuffer::kLockWrite);
        started = font != nullptr && KJ::WCM() == static_cast<cIVXWinCtrlMgr*>(factory);
    }
    cIVXDrawContext* Screen() {
        cKJAutoRefCount<cIVXDrawContextAsBuffer> screen;
        if (program.Screen() == nullptr ||
            !program.Screen()->QueryInterface(cIVXDrawContextAsBuffer::kIID, screen.AsPPVoidParam())) {
            return nullptr;
        }
        return screen->GetContext();
    }
};

Program* Shared() {
    static Program* sProgram = new Program();
    return sProgram->started ? sProgram : nullptr;
}

void PlotButtons(benchmark::State& state) {
    Program* shared = Shared();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    std::vector<cIVXWin*> buttons;
    for (int index = 0; index < kButtons; ++index) {
        cIVXWinBtn* button = shared->factory->CreateButton(cIVXWinBtn::kBtnStyleStandard, 1,
                                                           cKJString(kCaption), shared->strip, nullptr, 0);
        main->ChildAdd(button->AsIVXWin());
        button->AsIVXWin()->SetArea(Cell(index));
        buttons.push_back(button->AsIVXWin());
        button->Release();
    }
    cIVXDrawContext* context = shared->Screen();
    shared->program.Manager()->Plot();
    context->Flush();
    for (auto _ : state) {
        shared->program.Manager()->Plot();
        context->Flush();
    }
    for (cIVXWin* button : buttons) {
        shared->program.Manager()->DestroyWindow(button);
    }
}
BENCHMARK(PlotButtons)->Unit(benchmark::kMicrosecond);

void BareButtons(benchmark::State& state) {
    Program* shared = Shared();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXDrawContext* context = shared->Screen();
    cIVXBuffer* screen = shared->program.Screen();
    cKJRect text{0, 0, 0, 0};
    shared->font->TextArea(kCaption, 2, text);
    const cKJRect frame{kFrameW, 0, kFrameW * 2, kFrameH};
    for (auto _ : state) {
        context->Resume();
        context->PushTransform();
        context->PushState();
        for (int index = 0; index < kButtons; ++index) {
            const cKJRect cell = Cell(index);
            context->Blt(shared->strip, frame, cell);
            shared->font->DrawTextLine(screen, cell.left + (kFrameW - text.Width()) / 2,
                                       cell.top + (kFrameH - text.Height()) / 2, kCaption, 2, 0x08000000,
                                       0x08000000, &cell, nullptr);
        }
        context->PopState();
        context->PopTransform();
        context->Suspend();
        context->Flush();
    }
}
BENCHMARK(BareButtons)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
