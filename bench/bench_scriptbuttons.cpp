// Buttons from a script against the same buttons by direct calls: 1,000 button tags with an image strip, a
// tooltip and both sounds, built through the UI-script service (interpreter, legacy controls, both property
// passes), against 1,000 buttons made by class id and set up with the same calls; the image look-ups go
// through the same resource manager on both sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/VXBenchScriptHost.h"
#include "bench/VXBenchWinMgr.h"
#include "draw/VXBuffer.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "testing/VXBitmapFile.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/core/VXWin.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace {

using vx::bench::cBenchWinMgr;

// Times the same set of image buttons built two ways, plus the property reader on its own. One
// shared Setup writes an image package, registers the services and joins all the tags into a
// single script, outside the timed loops. The script side makes one control set from that text and
// releases it, while the direct side builds the windows through MakeDirect and takes them down by
// hand. Both rely on the ready flag, since without the package the image look-ups would not
// compare like with like. The two sides must keep the same areas, captions, tips, image keys and
// sounds, so a change in Tag needs its twin in MakeDirect.
constexpr int kButtons = 1000;
// The records, the factory registration and MakeDirect's look-up share this type; if one differs,
// the look-up no longer reaches the registered factory and the stored strip.
constexpr uint32_t kImageType = 0x856DDBAC;
// Tag spells this group as the 100 in image={100,...}, and the reader benchmark does so in its own
// string, so all three change together.
constexpr uint32_t kImageGroup = 0x100;
constexpr uint32_t kButtonCLSID = 0x22ECFC47;

struct Setup : vx::bench::ScriptHost {
    vx::testing::TempDir folder;
    cKJAutoRefCount<cVXWinCtrlMgr> controls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXPersistResourceManager> resources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXPersistBufferResourceFactory> images{new cVXPersistBufferResourceFactory()};
    std::string script;
    bool ready = false;

    // The services are registered before StartService, and the factory has its colour type before
    // the resource manager receives it. The script is built last, as one string, so a single
    // ExecuteScriptString call makes all the buttons.
    Setup() : ScriptHost(2000) {
        AddService(controls);
        AddService(resources);
        controls->Init();
        images->SetColorType({cVXBufferColorType::kColorTypeARGB8888, 32});
        resources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID, kImageType, images);
        ready = AddPackage();
        StartService();
        for (int i = 0; i < kButtons; ++i) {
            script += Tag(i);
        }
    }
    // Writes the package, then opens it again through a second object for reading. A false result
    // ends up in ready, which makes the two building benchmarks skip instead of timing buttons
    // without images.
    bool AddPackage() {
        const std::string path = folder / "buttons.package";
        // The strip holds four frames of 24 x 24, each in a flat colour: x / 24 runs from 0 to 3,
        // so the colours are 0x204080, 0x305090, 0x4060A0 and 0x5070B0.
        const std::string strip = vx::testing::BitmapFile(
            96, 24, [](uint32_t x, uint32_t) { return 0x204080u + 0x101010u * (x / 24); });
        {
            // The block ends the writer's life here, after Flush, before the same path is opened
            // for reading.
            cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
            writer->Init();
            writer->SetPath(cKJString(path));
            if (!writer->Open(true, true)) {
                return false;
            }
            // The four records hold identical bytes under different instances, so index % 4
            // spreads the look-ups over four keys without changing what is drawn.
            for (uint32_t instance = 0; instance < 4; ++instance) {
                writer->WriteRecord(cVXPersistResourceKey(kImageType, kImageGroup, instance, 0), strip.data(),
                                    uint32_t(strip.size()));
            }
            writer->Flush();
        }
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString(path));
        // The package is registered only if it opened, because && stops at the first failure.
        return package->Open(true, false) && resources->RegisterDBSegmentFront(package);
    }
    // Lays the buttons out 40 to a row, 24 pixels wide on a pitch of 30. Index 41 gives id 42,
    // column 1 and row 1, so area (30,30,54,54), with image {100,1} and caption b41. Ids start at
    // 1, not 0.
    static std::string Tag(int index) {
        // snprintf cuts text that does not fit, which would lose the closing bracket of the tag;
        // enlarge the buffer when adding long properties.
        char text[320];
        std::snprintf(text, sizeof(text),
                      "<LEGACY clsid=VXWinBtn id=%d area=(%d,%d,%d,%d) style=standard image={100,%x} "
                      "caption=\"b%d\" tiptext=\"Tip %d\" btnclicksnd={0,5} btnupsnd={0,6}>\n",
                      index + 1, (index % 40) * 30, (index / 40) * 30, (index % 40) * 30 + 24,
                      (index / 40) * 30 + 24, index % 4, index, index);
        return text;
    }
};

// Built on the first call and never deleted, so the services stay alive for all the benchmarks and
// none of their destructors runs at exit.
Setup& Shared() {
    static Setup* sSetup = new Setup();
    return *sSetup;
}

void BM_ButtonsFromScript(benchmark::State& state) {
    Setup& setup = Shared();
    if (!setup.ready) {
        state.SkipWithError("the image package was not written");
        return;
    }
    // Converted once before the loop, so the copy of the long text is not part of the measured
    // time.
    const cKJString script(setup.script.c_str());
    for (auto _ : state) {
        setup.service->SetLegacyParent(setup.parent);
        cIVXScriptableControlSet* set = setup.service->ExecuteScriptString(script);
        // The null test must come first, since GetSize is called through the pointer. The count
        // shows that every tag became a control, so a partly built script is not timed as a fast
        // one.
        if (set == nullptr || set->GetSize() != kButtons) {
            state.SkipWithError("the script made no buttons");
            return;
        }
        // Releasing the set removes and shuts down its buttons.
        set->Release();
    }
}
BENCHMARK(BM_ButtonsFromScript);

