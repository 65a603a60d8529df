#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJUnknownImplT.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGRenderShaderContext.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/materials/VXSGShaderComponentRegistry.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nVXSceneGraph {

// The scene graph's one material manager (Instance, also the manager of the scene-graph system service).
// Each registered name has a record (cMaterialInfo) in a map ordered by the name's string-pool handle and
// an entry in the handle table, which holds null for a free handle; freed handles are reused last freed
// first. A record keeps its definition, the attributes and pre-create lists its definition's attribute
// pass found, and one shader per render-shader context, made by the material parser on first use and
// interned in the shader component registry, so that materials whose scripts build equal shaders share
// one. A name that is neither registered nor in the resource database ("<name>_txmt") gets a placeholder
// record whose shaders come from the error-state definition "VisualizeUnknownMaterialNameError".
//
// Registration flags: kFlagScript (1) is refreshed by a reload of all material scripts, kFlagTransient (2)
// destroys the material ten ticks after its last handle reference goes, kFlagPlaceholder (4) marks a
// placeholder or a script material not re-registered yet by a reload. Scripts register with 1, the
// resource database with 3, placeholders with 7.
//
// Handles outside the table or of free slots are ignored: reference changes do nothing, ShaderFromHandle
// gives null, MaterialInfoFromHandle an empty record; a release at count 0 changes nothing. Reports go to
// the log group "MaterialManager" at level 3. Listens to the graphic system's CurrentDeviceEvent: kind 1
// (device set up) re-creates every shader. Main thread only.
class cMaterialManager final
    : public nVXEvent::cAbstractBehaviorTypeT<cIMaterialManager, nVXEvent::cRefSingleThreaded> {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<cIMaterialManager, nVXEvent::cRefSingleThreaded>;

public:
    enum tMaterialFlags : uint32_t {
        kFlagScript = 1,
        kFlagTransient = 2,
        kFlagPlaceholder = 4,
    };
    static constexpr uint32_t kScriptFlags = kFlagScript;
    static constexpr uint32_t kPackageFlags = kFlagScript | kFlagTransient;
    static constexpr uint32_t kPlaceholderFlags = kFlagScript | kFlagTransient | kFlagPlaceholder;
    // Ticks an unreferenced transient material waits before it is flushed.
    static constexpr uint32_t kDestructionDelay = 10;
    // The most milliseconds a tick spends starting queued shaders (the last one started may run over).
    static constexpr uint32_t kPreCreateBudgetMs = 50;

    // A context's three words hashed as one (cHashRSCKey) and compared word by word (cEqualRSCKey).
    struct cHashRSCKey {
        size_t operator()(const cRenderShaderContext::tKey& key) const {
            return nVXNumerics::Hash32(key.words[0], key.words[1], key.words[2]);
        }
    };
    struct cEqualRSCKey {
        bool operator()(const cRenderShaderContext::tKey& a, const cRenderShaderContext::tKey& b) const {
            return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2];
        }
    };
    // Word 0, then word 1, then word 2, unsigned.
    struct cLessRSC {
        bool operator()(const cRenderShaderContext::tKey& a, const cRenderShaderContext::tKey& b) const {
            return cRenderShaderContext(a) < cRenderShaderContext(b);
        }
    };

    // One pre-create light set: the count of each light type.
    struct cPreCreateLightCountsInfo {
        uint32_t counts[cRenderShaderContext::kLightTypeCount] = {};
    };

    using tShaderMap = std::unordered_map<cRenderShaderContext::tKey, cKJAutoRefCount<cIShader>, cHashRSCKey,
                                          cEqualRSCKey>;

    // A few shaders of the shader map found last, in slots chosen by a cheap fold of the context, so that
    // the look-ups a frame repeats skip hashing the context. Emptied whenever the map loses shaders; a slot
    // never holds a shader the map does not hold.
    struct cShaderCache {
        static constexpr uint32_t kSlots = 16;
        struct tSlot {
            cRenderShaderContext::tKey key;
            cIShader* shader = nullptr;
        };
        static uint32_t Slot(const cRenderShaderContext::tKey& key) {
            uint32_t x = key.words[0] ^ key.words[1] ^ key.words[2];
            x ^= (x >> 11) ^ (x >> 18) ^ (x >> 25);
            return (x ^ (x >> 4)) & (kSlots - 1);
        }
        void Clear() {
            for (tSlot& slot : slots) {
                slot.shader = nullptr;
            }
        }
        tSlot slots[kSlots];
    };

    // One registered material name.
    struct cMaterialInfo {
        uint32_t handle = kNullHandle;
        nKJSceneGraph::cStringHandleRef name;
        cKJAutoRefCount<cIMaterialDefinition> definition;
        cKJAutoRefCount<cIMaterialAttributes> attributes;
        uint32_t flags = 0;
        uint32_t referenceCount = 0;
        uint32_t destructionCountdown = 0;
        tShaderMap shaders;
        cShaderCache shaderCache;
        // The vertex formats of the contexts, kept alive while the shaders exist.
        std::set<cKJAutoRefCount<nVXGraphic4::cIVertexFormat>> vertexFormats;
        std::vector<uint32_t> preCreateViewerRenderTypes;
        std::vector<cPreCreateLightCountsInfo> preCreateLightCounts;
        bool preCreateDeformations = false;
    };

    // A context whose shader is to be made ahead of time.
    struct cPreParseQueueEntry {
        nKJSceneGraph::cStringHandleRef materialName;
        cRenderShaderContext::tKey context;
        cKJAutoRefCount<nVXGraphic4::cIVertexFormat> vertexFormat;
    };

    // The process's manager, made on the first call; it lives until the program ends.
    static cMaterialManager* Instance();

    // A manager of its own, made as Instance makes the process's (tests use their own): connected to the
    // graphic system's CurrentDeviceEvent when there is a graphic system.
    cMaterialManager();

    bool QueryInterface(uint32_t iid, void** out) override;
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;

    // Also connects to the graphic system when the constructor or a Shutdown left the manager unconnected.
    void Init() override;
    void Shutdown() override;
    void Tick() override;
    void FlushMaterialDestructionQueue() override;
    uint32_t HandleForMaterial(const char* name) override;
    void DuplicateHandle(uint32_t handle) override;
    void ReleaseHandle(uint32_t handle) override;
    cIShader* ShaderFromHandle(uint32_t handle, const cRenderShaderContext& context, bool preCreate,
                               uint32_t poseTransformCount, uint32_t morphTargetCount) override;
    uint32_t RegisterMaterialDefinition(cIMaterialDefinition* definition, uint32_t flags) override;
    void ReparseShaders(const char* name, uint32_t flags) override;
    void DestroyShaders(const char* name, uint32_t flags) override;
    bool RegisterShaderComponent(cIShaderComponent* component, uint32_t iid, void** out) override;
    void UnregisterShaderComponent(cIShaderComponent* component) override;
    void BeginParseAllMaterialDefinitions() override;
    void EndParseAllMaterialDefinitions() override;
    bool HasRegisteredMaterialDefinitionByName(const char* name) const override;
    bool IsValidMaterialDefinition(const char* name) const override;
    tMaterialInfoRecord MaterialInfoFromHandle(uint32_t handle) const override;
    tHandleRange AllocatedHandles() const override;
    tRenderShaderContextRange RenderShaderContexts(uint32_t handle) const override;
    tShaderRange Shaders() const override;

    bool IsInitialized() const { return mInitialized; }
    // The record of a registered name or of an allocated handle, or null.
    const cMaterialInfo* MaterialInfo(const char* name) const;
    const cMaterialInfo* MaterialInfo(uint32_t handle) const { return Record(handle); }
    const std::deque<cPreParseQueueEntry>& PreCreateQueue() const { return mPreCreateQueue; }
    size_t NumQueuedForDestruction() const { return mDestructionQueue.size(); }
    const cShaderComponentRegistry& Registry() const { return mRegistry; }

