// The text kinds' script properties against direct calls: 1,000 list boxes of 20 "listelement" lines each
// built from one script through the UI-script service (interpreter, legacy controls, both property passes)
// against the same list boxes made by direct calls (create, InsertString x 20, Init, ChildAdd); and 1,000
// text editors written back with GetScriptFragment against snprintf of the same items into one buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/VXBenchScriptHost.h"
#include "bench/VXBenchWinMgr.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/VXWin.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace {

using vx::bench::cBenchWinMgr;

constexpr int kControls = 1000;
constexpr int kLines = 20;
// The direct calls look the class up by this number, while the script names it as VXWinListBox.
// Both have to lead to the same class for the comparison to hold.
constexpr uint32_t kListBoxCLSID = 0x598;

// Extends the script host with two prepared scripts, one for list boxes and one for text editors.
// They are built here once, so putting the text together is not timed.
struct Setup : vx::bench::ScriptHost {
    std::string listBoxes;
    std::string editors;

    Setup() : ScriptHost(1000) {
        StartService();
        for (int index = 0; index < kControls; ++index) {
            // Large enough for the longest piece: the editor line for index 999 takes 104
            // characters. snprintf would cut a longer one and leave the script broken.
            char head[128];
            // Ids start at 1. Index 57 gives id=58 and area=(7,0,127,200): the left edge repeats
            // every 50 boxes and the width stays at 120.
            std::snprintf(head, sizeof(head), "<LEGACY clsid=VXWinListBox id=%d area=(%d,0,%d,200)",
                          index + 1, index % 50, index % 50 + 120);
            listBoxes += head;
            for (int line = 0; line < kLines; ++line) {
                listBoxes += " listelement=\"line " + std::to_string(line) + "\"";
            }
            // The tag stays open until all the list elements have been appended, as they are
            // attributes of the same control.
            listBoxes += ">\n";
            // Caption and text limit differ from one editor to the next. Index 41 gives
            // area=(0,1,200,61), caption "text 41" and maxtext=141.
            std::snprintf(head, sizeof(head),
                          "<LEGACY clsid=VXWinTextEdit id=%d area=(0,%d,200,%d) caption=\"text %d\" "
                          "maxtext=%d caretperiod=500>\n",
                          index + 1, index % 40, index % 40 + 60, index, 100 + index);
            editors += head;
        }
    }
};

// One setup for all the benchmarks, made on first use and never deleted, so the controls that
// depend on the host stay usable until the process ends.
Setup& Shared() {
    static Setup* sSetup = new Setup();
    return *sSetup;
}

void BM_ListBoxesFromScript(benchmark::State& state) {
    Setup& setup = Shared();
    // Converted once before the loop, so the copy of this long string is not part of the time.
    const cKJString script(setup.listBoxes.c_str());
    for (auto _ : state) {
        setup.service->SetLegacyParent(setup.parent);
        cIVXScriptableControlSet* set = setup.service->ExecuteScriptString(script);
        // A wrong count would mean that the interpreter skipped some tags, and the time would then
        // be for less work.
        if (set == nullptr || set->GetSize() != kControls) {
            state.SkipWithError("the script made no list boxes");
            return;
        }
        // Releasing the set removes and shuts down its windows.
        set->Release();
    }
}
BENCHMARK(BM_ListBoxesFromScript)->Unit(benchmark::kMillisecond);

