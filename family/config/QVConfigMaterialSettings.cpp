/*
 * Turns global rendering options into material parameter overrides and requests a shader rebuild
 * afterwards. One constant table ties an option's key and message type to the override for each of
 * its two states. Init registers these options with the property manager, whose notifications
 * arrive in DoMessage; the named setters are a second way in. Both lead to Apply, which looks up
 * the override, hands it to the material parser and ends in Invalidate. The object keeps no option
 * state of its own, and the manager and parser are fetched for each use, so either may be absent.
 */
#include "family/config/QVConfigMaterialSettings.h"

#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

// These ids are both the message types registered in Init and the lookup keys used by the setters.
// They must differ from one another, because FindOption stops at the first match.
constexpr uint32_t kSpecHighlights = 0xEBE85693;
constexpr uint32_t kUseShaders = 0xCCD45018;
constexpr uint32_t kReduceBoneWeights = 0xEBE8796D;
constexpr uint32_t kMorph = 0x0BF02F47;
constexpr uint32_t kVS2LoopsFunctional = 0xADD1A15B;
constexpr uint32_t kSimpleTerrain = 0xCE0A7F94;
constexpr uint32_t kFlagSkinnedObjects = 0x6DC9D64B;
constexpr uint32_t kGpuCompositing = 0xED7EDE7A;
constexpr uint32_t kImageDataSizeReduction = 0x4DC83188;
constexpr uint32_t kBumpMapping = 0x0C1F1D71;
constexpr uint32_t kCausticsEnabled = 0xADE842AC;
constexpr uint32_t kUseLODs = 0x6E0D2F76;

using tOption = cQVConfigMaterialSettings::tOption;
using tOverride = cQVConfigMaterialSettings::tOverride;

// Only the pointers are stored, so both texts must live as long as the table; string literals do.
constexpr tOverride Set(const char* parameter, const char* value) {
    return {parameter, value};
}
constexpr tOverride Remove(const char* parameter) {
    return {parameter, nullptr};
}
// A null parameter makes Apply leave the parser alone, though it still requests the rebuild.
constexpr tOverride kNone = {nullptr, nullptr};

// "useLODs" drives the eye gizmo: level-of-detail meshes have no eyes to put one on.
constexpr tOption kOptions[cQVConfigMaterialSettings::kOptionCount] = {
    {"specHighlights", kSpecHighlights, true, true, Remove("stdMatSpecPower"), Set("stdMatSpecPower", "0")},
    {"useShaders", kUseShaders, true, true, Remove("kUseShaderPrograms"), Set("kUseShaderPrograms", "0")},
    {"reduceBoneWeights", kReduceBoneWeights, true, false, Set("stdMatReduceBoneWeights", "true"),
     Remove("stdMatReduceBoneWeights")},
    {"morph", kMorph, true, true, Remove("stdMatMorphState"), Set("stdMatMorphState", "false")},
    {"vs2LoopsFunctional", kVS2LoopsFunctional, true, false, Set("vs2LoopsFunctional", "true"),
     Set("vs2LoopsFunctional", "false")},
    {"simpleTerrain", kSimpleTerrain, true, false, Set("simpleTerrain", "true"),
     Set("simpleTerrain", "false")},
    {"flagSkinnedObjects", kFlagSkinnedObjects, true, false, Set("flagSkinnedObjects", "true"),
     Set("flagSkinnedObjects", "false")},
    {"gpuCompositing", kGpuCompositing, true, false, Remove("useCPUCompositingTextures"),
     Set("useCPUCompositingTextures", "true")},
    {"imageDataSizeReductionOnLoad", kImageDataSizeReduction, false, false, kNone, kNone},
    {"bumpMapping", kBumpMapping, true, true, Set("bumpMapping", "true"), Set("bumpMapping", "false")},
    {"causticsEnabled", kCausticsEnabled, true, true, Set("causticsEnabled", "true"),
     Set("causticsEnabled", "false")},
    {"useLODs", kUseLODs, true, false, Set("eyeGizmoEnable", "false"), Remove("eyeGizmoEnable")},
};

const tOption* FindOption(uint32_t messageType) {
    for (const tOption& option : kOptions) {
        if (option.messageType == messageType) {
            return &option;
        }
    }
    return nullptr;
}

cKJAutoRefCount<cIVXPropertyManager> PropertyManager() {
    cKJAutoRefCount<cIVXPropertyManager> manager;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cVXPropertyManager::kServiceID, cIVXPropertyManager::kIID,
                                    manager.AsPPVoidParam());
    }
    return manager;
}

} // namespace

bool cQVConfigMaterialSettings::QueryInterface(uint32_t iid, void** out) {
    return cKJUnknown::QueryInterface(iid, out);
}

uint32_t cQVConfigMaterialSettings::AddRef() {
    return cKJUnknown::AddRef();
}

uint32_t cQVConfigMaterialSettings::Release() {
    return cKJUnknown::Release();
}