private:
    ~cMaterialManager() override = default;

    using tContextList = std::vector<cRenderShaderContext::tKey>;

    cMaterialInfo* Record(uint32_t handle) const {
        return handle < mHandles.size() ? mHandles[handle] : nullptr;
    }
    cMaterialInfo* Find(const char* name) const;
    void ConnectToGraphicSystem();
    void HandleCurrentDeviceEvent(uint32_t kind);
    uint32_t InitOrUpdateMaterialInfo(cIMaterialDefinition* definition, uint32_t flags);
    bool RegisterMaterialDefinitionFromPersistentStorage(const char* name);
    uint32_t RegisterPlaceholder(const char* name);
    void CreateShaderInstance(cMaterialInfo& record, const cRenderShaderContext::tKey& context,
                              bool errorVisualization);
    void ReparseShaderInstances(cMaterialInfo& record);
    void DestroyShaderInstances(cMaterialInfo& record);
    void FlushMaterial(cMaterialInfo* record);
    void InitValidationVertexBuffers();
    // Tells every registered component it is no longer registered, first shutting the shaders' device
    // resources down, and has the texture manager create its automatic device textures again.
    void ReleaseRegisteredDeviceResources(std::vector<cKJAutoRefCount<cIShader>>* hold);
    void AddToPreCreateList(tContextList& list, const cMaterialInfo& record, cRenderShaderContext context,
                            uint32_t viewerRenderType, uint32_t poseTransforms, uint32_t morphTargets) const;
    void AddToPreCreateListForLighting(tContextList& list, const cMaterialInfo& record,
                                       const cRenderShaderContext& context) const;
    void AddToPreCreateListForDeformations(tContextList& list, const cMaterialInfo& record,
                                           const cRenderShaderContext& context, uint32_t poseTransforms,
                                           uint32_t morphTargets) const;

    std::map<nKJSceneGraph::cStringHandleRef, cMaterialInfo, nKJSceneGraph::cLessStringHandleRef> mMaterials;
    std::vector<cMaterialInfo*> mHandles;
    std::vector<uint32_t> mFreeHandles;
    std::set<cMaterialInfo*> mDestructionQueue;
    cShaderComponentRegistry mRegistry;
    std::deque<cPreParseQueueEntry> mPreCreateQueue;
    cValidationVertexBuffers mValidationVertexBuffers;
    bool mValidationBuffersPresent = false;
    bool mInitialized = false;
    bool mConnected = false;
};

