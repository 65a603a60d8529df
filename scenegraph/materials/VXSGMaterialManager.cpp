/*
 * Keeps one record per material name, hands out integer handles to the records, and builds shaders
 * from a material's definition when a render context first asks for one. A name leads to its
 * record, which is filled from the resource database or with an empty placeholder when nothing is
 * registered; the handle then leads to the record's shaders, keyed by context. Registration ends
 * in InitOrUpdateMaterialInfo and shader building in CreateShaderInstance. The handle table and
 * the destruction queue hold plain pointers to records owned by the name map, so the three must
 * change together. Tick does the work that can wait: building likely variants and dropping
 * released materials. Init must run before references are counted, and Shutdown ends the counting.
 */
#include "scenegraph/materials/VXSGMaterialManagerClass.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "system/KJStd.h"
#include "system/KJTimer.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

constexpr const char* kLogSource = "VXSceneGraphMaterialManager";
constexpr const char* kLogGroup = "MaterialManager";
constexpr int32_t kLogLevel = 3;
// A definition whose key falls in any other group is renamed on loading to the name it was asked
// by.
constexpr uint32_t kDefaultGroup = 0x1C0532FA;
// The optional outside service told of unknown material names; no part of this system provides it.
constexpr uint32_t kEsperServiceID = 0x8D127822;
constexpr uint32_t kEsperServiceIID = 0xAD127830;
// The context flags of word 2 as a 3-bit value.
constexpr uint32_t kContextFlagSkinning = 2;
constexpr uint32_t kContextFlagMorphing = 4;

using tResourceManager = cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                                       cVXPersistResourceManager::kServiceID>;
using tGraphicSystem = cKJSysServPtr<nVXGraphic4::cIGraphicSystem, nVXGraphic4::cIGraphicSystem::kIID,
                                     nVXGraphic4::cIGraphicSystem::kServiceID>;

template <typename... Values> void Log(int32_t line, const char* format, Values... values) {
    cKJStd(cKJStd::kLogMessageType, kLogSource, line).LogSprintf(kLogGroup, kLogLevel, format, values...);
}

// An empty material definition of the name, made through the component framework when it knows the class.
cKJAutoRefCount<cIMaterialDefinition> NewDefinition(const char* name) {
    cKJAutoRefCount<cIMaterialDefinition> definition;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(cMaterialDefinition::kCLSID, cIMaterialDefinition::kIID, definition.AsPPVoidParam());
    }
    // Covers both a missing component framework and one that does not supply the class, so callers
    // get a definition either way.
    if (definition == nullptr) {
        definition = cKJAutoRefCount<cIMaterialDefinition>(new cMaterialDefinition());
    }
    definition->SetMaterialName(name);
    return definition;
}

// The resource name is the material name plus the suffix stored definitions use: "brick" is looked
// up as "brick_txmt". The name must not be null, since it goes straight into a std::string.
cVXPersistResourceKey DefinitionKey(const char* name) {
    const std::string resourceName = std::string(name) + "_txmt";
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, resourceName.c_str(), cMaterialDefinition::kCLSID, nullptr);
    return key;
}

// Asks for the outside service that is told of unknown names; without it there is no one to tell.
void TellOutsideServiceOfUnknownName() {
    cIVXFrameWork* framework = KJGetFramework();
    void* service = nullptr;
    if (framework != nullptr && framework->GetSystemService(kEsperServiceID, kEsperServiceIID, &service) &&
        service != nullptr) {
        // The service's interface is not part of this system: nothing can be reported to it.
        static_cast<cIVXUnknown*>(service)->Release();
    }
}

} // namespace

cMaterialManager* cMaterialManager::Instance() {
    // Kept for the whole program, like the texture manager: shaders still held at exit may hold device
    // objects of a graphic system that is gone by then.
    static cMaterialManager* const sManager = [] {
        auto* manager = new cMaterialManager();
        // This reference is not given back, so balanced AddRef and Release calls by users cannot
        // bring the count to zero.
        manager->AddRef();
        return manager;
    }();
    return sManager;
}

cMaterialManager::cMaterialManager() {
    mHandles.reserve(100);
    mFreeHandles.reserve(50);
    // The graphic system may not be there yet at this point; Init tries the connection again.
    ConnectToGraphicSystem();
    InitValidationVertexBuffers();
}

void cMaterialManager::ConnectToGraphicSystem() {
    // Keeps repeated calls from connecting twice. The flag is set only once a graphic system was
    // found, so a failed attempt can be repeated.
    if (mConnected) {
        return;
    }
    tGraphicSystem system;
    if (system != nullptr) {
        const uint32_t event = cAttributes::CurrentDeviceEvent().id;
        system->ConnectTarget(event, this, event);
        mConnected = true;
    }
}