// The manager delivers each option's value during AddNotification, so DoMessage and Apply already
// run inside this loop. The result is true even without a manager, so it does not tell the caller
// whether anything was registered.
bool cQVConfigMaterialSettings::Init() {
    cKJAutoRefCount<cIVXPropertyManager> manager = PropertyManager();
    if (manager != nullptr) {
        for (const tOption& option : kOptions) {
            const tVXPropertyKeyStringTraits::tKey key(option.key);
            if (option.isBool) {
                const AnyBoolean fallback(option.defaultValue);
                manager->AddNotification(this, option.messageType, key, &fallback);
            } else {
                // The unsigned option starts from 0; the defaultValue of its table entry is not
                // used.
                const AnyUint32 fallback(0);
                manager->AddNotification(this, option.messageType, key, &fallback);
            }
        }
    }
    Invalidate();
    return true;
}

bool cQVConfigMaterialSettings::Shutdown() {
    cKJAutoRefCount<cIVXPropertyManager> manager = PropertyManager();
    if (manager != nullptr) {
        // One call drops the registrations of all options. The references held with them would
        // otherwise keep this object alive after its owner releases it.
        manager->RemoveAllNotifications(this);
    }
    return true;
}

// True means that the type belongs to one of the options, not that an override changed: a message
// without data or with a value of another type also returns true.
bool cQVConfigMaterialSettings::DoMessage(cIVXMessage2* message) {
    if (message == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (!message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam())) {
        return false;
    }
    const tOption* option = FindOption(standard->GetType());
    if (option == nullptr) {
        return false;
    }
    // The unsigned option has no override in either state, so its value is not read and only the
    // rebuild is requested.
    if (!option->isBool) {
        Invalidate();
        return true;
    }
    if (!standard->GetHasData2()) {
        return true;
    }
    // The key could have been stored with another type first; reading it as a bool would misread memory.
    const auto* value = static_cast<const cIVXAny*>(standard->GetVoid2());
    if (value == nullptr || value->TypeID() != AnyBoolean::kTypeID) {
        return true;
    }
    Apply(option->messageType, static_cast<const AnyBoolean*>(value)->Get());
    return true;
}

// Asks the same service as PropertyManager for its string-keyed interface, since SetValue belongs
// to that one. Nothing in this class sets the flag back to false.
void cQVConfigMaterialSettings::Invalidate() {
    cKJAutoRefCount<cIVXPropertySetString> global;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cVXPropertyManager::kServiceID, cIVXPropertySetString::kIID,
                                    global.AsPPVoidParam());
    }
    if (global != nullptr) {
        global->SetValue(tVXPropertyKeyStringTraits::tKey(kReparseShadersKey), AnyBoolean(true));
    }
}

// For example, morph switched off sets "stdMatMorphState" to "false", while morph switched on has
// a null value and so removes that override.
void cQVConfigMaterialSettings::Apply(uint32_t messageType, bool on) {
    const tOverride decided = OverrideFor(messageType, on);
    nVXSceneGraph::cIMaterialParser* parser = nKJSceneGraph::MaterialParser();
    if (parser != nullptr && decided.parameter != nullptr) {
        // No material name: the override holds for every material.
        if (decided.value != nullptr) {
            parser->SetMaterialParameterOverride(nullptr, decided.parameter, decided.value);
        } else {
            parser->RemoveMaterialParameterOverride(nullptr, decided.parameter);
        }
    }
    // This comes after the parser has changed, so that a rebuild sees the new override. It runs
    // without a parser too.
    Invalidate();
}

// The setters bypass the property set: the option's stored property keeps its value, and a later
// notification for the same option replaces what was set here.
void cQVConfigMaterialSettings::SetSpecHighlights(bool on) {
    Apply(kSpecHighlights, on);
}
void cQVConfigMaterialSettings::SetUseShaderPrograms(bool on) {
    Apply(kUseShaders, on);
}
void cQVConfigMaterialSettings::ReduceBoneWeights(bool on) {
    Apply(kReduceBoneWeights, on);
}
void cQVConfigMaterialSettings::SetMorphState(bool on) {
    Apply(kMorph, on);
}
void cQVConfigMaterialSettings::SetVS2LoopsFunctionalState(bool on) {
    Apply(kVS2LoopsFunctional, on);
}
void cQVConfigMaterialSettings::SetSimpleNeighborhoodTerrainState(bool on) {
    Apply(kSimpleTerrain, on);
}
void cQVConfigMaterialSettings::SetFlagSkinnedObjectsState(bool on) {
    Apply(kFlagSkinnedObjects, on);
}
// The parameter has the opposite sense: on removes "useCPUCompositingTextures", off sets it to
// "true".
void cQVConfigMaterialSettings::SetGpuCompositing(bool on) {
    Apply(kGpuCompositing, on);
}
void cQVConfigMaterialSettings::SetBumpMappingState(bool on) {
    Apply(kBumpMapping, on);
}
void cQVConfigMaterialSettings::SetCausticsEnabled(bool on) {
    Apply(kCausticsEnabled, on);
}
void cQVConfigMaterialSettings::SetUseLODs(bool on) {
    Apply(kUseLODs, on);
}

// The array has no end marker, so callers must stop after kOptionCount entries.
const cQVConfigMaterialSettings::tOption* cQVConfigMaterialSettings::Options() {
    return kOptions;
}

cQVConfigMaterialSettings::tOverride cQVConfigMaterialSettings::OverrideFor(uint32_t messageType, bool on) {
    const tOption* option = FindOption(messageType);
    if (option == nullptr) {
        return kNone;
    }
    return on ? option->whenTrue : option->whenFalse;
}
