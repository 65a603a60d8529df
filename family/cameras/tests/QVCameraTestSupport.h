#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserCOMDirector.h"
#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "event/VXEventCOMDirector.h"
#include "event/VXEventHeader.h"
#include "event/VXEventSystemService.h"
#include "event/VXInputDeviceMap.h"
#include "event/tests/VXEventTestSupport.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/QVCameraGenericControllerBase.h"
#include "family/cameras/QVCameraParserState.h"
#include "files/KJStream.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXMessageServer2.h"
#include "resdb/VXPersistDirectoryWatcher.h"

namespace vx::testing {

using Bytes = std::vector<uint8_t>;

// The calls a recording controller saw, "<name> <call>", shared by every controller of a test.
inline EventTrace& CameraTrace() {
    static EventTrace sTrace;
    return sTrace;
}

// A controller over the generic base that notes the calls the manager and the script make, then does what
// the base does. It keeps every device map it was given, so that each new map has an address of its own.
class RecordingController : public cQVCameraGenericController {
    using tBase = cQVCameraGenericController;

public:
    explicit RecordingController(const char* name = "", bool* alive = nullptr) : mAlive(alive) {
        SetName(name);
        if (mAlive != nullptr) {
            *mAlive = true;
        }
    }

    void SetActive(bool active, nVXSceneGraph::cIViewerRefNode* target) override {
        Note(std::string("SetActive ") + (active ? "1" : "0"));
        tBase::SetActive(active, target);
    }
    void ConnectTarget(uint32_t attribute, nVXEvent::cIAbstractBehaviorType* target,
                       uint32_t targetAttribute) override {
        Note("Connect " + Hex(attribute));
        tBase::ConnectTarget(attribute, target, targetAttribute);
    }
    void DisconnectTarget(uint32_t attribute, nVXEvent::cIAbstractBehaviorType* target,
                          uint32_t targetAttribute) override {
        Note("Disconnect " + Hex(attribute));
        tBase::DisconnectTarget(attribute, target, targetAttribute);
    }
    void FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const override {
        Note("FillDeviceMap");
        maps.emplace_back(&map);
        tBase::FillDeviceMap(map);
    }
    void SetFocus(bool focus) override { Note(std::string("SetFocus ") + (focus ? "1" : "0")); }
    void OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode* target) override {
        Note(std::string("OnUpdateTargetSet ") + (target == nullptr ? "null" : "node"));
    }
    void Update(uint32_t elapsed, nVXSceneGraph::cIViewerRefNode* target) override {
        Note("Update " + std::to_string(elapsed));
        tBase::Update(elapsed, target);
    }
    void SetCameraSpec(const cQVCameraSpec& definition) override {
        Note("SetCameraSpec");
        definitions.push_back(definition);
        tBase::SetCameraSpec(definition);
    }
    bool Shutdown() override {
        Note("Shutdown");
        return tBase::Shutdown();
    }
    bool SaveToStream(cIVXOStream& stream) override {
        Note("Save");
        return stream.SetUint32(savedState);
    }
    bool LoadFromStream(cIVXIStream& stream) override {
        Note("Load");
        return stream.GetUint32(savedState);
    }
    bool DoMessage(cIVXMessage2* message) override {
        Note("DoMessage " + Hex(message->GetType()));
        return tBase::DoMessage(message);
    }
    bool HandleRequest(uint32_t attribute, uint32_t, const nVXEvent::cIEventHeader& body) override {
        std::string entry = "Request " + Hex(attribute);
        if (body.TypeID() == nVXEvent::cVector2iEvent::kTypeID) {
            const auto& position = static_cast<const nVXEvent::cVector2iEvent&>(body).value;
            entry += " (" + std::to_string(position[0]) + "," + std::to_string(position[1]) + ")";
        }
        Note(entry);
        return answer;
    }

    nVXEvent::cIAbstractBehaviorType* Behavior() {
        return static_cast<nVXEvent::cIAbstractBehaviorType*>(this);
    }

    mutable std::vector<cKJAutoRefCount<nVXEvent::cIInputDeviceMap>> maps;
    std::vector<cQVCameraSpec> definitions;
    uint32_t savedState = 0;
    bool answer = true;

protected:
    ~RecordingController() override {
        if (mAlive != nullptr) {
            *mAlive = false;
        }
    }

private:
    void Note(const std::string& call) const { CameraTrace().push_back(std::string(Name()) + " " + call); }

    bool* mAlive;
};