bool cMaterialManager::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIMaterialManager::kIID) {
        *out = static_cast<cIMaterialManager*>(this);
        AddRef();
        return true;
    }
    return tBase::QueryInterface(iid, out);
}

void cMaterialManager::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                          nVXEvent::cIAbstractBehaviorType* sender) {
    tBase::HandleNotification(attribute, index, body, sender);
    // The attribute and the body's type must both match before the body is assigned to a device
    // event; other notifications end with the base class.
    if (attribute != cAttributes::CurrentDeviceEvent().id || body.TypeID() != nVXGraphic4::cDeviceEvent::kTypeID) {
        return;
    }
    nVXGraphic4::cDeviceEvent event;
    event.Assign(body);
    HandleCurrentDeviceEvent(event.kind);
}

void cMaterialManager::HandleCurrentDeviceEvent(uint32_t kind) {
    // A new or reset device makes the existing shaders' device resources useless, so every
    // material's shaders are rebuilt. Other kinds of device event change nothing here.
    if (kind == nVXGraphic4::cDeviceEvent::kCreatedOrReset) {
        InitValidationVertexBuffers();
        ReparseShaders(nullptr, 1);
    }
}

void cMaterialManager::InitValidationVertexBuffers() {
    // The buffers are never filled: shaders only check that a record is handed to them.
    mValidationVertexBuffers = cValidationVertexBuffers();
    mValidationBuffersPresent = false;
}

void cMaterialManager::Init() {
    ConnectToGraphicSystem();
    mInitialized = true;
}

void cMaterialManager::Shutdown() {
    // Outstanding references are reported but do not stop the shutdown: these records are
    // destroyed below with the rest.
    for (const auto& [name, record] : mMaterials) {
        if (record.referenceCount != 0) {
            Log(__LINE__, "Material '%s' was not released before material manager shutdown\n", name.String());
        }
    }
    DestroyShaders(nullptr, 1);
    // The table and the queue point into the records of mMaterials, so they are emptied before the
    // records go.
    mHandles.clear();
    mFreeHandles.clear();
    mDestructionQueue.clear();
    // Definitions may release handles of their own while they go.
    decltype(mMaterials) materials;
    // The records are moved to a local map first, so a definition that calls back while it is
    // destroyed meets an empty mMaterials and not a map halfway through clearing.
    materials.swap(mMaterials);
    materials.clear();
    InitValidationVertexBuffers();
    if (mConnected) {
        tGraphicSystem system;
        if (system != nullptr) {
            const uint32_t event = cAttributes::CurrentDeviceEvent().id;
            system->DisconnectTarget(event, this, event);
        }
        mConnected = false;
    }
    // From here on DuplicateHandle and ReleaseHandle do nothing and MaterialInfoFromHandle answers
    // with an empty record.
    mInitialized = false;
}

// First spends a limited time on queued shaders, then counts down the materials waiting for
// destruction. Countdowns are therefore measured in calls of this method, not in time.
void cMaterialManager::Tick() {
    if (!mPreCreateQueue.empty()) {
        cKJTimer timer(cKJTimer::kMilliseconds);
        timer.Start();
        // The time is checked between entries, so one slow shader can run past the budget; what is
        // left stays queued for the next tick.
        while (!mPreCreateQueue.empty() && timer.GetElapsedTime() < kPreCreateBudgetMs) {
            // Copied and taken off the queue before the shader is made, because the parser run may
            // register a material again and so erase entries from this queue.
            const cPreParseQueueEntry entry = mPreCreateQueue.front();
            mPreCreateQueue.pop_front();
            // An entry whose material went in the meantime is dropped.
            const auto found = mMaterials.find(entry.materialName);
            if (found != mMaterials.end() && found->second.shaders.find(entry.context) == found->second.shaders.end()) {
                // Made without error visualization: a failed early build leaves no shader behind,
                // and ShaderFromHandle tries again, with visualization, when the context is really
                // needed.
                CreateShaderInstance(found->second, entry.context, false);
            }
        }
    }
    // A copy: flushing a material takes it out of the queue.
    const std::vector<cMaterialInfo*> queued(mDestructionQueue.begin(), mDestructionQueue.end());
    for (cMaterialInfo* record : queued) {
        // An earlier flush in this loop may have taken the record out of the queue and destroyed
        // it. Only the pointer's value is looked up here, so the record is not touched until it is
        // known to be still queued.
        if (mDestructionQueue.count(record) == 0) {
            continue;
        }
        // A countdown of 2 becomes 1 on this tick and 0 on the next, when the material is flushed.
        // One already at 0 is not lowered further and is flushed at once.
        if (record->destructionCountdown > 0) {
            --record->destructionCountdown;
        }
        if (record->destructionCountdown == 0) {
            FlushMaterial(record);
        }
    }
}

