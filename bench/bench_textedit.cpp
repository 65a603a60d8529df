// The text editor's editing against a plain model of the same edits. A 1 MB text of 80-byte lines in a
// visible 600 x 400 editor with both scroll bar flags (or wrapped): 10,000 characters typed in the middle,
// 10,000 Backspaces, 1,000 Undo and 1,000 Redo. The plain model is a std::string with a vector of line
// starts; wrapped, it re-wraps only the edited paragraph with the font's CalculateWordsToFitInWidth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "draw/fonts/VXFont.h"
#include "text/KJString.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

// Longer than the undo run on purpose of coverage: after 10,000 letters and 10,000 Backspaces the
// newest 1,000 steps are all Backspaces, so in the model Undo puts letters back and Redo takes
// them out again.
constexpr int kTyped = 10000;
constexpr int kUndone = 1000;
constexpr int32_t kWidth = 600;

// The word list is 43 bytes long, so a line is one full round plus its first 36 bytes, 79 in all,
// and the newline makes 80. The loop stops at 13,108 equal lines, 1,048,640 bytes, and the text
// ends with a newline.
std::string MakeText() {
    std::string text;
    const std::string words = "the quick brown fox jumps over a lazy dog, ";
    while (text.size() < 1024 * 1024) {
        std::string line;
        while (line.size() < 79) {
            line += words[line.size() % words.size()];
        }
        text += line + "\n";
    }
    return text;
}

