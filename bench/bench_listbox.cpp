// The list box against the plain work it comes down to: 100,000 entries appended (against
// std::deque<std::string>::push_back); paging from the top to the end of 2,000 entries with each page painted
// on the device (against the same DrawTextLine calls and highlight Fill made straight on the screen); and
// sorting 20,000 entries in the user's locale (against std::sort with strcoll in the environment's locale).
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "text/KJLanguageManagerService.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinListBox.h"

namespace {

// Holds three pairs of benchmarks, each setting a cVXWinListBox operation beside a plain
// counterpart. Both sides of a pair draw their entries from Words with the same count, so they
// handle identical texts. The list box side goes through Shared for the one running program and
// MakeList for a fresh list on its main window, and must destroy that list again because the
// window outlives the benchmark. Work that belongs to neither side, such as refilling a list
// before a sort, is done with the clock stopped or before the loop.
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr int kAppended = 100000;
constexpr int kPaged = 2000;
constexpr int kSorted = 20000;
const cKJRect kArea{10, 10, 310, 410};

// The members are initialised in the order they stand, so Start has run before the director is
// added. The comma expression is there to make that call part of the initialisation; chained
// itself just becomes true.
struct Program : vx::bench::ControlsProgram {
    bool started = Start(kSystemFontID);
    // The list box's scroll bar comes from the factory through VXCOM.
    bool chained = (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
};

// Texts of 6 to 20 letters, the same on every call.
std::vector<std::string> Words(int count) {
    // The fixed seed and the exactly specified mt19937 sequence are what make the texts repeat;
    // drawing the random numbers in another order would change every word after the first.
    std::mt19937 random(7);
    std::vector<std::string> words;
    words.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        std::string word;
        const int length = 6 + int(random() % 15);
        for (int k = 0; k < length; ++k) {
            const uint32_t letter = random() % 52;
            // 0 to 25 give 'a' to 'z' and 26 to 51 give 'A' to 'Z', so 27 becomes 'B'. The mixed
            // case gives the collation in the sort benchmarks something to decide.
            word += char(letter < 26 ? 'a' + letter : 'A' + letter - 26);
        }
        words.push_back(word);
    }
    return words;
}

// On null the error is already recorded in the state, and the caller only has to return.
Program* Shared(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
    }
    return shared;
}

// Puts a new 300 by 400 list box on the main window. The area is set and the list is in the window
// tree before Init is called. The caller has to pass the list to DestroyWindow, or it stays on the
// shared window during later benchmarks.
cVXWinListBox* MakeList(Program* shared) {
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    auto* list = new cVXWinListBox(false);
    list->SetArea(kArea);
    main->ChildAdd(list);
    list->Init();
    return list;
}

void ListBoxAppend(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    // Converted ahead of the loop, so that making the cKJString objects is not counted as part of
    // appending.
    std::vector<cKJString> texts;
    for (const std::string& word : Words(kAppended)) {
        texts.emplace_back(word);
    }
    for (auto _ : state) {
        cVXWinListBox* list = MakeList(shared);
        for (int i = 0; i < kAppended; ++i) {
            list->InsertString(texts[size_t(i)], -2, uint32_t(i));
        }
        benchmark::DoNotOptimize(list->GetLineCount());
        // Tearing down 100,000 entries is kept off the clock; making the empty list is on it.
        state.PauseTiming();
        shared->program.Manager()->DestroyWindow(list);
        state.ResumeTiming();
    }
}
BENCHMARK(ListBoxAppend)->Unit(benchmark::kMillisecond);

void DequePushBack(benchmark::State& state) {
    const std::vector<std::string> words = Words(kAppended);
    for (auto _ : state) {
        std::deque<std::string> entries;
        for (int i = 0; i < kAppended; ++i) {
            entries.push_back(words[size_t(i)]);
        }
        benchmark::DoNotOptimize(entries.size());
    }
}
BENCHMARK(DequePushBack)->Unit(benchmark::kMillisecond);