// Drops the shaders of any record given, but removes the record itself only when it is transient;
// others keep their definition and handle and can build shaders again. The record leaves the
// destruction queue in both cases, which is what ends the loop in FlushMaterialDestructionQueue.
void cMaterialManager::FlushMaterial(cMaterialInfo* record) {
    DestroyShaderInstances(*record);
    mDestructionQueue.erase(record);
    if ((record->flags & kFlagTransient) == 0) {
        return;
    }
    const uint32_t handle = record->handle;
    // The handle is freed only while its slot still names this record, so it cannot enter the free
    // list twice. Freed numbers are given to later materials, so a handle means this material only
    // as long as the record lives.
    if (handle < mHandles.size() && mHandles[handle] == record) {
        mHandles[handle] = nullptr;
        mFreeHandles.push_back(handle);
    }
    // The record goes after the table no longer names it, in case its definition releases handles too.
    auto node = mMaterials.extract(record->name);
}

void cMaterialManager::FlushMaterialDestructionQueue() {
    while (!mDestructionQueue.empty()) {
        FlushMaterial(*mDestructionQueue.begin());
    }
}

// Returns null for a null, empty or unregistered name and creates no record. The result points
// into mMaterials and is good until that record is flushed or the manager shuts down.
cMaterialManager::cMaterialInfo* cMaterialManager::Find(const char* name) const {
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    const nKJSceneGraph::cStringHandleRef key = nKJSceneGraph::MaterialNameToHandle(name);
    if (key.IsNullHandle()) {
        return nullptr;
    }
    const auto found = mMaterials.find(key);
    return found != mMaterials.end() ? const_cast<cMaterialInfo*>(&found->second) : nullptr;
}

const cMaterialManager::cMaterialInfo* cMaterialManager::MaterialInfo(const char* name) const {
    return Find(name);
}

// Tries the registered records, then storage, then the bare name of a '#' name, and last makes a
// placeholder. A placeholder is a record like any other, so the next call for that name ends at
// the first lookup.
uint32_t cMaterialManager::HandleForMaterial(const char* name) {
    if (name == nullptr || *name == '\0') {
        return kNullHandle;
    }
    if (const cMaterialInfo* record = Find(name)) {
        return record->handle;
    }
    RegisterMaterialDefinitionFromPersistentStorage(name);
    // Looked up again instead of trusting the load: a definition from the default group is
    // registered under the material name it carries, which need not be the one asked for.
    if (const cMaterialInfo* record = Find(name)) {
        return record->handle;
    }
    if (name[0] == '#') {
        // A name of another group falls back to the record of its bare name.
        cKJString relocated;
        nKJSceneGraph::RelocateName(relocated, name, 0, nullptr);
        // The recursion goes on only if relocating changed the name; an unchanged one would come
        // back here without end. When it did change, the caller gets the bare name's handle and no
        // record is made under the full name, so a later call goes through storage again.
        if (std::strcmp(relocated.Data(), name) != 0) {
            return HandleForMaterial(relocated.Data());
        }
    }
    return RegisterPlaceholder(name);
}

uint32_t cMaterialManager::RegisterPlaceholder(const char* name) {
    return InitOrUpdateMaterialInfo(NewDefinition(name), kPlaceholderFlags);
}

