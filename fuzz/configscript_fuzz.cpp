// Runs the fuzz input as the graphics rules script ("Graphics Rules.sgr" of the program's data folder)
// through the configuration manager for a scripted RADEON 9600, as the manager runs it for each device:
// a state gathered, cleared and keyed, the script parsed, and when it ran through, the option settings
// made properties. Bad scripts may fail with the parser's error, never crash, hang or allocate more
// than their size allows.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cmdparser/VXCommandParserCOMDirector.h"
#include "cmdparser/VXCommandParserError.h"
#include "family/config/QVConfigParserState.h"
#include "family/config/QVConfigurationManager.h"
#include "framework/KJCOMDllDirector.h"
#include "fuzz/RecordFuzzSupport.h"
#include "shell/KRNStringFile.h"
#include "system/KJCmdLine.h"
#include "testing/VXScriptedDevice.h"

namespace {

using recordfuzz::Check;

class cCommandLineFrameWork : public vx::testing::FakeFrameWork {
public:
    cKJCmdLine* CommandLine() override { return &mCommandLine; }
    cKJCmdLine mCommandLine;
};

vx::testing::ScriptedAdapter Radeon() {
    vx::testing::ScriptedAdapter adapter;
    adapter.vendorId = 0x1002;
    adapter.deviceId = 0x4150;
    adapter.description = "RADEON 9600";
    adapter.driverVersion[0] = 6;
    adapter.driverVersion[1] = 14;
    adapter.driverVersion[2] = 10;
    adapter.driverVersion[3] = 6458;
    adapter.videoMemoryMiB = 128;
    adapter.caps = vx::testing::ShaderCaps(2, 0, 2, 0);
    adapter.monitorAspect = 1.3333334f;
    return adapter;
}

struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXCommandParserCOMDllDirector());
        Check(framework.COM().RealInit());
        framework.mCommandLine.InsertArgument(cKJString("Sample"), 0);
        const char* tmp = ::getenv("RECORDFUZZ_DIR") != nullptr ? ::getenv("RECORDFUZZ_DIR") : "/dev/shm";
        folder = std::string(tmp) + "/configscript_fuzz_" + std::to_string(::getpid());
        Check(std::system(("mkdir -p '" + folder + "/Config'").c_str()) == 0);
        KRN::SetResourcesFolder(folder);
        static const std::string sFolder = folder;
        std::atexit([] { (void)!std::system(("rm -rf '" + sFolder + "'").c_str()); });
        rules = folder + "/Config/Graphics Rules.sgr";
        device = new vx::testing::ScriptedDevice(Radeon(), framework);
        Check(device->Ok());
    }
    cCommandLineFrameWork framework;
    std::string folder;
    std::string rules;
    vx::testing::ScriptedDevice* device = nullptr;
    cQVConfigurationManager manager;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Environment* sEnvironment = new Environment();
    Environment& environment = *sEnvironment;
    FILE* file = std::fopen(environment.rules.c_str(), "wb");
    Check(file != nullptr);
    Check(size == 0 || std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    recordfuzz::cInputScope scope(size);
    cQVConfigParserState state;
    state.mDevice = environment.device;
    state.mDeviceNumber = 0;
    state.GatherInformation(0, *environment.device);
    state.ClearState();
    state.SetKey();
    bool ranThrough = true;
    try {
        environment.manager.ParseConfigFile(state);
    } catch (const nVXCommandParser::cError&) {
        ranThrough = false;
    }
    if (ranThrough) {
        for (cQVOption& option : state.mOptions) {
            option.mDefaultSetting = option.mCurrentSetting;
        }
        state.ConvertOptionSettingsToProps(false);
        state.ConvertOptionSettingsToProps(true);
    }
    return 0;
}
