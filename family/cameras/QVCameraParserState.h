#pragma once

#include <cstdint>
#include <vector>

#include "cmdparser/VXCommandParserCommand.h"
#include "family/cameras/QVCameraDefinition.h"
#include "framework/KJUnknown.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"

class cIQVCameraControllerManager;

namespace nVXCommandParser {
class cIBaseParser;
} // namespace nVXCommandParser

// The state of the camera definition script: the table of controller type names, the commands of the
// script, the definitions a run collected, and the step that turns them into controllers of the manager.
class cIQVCameraParserState : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8B131547;

    // Registers the built-in controller types; true.
    virtual bool Init() = 0;
    // Shuts down every controller of the manager the definitions were last applied to; true.
    virtual bool Shutdown() = 0;
    // Empties the list of camera definitions; the type table stays.
    virtual void Clear() = 0;
    // For each camera definition in order: the manager's controller of that name, or else a new one created
    // by the definition's class id, initialised, named and added; then the definition and one Update of 0
    // with no viewer. A definition whose class cannot be created is skipped.
    virtual void AddControllersToManager(cIQVCameraControllerManager* manager) = 0;
    // Replaces the class id of the row with exactly this name (case counts), or appends a row.
    virtual void AddControllerType(const char* typeName, uint32_t classID) = 0;
    // Makes this the parser's state and registers the script's commands with it.
    virtual void RegisterCommands(nVXCommandParser::cIBaseParser* parser) = 0;

protected:
    ~cIQVCameraParserState() = default;
};

// The parser state class (class id 0xCB12BAC8, state id 0x6D1BB1B4). Main thread only.
class cQVCameraParserState : public cKJUnknown,
                             public nVXCommandParser::cState,
                             public virtual cIQVCameraParserState {
public:
    static constexpr uint32_t kCLSID = 0xCB12BAC8;
    static constexpr uint32_t kStateID = 0x6D1BB1B4;
    // The smooth controller, whose class the built-in types name.
    static constexpr uint32_t kSmoothControllerCLSID = 0x0AF75334;
    static constexpr uint32_t kSmoothControllerIID = 0xEAF75329;

    struct cCameraType {
        cKJString mName;
        uint32_t mClassID = 0;
    };

    cQVCameraParserState();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    void Clear() override;
    void AddControllersToManager(cIQVCameraControllerManager* manager) override;
    void AddControllerType(const char* typeName, uint32_t classID) override;
    void RegisterCommands(nVXCommandParser::cIBaseParser* parser) override;

    // Creates a smooth controller (its own interface, one reference) into `out`; false when it cannot.
    virtual bool CreateNewSmoothKivos1Controller(cIVXUnknown** out);

    // The class id of a type name (exact), or 0.
    uint32_t ClassOfType(const char* typeName) const;
    // The camera definition the setting commands work on: the last one. Raises "No camera is defined"
    // when there is none.
    cQVCameraSpec& CurrentDefinition();

    std::vector<cQVCameraSpec> mDefinitions;
    std::vector<cCameraType> mTypes;

private:
    ~cQVCameraParserState() override = default;

    // The manager the definitions were last applied to; borrowed (it owns this state).
    cIQVCameraControllerManager* mManager = nullptr;
};

cIVXUnknown* VXCOM_CreatecQVCameraParserState();
uint32_t VXCOM_cQVCameraParserStateCLSID();