bool cMaterialManager::RegisterMaterialDefinitionFromPersistentStorage(const char* name) {
    // Without a current device storage is not consulted at all, and HandleForMaterial goes on to
    // its fallbacks even for a material that is stored.
    if (nKJGraphic4::CurrentDevice() == nullptr) {
        return false;
    }
    tResourceManager manager;
    if (manager == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = DefinitionKey(name);
    cKJAutoRefCount<cIMaterialDefinition> definition;
    if (!manager->GetResource(key, cIMaterialDefinition::kIID, definition.AsPPVoidParam(), 0, nullptr) ||
        definition == nullptr) {
        return false;
    }
    if (key.group != kDefaultGroup) {
        // Registered under the full name it was asked by.
        definition->SetMaterialName(name);
    }
    return InitOrUpdateMaterialInfo(definition, kPackageFlags) != kNullHandle;
}

uint32_t cMaterialManager::RegisterMaterialDefinition(cIMaterialDefinition* definition, uint32_t flags) {
    return definition != nullptr ? InitOrUpdateMaterialInfo(definition, flags) : kNullHandle;
}

// Creates the record for the definition's material name or replaces what an existing one holds. An
// existing record keeps its handle and reference count, so holders of the handle see the new
// definition without asking again. Returns kNullHandle when the definition has no usable name.
uint32_t cMaterialManager::InitOrUpdateMaterialInfo(cIMaterialDefinition* definition, uint32_t flags) {
    // Held here: the attribute pass below may drop other references to it.
    const cKJAutoRefCount<cIMaterialDefinition> held(definition);
    nKJSceneGraph::cStringHandleRef name = nKJSceneGraph::MaterialNameToHandle(definition->MaterialName());
    if (name.IsNullHandle()) {
        return kNullHandle;
    }
    auto [at, inserted] = mMaterials.try_emplace(name);
    cMaterialInfo& record = at->second;
    if (inserted) {
        // The handle freed last is reused first: with 4 and 7 in the free list the new record gets
        // 7. With an empty list and a table of 12 slots it gets 12, and the table grows by one
        // slot so that the index is valid below.
        uint32_t handle = static_cast<uint32_t>(mHandles.size());
        if (!mFreeHandles.empty()) {
            handle = mFreeHandles.back();
            mFreeHandles.pop_back();
        } else {
            mHandles.push_back(nullptr);
        }
        record.handle = handle;
        // The address can be kept because mMaterials stores its records in nodes: adding or
        // removing other materials does not move this one.
        mHandles[handle] = &record;
        if ((flags & kFlagPlaceholder) != 0) {
            Log(__LINE__, "Unknown material definition '%s', handle %d -- substituting dummy material definition\n",
                name.String(), static_cast<int>(handle));
            TellOutsideServiceOfUnknownName();
        }
    } else {
        if ((flags & kFlagPlaceholder) != 0) {
            Log(__LINE__, "Substituting dummy material definition for '%s', handle %d\n", name.String(),
                static_cast<int>(record.handle));
        }
        // Shaders survive a registration that brings the same names and parameters. If these
        // differ, the shaders and the queued contexts go, as they were meant for the old
        // definition. Dependent textures take no part in the comparison.
        if (record.definition == nullptr || !definition->IsNameDefinitionAndParamsEqualTo(record.definition)) {
            DestroyShaderInstances(record);
        }
        // Registering again rescues a material that was waiting for destruction. Without
        // references it then stays until a later release brings its count back to zero.
        mDestructionQueue.erase(&record);
    }
    record.name = name;
    record.definition = definition;
    record.flags = flags;
    record.destructionCountdown = 0;
    // The results of the previous attribute pass are cleared before the parser is asked, so
    // without a parser the record does not keep values of the old definition.
    record.attributes = nullptr;
    record.preCreateViewerRenderTypes.clear();
    record.preCreateLightCounts.clear();
    record.preCreateDeformations = false;
    if (cIMaterialParser* parser = nKJSceneGraph::MaterialParser()) {
        // The lists are copied into the record before EndParseMaterialDefinition is called, so the
        // record does not depend on the parser's own arrays.
        const tParseMaterialDefinitionResult result = parser->BeginParseMaterialDefinition(definition);
        record.attributes = result.materialAttributes;
        record.preCreateViewerRenderTypes.assign(result.preCreateViewerRenderTypes,
                                                 result.preCreateViewerRenderTypes + result.numPreCreateViewerRenderTypes);
        for (uint32_t set = 0; set < result.numPreCreateLightCountSets; ++set) {
            cPreCreateLightCountsInfo info;
            // The sets lie one after the other, kLightTypeCount numbers each, so set 2 begins 2 *
            // kLightTypeCount numbers into the array.
            std::copy_n(result.preCreateLightCountSets + set * cRenderShaderContext::kLightTypeCount,
                        cRenderShaderContext::kLightTypeCount, info.counts);
            record.preCreateLightCounts.push_back(info);
        }
        record.preCreateDeformations = result.preCreateDeformations;
        parser->EndParseMaterialDefinition();
    }
    return record.handle;
}

void cMaterialManager::DuplicateHandle(uint32_t handle) {
    cMaterialInfo* record = mInitialized ? Record(handle) : nullptr;
    if (record == nullptr) {
        return;
    }
    // The first reference takes the material off the destruction queue, so one picked up again
    // before its countdown ends keeps its shaders.
    if (record->referenceCount == 0) {
        mDestructionQueue.erase(record);
        record->destructionCountdown = 0;
    }
    ++record->referenceCount;
}

void cMaterialManager::ReleaseHandle(uint32_t handle) {
    cMaterialInfo* record = mInitialized ? Record(handle) : nullptr;
    // A release without a reference would wrap the count and keep the material for ever.
    if (record == nullptr || record->referenceCount == 0) {
        return;
    }
    // Only transient materials are queued when the last reference goes; others keep their record
    // and shaders. The delay lets a material that is soon used again avoid being rebuilt.
    if (--record->referenceCount == 0 && (record->flags & kFlagTransient) != 0) {
        record->destructionCountdown = kDestructionDelay;
        mDestructionQueue.insert(record);
    }
}

// Looks in the record's small cache, then in its shader map, and only then builds. Null means an
// unknown handle or that not even an error shader could be made and registered; as nothing is
// stored in that case, the next call builds again. With preCreate, a first build also queues
// related contexts for Tick.
cIShader* cMaterialManager::ShaderFromHandle(uint32_t handle, const cRenderShaderContext& context, bool preCreate,
                                             uint32_t poseTransformCount, uint32_t morphTargetCount) {
    cMaterialInfo* record = Record(handle);
    if (record == nullptr) {
        return nullptr;
    }
    const cRenderShaderContext::tKey& key = context.Key();
    cShaderCache::tSlot& slot = record->shaderCache.slots[cShaderCache::Slot(key)];
    // The full key is compared because the slot number alone does not prove that the slot was
    // filled for this context.
    if (slot.shader != nullptr && cEqualRSCKey()(slot.key, key)) {
        return slot.shader;
    }
    const auto found = record->shaders.find(key);
    if (found != record->shaders.end()) {
        slot.key = key;
        slot.shader = found->second;
        return found->second;
    }
    CreateShaderInstance(*record, context.Key(), true);
    if (preCreate) {
        tContextList list;
        AddToPreCreateList(list, *record, context, context.ViewerRenderType(), poseTransformCount, morphTargetCount);
        for (uint32_t viewer : record->preCreateViewerRenderTypes) {
            AddToPreCreateList(list, *record, context, viewer, poseTransformCount, morphTargetCount);
        }
        // std::unique drops equal neighbours only, so the list is sorted first. Repeats are to be
        // expected: the context's own viewer type may also be among the material's listed ones,
        // which adds its variants twice.
        std::sort(list.begin(), list.end(), cLessRSC());
        list.erase(std::unique(list.begin(), list.end(), cEqualRSCKey()), list.end());
        cKJAutoRefCount<nVXGraphic4::cIVertexFormat> format;
        if (nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager()) {
            format = formats->FormatFromID(context.VertexFormatID());
        }
        for (const cRenderShaderContext::tKey& key : list) {
            // Contexts that already have a shader are left out. Tick makes the same test again,
            // since an entry may be queued twice or its shader may be built on demand while it
            // waits.
            if (record->shaders.find(key) == record->shaders.end()) {
                mPreCreateQueue.push_back({record->name, key, format});
            }
        }
    }
    // Searched anew because CreateShaderInstance reports no result. The cache slot is not filled
    // here; the next request finds the shader in the map and fills it.
    const auto made = record->shaders.find(context.Key());
    return made != record->shaders.end() ? static_cast<cIShader*>(made->second) : nullptr;
}

// Adds the lighting variants of the context, its deformation variants, and the lighting variants
// of each of those. With 2 light sets and 4 deformation variants that is 2 + 4 + 4 * 2 = 14
// entries. The context is taken by value because its viewer type is changed here.
void cMaterialManager::AddToPreCreateList(tContextList& list, const cMaterialInfo& record,
                                          cRenderShaderContext context, uint32_t viewerRenderType,
                                          uint32_t poseTransforms, uint32_t morphTargets) const {
    context.SetViewerRenderType(viewerRenderType);
    AddToPreCreateListForLighting(list, record, context);
    const size_t deformed = list.size();
    AddToPreCreateListForDeformations(list, record, context, poseTransforms, morphTargets);
    const size_t end = list.size();
    // The end is fixed before the loop, which appends to the same list; otherwise the new entries
    // would be expanded in turn. The entry is made into a context of its own first, since
    // appending may move the list's storage.
    for (size_t i = deformed; i < end; ++i) {
        const cRenderShaderContext variant(list[i]);
        AddToPreCreateListForLighting(list, record, variant);
    }
}

// Replaces the context's two lighting words, once per light set of the material, and carries word
// 2 over unchanged. A material without light sets adds nothing.
void cMaterialManager::AddToPreCreateListForLighting(tContextList& list, const cMaterialInfo& record,
                                                     const cRenderShaderContext& context) const {
    for (const cPreCreateLightCountsInfo& set : record.preCreateLightCounts) {
        uint32_t words[2] = {0, 0};
        uint32_t running = 0;
        // Nibble 0 stays 0: the count given for type 0 does not enter the context.
        for (uint32_t t = 1; t < cRenderShaderContext::kLightTypeCount; ++t) {
            // Each nibble holds the running total up to its type, not the type's own count. Counts
            // of 9, 1, 2 and 0 for types 0 to 3 give nibbles 0, 1, 3 and 3, so the low 16 bits of
            // the first word are 0x3310. A total must stay at 15 or below to fit its nibble.
            running += set.counts[t];
            words[t / 8] |= (running & 0xF) << (4 * (t % 8));
        }
        list.push_back({{words[0], words[1], context.Word(2)}});
    }
}

// Adds the undeformed context and, for counts that are not zero, the skinned, the morphed and the
// combined one: four entries when both counts are given, one when both are zero.
void cMaterialManager::AddToPreCreateListForDeformations(tContextList& list, const cMaterialInfo& record,
                                                         const cRenderShaderContext& context, uint32_t poseTransforms,
                                                         uint32_t morphTargets) const {
    if (!record.preCreateDeformations) {
        return;
    }
    cRenderShaderContext base = context;
    base.SetNumTransforms(0);
    base.SetNumMorphTargets(0);
    // Only the two deformation bits are cleared, so the remaining flag is kept in every variant:
    // flags 7 become 1 here, then 3 when skinned, 5 when morphed and 7 with both.
    base.SetFlags(base.Flags() & ~(kContextFlagSkinning | kContextFlagMorphing));
    list.push_back(base.Key());
    if (poseTransforms != 0) {
        cRenderShaderContext posed = base;
        posed.SetNumTransforms(poseTransforms);
        posed.SetFlags(posed.Flags() | kContextFlagSkinning);
        list.push_back(posed.Key());
    }
    if (morphTargets != 0) {
        cRenderShaderContext morphed = base;
        morphed.SetNumMorphTargets(morphTargets);
        morphed.SetFlags(morphed.Flags() | kContextFlagMorphing);
        list.push_back(morphed.Key());
    }
    if (poseTransforms != 0 && morphTargets != 0) {
        cRenderShaderContext both = base;
        both.SetNumTransforms(poseTransforms);
        both.SetNumMorphTargets(morphTargets);
        both.SetFlags(both.Flags() | kContextFlagSkinning | kContextFlagMorphing);
        list.push_back(both.Key());
    }
}

// Builds the shader for one key and stores it in the record. A failure is not reported: callers
// see it by the key's absence from record.shaders. With errorVisualization a failed build is
// replaced by a shader that shows the error state.
void cMaterialManager::CreateShaderInstance(cMaterialInfo& record, const cRenderShaderContext::tKey& key,
                                            bool errorVisualization) {
    const cRenderShaderContext context(key);
    if (nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager()) {
        if (nVXGraphic4::cIVertexFormat* format = formats->FormatFromID(context.VertexFormatID())) {
            record.vertexFormats.insert(cKJAutoRefCount<nVXGraphic4::cIVertexFormat>(format));
        }
    }
    cIMaterialParser* parser = nKJSceneGraph::MaterialParser();
    if (parser == nullptr || record.definition == nullptr) {
        return;
    }
    // The definition is held for the run: the script may register the material again.
    const cKJAutoRefCount<cIMaterialDefinition> definition(record.definition);
    // Never filled (mValidationBuffersPresent stays false): the parser is handed the empty record.
    const cValidationVertexBuffers& buffers = mValidationVertexBuffers;
    cKJAutoRefCount<cIShader> shader;
    const cIMaterialParser::tCreateShaderResult result =
        parser->CreateShader(shader.AsPPTypeParam(), definition, buffers, context);
    if (result != cIMaterialParser::kShaderCreated && errorVisualization) {
        shader = nullptr;
        parser->CreateShaderForErrorStateVisualization(shader.AsPPTypeParam(), definition, buffers, context, result);
    }
    if (shader == nullptr) {
        return;
    }
    cKJAutoRefCount<cIShader> interned;
    // The record keeps the component the registry hands back, not the one just built. If the
    // parser run already stored a shader for this key, that entry stays.
    if (!RegisterShaderComponent(shader, cIShader::kIID, interned.AsPPVoidParam()) || interned == nullptr) {
        return;
    }
    // The run may have registered the material again; the record found by the handle is still this one.
    record.shaders.try_emplace(key, interned);
}

// Shuts down the device resources of all registered shaders, clears the registry and then has the
// texture manager set up its automatic device textures. A caller that passes `hold` receives a
// reference to each shader and decides how long they live.
void cMaterialManager::ReleaseRegisteredDeviceResources(std::vector<cKJAutoRefCount<cIShader>>* hold) {
    std::vector<cIShader*> shaders;
    tShaderRange range = mRegistry.Shaders();
    // The pointers are gathered before the first shutdown, so the walk is over by the time shaders
    // are changed.
    for (; !range.AtEnd(); range.Next()) {
        shaders.push_back(range.Current());
    }
    for (cIShader* shader : shaders) {
        if (hold != nullptr) {
            hold->emplace_back(shader);
        }
        shader->ShutdownDeviceResources();
    }
    mRegistry.Clear(true);
    if (cITextureManager* textures = nKJSceneGraph::TextureManager()) {
        textures->InitializeAutoDeviceTextures();
    }
}

void cMaterialManager::ReparseShaders(const char* name, uint32_t flags) {
    // With a name only that material is rebuilt, the flags are ignored and an unknown name does
    // nothing.
    if (name != nullptr) {
        if (cMaterialInfo* record = Find(name)) {
            ReparseShaderInstances(*record);
        }
        return;
    }
    // The old shaders live until every material has its new ones.
    std::vector<cKJAutoRefCount<cIShader>> held;
    if ((flags & 1) != 0) {
        ReleaseRegisteredDeviceResources(&held);
    }
    // Rebuilding runs the parser, which may register materials and so add to mMaterials; the loop
    // therefore walks a copied list of records and not the map.
    std::vector<cMaterialInfo*> records;
    for (auto& [key, record] : mMaterials) {
        records.push_back(&record);
    }
    for (cMaterialInfo* record : records) {
        ReparseShaderInstances(*record);
    }
}

// Rebuilds exactly the contexts the record has shaders for now. The keys are copied before the map
// is cleared, and sorted so that the build order does not depend on the map's. A key whose build
// fails is missing afterwards until it is requested again.
void cMaterialManager::ReparseShaderInstances(cMaterialInfo& record) {
    std::vector<cRenderShaderContext::tKey> keys;
    keys.reserve(record.shaders.size());
    for (const auto& [key, shader] : record.shaders) {
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), cLessRSC());
    record.shaderCache.Clear();
    record.shaders.clear();
    for (const cRenderShaderContext::tKey& key : keys) {
        CreateShaderInstance(record, key, true);
    }
}

