// The framed window against the bare calls it comes down to: a dialog of 50 controls (a framed window with
// 20 captioned buttons, 20 static texts, 5 flat rectangles and 5 bitmaps) painted on the device, and dragged
// by its title bar in 500 one-pixel moves, each moved and repainted; against the same fills, blits and text
// lines drawn with bare draw-context and font calls at each offset. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "draw/KJDrawHelpers.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinGenTitleBar.h"

namespace {

// Times a dialog that goes through the window manager beside one drawn straight on the draw
// context. Shared gives the benchmarks one Program with its font, factory and images. The framed
// pair builds a Scene on that program's manager and drives it with plots and mouse messages, while
// the bare pair builds a BareDialog and calls Draw. Both sides take their control positions from
// the same cell functions and their path from Step, so the two stay comparable only while layout
// changes reach both.
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr uint32_t kButtonFontID = 0x68963C54;
constexpr uint32_t kBackground = 0xFF203040;
constexpr uint32_t kFace = 0xFF808080;
// This fill and the outline below must match the default colours that Program sets on the factory:
// 0x96A0C8 is 150, 160, 200 and 0x28285A is 40, 40, 90.
constexpr uint32_t kBarFill = 0xFF96A0C8;
constexpr uint32_t kBarOutline = 0xFF28285A;
constexpr int32_t kDialogLeft = 20;
constexpr int32_t kDialogTop = 20;
constexpr int32_t kDialogWidth = 400;
constexpr int32_t kDialogHeight = 300;
// Has to be even, so that the moves right and the moves back cancel out. At the turning point the
// dialog's left edge is at 20 + 250 = 270 and its right edge at 670, which is 30 pixels past the
// 640-pixel screen.
constexpr int kMoves = 500;
constexpr const char* kCaption = "Settings of the character";

// The control cells of the dialog, in its coordinates.
cKJRect ButtonCell(int index) {
    // Four columns, 96 pixels apart. Index 5 is column 1 of row 1 and gives {108, 58, 196, 78}.
    // Twenty buttons fill five rows and end at y = 150, above the labels that start at 160.
    const int32_t x = 12 + (index % 4) * 96;
    const int32_t y = 34 + (index / 4) * 24;
    return {x, y, x + 88, y + 20};
}
cKJRect LabelCell(int index) {
    const int32_t x = 12 + (index % 4) * 96;
    const int32_t y = 160 + (index / 4) * 18;
    return {x, y, x + 88, y + 16};
}
cKJRect BarCell(int index) {
    const int32_t x = 12 + index * 76;
    return {x, 254, x + 68, 262};
}
cKJRect BitmapCell(int index) {
    const int32_t x = 12 + index * 76;
    return {x, 266, x + 32, 298};
}
std::string ButtonText(int index) {
    return "Button " + std::to_string(index);
}
std::string LabelText(int index) {
    return "Label " + std::to_string(index);
}

// A window that fills the screen with one colour, under the dialog.
class FilledWin : public cVXWin {
public:
    explicit FilledWin(cIVXWinMgr* manager) : cVXWin(manager, manager->GetKeyboard()) {}
    bool VXPaint() override {
        if (cIVXDrawContext* context = GetDrawContext()) {
            // With no draw context nothing is drawn, yet the paint still reports true.
            context->SetColor(kBackground);
            context->Fill(GetAreaToDrawTo());
        }
        return true;
    }
};

struct Program : vx::bench::ControlsProgram {
    cKJAutoRefCount<cVXBuffer> checker;
    cKJAutoRefCount<cVXBuffer> white;
    bool started = false;

