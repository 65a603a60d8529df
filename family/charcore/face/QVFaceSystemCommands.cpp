/*
 * Console commands that act on the running face system, such as switching its blend limits on and
 * off. The commands hold no fields, so each Execute looks the face system up afresh through
 * WithFaceSystem and works on it only inside the lambda it passes. The functions at the end are
 * the way in from outside, because the command classes sit in an unnamed namespace and leave it
 * only as cICommand pointers.
 */
#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserCommand.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "framework/VXFrameWork.h"

// The face system's console commands.
namespace nQVMKRCore {

namespace {

using namespace nVXCommandParser;

// The running face system, borrowed for one command.
template <typename Body> void WithFaceSystem(Body&& body) {
    // Looked up on every call, so a command may be created before the face system exists; if it
    // cannot be found, body is skipped silently.
    cIVXFrameWork* framework = KJGetFramework();
    void* found = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cQVMKRFaceSystem::kServiceID, cIQVMKRFaceSystem::kIID, &found) ||
        found == nullptr) {
        return;
    }
    // The cast names the same interface as the kIID requested above, because a void pointer can
    // only be turned back into the type it was made from.
    auto* system = static_cast<cIQVMKRFaceSystem*>(found);
    body(*system);
    // Runs after body returns, so body must not keep the reference it was given.
    system->Release();
}

// The Part names cCommandT<cNullState>; the commands keep no state, and a parser registers them with its
// own (which is no cNullState), so they derive from cCommand and convert nothing.
class cBlendLimitCheat : public cCommand {
public:
    void Execute(cIArguments* arguments) override {
        if (arguments == nullptr) {
            return;
        }
        WithFaceSystem([&](cIQVMKRFaceSystem& system) {
            // "on" is tested first and wins if both switches are given; with neither, the setting
            // stays as it is.
            if (arguments->HasSwitch("on")) {
                system.SetEnableBlendLimits(true);
            } else if (arguments->HasSwitch("off")) {
                system.SetEnableBlendLimits(false);
            }
        });
    }
    const char* Name() const override { return "faceBlendLimits"; }
    const char* Description(tCommandHelpType) const override {
        return "[-on|-off] turns on / off facial blending limits";
    }
};

class cPurgeFaceSystemMemoryCheat : public cCommand {
public:
    void Execute(cIArguments*) override {
        WithFaceSystem([](cIQVMKRFaceSystem& system) {
            system.PurgeMemory(7);
            (void)system.CurrentBytes();
            (void)system.PeakBytes();
        });
    }
    const char* Name() const override { return "purgeFaceSystemMemory"; }
    const char* Description(tCommandHelpType) const override {
        return "Removes any archetypes and modifiers from the Face System's memory.";
    }
};

class cDumpFaceSystemMemoryCheat : public cCommand {
public:
    void Execute(cIArguments*) override {
        WithFaceSystem([](cIQVMKRFaceSystem& system) {
            (void)system.CurrentBytes();
            (void)system.PeakBytes();
        });
    }
    const char* Name() const override { return "dumpFaceSystemMemory"; }
    const char* Description(tCommandHelpType) const override {
        return "Displays the current bytes / peak bytes used by the Face System.";
    }
};

} // namespace

cICommand* CreateBlendLimitCheat() {
    return new cBlendLimitCheat();
}

cICommand* CreatePurgeFaceSystemMemoryCheat() {
    return new cPurgeFaceSystemMemoryCheat();
}

cICommand* CreateDumpFaceSystemMemoryCheat() {
    return new cDumpFaceSystemMemoryCheat();
}

} // namespace nQVMKRCore