// Takes the shaders away but leaves definitions, handles and reference counts, so ShaderFromHandle
// can build them again on demand. Without a name the whole queue of early builds is dropped too;
// with one, only that material's entries go.
void cMaterialManager::DestroyShaders(const char* name, uint32_t flags) {
    if (name != nullptr) {
        if (cMaterialInfo* record = Find(name)) {
            DestroyShaderInstances(*record);
        }
        return;
    }
    if ((flags & 1) != 0) {
        ReleaseRegisteredDeviceResources(nullptr);
    }
    mRegistry.Clear(false);
    mPreCreateQueue.clear();
    for (auto& [key, record] : mMaterials) {
        record.shaderCache.Clear();
        record.shaders.clear();
        record.vertexFormats.clear();
    }
}

void cMaterialManager::DestroyShaderInstances(cMaterialInfo& record) {
    if (!record.shaders.empty()) {
        record.shaderCache.Clear();
        record.shaders.clear();
        record.vertexFormats.clear();
    }
    const uint32_t name = record.name.Handle();
    // Done even when the record has no shaders yet, since contexts may still be queued for it.
    // Entries of other materials keep their order.
    mPreCreateQueue.erase(std::remove_if(mPreCreateQueue.begin(), mPreCreateQueue.end(),
                                         [name](const cPreParseQueueEntry& entry) {
                                             return entry.materialName.Handle() == name;
                                         }),
                          mPreCreateQueue.end());
}

