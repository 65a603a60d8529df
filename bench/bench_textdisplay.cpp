// The text editor's painting and the combo box's drop-down list against the plain work they come down to:
// a 600 x 400 editor scrolled to the middle of a 1 MB text repainted 1,000 times on the device (against
// the same visible lines drawn with bare clipped DrawTextLine calls), and an auto-width list of 1,000
// entries opened, measured, filled and fitted, its modal loop ended by a posted end (against a
// std::vector<std::string> fill with one GetStringWidth per entry). Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "draw/VXFont.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCombo.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinListBox.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr int kRepaints = 1000;
constexpr int kEntries = 1000;
constexpr uint32_t kTextBytes = 1 << 20;
constexpr uint32_t kEndListMessage = 0x7E570020;
const cKJRect kEditorArea{20, 20, 620, 420};

struct Program : vx::bench::ControlsProgram {
    bool started = Start(kSystemFontID);
    // The text field, the editor's scroll bar and the list's come from the factory and VXCOM.
    bool chained = (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
};

Program* Shared(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
    }
    return shared;
}

cIVXWin* Main(Program* shared) {
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    return main;
}

// Lines of 40 to 90 letters and spaces, about a megabyte, the same on every call.
std::string Text() {
    std::string text;
    text.reserve(kTextBytes + 100);
    uint32_t seed = 7;
    while (text.size() < kTextBytes) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t length = 40 + (seed >> 16) % 50;
        for (uint32_t k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t pick = (seed >> 16) % 27;
            text += pick == 26 ? ' ' : char('a' + pick);
        }
        text += '\n';
    }
    return text;
}

void TextEditRepaint(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cIVXWin* main = Main(shared);
    auto* editor = new cVXWinTextEdit(int32_t(cIVXWinTextEdit::kEditable | cIVXWinTextEdit::kVScrollbar));
    editor->SetArea(kEditorArea);
    main->ChildAdd(editor);
    const std::string text = Text();
    editor->SetText(text.data(), uint32_t(text.size()), false);
    editor->SetInsertionIndex(uint32_t(text.size() / 2));
    editor->PutInsertionPositionInView();
    cIVXDrawContext* context = shared->Screen();
    shared->program.Manager()->Plot();
    context->Flush();
    for (auto _ : state) {
        for (int k = 0; k < kRepaints; ++k) {
            editor->VXPaint();
        }
        context->Flush();
    }
    state.counters["first_line"] = editor->GetFirstVisibleLine();
    shared->program.Manager()->DestroyWindow(editor);
}
BENCHMARK(TextEditRepaint)->Unit(benchmark::kMillisecond);

// The same visible lines drawn straight on the screen, clipped to the same text area.
void BareClippedTextLines(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cIVXWin* main = Main(shared);
    const std::string text = Text();
    std::vector<uint32_t> starts{0};
    for (uint32_t k = 0; k + 1 < text.size(); ++k) {
        if (text[k] == '\n') {
            starts.push_back(k + 1);
        }
    }
    starts.push_back(uint32_t(text.size()));
    cIVXFont* font = shared->font;
    const int32_t lineHeight = font->GetLineHeight();
    const int32_t visible = kEditorArea.Height() / lineHeight;
    const size_t first = (starts.size() - 1) / 2 - size_t(visible) / 2;
    cIVXDrawContext* context = shared->Screen();
    cIVXBuffer* screen = main->GetBufferToDrawTo();
    const cKJRect clip{kEditorArea.left + 5, kEditorArea.top, kEditorArea.right - 32 - 5, kEditorArea.bottom};
    for (auto _ : state) {
        context->Resume();
        for (int k = 0; k < kRepaints; ++k) {
            for (int32_t line = 0; line < visible; ++line) {
                const uint32_t start = starts[first + size_t(line)];
                const uint32_t length = starts[first + size_t(line) + 1] - start - 1;
                font->DrawTextLine(screen, clip.left, kEditorArea.top + line * lineHeight,
                                   text.data() + start, length, 0, 0, &clip, nullptr);
            }
        }
        context->Flush();
        context->Suspend();
    }
}
BENCHMARK(BareClippedTextLines)->Unit(benchmark::kMillisecond);

// Ends the open drop-down list from inside its modal loop, as a posted message is delivered there.
class ListEnder : public cVXWin {
public:
    ListEnder(cIVXWinMgr* manager) : cVXWin(manager, manager->GetKeyboard()) {}
    bool DoMessage(cVXMessage& message) override {
        if (message.mType != kEndListMessage) {
            return cVXWin::DoMessage(message);
        }
        cIVXWinMgr* manager = GetWindowManager();
        if (cIVXWin* list = manager->GetMainWindow()->GetChildWindowFromID(cIVXWinCombo::kComboListID)) {
            manager->VXWinMsgPost(kWinMsgEndModal, reinterpret_cast<uintptr_t>(list), uintptr_t(-1));
        } else {
            manager->PostMessageToTarget(this, kEndListMessage, 0, 0, 0);
        }
        return true;
    }
};

std::vector<std::string> Entries() {
    std::vector<std::string> entries;
    for (int k = 0; k < kEntries; ++k) {
        entries.push_back("entry number " + std::to_string(k * 7919 % 100000) +
                          std::string(size_t(k % 17), 'w'));
    }
    return entries;
}

void ComboOpenAutoWidth(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cIVXWin* main = Main(shared);
    cIVXWinMgr* manager = shared->program.Manager();
    auto* ender = new ListEnder(manager);
    ender->SetArea(0, 0, 1, 1);
    main->ChildAdd(ender);
    auto* combo = new cVXWinCombo(true);
    combo->SetArea(20, 20, 220, 40);
    main->ChildAdd(combo);
    for (const std::string& entry : Entries()) {
        combo->InsertString(cKJString(entry), -2, 0);
    }
    for (auto _ : state) {
        // Toggling the flag makes the widths stale, so every opening measures the entries again.
        combo->ClearFlag(int32_t(cIVXWinCombo::kComboFlagAutoWidth));
        combo->SetFlag(int32_t(cIVXWinCombo::kComboFlagAutoWidth));
        manager->PostMessageToTarget(ender, kEndListMessage, 0, 0, 0);
        combo->do_drop_down();
    }
    manager->DestroyWindow(combo);
    manager->DestroyWindow(ender);
}
BENCHMARK(ComboOpenAutoWidth)->Unit(benchmark::kMillisecond);

void VectorFillWithWidths(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    const std::vector<std::string> source = Entries();
    cIVXFont* font = shared->font;
    for (auto _ : state) {
        std::vector<std::string> entries;
        int32_t widest = 0;
        for (const std::string& entry : source) {
            entries.push_back(entry);
            widest = std::max(widest, font->GetStringWidth(entry.data(), uint32_t(entry.size())));
        }
        benchmark::DoNotOptimize(widest);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(VectorFillWithWidths)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