void ListBoxPaging(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cVXWinListBox* list = MakeList(shared);
    for (const std::string& word : Words(kPaged)) {
        list->InsertString(cKJString(word), -2, 0);
    }
    cIVXDrawContext* context = shared->Screen();
    // Paints the whole window once before timing, so the first iteration does not pay for the
    // first paint.
    shared->program.Manager()->Plot();
    context->Flush();
    int pages = 0;
    for (auto _ : state) {
        // Back to the top with the first entry selected, since the previous iteration ended on the
        // last page.
        list->SetIndexOfTopLine(0);
        list->SetSelection(0, false);
        pages = 0;
        do {
            list->ScrollPageDown();
            list->VXPaint();
            // The last possible top line is 2,000 less the visible lines. With 24 visible that is
            // 1,976, reached on page 83: 82 pages lead to 1,968 and the next one is cut short. The
            // loop body comes first, so at least one page is painted.
            ++pages;
        } while (list->GetIndexOfTopLine() < kPaged - list->GetVisibleLines());
        context->Flush();
    }
    state.counters["pages"] = pages;
    shared->program.Manager()->DestroyWindow(list);
}
BENCHMARK(ListBoxPaging)->Unit(benchmark::kMillisecond);

// The calls a page comes down to: the highlight bar and one DrawTextLine per visible line, at the places
// the list box draws them, for the same top lines as ListBoxPaging.
void BareTextLines(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    const std::vector<std::string> words = Words(kPaged);
    cIVXDrawContext* context = shared->Screen();
    cIVXBuffer* screen = shared->program.Manager()->GetMainWindow()->GetBufferToDrawTo();
    cIVXFont* font = shared->font;
    const int32_t lineHeight = font->GetLineHeight();
    // The area's height less one pixel at top and bottom, in whole lines: a line height of 16
    // gives 398 / 16 = 24.
    const int32_t visible = (kArea.Height() - 2) / lineHeight;
    const int32_t right = kArea.right - 16 - 3;
    for (auto _ : state) {
        context->Resume();
        int32_t top = 0;
        while (top < kPaged - visible) {
            // The clamp keeps the last page full, so that top + line never passes the end of
            // words.
            top = std::min(top + visible, kPaged - visible);
            // The selection sits on the last visible line after each page down, so the bar is
            // drawn at line visible - 1. It is filled before the text, which it would otherwise
            // cover.
            const int32_t selected = top + visible - 1;
            context->SetColor(0xFFC0C0C0);
            const int32_t barTop = kArea.top + 1 + (selected - top) * lineHeight;
            context->Fill({kArea.left + 1, barTop, right - 1, barTop + lineHeight});
            for (int32_t line = 0; line < visible; ++line) {
                const std::string& text = words[size_t(top + line)];
                font->DrawTextLine(screen, kArea.left + 3, kArea.top + 1 + line * lineHeight, text.data(),
                                   uint32_t(text.size()), 0, 0x08000000, nullptr, nullptr);
            }
        }
        context->Flush();
        context->Suspend();
    }
}
BENCHMARK(BareTextLines)->Unit(benchmark::kMillisecond);

void ListBoxSort(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cKJAutoRefCount<cKJLanguageManager> languages(new cKJLanguageManager());
    languages->Init();
    shared->program.Framework().AddSystemService(languages);
    // Makes the service getters look again, so that the sort can find the language manager just
    // added. The same reset after the removal below keeps a later benchmark from using a cached
    // pointer to it.
    KJ::ResetServiceCaches();
    const std::vector<std::string> words = Words(kSorted);
    for (auto _ : state) {
        state.PauseTiming();
        // A new unsorted list for every iteration; sorting the same one twice would time a sort of
        // sorted entries.
        cVXWinListBox* list = MakeList(shared);
        for (const std::string& word : words) {
            list->InsertString(cKJString(word), -2, 0);
        }
        state.ResumeTiming();
        list->Sort();
        state.PauseTiming();
        shared->program.Manager()->DestroyWindow(list);
        state.ResumeTiming();
    }
    languages->Shutdown();
    shared->program.Framework().RemoveSystemService(languages);
    KJ::ResetServiceCaches();
}
BENCHMARK(ListBoxSort)->Unit(benchmark::kMillisecond);

void StdSortStrcoll(benchmark::State& state) {
    // An empty name selects the locale of the environment. If that one is not available the result
    // is null, the collation stays as it was, and the label reads "C".
    const char* locale = std::setlocale(LC_COLLATE, "");
    state.SetLabel(locale != nullptr ? locale : "C");
    const std::vector<std::string> words = Words(kSorted);
    for (auto _ : state) {
        state.PauseTiming();
        // As with the list box, each sort gets the words in their unsorted order, copied off the
        // clock.
        std::vector<std::string> copy = words;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end(), [](const std::string& a, const std::string& b) {
            return std::strcoll(a.c_str(), b.c_str()) < 0;
        });
        benchmark::DoNotOptimize(copy.data());
    }
    // The locale belongs to the whole process, so it is put back for whatever runs next.
    std::setlocale(LC_COLLATE, "C");
}
BENCHMARK(StdSortStrcoll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