    Program() {
        // The factory, the font and the images are set up only after Start succeeds; otherwise
        // both image pointers stay null.
        started = Start(kSystemFontID);
        if (started) {
            factory->SetSystemFont(kButtonFontID, font);
            factory->SetDefaultColor(0xBB5B2EC6, 150, 160, 200);
            factory->SetDefaultColor(0xBB5B2EC7, 40, 40, 90);
            // Squares of 8 pixels alternate between a gradient and a plain colour. Pixel (24, 8)
            // has 3 + 1 = 4, which is even, so it gets red 144 and green 48. The largest product
            // is 31 * 6 = 186, so neither channel spills into the next one.
            checker = vx::bench::FilledImage(32, 32, [](int32_t x, int32_t y) {
                return ((x / 8) + (y / 8)) % 2 == 0
                           ? 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 6) << 8
                           : 0xFFE0D0A0u;
            });
            white = vx::bench::FilledImage(64, 64, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
        }
    }
};

// The dialog under a filled screen-sized window; both are destroyed with Clear.
struct Scene {
    cIVXWinMgr* manager = nullptr;
    cKJAutoRefCount<FilledWin> back;
    cKJAutoRefCount<cVXWinGen> dialog;

    explicit Scene(Program& shared) : manager(shared.program.Manager()) {
        cIVXWin* main = manager->GetMainWindow();
        main->SetArea(0, 0, 640, 480);
        main->SetBufferToDrawToRecursive();
        back = new FilledWin(manager);
        // The back window and the main window both start at (0, 0), so the dialog's position
        // inside the back window is also its position on the screen. The mouse coordinates of the
        // drag rely on this.
        back->SetArea(0, 0, 640, 480);
        main->ChildAdd(back);
        dialog = new cVXWinGen(manager, manager->GetKeyboard());
        // The mask drops the alpha byte, because this setter is given plain RGB while the bare
        // form passes kFace with its alpha.
        dialog->SetFillColorRGB(kFace & 0xFFFFFF);
        dialog->SetArea(kDialogLeft, kDialogTop, kDialogLeft + kDialogWidth, kDialogTop + kDialogHeight);
        back->ChildAdd(dialog);
        dialog->SetCaption(cKJString(kCaption));
        for (int index = 0; index < 20; ++index) {
            cIVXWinBtn* button =
                shared.factory->CreateButton(cIVXWinBtn::kBtnStyleStandard, 100 + index,
                                             cKJString(ButtonText(index)), nullptr, nullptr, 0);
            dialog->ChildAdd(button->AsIVXWin());
            button->AsIVXWin()->SetArea(ButtonCell(index));
            // Gives up the reference that came from the factory once the button is in the dialog
            // and placed. The pointer is not used after this, and the labels and bitmaps follow
            // the same pattern.
            button->Release();
            cIVXWinText* label = shared.factory->CreateLabel(200 + index, cKJString(LabelText(index)));
            dialog->ChildAdd(label->AsIVXWin());
            label->AsIVXWin()->SetArea(LabelCell(index));
            label->Release();
        }
        for (int index = 0; index < 5; ++index) {
            dialog->AddColorBar(300 + index, 0, 0x0F, BarCell(index));
            cIVXWinBMP* bitmap = shared.factory->CreateWinBMP(400 + index, shared.checker, true);
            dialog->ChildAdd(bitmap->AsIVXWin());
            bitmap->AsIVXWin()->VXWinMoveTo(BitmapCell(index).left, BitmapCell(index).top);
            bitmap->Release();
        }
    }
    // The manager belongs to the shared Program and outlives the scene, so windows left behind
    // would still be there for the next benchmark. The dialog goes first because it is a child of
    // the back window.
    ~Scene() {
        manager->DestroyWindow(dialog);
        manager->DestroyWindow(back);
    }
};

// Plots and flushes one frame. BareDialog::Draw also ends with a flush, so a frame ends at the
// same point on both sides.
void Frame(vx::testing::WindowProgram& program, cIVXDrawContext* context) {
    program.Manager()->Plot();
    context->Flush();
}

// The bare form of one frame: the same fills, outlines, blits and text lines with the dialog at (x, y).
struct BareDialog {
    Program* shared;
    cIVXDrawContext* context;
    cIVXBuffer* screen;
    // Caption offsets inside their cells, measured once as the controls do at layout.
    std::vector<cKJPoint> buttonText;
    int32_t barHeight = 0;
    int32_t captionY = 0;

