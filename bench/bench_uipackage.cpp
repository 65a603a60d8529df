// A 200-control dialog (40 texts, 40 buttons, 30 flat rectangles, 20 bitmaps, 20 line inputs, 20 list boxes
// of five lines, 10 sliders, 10 spinners, 10 option groups of three options) in the UI package generator's
// window system: built from its script through the UI-script service against the same tree built by direct
// calls, and written back with GetScriptFragment for every window against snprintf of the same items.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBMP.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinFlatRect.h"
#include "ui/controls/VXWinLineInput.h"
#include "ui/controls/VXWinListBox.h"
#include "ui/controls/VXWinOptGrp.h"
#include "ui/controls/VXWinSlider.h"
#include "ui/controls/VXWinSpinner.h"
#include "ui/controls/VXWinText.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/VXWinCustom.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"

namespace {

using nQVSampleGame::nUIScripts::cUIScriptBuilder;
using nQVSampleGame::nUIScripts::tScriptNode;

// Counts the controls inside the dialog; checks on whole trees use kControls + 1 because the
// dialog is a window and a tag too.
constexpr int kControls = 200;

// Lays controls out in ten columns with a 100 by 36 pitch, leaving a gap of 4 each way. Index 199
// gives left 900 and top 684, so its cell ends at 996, 716, inside the 1000 by 740 dialog.
cKJRect Cell(int index) {
    const int left = (index % 10) * 100;
    const int top = (index / 10) * 36;
    return {left, top, left + 96, top + 32};
}

// Adds the dialog as a root and every control as its child. One running index passes through all
// the loops and gives each control its cell and its ID, from 100 to 299, clear of the dialog's ID
// 1. Both the script in Setup and the direct-call benchmarks come from this function, so a change
// here alters both sides.
bool BuildDialog(cUIScriptBuilder& builder) {
    cIVXWin* dialog = builder.Add(nullptr, cVXWinCustom::kCLSID, 1, {0, 0, 1000, 740});
    int index = 0;
    char caption[32];
    for (int i = 0; i < 40; ++i, ++index) {
        std::snprintf(caption, sizeof caption, "Text %d", i);
        cUIScriptBuilder::As<cIVXWinText>(builder.Add(dialog, cVXWinText::kCLSID, 100 + index, Cell(index)))
            ->SetCaption(cKJString(caption));
    }
    for (int i = 0; i < 40; ++i, ++index) {
        std::snprintf(caption, sizeof caption, "Button %d", i);
        auto* button = cUIScriptBuilder::As<cIVXWinBtn>(
            builder.Add(dialog, cVXWinBtn::kCLSID, 100 + index, Cell(index)));
        button->SetCaption(cKJString(caption));
        button->SetBtnFlag(cIVXWinBtn::kBtnFlagShowCaption, true);
        button->SetBtnFlag(cIVXWinBtn::kBtnFlagAutoSize, false);
    }
    for (int i = 0; i < 30; ++i, ++index) {
        cUIScriptBuilder::As<cIVXWinFlatRect>(
            builder.Add(dialog, cVXWinFlatRect::kCLSID, 100 + index, Cell(index)))
            ->SetFillColor(uint8_t(i * 8), 90, 160);
    }
    for (int i = 0; i < 20; ++i, ++index) {
        builder.Add(dialog, cVXWinBMP::kCLSID, 100 + index, Cell(index));
    }
    for (int i = 0; i < 20; ++i, ++index) {
        std::snprintf(caption, sizeof caption, "Input %d", i);
        cUIScriptBuilder::As<cIVXWinLineInput>(
            builder.Add(dialog, cVXWinLineInput::kCLSID, 100 + index, Cell(index)))
            ->SetText(cKJString(caption));
    }
    for (int i = 0; i < 20; ++i, ++index) {
        auto* list = cUIScriptBuilder::As<cIVXWinListBox>(
            builder.Add(dialog, cVXWinListBox::kCLSID, 100 + index, Cell(index)));
        for (int line = 0; line < 5; ++line) {
            std::snprintf(caption, sizeof caption, "Line %d", line);
            // Positions count from 0, while the last argument runs from 1 to 5.
            list->InsertString(cKJString(caption), line, uint32_t(line + 1));
        }
    }
    for (int i = 0; i < 10; ++i, ++index) {
        auto* slider = cUIScriptBuilder::As<cIVXWinSlider>(
            builder.Add(dialog, cVXWinSlider::kCLSID, 100 + index, Cell(index)));
        // The range is set before the value, so the values 0 to 90 already lie within it when they
        // arrive.
        slider->SetMinimumValue(0);
        slider->SetMaximumValue(100);
        slider->SetValue(i * 10);
    }
    for (int i = 0; i < 10; ++i, ++index) {
        auto* spinner = cUIScriptBuilder::As<cIVXWinSpinner>(
            builder.Add(dialog, cVXWinSpinner::kCLSID, 100 + index, Cell(index)));
        spinner->SetMinMax(0, 99);
        spinner->SetValue(i);
    }
    for (int i = 0; i < 10; ++i, ++index) {
        auto* options = cUIScriptBuilder::As<cIVXWinOptGrp>(
            builder.Add(dialog, cVXWinOptGrp::kCLSID, 100 + index, Cell(index)));
        for (uint32_t option = 1; option <= 3; ++option) {
            std::snprintf(caption, sizeof caption, "Option %u", option);
            options->OptBtnAdd(option, cKJString(caption), 0, nullptr, nullptr);
        }
    }
    // The index test catches a loop count changed without kControls: 40 + 40 + 30 + 20 + 20 + 20 +
    // 10 + 10 + 10 = 200.
    return !builder.Failed() && index == kControls;
}

// The items of a written tag, name and value text, as snprintf's side formats them.
struct Tag {
    // A vector of pairs keeps the items in written order and allows a name to occur more than
    // once.
    std::vector<std::pair<std::string, std::string>> items;
};

// Splits the written text into its tags' items (quoted values kept whole).
std::vector<Tag> Items(const std::string& text) {
    // Works on the form the script writer produces: name=value items, each followed by one space,
    // up to the closing bracket. Anything between tags, such as the children markers, is passed
    // over by the search.
    std::vector<Tag> tags;
    size_t at = 0;
    while ((at = text.find("<LEGACY ", at)) != std::string::npos) {
        // Skips the eight characters of the tag opening, space included, to land on the first item
        // name.
        at += 8;
        Tag tag;
        while (at < text.size() && text[at] != '>') {
            const size_t equals = text.find('=', at);
            std::string name = text.substr(at, equals - at);
            size_t end = equals + 1;
            if (text[end] == '"') {
                // Moves past the closing quote, so spaces and brackets inside a caption don't end
                // the item, and the quotes stay part of the value.
                end = text.find('"', end + 1) + 1;
            } else {
                end = text.find(' ', end);
            }
            // For "id=100 " starting at 0, equals is 2 and end is 6, so the value has 6 - 2 - 1 =
            // 3 characters.
            tag.items.emplace_back(std::move(name), text.substr(equals + 1, end - equals - 1));
            // Steps over the single space after the item, reaching either the next name or the
            // closing bracket.
            at = end + 1;
        }
        tags.push_back(std::move(tag));
    }
    return tags;
}

// Prepares what the four benchmarks share: a running workshop, the dialog's script, and that
// script split into items. If a step fails, ready stays false and the benchmarks report an error
// instead of timing an incomplete dialog.
struct Setup {
    nQVSampleGame::nUIScripts::cUIScriptWorkshop workshop;
    std::string script;
    std::vector<Tag> tags;
    bool ready = false;

