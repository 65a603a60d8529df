#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserCOMDirector.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/config/QVConfigurationManager.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "host/VXProcessLock.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageEvents.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeDirect3D.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXWindowTestHost.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

// The configuration over the real graphics module: the device graphic system and its devices on the
// emulation's Direct3D behind MultiAdapterDirect3D (as many adapters as a test asks, each carrying a card of
// the test's choosing and drawing on Mesa's llvmpipe), the device canvas on the X server of xvfb-run, the
// global property set, and the sample game's installation with its graphics rules.
//
// The current-device helpers keep the first graphic system they find for the rest of the program, and this
// program's other tests give them a stand-in: so every test body runs in a fresh copy of the program (a death
// test in the "threadsafe" style re-executes the program for that test alone). Its checks print what failed
// and the copy exits 0 only when all of them held.
namespace nQVConfigRealGraphics {

inline int& Failures() {
    static int failures = 0;
    return failures;
}

inline void Check(bool holds, const std::string& what) {
    if (!holds) {
        ++Failures();
        std::fprintf(stderr, "failed: %s\n", what.c_str());
    }
}

template <class Got, class Want> void CheckEqual(const Got& got, const Want& want, const std::string& what) {
    if (got == want) {
        return;
    }
    std::ostringstream text;
    text << what << " (got " << got << ", want " << want << ")";
    Check(false, text.str());
}

#define RG_CHECK(condition) ::nQVConfigRealGraphics::Check((condition), #condition)
#define RG_CHECK_EQ(got, want) ::nQVConfigRealGraphics::CheckEqual((got), (want), #got " == " #want)
// A check the rest of the body needs.
#define RG_REQUIRE(condition)                                                                                \
    if (!(condition)) {                                                                                      \
        std::fprintf(stderr, "required: %s\n", #condition);                                                  \
        std::fflush(stderr);                                                                                 \
        std::_Exit(100);                                                                                     \
    }

[[noreturn]] inline void Finish() {
    std::fflush(stderr);
    std::_Exit(Failures() == 0 ? 0 : 1);
}

// Runs `body` in a fresh copy of the program; the test fails with the copy's report unless every check held.
inline void InFreshProgram(const std::function<void()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            Finish();
        },
        ::testing::ExitedWithCode(0), "");
}

// A card as the adapters carry them: vendor, chipset, description and the driver's build (6.14.10.<build>).
struct Card {
    uint32_t vendor;
    uint32_t chipset;
    const char* description;
    uint16_t build;
};

inline constexpr Card kRadeon9600{0x1002, 0x4150, "RADEON 9600", 6458};
inline constexpr Card kGeForceFX5200{0x10DE, 0x0322, "NVIDIA GeForce FX 5200", 5673};
inline constexpr Card kIntel865G{0x8086, 0x2572, "Intel(R) 82865G Graphics Controller", 4300};

// The sample rules, with drivers before 6.14.10.5000 refused.
inline constexpr const char* kRefuseOldDrivers = "if (compareDriverBuild(6.14.10.5000) > 0)\n"
                                                 "    uintProp configParserErrorCode 1\n"
                                                 "endif\n";

// A framework with the event system, the Win32 side and a command line the test fills.
class CommandLineFrameWorkW32 : public vx::testing::EventFrameWorkW32 {
public:
    cKJCmdLine* CommandLine() override { return &commandLine; }
    cKJCmdLine commandLine;
};

inline std::string XInputLockName() {
    const char* display = std::getenv("DISPLAY");
    return std::string("XInputTest") + (display != nullptr ? display : "");
}

// The program's pieces, started as the application starts them. Lives until the copy of the program exits.
struct Program {
    std::unique_ptr<vx::host::ProcessLock> lock;
    CommandLineFrameWorkW32* framework = nullptr;
    vx::testing::MultiAdapterDirect3D* direct3D = nullptr;
    nVXGraphic4::cCanvasW32* canvas = nullptr;
    nVXGraphic4::cGraphicSystemDX* system = nullptr;
    cVXPropertyManager* properties = nullptr;
    std::unique_ptr<vx::testing::SampleGameHome> home;
    std::unique_ptr<cQVSampleGameApp> app;

    std::string RulesPath() const { return home->Layout().resDir + "Config/Graphics Rules.sgr"; }
    // The sample rules followed by `extra`.
    void WriteRules(const std::string& extra) const {
        std::ofstream file(RulesPath(), std::ios::trunc);
        file << nQVSampleGame::GraphicsRulesScript() << extra;
        file.close();
        RG_REQUIRE(static_cast<bool>(file));
    }
    void AddSwitch(const char* argument) const {
        framework->commandLine.InsertArgument(cKJString(argument), framework->commandLine.argc());
    }
    // A fresh, empty global property set.
    void ReplaceProperties() {
        if (properties != nullptr) {
            framework->RemoveSystemService(properties);
            properties->Release();
        }
        properties = new cVXPropertyManager();
        properties->AddRef();
        RG_REQUIRE(framework->AddSystemService(properties));
        KJ::ResetServiceCaches();
    }
    int32_t IndexOf(const nVXGraphic4::cIDevice* device) const {
        for (int32_t i = 0; i < system->NumDevices(); ++i) {
            if (system->Device(i) == device) {
                return i;
            }
        }
        return -1;
    }
    template <class Any> bool Global(const char* key, Any& value) const {
        return properties->Value(ibasic_string<char>(key), &value);
    }
};