    // Does the measuring once, outside the timed loop, so Draw only has to add offsets.
    explicit BareDialog(Program* program)
        : shared(program), context(program->Screen()), screen(program->program.Screen()) {
        for (int index = 0; index < 20; ++index) {
            cKJRect text;
            const std::string caption = ButtonText(index);
            shared->font->TextArea(caption.data(), uint32_t(caption.size()), text);
            // Centres the caption in the 88 x 20 button cell, so these numbers must follow
            // ButtonCell. A text of 50 x 12 pixels gets the offset (19, 4).
            buttonText.push_back({(88 - text.Width()) / 2, (20 - text.Height()) / 2});
        }
        const int32_t charHeight = shared->font->CharHeight(nullptr, 0);
        // The minimum of 18 leaves room for the 16-pixel close box. A character height of 12 gives
        // a bar of 20 and a caption offset of 4; a height of 8 gives 16, raised to 18, and an
        // offset of 5.
        barHeight = std::max(charHeight + 8, 18);
        captionY = (barHeight - charHeight) / 2;
    }
    // The right and bottom edges of a rectangle lie just outside it, so those two lines are drawn
    // one pixel further in. For {12, 254, 80, 262} they run at x = 79 and y = 261.
    void Outline(const cKJRect& rect, uint32_t colour) {
        context->SetColor(colour);
        context->Line(rect.left, rect.top, rect.left, rect.bottom - 1);
        context->Line(rect.left, rect.top, rect.right - 1, rect.top);
        context->Line(rect.right - 1, rect.top, rect.right - 1, rect.bottom - 1);
        context->Line(rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1);
    }
    // The clip may be null, as it is for the title caption; buttons and labels pass their own
    // cell.
    void Text(const std::string& text, int32_t x, int32_t y, const cKJRect* clip) {
        shared->font->DrawTextLine(screen, x, y, text.data(), uint32_t(text.size()), 0x08000000, 0x08000000,
                                   clip, nullptr);
    }
    static cKJRect At(const cKJRect& cell, int32_t x, int32_t y) {
        return {cell.left + x, cell.top + y, cell.right + x, cell.bottom + y};
    }
    void Draw(int32_t x, int32_t y) {
        // Resume and Suspend bracket the whole frame, and the transform and state pushed here are
        // popped in reverse order at the end, so one frame leaves no colour or transform behind
        // for the next.
        context->Resume();
        context->PushTransform();
        context->PushState();
        context->SetColor(kBackground);
        // Covers the whole screen first, which wipes the dialog from its previous offset. The rest
        // is painted from back to front on top of it.
        context->Fill({0, 0, 640, 480});
        KJDrawRaisedRect(context, {x, y, x + kDialogWidth, y + kDialogHeight}, kFace, true, false);
        const cKJRect bar{x + 4, y + 4, x + kDialogWidth - 4, y + 4 + barHeight};
        context->SetColor(kBarFill);
        context->Fill(bar);
        Outline(bar, kBarOutline);
        Text(kCaption, bar.left + 4, bar.top + captionY, nullptr);
        // A 16 x 16 box, 4 pixels from the bar's right end and centred in its height. With the
        // dialog at (20, 20) and a bar of 20 it spans x 396 to 412 and y 26 to 42. The source
        // rectangle has the same size, so the blit does not scale.
        const cKJRect close{bar.right - 20, bar.top + (barHeight - 16) / 2, bar.right - 4,
                            bar.top + (barHeight - 16) / 2 + 16};
        context->Blt(shared->white, {16, 0, 32, 16}, close);
        for (int index = 0; index < 20; ++index) {
            const cKJRect button = At(ButtonCell(index), x, y);
            KJDrawRaisedRect(context, button, kFace, true, false);
            Text(ButtonText(index), button.left + buttonText[size_t(index)].x,
                 button.top + buttonText[size_t(index)].y, &button);
            const cKJRect label = At(LabelCell(index), x, y);
            Text(LabelText(index), label.left, label.top, &label);
        }
        for (int index = 0; index < 5; ++index) {
            const cKJRect flat = At(BarCell(index), x, y);
            context->SetColor(kBarFill);
            context->Fill(flat);
            Outline(flat, kBarOutline);
            context->Blt(shared->checker, {0, 0, 32, 32}, At(BitmapCell(index), x, y));
        }
        context->PopState();
        context->PopTransform();
        context->Suspend();
        context->Flush();
    }
};

// Each step's pointer offset: 250 pixels right, then back.
int32_t Step(int move) {
    return move < kMoves / 2 ? 1 : -1;
}

// Returns null after marking the benchmark as skipped. SkipWithError does not leave the calling
// function, so each caller has to test the result and return.
Program* Shared(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
    }
    return shared;
}

