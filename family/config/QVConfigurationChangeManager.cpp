/*
 * Ties the rendering targets and the configuration manager to the graphic system's current-device
 * event. Init builds new targets, obtains and starts the configuration manager, then connects this
 * object as a receiver; Shutdown disconnects, shuts both down and drops the targets. In between,
 * device events, viewer changes and camera parameters pass straight through to the targets. The
 * raw targets pointer carries one counted reference, and the forwarding calls test it for null.
 */
#include "family/config/QVConfigurationChangeManager.h"

#include "family/config/QVConfigTargets.h"
#include "family/config/QVConfigurationManager.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"

namespace {

using tGraphicSystemPtr = cKJSysServPtr<nVXGraphic4::cIGraphicSystem, nVXGraphic4::cIGraphicSystem::kIID,
                                        nVXGraphic4::cIGraphicSystem::kServiceID>;

// One id names the event at the sender and at this receiver, so HandleNotification can compare the
// incoming attribute with it directly.
constexpr uint32_t kCurrentDeviceEventID = nVXEvent::nAttributes::kCurrentDeviceEvent.id;

} // namespace

// An object destroyed without Shutdown still gives its targets back here; after a Shutdown
// DropTargets finds null and does nothing.
cQVConfigurationChangeManager::~cQVConfigurationChangeManager() {
    DropTargets();
    mConfigurationManager = nullptr;
}

bool cQVConfigurationChangeManager::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIQVConfigurationChangeManager::kIID) {
        *out = static_cast<cIQVConfigurationChangeManager*>(this);
        AddRef();
        return true;
    }
    return cAbstractBehaviorTypeT::QueryInterface(iid, out);
}

void cQVConfigurationChangeManager::HandleNotification(uint32_t attribute, uint32_t index,
                                                       const nVXEvent::cIEventHeader& body,
                                                       nVXEvent::cIAbstractBehaviorType* sender) {
    cAbstractBehaviorTypeT::HandleNotification(attribute, index, body, sender);
    // Both the attribute and the body's type have to match, because the static_cast below does no
    // check of its own.
    if (attribute != kCurrentDeviceEventID || body.TypeID() != nVXGraphic4::cDeviceEvent::kTypeID) {
        return;
    }
    switch (static_cast<const nVXGraphic4::cDeviceEvent&>(body).kind) {
    case nVXGraphic4::cDeviceEvent::kCreatedOrReset:
        if (mTargets != nullptr) {
            mTargets->InitSurfaces();
        }
        break;
    case nVXGraphic4::cDeviceEvent::kAfterCreatedOrReset:
        HandleDeviceSetup();
        break;
    case nVXGraphic4::cDeviceEvent::kAboutToShutdown:
        HandleDeviceShutdown();
        break;
    default:
        break;
    }
}

bool cQVConfigurationChangeManager::Init() {
    // 1.
    auto* targets = new cQVConfigTargets();
    // A new targets object starts with a count of 0; this reference is the one DropTargets
    // releases.
    targets->AddRef();
    DropTargets();
    mTargets = targets;
    // 2.
    mConfigurationManager = nullptr;
    // Stays false when there is no class factory or no manager object, so Init then answers false.
    bool managed = false;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(cQVConfigurationManager::kCLSID, cIQVConfigurationManager::kIID,
                            mConfigurationManager.AsPPVoidParam());
    }
    if (mConfigurationManager != nullptr) {
        managed = mConfigurationManager->Init();
    }
    // 3. A second Init must not leave two wires.
    if (const tGraphicSystemPtr system; system) {
        system->DisconnectTarget(kCurrentDeviceEventID, this, kCurrentDeviceEventID);
        system->ConnectTarget(kCurrentDeviceEventID, this, kCurrentDeviceEventID);
    }
    // 4.
    return managed && mTargets->Init();
}

bool cQVConfigurationChangeManager::Shutdown() {
    if (const tGraphicSystemPtr system; system) {
        system->DisconnectTarget(kCurrentDeviceEventID, this, kCurrentDeviceEventID);
    }
    // The targets are shut down only after the manager has succeeded, while DropTargets runs in
    // both cases. A second Shutdown in a row answers false, as the targets are gone by then.
    bool done = mConfigurationManager != nullptr && mConfigurationManager->Shutdown();
    if (done) {
        done = mTargets != nullptr && mTargets->Shutdown();
    }
    DropTargets();
    return done;
}

void cQVConfigurationChangeManager::DropTargets() {
    if (mTargets != nullptr) {
        cQVConfigTargets* targets = mTargets;
        // Cleared before Release, so that a call arriving while the targets are being destroyed
        // finds null and not a dying object.
        mTargets = nullptr;
        targets->Release();
    }
}

cIQVConfigurationManager* cQVConfigurationChangeManager::GetConfigurationManager() {
    // Still usable after Shutdown: just Init and the destructor let go of this reference.
    return mConfigurationManager;
}

void cQVConfigurationChangeManager::RegisterProperties() {
    if (mTargets != nullptr) {
        mTargets->RegisterProperties();
    }
}

void cQVConfigurationChangeManager::SetViewer(nVXSceneGraph::cIViewerRefNode* viewer) {
    if (mTargets != nullptr) {
        mTargets->SetViewer(viewer);
    }
}

nVXSceneGraph::cIDisplayListRenderStrategy* cQVConfigurationChangeManager::GetCensorRenderStrategy() {
    return mTargets != nullptr ? mTargets->GetCensorRenderStrategy() : nullptr;
}

void cQVConfigurationChangeManager::SetCameraBloom(float x, float y, float z, float w) {
    if (mTargets != nullptr) {
        mTargets->SetCameraBloom(x, y, z, w);
    }
}

void cQVConfigurationChangeManager::SetCameraVignette(float x, float y, float z) {
    if (mTargets != nullptr) {
        mTargets->SetCameraVignette(x, y, z);
    }
}

void cQVConfigurationChangeManager::SetCameraFilmGrain(float grain) {
    if (mTargets != nullptr) {
        mTargets->SetCameraFilmGrain(grain);
    }
}

void cQVConfigurationChangeManager::SetCameraLetterBox(float letterBox) {
    if (mTargets != nullptr) {
        mTargets->SetCameraLetterBox(letterBox);
    }
}

bool cQVConfigurationChangeManager::GetReflectionTexture(uint32_t*, cKJSize*, cKJRect*) {
    return false;
}

void cQVConfigurationChangeManager::ReportSettings(cIVXString& summary) {
    mStats.ReportSettings(summary);
}

cIVXUnknown* VXCOM_CreatecQVConfigurationChangeManager() {
    return static_cast<cIQVConfigurationChangeManager*>(new cQVConfigurationChangeManager());
}

uint32_t VXCOM_cQVConfigurationChangeManagerCLSID() {
    return cIQVConfigurationChangeManager::kManagerCLSID;
}
