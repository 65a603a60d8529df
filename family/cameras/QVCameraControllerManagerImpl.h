#pragma once

#include <cstdint>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "family/cameras/QVCameraControllerManager.h"
#include "framework/KJAutoRefCount.h"

namespace nVXCommandParser {
class cIFileParser;
} // namespace nVXCommandParser

class cIQVCameraParserState;

// The camera controller manager (class id 0x6AFA13BE) behind cIQVCameraControllerManager. It counts its own
// references with a plain integer; the behaviour-type word keeps only the has-output-connections flag.
//
// Ownership: one reference on every listed controller, the last controller, the device map, the update
// target, the file parser and the parser state. A listed controller holds a reference on the manager, so
// the owner breaks that cycle after Shutdown by removing every controller (last index first) before it
// drops its own reference. Main thread only.
class cQVCameraControllerManager
    : public nVXEvent::cAbstractBehaviorTypeT<cIQVCameraControllerManager, nVXEvent::cRefSingleThreaded> {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<cIQVCameraControllerManager, nVXEvent::cRefSingleThreaded>;

public:
    static constexpr uint32_t kCLSID = cIQVCameraControllerManager::kManagerCLSID;
    // The longest step handed to a controller by one Update.
    static constexpr uint32_t kMaxElapsedMilliseconds = 100;

    cQVCameraControllerManager();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // The last Release cuts the manager's wires and deletes it.
    uint32_t Release() override;
    // Passes the current controller's ViewerUpdated on, and tells every controller about the window's
    // activation (canvas event codes 1 and 2).
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;

    bool Init() override;
    // Stops reading the script: its file parser and the watcher of its folder are shut down, so changes
    // are no longer read and SetConfigPath does nothing until the next Init. The controllers stay listed
    // (see the class comment).
    bool Shutdown() override;
    // Reads the script at `path` and watches its folder; a later call replaces the path (the earlier
    // script is neither read again nor watched).
    void SetConfigPath(const cKJString& path) override;
    void SetControllerToNext() override;
    void SetControllerToPrev() override;
    // An index below -1 or past the list does nothing.
    void SetCurrentController(int32_t index) override;
    bool SetCurrentController(const char* name) override;
    // Null does nothing.
    void AddController(cIQVCameraGenericController* controller) override;
    // An index outside the list does nothing. Removing a controller before the current one keeps the same
    // controller current.
    void RemoveController(int32_t index) override;
    void SetUpdateTarget(nVXSceneGraph::cIViewerRefNode* target) override;
    void Update(uint32_t elapsedMilliseconds) override;
    void Suspend() override;
    void Resume() override;
    bool DoMessage(const cVXMessage& message) override;
    // Does nothing without an update target.
    void SetFillColor(uint8_t red, uint8_t green, uint8_t blue) override;
    bool SaveToStream(cIVXOStream& stream) override;
    // False, with no controller changed, for another version, an unknown name or a stream that ends early.
    bool LoadFromStream(cIVXIStream& stream) override;
    void AddControllerType(const char* typeName, uint32_t classID) override;
    nVXSceneGraph::cIViewerRefNode* UpdateTarget() const override;
    uint32_t NumControllers() const override;
    int32_t IndexOfController(const char* name) const override;
    cIQVCameraGenericController* Controller(int32_t index) const override;
    cIQVCameraGenericController* CurrentController() const override;
    int32_t CurrentControllerIndex() const override;
    bool IsSuspended() const override;
    cIQVCameraGenericController* LastController() const override;

    // Makes a new input device map filled by the current controller; with none current the old map stays.
    void CreateDeviceMap();
    // The parser state, borrowed; null before Init.
    cIQVCameraParserState* ParserState() const { return mParserState; }
    // The file parser that reads and watches the script, borrowed; null before Init and after Shutdown.
    nVXCommandParser::cIFileParser* FileParser() const { return mFileParser; }

private:
    ~cQVCameraControllerManager() override;

    // Re-reads the script and applies its definitions.
    void ReadScript();
    // A command parser with the parser state's commands and a file parser over it (mFileParser).
    void MakeScriptParser();
    // Shuts the file parser down, with the watcher of the script's folder, and forgets the path.
    void StopScriptParser();

    uint32_t mRefCount = 0;
    uint32_t mSuspendCount = 0;
    std::vector<cKJAutoRefCount<cIQVCameraGenericController>> mControllers;
    int32_t mCurrentIndex = -1;
    cKJAutoRefCount<nVXEvent::cIInputDeviceMap> mDeviceMap;
    cKJAutoRefCount<nVXSceneGraph::cIViewerRefNode> mUpdateTarget;
    cKJAutoRefCount<nVXCommandParser::cIFileParser> mFileParser;
    cKJAutoRefCount<cIQVCameraParserState> mParserState;
    cKJAutoRefCount<cIQVCameraGenericController> mLastController;
    bool mHasConfigPath = false;
};

cIVXUnknown* VXCOM_CreatecQVCameraControllerManager();
uint32_t VXCOM_cQVCameraControllerManagerCLSID();