// Collects what is written, little-endian.
class ByteOStream : public cKJOStream {
public:
    bool Flush() override { return true; }
    bool SetVoid(const void* bytes, uint32_t count) override {
        const auto* first = static_cast<const uint8_t*>(bytes);
        mBytes.insert(mBytes.end(), first, first + count);
        return true;
    }
    bool GetError() override { return false; }
    Bytes mBytes;
};

// Reads a byte vector; a read past the end fails without moving.
class ByteIStream : public cKJIStream {
public:
    explicit ByteIStream(Bytes bytes) : mBytes(std::move(bytes)) {}
    bool Skip(uint32_t count) override { return GetVoid(nullptr, count); }
    bool GetVoid(void* bytes, uint32_t count) override {
        if (mBytes.size() - mPosition < count) {
            mError = true;
            return false;
        }
        if (bytes != nullptr && count != 0) {
            std::memcpy(bytes, mBytes.data() + mPosition, count);
        }
        mPosition += count;
        return true;
    }
    bool GetError() override { return mError; }
    Bytes mBytes;
    size_t mPosition = 0;
    bool mError = false;
};

// What a test program's director chain adds: the event library's classes (the input device map), the
// command parser, the cameras, the folder watcher, and a recording controller under the smooth
// controller's class id, which the script's built-in types name.
class CameraTestDirector : public cKJCOMDllDirector {
public:
    CameraTestDirector() {
        AddCls(VXCOM_cVXPersistDirectoryWatcherCLSID(), VXCOM_CreatecVXPersistDirectoryWatcher);
        AddCls(cQVCameraParserState::kSmoothControllerCLSID, &CreateRecordingController);
    }
    uint32_t GetDirectorID() override { return 0x7E57CA01; }

    static cIVXUnknown* CreateRecordingController() {
        return static_cast<nVXEvent::cIAbstractBehaviorType*>(new RecordingController());
    }
};

// A framework with the log capture, the event system service, the second-generation message server and the
// directors above.
class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static CameraTestDirector sDirector;
        static const bool sChained = [] {
            KJGetCOMDllDirector()->AddDirector(GetEventCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXCommandParserCOMDllDirector());
            // Chained before the cameras' director, so that the recording controller answers the smooth
            // controller's class id in these tests.
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            KJGetCOMDllDirector()->AddDirector(GetQVCameraCOMDirector());
            return true;
        }();
        (void)sChained;
        CameraTrace().clear();
        ASSERT_TRUE(mLogging.Framework().COM().RealInit());
        ASSERT_TRUE(mLogging.Framework().AddSystemService(mEvents));
        ASSERT_TRUE(mLogging.Framework().AddSystemService(mServer));
    }
    void TearDown() override {
        mServer->OnTick(0);
        mLogging.Framework().RemoveSystemService(mServer);
        mLogging.Framework().RemoveSystemService(mEvents);
        mLogging.Framework().COM().RealShutdown();
        KJ::ResetServiceCaches();
        CameraTrace().clear();
    }

    // A manager made by its class id, initialised.
    cKJAutoRefCount<cQVCameraControllerManager> MakeManager() {
        cKJAutoRefCount<cIQVCameraControllerManager> manager;
        EXPECT_TRUE(VXCOM()->GetClassObject(cIQVCameraControllerManager::kManagerCLSID,
                                            cIQVCameraControllerManager::kIID, manager.AsPPVoidParam()));
        if (manager == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(manager->Init());
        return static_cast<cQVCameraControllerManager*>(static_cast<cIQVCameraControllerManager*>(manager));
    }
    // The owner's teardown: Shutdown, then every controller removed, last index first.
    static void TearDownManager(cIQVCameraControllerManager& manager) {
        manager.Shutdown();
        for (int32_t i = static_cast<int32_t>(manager.NumControllers()) - 1; i >= 0; --i) {
            manager.RemoveController(i);
        }
    }
    static cQVCameraParserState& StateOf(const cQVCameraControllerManager& manager) {
        return *dynamic_cast<cQVCameraParserState*>(manager.ParserState());
    }
    static EventTrace TakeTrace() {
        EventTrace trace = CameraTrace();
        CameraTrace().clear();
        return trace;
    }

    LoggingFrameWork mLogging;
    cKJAutoRefCount<nVXEvent::cEventSystemService> mEvents{new nVXEvent::cEventSystemService()};
    cKJAutoRefCount<cVXMessageServer2> mServer{new cVXMessageServer2()};
};

} // namespace vx::testing