inline void PutCards(vx::testing::MultiAdapterDirect3D& direct3D, const std::vector<Card>& cards) {
    direct3D.cards.clear();
    for (size_t i = 0; i < cards.size(); ++i) {
        vx::testing::MultiAdapterDirect3D::Card& card = direct3D.cards[static_cast<UINT>(i)];
        card.vendorId = cards[i].vendor;
        card.deviceId = cards[i].chipset;
        card.description = cards[i].description;
        card.driverVersion = (int64_t{6} << 48) | (int64_t{14} << 32) | (int64_t{10} << 16) | cards[i].build;
    }
}

// Starts the program over `adapters` adapters (by default one per card); adapters past the cards are the
// real adapter as it is. With no adapters at all the graphic system makes the emulation's own Direct3D object,
// which shows the real adapter of each display with its memory.
inline Program StartProgram(const std::vector<Card>& cards, size_t adapters = 0) {
    adapters = adapters == 0 ? cards.size() : adapters;
    Program program;
    program.lock = std::make_unique<vx::host::ProcessLock>(XInputLockName());
    RG_REQUIRE(program.lock->Acquire());
    // This program's tests of a lone device put SDL on its offscreen driver for the rest of the run, and the
    // copy inherits that; these tests need the X server's windows and display modes.
    unsetenv("SDL_VIDEODRIVER");
    RG_REQUIRE(vx::testing::SDLHost().Ready());
    program.framework = new CommandLineFrameWorkW32();
    KJSetFramework(program.framework);
    program.framework->commandLine.InsertArgument(cKJString("Sample"), 0);
    KRN::SetEventSource(vx::testing::SDLHost().source.get());
    KRN::SetDisplayServices(vx::testing::SDLHost().display.get());
    KRN::SetWindowFactory(vx::testing::SDLHost().windows.get());
    KRN::SetKeyboardLayout(vx::testing::SDLHost().layout.get());
    GameDisplay::ResetForTesting();
    KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector());
    KJGetCOMDllDirector()->AddDirector(GetVXCommandParserCOMDllDirector());
    nQVSampleGame::AddComponentDirectors();
    RG_REQUIRE(program.framework->COM().RealInit());
    program.home = std::make_unique<vx::testing::SampleGameHome>();
    RG_REQUIRE(program.home->Ok());
    program.app = std::make_unique<cQVSampleGameApp>(program.home->Layout());
    program.app->SetUpDirectories();
    program.framework->SetApplication(program.app.get());

    if (adapters != 0) {
        program.direct3D = new vx::testing::MultiAdapterDirect3D(static_cast<UINT>(adapters));
        RG_REQUIRE(program.direct3D->Ok());
        PutCards(*program.direct3D, cards);
        // Only the window's state is asked of the devices here; the calls need not be kept.
        program.direct3D->record = false;
        program.direct3D->Install();
        nVXGraphic4::cGraphicSystemDX::SetDirect3DCreate(&vx::testing::MultiAdapterDirect3D::Create);
    }
    RG_REQUIRE(GetVXGraphic4COMDllDirector()->OnStart(&program.framework->COM()));
    void* out = nullptr;
    RG_REQUIRE(program.framework->GetSystemService(nVXGraphic4::cICanvas::kServiceID,
                                                   nVXGraphic4::cICanvasW32::kIID, &out));
    program.canvas = static_cast<nVXGraphic4::cCanvasW32*>(static_cast<nVXGraphic4::cICanvasW32*>(out));
    program.canvas->Release();
    RG_REQUIRE(program.framework->GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                                   nVXGraphic4::cIGraphicSystemDX::kIID, &out));
    program.system =
        static_cast<nVXGraphic4::cGraphicSystemDX*>(static_cast<nVXGraphic4::cIGraphicSystemDX*>(out));
    program.system->Release();
    RG_REQUIRE(program.canvas->Init());
    program.canvas->SetClientAreaSize(160, 120);
    program.canvas->Show(nVXGraphic4::cCanvasW32::kStyleCaption);
    RG_REQUIRE(program.system->Init());
    RG_REQUIRE(adapters != 0 ? program.system->NumDevices() == static_cast<int32_t>(adapters)
                              : program.system->NumDevices() > 0);
    program.ReplaceProperties();
    QV::ResetServiceCaches();
    return program;
}

} // namespace nQVConfigRealGraphics