// A position in a manager's handle table that stops only at allocated handles. QueryInterface answers id
// 1 only; the count starts at 0 and the last Release destroys it. The table must outlive the iterator.
class cMaterialHandleIterator : public cKJUnknownImplT<cIVXForwardIterator<uint32_t>> {
public:
    using tBase = cIVXIterator<uint32_t>;

    // At `index`, or the next allocated handle after it (the table size at the end).
    cMaterialHandleIterator(const std::vector<cMaterialManager::cMaterialInfo*>* table, uint32_t index);

    cMaterialHandleIterator* Clone() const override;
    bool Equal(const tBase* other) const override;
    uint32_t Current() const override { return mIndex; }
    void Next() override;

private:
    void SkipFree();

    const std::vector<cMaterialManager::cMaterialInfo*>* mTable;
    uint32_t mIndex;
};

// A position in one material's shader map; valid until the map changes.
class cRenderShaderContextIterator
    : public cKJUnknownImplT<cIVXForwardIterator<cIMaterialManager::tContextShader>> {
public:
    using tBase = cIVXIterator<cIMaterialManager::tContextShader>;

    explicit cRenderShaderContextIterator(cMaterialManager::tShaderMap::const_iterator position);

    cRenderShaderContextIterator* Clone() const override;
    bool Equal(const tBase* other) const override;
    cIMaterialManager::tContextShader Current() const override;
    void Next() override;

private:
    cMaterialManager::tShaderMap::const_iterator mPosition;
};

} // namespace nVXSceneGraph