bool cMaterialManager::RegisterShaderComponent(cIShaderComponent* component, uint32_t iid, void** out) {
    return mRegistry.RegisterShaderComponent(component, iid, out);
}

void cMaterialManager::UnregisterShaderComponent(cIShaderComponent* component) {
    mRegistry.UnregisterShaderComponent(component);
}

void cMaterialManager::BeginParseAllMaterialDefinitions() {
    for (auto& [key, record] : mMaterials) {
        if ((record.flags & kFlagScript) != 0) {
            // Marks the material as not yet seen in this parse. Registering it again overwrites
            // the flags and so removes the mark, unless it comes back as a placeholder; what is
            // still marked at the end was not defined again.
            record.flags |= kFlagPlaceholder;
        }
    }
    DestroyShaders(nullptr, 1);
}

void cMaterialManager::EndParseAllMaterialDefinitions() {
    // The names are collected first because the registrations below work on mMaterials, which must
    // not change during the walk.
    std::vector<nKJSceneGraph::cStringHandleRef> stale;
    for (const auto& [key, record] : mMaterials) {
        if ((record.flags & kFlagPlaceholder) != 0) {
            stale.push_back(record.name);
        }
    }
    for (const nKJSceneGraph::cStringHandleRef& name : stale) {
        // Materials the scripts no longer define fall back to storage and then to a placeholder.
        // Either way the record is updated under its own name, so handles already given out stay
        // good. Placeholders from before the parse get another try here as well.
        if (!RegisterMaterialDefinitionFromPersistentStorage(name.String())) {
            RegisterPlaceholder(name.String());
        }
    }
}