void PaintFramedDialog(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    // Built before and destroyed after the timed frames, so creating the 50 controls is not
    // measured.
    Scene scene(*shared);
    vx::bench::PlotFrames(state, shared->program);
}
BENCHMARK(PaintFramedDialog)->Unit(benchmark::kMicrosecond);

// Bare frames: one at the dialog's place for moves 0, else one at each offset of the moves.
void BareFrames(benchmark::State& state, int moves) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    BareDialog bare(shared);
    // One frame before timing starts, so that work done only on a first draw stays out of the
    // result. DragFramedDialog does the same with Frame.
    bare.Draw(kDialogLeft, kDialogTop);
    for (auto _ : state) {
        int32_t x = kDialogLeft;
        if (moves == 0) {
            bare.Draw(x, kDialogTop);
        }
        for (int move = 0; move < moves; ++move) {
            // Moves before drawing: the first frame is at x = 21, the 250th at 270 and the last at
            // 20 again.
            x += Step(move);
            bare.Draw(x, kDialogTop);
        }
    }
}

void PaintBareDialog(benchmark::State& state) {
    BareFrames(state, 0);
}
BENCHMARK(PaintBareDialog)->Unit(benchmark::kMicrosecond);

void DragFramedDialog(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    Scene scene(*shared);
    cIVXWinMgr* manager = shared->program.Manager();
    cIVXDrawContext* context = shared->Screen();
    // The button flag travels in the upper 16 bits of the last message value. It is widened before
    // the shift.
    constexpr uintptr_t kLeftButton = uintptr_t(cIVXWin::kKeyFlagButtonL) << 16;
    Frame(shared->program, context);
    bool followed = true;
    for (auto _ : state) {
        // Presses at (120, 30), 10 pixels below the dialog's top and well left of the close box,
        // so the press lands on the title bar and starts a drag.
        int32_t x = kDialogLeft + 100;
        const int32_t y = kDialogTop + 10;
        cVXMessage down{cIVXWin::kWinMsgMouseDownL, uintptr_t(x), uintptr_t(y), kLeftButton};
        manager->ProcessMouseMessage(down);
        for (int move = 0; move < kMoves; ++move) {
            x += Step(move);
            cVXMessage drag{cIVXWin::kWinMsgMouseMove, uintptr_t(x), uintptr_t(y), kLeftButton};
            manager->ProcessMouseMessage(drag);
            // Repaints after each move, so there are 500 separate frames per iteration, as in the
            // bare run.
            Frame(shared->program, context);
            if (move == kMoves / 2 - 1) {
                // Checks the turning point, where the left edge should be 20 + 250 = 270. The
                // final check alone would also pass for a dialog that never moved, since the path
                // ends where it began. One failure keeps the flag false for the remaining
                // iterations.
                followed = followed && scene.dialog->GetL() == kDialogLeft + kMoves / 2;
            }
        }
        // Ends the drag with no button flag set. The pointer is back at x = 120, so the next
        // iteration can press at the same spot.
        cVXMessage up{cIVXWin::kWinMsgMouseUpL, uintptr_t(x), uintptr_t(y), 0};
        manager->ProcessMouseMessage(up);
    }
    if (!followed || scene.dialog->GetL() != kDialogLeft || scene.dialog->GetDragMode() != 0) {
        state.SkipWithError("the dialog did not follow the drag");
    }
}
BENCHMARK(DragFramedDialog)->Unit(benchmark::kMillisecond);

void DragBareDialog(benchmark::State& state) {
    BareFrames(state, kMoves);
}
BENCHMARK(DragBareDialog)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