// Opened at the first call and then shared by the editor and the wrapped model, so both measure
// with the same font. That first call falls in a paused stretch of either benchmark, which keeps
// opening the font out of the times.
cVXFont* MakeFont() {
    static cVXFont* sFont = [] {
        auto* font = new cVXFont();
        font->AddRef();
        font->SetFilePath(cKJString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        font->SetSize(12);
        font->Init();
        return font;
    }();
    return sFont;
}

void EditorEdits(benchmark::State& state, uint32_t extraStyle) {
    const std::string text = MakeText();
    // Each pass builds a fresh editor, because the edits leave an undo history behind.
    for (auto _ : state) {
        state.PauseTiming();
        auto* editor = new cVXWinTextEdit(nullptr, nullptr,
                                          int32_t(cIVXWinTextEdit::kEditable | cIVXWinTextEdit::kAllowUndo |
                                                  cIVXWinTextEdit::kVScrollbar | extraStyle));
        editor->AddRef();
        editor->SetFont(MakeFont());
        editor->SetArea(0, 0, kWidth, 400);
        editor->Init();
        editor->SetText(text.data(), uint32_t(text.size()), false);
        // Half of 1,048,640 is 524,320, which is 80 * 6,554: the caret stands exactly at the start
        // of a line.
        editor->SetInsertionIndex(uint32_t(text.size() / 2));
        state.ResumeTiming();
        // The letters run from a to z and round again without a space, so they grow into one
        // unbroken 10,000-letter word in front of the line.
        for (int k = 0; k < kTyped; ++k) {
            editor->VXOnCharacter(char('a' + k % 26));
        }
        // Key 8 is Backspace, pressed once for each typed letter.
        for (int k = 0; k < kTyped; ++k) {
            editor->VXOnKeyDown(8, 0);
        }
        for (int k = 0; k < kUndone; ++k) {
            editor->Undo();
        }
        for (int k = 0; k < kUndone; ++k) {
            editor->Redo();
        }
        benchmark::DoNotOptimize(editor->GetLineCount());
        state.PauseTiming();
        editor->Release();
        // The timer has to run again here, since the next pass begins with PauseTiming.
        state.ResumeTiming();
    }
}

// The plain model: the text, its line starts and a stack of (index, byte, inserted) steps.
struct Model {
    std::string text;
    // Byte offsets of the displayed lines in ascending order, beginning with 0. A text that ends
    // with a newline also has a last entry equal to its size, for the empty line after it.
    std::vector<uint32_t> starts;
    bool wrapped = false;
    struct Step {
        uint32_t index;
        char byte;
        bool inserted;
    };
    std::vector<Step> undo, redo;

    // Builds all starts from nothing. "ab\ncd" gives 0 and 3; "ab\n" also gives 0 and 3, because a
    // closing newline opens an empty line, whereas a text ending without one breaks out before its
    // end is added.
    void Layout() {
        starts.assign(1, 0);
        uint32_t p = 0;
        while (p < text.size()) {
            p += LineLength(p);
            if (p >= text.size() && text[p - 1] != '\n') {
                break;
            }
            starts.push_back(p);
        }
    }
    // Length of the line starting at p, its newline included. A wrapped line never reaches past
    // the paragraph's newline.
    uint32_t LineLength(uint32_t p) {
        const uint32_t rest = uint32_t(text.size()) - p;
        const void* newline = std::memchr(text.data() + p, '\n', rest);
        const uint32_t paragraph =
            newline != nullptr ? uint32_t(static_cast<const char*>(newline) - (text.data() + p)) + 1 : rest;
        if (!wrapped) {
            return paragraph;
        }
        // At least one byte is taken even if nothing fits, or the loops in Layout and Edited would
        // never advance.
        return std::max<uint32_t>(1, MakeFont()->CalculateWordsToFitInWidth(text.data() + p, paragraph,
                                                                            kWidth - 10, nullptr,
                                                                            cIVXFont::kWrapBreakFirstWord));
    }
    // Shifts the starts behind the edit; wrapped, re-wraps the edited paragraph.
    void Edited(uint32_t index, int32_t delta) {
        // Strictly behind: with starts 0, 80, 160 and a letter typed at 80, the 80 stays, as the
        // letter joins that line, and only 160 moves to 161.
        auto behind = std::upper_bound(starts.begin(), starts.end(), index);
        for (auto entry = behind; entry != starts.end(); ++entry) {
            *entry = uint32_t(int64_t(*entry) + delta);
        }
        if (!wrapped) {
            // The shifted starts are at least index + 2 by now, so inserting index + 1 in front of
            // them keeps the order.
            if (delta > 0 && text[index] == '\n') {
                starts.insert(behind, index + 1);
            }
            return;
        }
        // The paragraph: from the start of the line before the edit to the next newline.
        size_t line = size_t(behind - starts.begin());
        // The count of starts up to index, less one, is the edited line; less two is the line
        // before it, included because a shortened word may now fit there. It may belong to the
        // previous paragraph, whose newline LineLength respects.
        line = line >= 2 ? line - 2 : 0;
        const uint32_t from = starts[line];
        // The text already holds the edit and the starts are shifted, so index, end and starts all
        // use the new offsets.
        const size_t newline = text.find('\n', index);
        const uint32_t end = newline == std::string::npos ? uint32_t(text.size()) : uint32_t(newline) + 1;
        auto first = starts.begin() + ptrdiff_t(line) + 1;
        // For starts 0, 50, 80 and a letter typed at 60, 80 becomes 81, from is 0 and end is 81.
        // The range first covers 50 and 81, then gives up 81, and only 50 is replaced by the fresh
        // wrapping.
        auto last = std::upper_bound(first, starts.end(), end);
        std::vector<uint32_t> fresh;
        for (uint32_t p = from; p < end;) {
            p += LineLength(p);
            if (p < end) {
                fresh.push_back(p);
            }
        }
        // The start at end belongs to the next paragraph and stays, which is why the loop above
        // adds only offsets below end.
        if (last != starts.begin() && *(last - 1) == end) {
            --last;
        }
        // The erase invalidates the iterators behind it, so the insertion uses the one it returns.
        first = starts.erase(first, last);
        starts.insert(first, fresh.begin(), fresh.end());
    }
    // The text changes before Edited runs, since Edited looks for newlines in the edited text.
    void Insert(uint32_t index, char byte) {
        text.insert(text.begin() + index, byte);
        Edited(index, 1);
    }
    void Erase(uint32_t index) {
        text.erase(text.begin() + index);
        Edited(index, -1);
    }
};

void ModelEdits(benchmark::State& state, bool wrapped) {
    const std::string text = MakeText();
    for (auto _ : state) {
        state.PauseTiming();
        Model model;
        model.wrapped = wrapped;
        model.text = text;
        // The full layout is made while the timer is paused; the timed edits only keep it up to
        // date.
        model.Layout();
        uint32_t caret = uint32_t(text.size() / 2);
        state.ResumeTiming();
        for (int k = 0; k < kTyped; ++k) {
            const char byte = char('a' + k % 26);
            model.Insert(caret, byte);
            model.undo.push_back({caret, byte, true});
            ++caret;
        }
        // The byte is read before it is erased, as undoing the Backspace needs it.
        for (int k = 0; k < kTyped; ++k) {
            --caret;
            const char byte = model.text[caret];
            model.Erase(caret);
            model.undo.push_back({caret, byte, false});
        }
        // The last Backspace removed the first typed letter, so the undos bring back "a" at the
        // old caret, then "b" one byte further, and so on.
        for (int k = 0; k < kUndone; ++k) {
            const Model::Step step = model.undo.back();
            model.undo.pop_back();
            step.inserted ? model.Erase(step.index) : model.Insert(step.index, step.byte);
            model.redo.push_back(step);
        }
        // Steps return in reverse order and erase those letters again, which leaves the original
        // text and a full undo stack.
        for (int k = 0; k < kUndone; ++k) {
            const Model::Step step = model.redo.back();
            model.redo.pop_back();
            step.inserted ? model.Insert(step.index, step.byte) : model.Erase(step.index);
            model.undo.push_back(step);
        }
        benchmark::DoNotOptimize(model.starts.size());
    }
}

void BM_TextEdit_Editor(benchmark::State& state) {
    EditorEdits(state, cIVXWinTextEdit::kHScrollbar);
}
void BM_TextEdit_StringModel(benchmark::State& state) {
    ModelEdits(state, false);
}
void BM_TextEdit_EditorWrapped(benchmark::State& state) {
    EditorEdits(state, cIVXWinTextEdit::kWrapped);
}
void BM_TextEdit_StringModelWrapped(benchmark::State& state) {
    ModelEdits(state, true);
}

// One iteration is already 22,000 edits, so each benchmark is run as a single pass.
BENCHMARK(BM_TextEdit_Editor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TextEdit_StringModel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TextEdit_EditorWrapped)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TextEdit_StringModelWrapped)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