bool cMaterialManager::HasRegisteredMaterialDefinitionByName(const char* name) const {
    const cMaterialInfo* record = Find(name);
    // A placeholder stands for an unknown name, so it does not count as a registered definition.
    return record != nullptr && (record->flags & kFlagPlaceholder) == 0;
}

// Answers without side effects on the records: unlike HandleForMaterial it neither loads the
// definition nor makes a placeholder, and it needs no current device for the storage test.
bool cMaterialManager::IsValidMaterialDefinition(const char* name) const {
    if (name == nullptr || *name == '\0') {
        return false;
    }
    if (HasRegisteredMaterialDefinitionByName(name)) {
        return true;
    }
    tResourceManager manager;
    return manager != nullptr && manager->TestForKey(DefinitionKey(name));
}

cIMaterialManager::tMaterialInfoRecord cMaterialManager::MaterialInfoFromHandle(uint32_t handle) const {
    const cMaterialInfo* record = mInitialized ? Record(handle) : nullptr;
    if (record == nullptr) {
        return {};
    }
    return {record->name.String(), record->definition, record->attributes, record->referenceCount,
            static_cast<uint32_t>(record->shaders.size())};
}

cIMaterialManager::tHandleRange cMaterialManager::AllocatedHandles() const {
    auto* begin = new cMaterialHandleIterator(&mHandles, 0);
    // The end is the table's size at the time of the call, so no materials should be added or
    // flushed during the walk.
    auto* end = new cMaterialHandleIterator(&mHandles, static_cast<uint32_t>(mHandles.size()));
    return tHandleRange(begin, end);
}