    Setup() {
        nQVSampleGame::AddUIPackageDirectors();
        // Static, so the COM object outlives this constructor and is still there when the
        // benchmarks run. It is initialised after the directors are added and before the workshop
        // starts.
        static cVXCOM sCOM;
        if (!sCOM.RealInit() || !workshop.Start()) {
            return;
        }
        cUIScriptBuilder builder(workshop.Main());
        // The script must be written while the builder's windows exist; the Clear below takes them
        // down, leaving only text for later use.
        ready = BuildDialog(builder) && nQVSampleGame::nUIScripts::WriteScriptTree(builder.Roots(), script);
        builder.Clear();
        tags = Items(script);
        // Expects 201 tags, the dialog and its controls, so that the snprintf benchmark formats
        // the whole tree.
        ready = ready && tags.size() == kControls + 1;
    }
};

Setup& Shared() {
    // Allocated once and never deleted, so the workshop isn't torn down among the static
    // destructors at exit.
    static Setup* sSetup = new Setup();
    return *sSetup;
}

void BM_DialogFromScript(benchmark::State& state) {
    Setup& setup = Shared();
    const cKJString script(setup.script.c_str());
    cVXUIScriptService* service = setup.workshop.Service();
    for (auto _ : state) {
        service->SetLegacyParent(setup.workshop.Main());
        // A setup that isn't ready gives a null set, which takes the same error path as a script
        // that fails to run.
        cIVXScriptableControlSet* set = setup.ready ? service->ExecuteScriptString(script) : nullptr;
        if (set == nullptr || set->GetSize() != kControls + 1) {
            state.SkipWithError("the script made no dialog");
            return;
        }
        // Releasing the set removes and shuts down its windows.
        set->Release();
    }
}
BENCHMARK(BM_DialogFromScript)->Unit(benchmark::kMillisecond);

void BM_DialogByDirectCalls(benchmark::State& state) {
    Setup& setup = Shared();
    for (auto _ : state) {
        // The builder lives inside the loop, so the time covers taking the windows down as well as
        // making them, as releasing the set does in the script benchmark.
        cUIScriptBuilder builder(setup.workshop.Main());
        if (!setup.ready || !BuildDialog(builder)) {
            state.SkipWithError("the dialog was not built");
            return;
        }
        builder.Clear();
    }
}
BENCHMARK(BM_DialogByDirectCalls)->Unit(benchmark::kMillisecond);

void BM_DialogWrittenByScriptFragments(benchmark::State& state) {
    Setup& setup = Shared();
    // The tree is built once before the loop, so only the writing is timed.
    cUIScriptBuilder builder(setup.workshop.Main());
    if (!setup.ready || !BuildDialog(builder)) {
        state.SkipWithError("the dialog was not built");
        return;
    }
    for (auto _ : state) {
        // The string starts empty on each pass, so its growth is part of the time here and in the
        // snprintf benchmark alike.
        std::string text;
        nQVSampleGame::nUIScripts::WriteScriptTree(builder.Roots(), text);
        benchmark::DoNotOptimize(text.data());
    }
    builder.Clear();
}
BENCHMARK(BM_DialogWrittenByScriptFragments)->Unit(benchmark::kMillisecond);

// Formats the stored items without touching a window, which leaves the cost of the text alone as
// the bound for the fragment writer.
void BM_DialogWrittenBySnprintf(benchmark::State& state) {
    Setup& setup = Shared();
    if (!setup.ready) {
        state.SkipWithError("the dialog was not built");
        return;
    }
    for (auto _ : state) {
        std::string text;
        char item[512];
        for (size_t index = 0; index < setup.tags.size(); ++index) {
            text += "<LEGACY ";
            for (const auto& [name, value] : setup.tags[index].items) {
                const int length = std::snprintf(item, sizeof item, "%s=%s ", name.c_str(), value.c_str());
                text.append(item, size_t(length));
            }
            text += ">\n";
            // The dialog's tag comes first, and all the others are its direct children, so one
            // block opened here and closed after the loop holds the whole tree.
            if (index == 0) {
                text += "<children>\n";
            }
        }
        text += "</children>\n";
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_DialogWrittenBySnprintf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
