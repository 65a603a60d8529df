// The program's entry: the command line, the two process-wide objects and the framework's run.

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "app/core/application/JQAppFW.h"
#include "app/core/application/JQFramework.h"
#include "app/core/application/JQWinMain.h"
#include "family/charcore/outfits/QVOutfitRandom.h"
#include "framework/KJAutoRefCount.h"
#include "system/KJCmdLine.h"
#include "system/KJMemoryReport.h"

HINSTANCE g_Instance = nullptr;

namespace {

// Both exist from program start; the report is switched off unless the command line asks for it.
cKJMemoryReport sMemoryReport;
cKJMemoryHook sMemoryHook("JQAppFW");

nPendra::tApplicationMaker sApplicationMaker = nullptr;

nPendra::cJQAppFW* MakeApplication() {
    return sApplicationMaker != nullptr ? sApplicationMaker()
                                        : new nPendra::cJQAppFW(nPendra::cJQAppFW::kServiceID, "");
}

// The holders of the two singletons, filled once each. The objects themselves are never destroyed: the
// services the framework still holds at the end of the process use objects of other libraries that the
// end of the process destroys first.
struct tHolders {
    std::once_flag frameworkOnce;
    std::once_flag applicationOnce;
    cKJAutoRefCount<nPendra::cJQFramework> framework;
    cKJAutoRefCount<nPendra::cJQAppFW> application;
};

tHolders& Holders() {
    static tHolders& sHolders = *new tHolders();
    return sHolders;
}

// A test-only seam: VX_TEST_OUTFIT_SEED (decimal) seeds the outfit generator, so that a test driving the
// program from outside sees the same random characters in every run. Without it the generator keeps its
// clock seed. A value that is not a whole decimal number is ignored.
void SeedOutfitsForTesting() {
    const char* text = std::getenv("VX_TEST_OUTFIT_SEED");
    if (text == nullptr || *text == '\0') {
        return;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long seed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || *text == '-' || seed > 0xFFFFFFFFull) {
        return;
    }
    nQVMKRCore::SetOutfitRandomSeed(uint32_t(seed));
}

} // namespace

namespace nPendra {

void SetApplicationMakerForTesting(tApplicationMaker maker) {
    sApplicationMaker = maker;
}

} // namespace nPendra

int WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR commandLineText, int /*show*/) {
    // 1.
    auto* commandLine = new cKJCmdLine(commandLineText != nullptr ? commandLineText : "");
    g_Instance = instance;
    // 2.
    if (!commandLine->IsSwitchPresent("memoryReport")) {
        sMemoryReport.Disable();
    }
    SeedOutfitsForTesting();
    // 3. and 4.
    tHolders& holders = Holders();
    std::call_once(holders.frameworkOnce, [&] { holders.framework = new nPendra::cJQFramework(); });
    std::call_once(holders.applicationOnce, [&] { holders.application = MakeApplication(); });
    // 5.
    const int result = nPendra::cJQFramework::JQStart(holders.framework, holders.application, *commandLine);
    // 6.
    holders.application = nullptr;
    holders.framework = nullptr;
    delete commandLine;
    return result;
}