cIMaterialManager::tRenderShaderContextRange cMaterialManager::RenderShaderContexts(uint32_t handle) const {
    // A handle that names nothing walks an empty map.
    static const tShaderMap sNone;
    const cMaterialInfo* record = Record(handle);
    const tShaderMap& shaders = record != nullptr ? record->shaders : sNone;
    return tRenderShaderContextRange(new cRenderShaderContextIterator(shaders.begin()),
                                     new cRenderShaderContextIterator(shaders.end()));
}

cIMaterialManager::tShaderRange cMaterialManager::Shaders() const {
    return mRegistry.Shaders();
}

cMaterialHandleIterator::cMaterialHandleIterator(const std::vector<cMaterialManager::cMaterialInfo*>* table,
                                                 uint32_t index)
    : mTable(table), mIndex(index) {
    // Moves to the first used slot, so a fresh iterator stands on a live handle or at the end. If
    // every slot is free, begin and end are equal and the range is empty.
    SkipFree();
}

cMaterialHandleIterator* cMaterialHandleIterator::Clone() const {
    return new cMaterialHandleIterator(mTable, mIndex);
}

bool cMaterialHandleIterator::Equal(const tBase* other) const {
    const auto* same = dynamic_cast<const cMaterialHandleIterator*>(other);
    // Only the positions are compared, so both iterators must come from the same handle table.
    return same != nullptr && same->mIndex == mIndex;
}

void cMaterialHandleIterator::Next() {
    ++mIndex;
    SkipFree();
}

void cMaterialHandleIterator::SkipFree() {
    // With used slots 0 and 3 and free slots 1 and 2, Next goes from 0 straight to 3. The size
    // test comes first, so the end position is not read.
    while (mIndex < mTable->size() && (*mTable)[mIndex] == nullptr) {
        ++mIndex;
    }
}

cRenderShaderContextIterator::cRenderShaderContextIterator(cMaterialManager::tShaderMap::const_iterator position)
    : mPosition(position) {}

cRenderShaderContextIterator* cRenderShaderContextIterator::Clone() const {
    return new cRenderShaderContextIterator(mPosition);
}

bool cRenderShaderContextIterator::Equal(const tBase* other) const {
    const auto* same = dynamic_cast<const cRenderShaderContextIterator*>(other);
    // Both positions must belong to the same shader map; iterators of different materials cannot
    // be compared.
    return same != nullptr && same->mPosition == mPosition;
}

cIMaterialManager::tContextShader cRenderShaderContextIterator::Current() const {
    // Must not be called at the end position. Rebuilding or destroying the material's shaders
    // clears the map and invalidates the iterator.
    return {cRenderShaderContext(mPosition->first), mPosition->second};
}

void cRenderShaderContextIterator::Next() {
    ++mPosition;
}

} // namespace nVXSceneGraph