// Builds the same list boxes with the same ids, areas and lines as the script, to show what the
// interpreter and the property passes add.
void BM_ListBoxesByDirectCalls(benchmark::State& state) {
    Setup& setup = Shared();
    std::vector<cIVXWin*> windows;
    // Room for all the windows up front, so the vector never grows while the time runs.
    windows.reserve(kControls);
    // The line texts are made once and reused for all the boxes.
    std::vector<cKJString> lines;
    for (int line = 0; line < kLines; ++line) {
        lines.emplace_back(("line " + std::to_string(line)).c_str());
    }
    for (auto _ : state) {
        for (int index = 0; index < kControls; ++index) {
            cIVXWin* window = nullptr;
            VXCOM()->GetClassObject(kListBoxCLSID, cIVXWin::kIID, reinterpret_cast<void**>(&window));
            window->SetID(static_cast<uint32_t>(index + 1));
            // The same numbers as in the script's area attribute, in the order left, top, right,
            // bottom.
            window->SetArea(index % 50, 0, index % 50 + 120, 200);
            cIVXWinListBox* listBox = nullptr;
            // The list box interface is asked for only to insert the lines. Its reference goes
            // back right after that, and window keeps the box alive.
            window->QueryInterface(cIVXWinListBox::kIID, reinterpret_cast<void**>(&listBox));
            for (const cKJString& line : lines) {
                listBox->InsertString(line, -2, 0);
            }
            listBox->Release();
            // Follows the inserts, so the box is initialised with its lines already in it and
            // joins the parent only when complete.
            window->Init();
            setup.parent->ChildAdd(window);
            windows.push_back(window);
        }
        // Taking the windows down is timed too, as releasing the set is in the script benchmark.
        // The parent lets go first, then the window shuts down, and the last step gives up the
        // reference from its creation.
        for (cIVXWin* window : windows) {
            setup.parent->ChildRemove(window);
            window->Shutdown();
            window->Release();
        }
        windows.clear();
    }
}
BENCHMARK(BM_ListBoxesByDirectCalls)->Unit(benchmark::kMillisecond);

// The editors of one run, kept for the writers.
vx::bench::ScriptRun& SharedEditors() {
    // Runs the editor script once. The object is never deleted, so both writing benchmarks read
    // the same living editors.
    static auto* sEditors = new vx::bench::ScriptRun(Shared(), Shared().editors);
    return *sEditors;
}

void BM_WriteTextEditsWithGetScriptFragment(benchmark::State& state) {
    vx::bench::WriteFragments(state, SharedEditors());
}
BENCHMARK(BM_WriteTextEditsWithGetScriptFragment);