// Makes one button with the settings that Tag writes for the same index. The reference from
// GetClassObject is not dropped here: it passes to the caller with the returned window, and the
// caller must remove, shut down and release it.
cIVXWin* MakeDirect(cIVXWin* parent, cIVXPersistResourceManager* resources, int index) {
    cIVXWinBtn* button = nullptr;
    VXCOM()->GetClassObject(kButtonCLSID, cIVXWinBtn::kIID, reinterpret_cast<void**>(&button));
    cIVXWin* window = button->AsIVXWin();
    // The window flags the common properties give every scripted window.
    window->SetFlag(0x1 | 0x10000 | 0x20000 | 0x40000 | 0x8000, true);
    window->SetFlag(0x800 | 0x4 | 0x40, false);
    window->SetID(static_cast<uint32_t>(index + 1));
    window->SetArea((index % 40) * 30, (index / 40) * 30, (index % 40) * 30 + 24, (index / 40) * 30 + 24);
    cKJAutoRefCount<cIVXPersistBufferResource> resource;
    cKJAutoRefCount<cIVXBuffer> image;
    // This is the key behind image={100,n} in the tag, with n = index % 4. If the look-up fails,
    // image stays null and the button gets neither image nor strip.
    if (resources->GetResource(cVXPersistResourceKey(kImageType, kImageGroup, uint32_t(index % 4), 0),
                               cIVXPersistBufferResource::kIID, resource.AsPPVoidParam(), 0, nullptr)) {
        *image.AsPPTypeParam() = resource->GetBuffer();
    }
    const cKJRect strip = image != nullptr ? image->GetBufferArea() : cKJRect{};
    button->SetStyle(cIVXWinBtn::kBtnStyleStandard, image, image != nullptr ? &strip : nullptr);
    char text[32];
    std::snprintf(text, sizeof(text), "b%d", index);
    window->SetCaption(cKJString(text));
    std::snprintf(text, sizeof(text), "Tip %d", index);
    button->SetTipText(cKJString(text));
    button->SetTipPlacementType(0x1000000);
    // Numbers 5 and 6 match btnclicksnd={0,5} and btnupsnd={0,6} in the tag.
    button->SetSoundID(cIVXWinBtn::kBtnSndClick, 5);
    button->SetSoundID(cIVXWinBtn::kBtnSndUp, 6);
    window->Init();
    parent->ChildAdd(window);
    window->PullToFront();
    window->SetFlag(0x2, true);
    return window;
}

void BM_ButtonsByDirectCalls(benchmark::State& state) {
    Setup& setup = Shared();
    if (!setup.ready) {
        state.SkipWithError("the image package was not written");
        return;
    }
    std::vector<cIVXWin*> windows;
    // Reserving here, and clear() keeping the capacity below, means the vector does not allocate
    // inside the timed loop.
    windows.reserve(kButtons);
    for (auto _ : state) {
        for (int i = 0; i < kButtons; ++i) {
            windows.push_back(MakeDirect(setup.parent, setup.resources, i));
        }
        // Takes the windows down newest first. Each leaves its parent before Shutdown, and Release
        // comes last because the pointer is used until then. This is timed, as is the release of
        // the set on the script side.
        for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
            (*window)->GetParentWin()->ChildRemove(*window);
            (*window)->Shutdown();
            (*window)->Release();
        }
        windows.clear();
    }
}
BENCHMARK(BM_ButtonsByDirectCalls);

// The button reader's two passes alone, on one tag's properties, for the share of the kind's own words.
void BM_ButtonReaderPasses(benchmark::State& state) {
    // Called for its effect: the first call registers the class directors and services that the
    // creation below relies on, even when this benchmark runs alone.
    Setup& setup = Shared();
    cKJAutoRefCount<cIVXWinBtn> button;
    VXCOM()->GetClassObject(kButtonCLSID, cIVXWinBtn::kIID, button.AsPPVoidParam());
    // Holds a reference to each variant for as long as the property list is used, whatever the
    // list itself does with the pointers.
    std::vector<cKJAutoRefCount<cIVXVariant>> values;
    cVXScriptPropertyArray properties;
    auto add = [&](uint32_t id, cIVXVariant* value) {
        values.emplace_back(value);
        properties.push_back({id, value});
    };
    // The properties are already keyed by number, so no script text is interpreted in this
    // benchmark. The image, caption, tip and sounds are those of Tag(1); the id and area are those
    // of Tag(0).
    add(0xFFFFFFFF, new cKJVariant(kButtonCLSID));
    add(0x100, new cKJVariant(uint32_t{1}));
    add(0x101, new cKJVariant(cKJString("(0,0,24,24)")));
    add(0xF005, new cKJVariant(uint32_t{0xA0A}));
    add(0xF016, new cKJVariant(cKJString("{100,1}")));
    add(0x105, new cKJVariant(cKJString("b1")));
    add(0xA10, new cKJVariant(cKJString("Tip 1")));
    add(0xA19, new cKJVariant(cKJString("{0,5}")));
    add(0xA1A, new cKJVariant(cKJString("{0,6}")));
    (void)setup;
    for (auto _ : state) {
        // Both passes receive the whole list and differ only in the flag. The same button is
        // reused and is neither initialised nor given a parent here, so creation and teardown stay
        // out of the figure.
        cVXLegacyControl::InterpretPropertiesVXWinBtn(button->AsIVXWin(), properties, true);
        cVXLegacyControl::InterpretPropertiesVXWinBtn(button->AsIVXWin(), properties, false);
    }
}
BENCHMARK(BM_ButtonReaderPasses);

} // namespace

BENCHMARK_MAIN();
