// Runs the fuzz input as a camera definition script: the camera parser state's commands on a command
// parser, then the definitions made into controllers of a camera controller manager, each updated and
// switched to. The manager's camera state written to a stream must load into a manager of the same
// script, and what that one writes at once must load and write the same bytes again. Bad scripts may fail
// with the parser's error, never crash, hang or allocate more than their size allows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserCOMDirector.h"
#include "cmdparser/VXCommandParserError.h"
#include "event/VXEventCOMDirector.h"
#include "event/VXEventSystemService.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/QVCameraGenericController.h"
#include "family/cameras/QVCameraParserState.h"
#include "files/KJNullStream.h"
#include "files/KJSerializableStream.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "framework/VXMessageServer2.h"
#include "fuzz/RecordFuzzSupport.h"

namespace {

using recordfuzz::Check;

struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetEventCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXCommandParserCOMDllDirector());
        KJGetCOMDllDirector()->AddDirector(GetQVCameraCOMDirector());
        Check(framework.COM().RealInit());
        Check(framework.AddSystemService(events));
        Check(framework.AddSystemService(server));
    }
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<nVXEvent::cEventSystemService> events{new nVXEvent::cEventSystemService()};
    cKJAutoRefCount<cVXMessageServer2> server{new cVXMessageServer2()};
};

// A manager holding the controllers the script defines.
cKJAutoRefCount<cIQVCameraControllerManager> ManagerOf(const std::string& script) {
    cKJAutoRefCount<cIQVCameraControllerManager> manager;
    Check(VXCOM()->GetClassObject(cIQVCameraControllerManager::kManagerCLSID,
                                  cIQVCameraControllerManager::kIID, manager.AsPPVoidParam()) &&
          manager != nullptr);
    Check(manager->Init());
    cKJAutoRefCount<nVXCommandParser::cBaseParser> parser(new nVXCommandParser::cBaseParser());
    parser->SetStream(new cKJNullOStream());
    parser->Init(false);
    cKJAutoRefCount<cIQVCameraParserState> state;
    Check(VXCOM()->GetClassObject(cQVCameraParserState::kCLSID, cIQVCameraParserState::kIID,
                                  state.AsPPVoidParam()) &&
          state != nullptr);
    state->Init();
    state->RegisterCommands(parser);
    std::vector<char> text(script.begin(), script.end());
    text.push_back('\0');
    try {
        parser->ParseFileRaw(text.data(), static_cast<uint32_t>(script.size()), "cameras.txt");
    } catch (const nVXCommandParser::cError&) {
    }
    state->AddControllersToManager(manager);
    parser->Shutdown();
    return manager;
}

void TearDown(cIQVCameraControllerManager& manager) {
    manager.Shutdown();
    for (int32_t i = static_cast<int32_t>(manager.NumControllers()) - 1; i >= 0; --i) {
        manager.RemoveController(i);
    }
}

std::vector<uint8_t> Saved(cIQVCameraControllerManager& manager, bool* ok) {
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    *ok = manager.SaveToStream(*stream->AsIVXOStream());
    if (!*ok || stream->GetDataStart() == nullptr) {
        return {};
    }
    return std::vector<uint8_t>(stream->GetDataStart(), stream->GetDataStart() + stream->GetCurrentSize());
}

// The state loaded into a manager of the same script and saved again at once.
std::vector<uint8_t> LoadedAndSaved(const std::string& script, const std::vector<uint8_t>& state) {
    cKJAutoRefCount<cIQVCameraControllerManager> manager = ManagerOf(script);
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    stream->SetVoid(state.data(), static_cast<uint32_t>(state.size()));
    const bool loaded = manager->LoadFromStream(*stream->AsIVXIStream());
    if (!loaded) {
        recordfuzz::Dump("the saved camera state", state);
    }
    Check(loaded);
    bool saved = false;
    std::vector<uint8_t> again = Saved(*manager, &saved);
    Check(saved);
    TearDown(*manager);
    return again;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Environment* sEnvironment = new Environment();
    (void)sEnvironment;
    recordfuzz::cInputScope scope(size);
    const std::string script(reinterpret_cast<const char*>(data), size);
    cKJAutoRefCount<cIQVCameraControllerManager> manager = ManagerOf(script);
    for (uint32_t i = 0; i < manager->NumControllers(); ++i) {
        manager->SetCurrentController(static_cast<int32_t>(i));
        manager->Update(33);
        manager->Update(1000);
    }
    bool saved = false;
    const std::vector<uint8_t> first = Saved(*manager, &saved);
    if (saved) {
        // A loaded camera glides in from afar to its restored place, so only a state saved right after a
        // load must come back byte for byte.
        const std::vector<uint8_t> second = LoadedAndSaved(script, first);
        Check(LoadedAndSaved(script, second) == second);
    }
    TearDown(*manager);
    return 0;
}