// The same items read through the same getters and converted as the writer converts them.
size_t PrintEditor(cIVXWin* window, char* out, size_t room) {
    // Appends one editor to the buffer and returns the number of characters, without the closing
    // zero. The interface obtained here is released before the return.
    cIVXWinTextEdit* editor = nullptr;
    window->QueryInterface(cIVXWinTextEdit::kIID, reinterpret_cast<void**>(&editor));
    uint8_t red = 0, green = 0, blue = 0;
    window->GetFillColor(red, green, blue);
    // Tests a flag of the window through a call for each one, while the lambda further down tests
    // bits of the editor's flags, which are fetched once.
    const auto yes = [&](uint32_t flag) { return window->GetFlag(flag) ? "yes" : "no"; };
    const uint32_t flags = editor->GetFlags();
    const auto bit = [&](uint32_t mask) { return (flags & mask) != 0 ? "yes" : "no"; };
    // The six text colours, the caret, the highlight and the outline, converted as the writer does.
    struct RGB {
        // Unsigned rather than bytes, to match the %u conversions below. The zeros remain if there
        // is no graphic system to convert the colours.
        unsigned r = 0, g = 0, b = 0;
    } c[9];
    // Slots 0 to 5 hold the text colours, 6 the caret, 7 the highlight and 8 the outline. The
    // array c uses the same order.
    uint32_t natives[9] = {};
    for (int i = 0; i < 6; ++i) {
        editor->GetFontColor(cIVXWinTextEdit::ColorIndex(i), natives[i]);
    }
    editor->GetCaretColor(natives[6]);
    editor->GetHighlightFillColor(natives[7]);
    // Needed only to receive the first result of the call. The outline item itself is printed from
    // the editor's flags.
    bool outline = false;
    editor->GetOutlineUse(outline, natives[8]);
    cIVXGraphicSystem* graphics = KJ::GS();
    for (int i = 0; i < 9 && graphics != nullptr; ++i) {
        uint8_t cr = 0, cg = 0, cb = 0;
        graphics->ConvertNativeValueToRGB(natives[i], cr, cg, cb);
        c[i] = {cr, cg, cb};
    }
    uint32_t line = 0, column = 0, index = 0;
    editor->GetInsertionIndex(index);
    editor->GetInsertionLineAndColumn(line, column);
    // Items and their order have to match the writer's text exactly, which the benchmark checks.
    // The text colours are therefore printed as 0, 2, 4 and then 1, 3, 5. The overwrite item is
    // the opposite of the insert mode.
    const int length = std::snprintf(
        out, room,
        "<LEGACY clsid=VXWinTextEdit iid=IVXWinTextEdit id=0x%08x area=(%d,%d,%d,%d) fillcolor=(%u,%u,%u) "
        "caption=\"%s\" "
        "winflag_visible=%s winflag_enabled=%s winflag_moveable=%s winflag_sizeable=no "
        "winflag_sortable=%s winflag_pbuff=%s winflag_pbufftrans=%s winflag_pbufferase=%s "
        "winflag_alphablend=%s winflag_acceptfocus=%s winflag_mousetrans=%s winflag_ignoremouse=%s "
        "editable=%s wrapped=%s hscrollbar=%s vscrollbar=%s outline=%s opaque=%s caretvisible=%s "
        "allowinsert=%s allowundo=%s singleline=%s initvalue=\"%s\" colorfontnormal=(%u,%u,%u) "
        "colorfontdisabled=(%u,%u,%u) colorfonthilited=(%u,%u,%u) colorfontnormalbkg=(%u,%u,%u) "
        "colorfontdisabledbkg=(%u,%u,%u) colorfonthilitedbkg=(%u,%u,%u) caretcolor=(%u,%u,%u) "
        "highlightcolor=(%u,%u,%u) outlinecolor=(%u,%u,%u) maxtext=%d maxglyphs=%d gutters=(%d,%d) "
        "overwrite=%s insertindex=%d "
        "insertpos=(%d,%d) caretperiod=%d maxundo=%d >\n",
        window->GetID(), window->GetL(), window->GetT(), window->GetR(), window->GetB(), red, green, blue,
        window->GetCaption().ToChar(), yes(0x1), yes(0x2), yes(0x100), yes(0x800), yes(0x10000), yes(0x20000),
        yes(0x40000), yes(0x4), yes(0x8000), yes(0x80000), yes(0x200000), bit(0x1), bit(0x2), bit(0x4),
        bit(0x8), bit(0x10), bit(0x20), bit(0x40), bit(0x80), bit(0x100), bit(0x200), editor->GetText(),
        c[0].r, c[0].g, c[0].b, c[2].r, c[2].g, c[2].b, c[4].r, c[4].g, c[4].b, c[1].r, c[1].g, c[1].b,
        c[3].r, c[3].g, c[3].b, c[5].r, c[5].g, c[5].b, c[6].r, c[6].g, c[6].b, c[7].r, c[7].g, c[7].b,
        c[8].r, c[8].g, c[8].b, int(editor->GetMaximumTextToAllow()), int(editor->GetMaximumGlyphsToAllow()),
        int(editor->GetTextGutterX()), int(editor->GetTextGutterY()), editor->GetInsertMode() ? "no" : "yes",
        int(index), int(line), int(column), int(editor->GetCaretPeriod()),
        int(editor->GetMaxUndoLevelCount()));
    editor->Release();
    // snprintf returns a negative number on an error, which becomes 0 here so that the caller's
    // offset does not move backwards. If the room is too small, it returns the length the full
    // text would have had.
    return length > 0 ? static_cast<size_t>(length) : 0;
}

void BM_WriteTextEditsWithSnprintf(benchmark::State& state) {
    vx::bench::ScriptRun& editors = SharedEditors();
    // 4 MiB, or about 4,190 bytes for each of the 1,000 editors.
    std::vector<char> buffer(4 << 20);
    // The peer writes the same text as the writer.
    if (!editors.controls.empty()) {
        // Compares the first editor only, before the timing starts. The writer hands out a string
        // with a reference, which is released once the comparison is made.
        cIVXString* fragment = nullptr;
        editors.controls[0]->GetScriptFragment(&fragment);
        PrintEditor(editors.controls[0]->GetControl(), buffer.data(), buffer.size());
        const bool same = std::string(fragment->ToChar()) == buffer.data();
        fragment->Release();
        if (!same) {
            state.SkipWithError("the snprintf peer writes other items than the writer");
            return;
        }
    }
    size_t bytes = 0;
    for (auto _ : state) {
        // Each pass writes from the start of the buffer again, so the final value is the size of
        // one pass.
        bytes = 0;
        for (cIVXLegacyControl* control : editors.controls) {
            // The returned length leaves out the closing zero, so the next editor overwrites it
            // and the buffer ends up as one continuous text.
            bytes += PrintEditor(control->GetControl(), buffer.data() + bytes, buffer.size() - bytes);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteTextEditsWithSnprintf);

} // namespace

// The shared setup and the editors are made on first use, so a filtered run builds only what its
// benchmarks need.
BENCHMARK_MAIN();
