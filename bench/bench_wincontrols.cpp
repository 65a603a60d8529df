// The window controls against the bare calls they come down to. A device frame of 500 opaque, outlined static
// texts with 40-byte wrapped captions against the same fills, paragraphs and outlines drawn through the
// screen draw context; and the control factory's look-ups of fonts, images and default colours over 64 ids
// against std::unordered_map::find with the same colour conversion. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "draw/KJDrawHelpers.h"
#include "bench/VXBenchWindowProgram.h"
#include "draw/VXGraphicSystem.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinText.h"

namespace {

// At 10 texts to a row this makes 50 rows, which Cell packs into the 640 by 480 main window by
// letting them overlap.
constexpr int kTexts = 500;
constexpr int kIds = 64;
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr const char* kCaption = "Forty bytes of caption wrapped in a box.";
// Alpha in the top byte, then red, green and blue. The bare drawing uses the whole value; the
// controls get it without the alpha.
constexpr uint32_t kFill = 0xFFE0E0C0;
constexpr uint32_t kOutline = 0xFF0000A0;

// Cells are 80 by 40 but step by only 60 and 9, so neighbours overlap and the drawing order shows.
// Index 0 gives 0, 0, 80, 40 and index 499 gives 540, 441, 620, 481, one pixel below the main
// window's 480.
cKJRect Cell(int index) {
    const int x = (index % 10) * 60;
    const int y = (index / 10) * 9;
    return {x, y, x + 80, y + 40};
}

struct Program : vx::bench::ControlsProgram {
    // Start runs as a member initialiser, after the base is built. The benchmarks test the pointer
    // from SharedProgram, not this flag.
    bool started = Start(kSystemFontID);
};

void PlotTexts(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    // Holds a reference to each text, so the pointers are still valid when the loop at the end
    // destroys the windows.
    std::vector<cKJAutoRefCount<cVXWinText>> texts;
    for (int index = 0; index < kTexts; ++index) {
        cKJAutoRefCount<cVXWinText> text(new cVXWinText());
        text->SetArea(Cell(index));
        text->SetCaption(cKJString(kCaption));
        // The mask takes off the alpha byte: 0xFFE0E0C0 becomes 0xE0E0C0.
        text->SetFillColorRGB(kFill & 0xFFFFFF);
        // Blue 0xA0 with no red or green is the colour of kOutline, which the bare version draws
        // with.
        text->SetOutlineUse(true, text->MakeFillColor(0, 0, 0xA0));
        main->ChildAdd(text);
        texts.push_back(text);
    }
    // The timing loop is inside PlotFrames, so making the texts before it and destroying them
    // after it is not measured.
    vx::bench::PlotFrames(state, shared->program);
    // The program is shared and the library may call this function several times while it settles
    // the iteration count, so texts left on the main window would be drawn in later runs as well.
    for (cIVXWin* text : texts) {
        shared->program.Manager()->DestroyWindow(text);
    }
}
BENCHMARK(PlotTexts)->Unit(benchmark::kMicrosecond);

void BareTexts(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXDrawContext* context = shared->Screen();
    cIVXBuffer* screen = shared->program.Screen();
    // Measured once, ahead of the loop, so that counting the caption's 40 characters is not timed.
    const uint32_t length = uint32_t(std::char_traits<char>::length(kCaption));
    for (auto _ : state) {
        context->Resume();
        context->PushTransform();
        context->PushState();
        for (int index = 0; index < kTexts; ++index) {
            const cKJRect cell = Cell(index);
            context->SetColor(kFill);
            context->Fill(cell);
            // Leaves 2 pixels free on each side, so the 80 by 40 cell gives its text a box of 76
            // by 36.
            const cKJRect inside{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
            shared->font->DrawTextParagraph(screen, inside, kCaption, length, 0, 0x08000000, 0x08000000,
                                            nullptr, nullptr);
            // Fill, text and outline are finished for one cell before the next begins. Since cells
            // overlap, doing all fills first would give another picture.
            KJDrawRectangleOutline(context, cell, kOutline, 1);
        }
        context->PopState();
        context->PopTransform();
        context->Suspend();
        // Inside the loop, so that its cost counts towards the frame.
        context->Flush();
    }
}
BENCHMARK(BareTexts)->Unit(benchmark::kMicrosecond);

// Ids lie 31 apart: index 0 gives 0x68963C00 and index 63 gives 0x689643A1. None of the 64 equals
// kSystemFontID, so clearing them in FactoryLookups leaves that font's entry alone.
uint32_t Id(int index) {
    return 0x68963C00u + uint32_t(index) * 0x1F;
}

void FactoryLookups(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinCtrlMgr* factory = shared->factory;
    for (int index = 0; index < kIds; ++index) {
        factory->SetSystemFont(Id(index), shared->font);
        factory->SetSystemBMP(Id(index), shared->program.Screen());
        // The largest index is 63 and three times that is 189, so no component overflows a byte.
        factory->SetDefaultColor(Id(index), uint8_t(index), uint8_t(index * 2), uint8_t(index * 3));
    }
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (int index = 0; index < kIds; ++index) {
            // Adding the pointers into sum uses every result, so the look-ups cannot be optimised
            // away.
            sum += reinterpret_cast<uintptr_t>(factory->SystemFont(Id(index)));
            sum += reinterpret_cast<uintptr_t>(factory->SystemBMP(Id(index)));
            sum += factory->DefaultColor(Id(index));
        }
        benchmark::DoNotOptimize(sum);
    }
    // The factory belongs to the shared program, so the fonts and images are taken out again. The
    // default colours stay and are simply set anew by the next run.
    for (int index = 0; index < kIds; ++index) {
        factory->SetSystemFont(Id(index), nullptr);
        factory->SetSystemBMP(Id(index), nullptr);
    }
}
BENCHMARK(FactoryLookups);

void BareMapLookups(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXGraphicSystem* graphics = KJ::GS();
    std::unordered_map<uint32_t, cIVXFont*> fonts;
    std::unordered_map<uint32_t, cIVXBuffer*> images;
    std::unordered_map<uint32_t, uint32_t> colours;
    for (int index = 0; index < kIds; ++index) {
        fonts[Id(index)] = shared->font;
        images[Id(index)] = shared->program.Screen();
        // Packs the same three components FactoryLookups sets, red highest: index 5 gives
        // 0x00050A0F.
        colours[Id(index)] = uint32_t(index) << 16 | uint32_t(index * 2) << 8 | uint32_t(index * 3);
    }
    for (auto _ : state) {
        uintptr_t sum = 0;
        for (int index = 0; index < kIds; ++index) {
            auto font = fonts.find(Id(index));
            // A missing id counts as null, so each find is checked before it is used.
            sum += reinterpret_cast<uintptr_t>(font != fonts.end() ? font->second : nullptr);
            auto image = images.find(Id(index));
            sum += reinterpret_cast<uintptr_t>(image != images.end() ? image->second : nullptr);
            auto colour = colours.find(Id(index));
            if (colour != colours.end()) {
                const uint32_t packed = colour->second;
                // The casts keep the low byte of each shift: for 0x00050A0F, the shift by 8 leaves
                // 0x050A and the cast gives 0x0A.
                sum += graphics->ConvertRGBValueToNative(uint8_t(packed >> 16), uint8_t(packed >> 8),
                                                         uint8_t(packed));
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BareMapLookups);

} // namespace

BENCHMARK_MAIN();
