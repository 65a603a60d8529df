#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "family/charcore/face/QVFaceSystemTypes.h"
#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVFacialDataConversions.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "framework/KJSystemService.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceKey.h"

namespace nVXSceneGraph {
class cIShape;
class cIGeometryDataContainer;
class cICompositionTreeNode;
} // namespace nVXSceneGraph

namespace nVXCommandParser {
class cICommand;
}

namespace nQVMKRCore {

// The face system: its 57 slots in order. The region pick does nothing.
class cIQVMKRFaceSystem : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCB7D64F8;

    enum ePersonAge : uint32_t {
        kToddler = 0,
        kChild = 1,
        kTeen = 2,
        kAdult = 3,
        kElder = 4,
        kSixthAge = 5,
        kNoAge = 6
    };
    enum ePersonGender : uint32_t { kGenderFlag2 = 0, kGenderFlag1 = 1, kNoGender = 2 };
    enum ePurgeMemType : uint32_t { kPurgeModifiers = 1, kPurgeRegionMasks = 2, kPurgeOperations = 4 };

    virtual void PurgeMemory(uint32_t bits) = 0;                                           // 3
    virtual void* AllocateBytes(uint32_t bytes) = 0;                                       // 4
    virtual void FreeBytes(void* block, uint32_t bytes) = 0;                               // 5
    virtual uint32_t CurrentBytes() = 0;                                                   // 6
    virtual uint32_t PeakBytes() = 0;                                                      // 7
    virtual void LoadData(const char* path) = 0;                                           // 8
    virtual void AddArchetype(cIQVFacialData* data, const char* name) = 0;                 // 9
    virtual void RemoveArchetype(const char* name) = 0;                                    // 10
    virtual void RemoveGeometry() = 0;                                                     // 11
    virtual void RemoveMasks() = 0;                                                        // 12
    virtual const char* CurrentRegionMask() = 0;                                           // 13
    virtual void SaveOperations(int32_t slot) = 0;                                         // 14
    virtual void RestoreOperations(int32_t slot) = 0;                                      // 15
    virtual void UndoOperation(bool keepForRedo) = 0;                                      // 16
    virtual void RedoOperation() = 0;                                                      // 17
    virtual void RemoveAllOperations() = 0;                                                // 18
    virtual void RemoveOverlayOperations(eSEOverlaySubTypeFlags subType, int32_t bin) = 0; // 19
    virtual uint32_t UndoCount() = 0;                                                      // 20
    virtual uint32_t RedoCount() = 0;                                                      // 21
    virtual void RegionPick(uint32_t age, uint32_t gender, nVXNumerics::cVector3f& origin,
                            nVXNumerics::cVector3f& direction, std::vector<std::string>* names) = 0; // 22
    virtual void UpdateGeometry(uint32_t age, uint32_t gender, bool force) = 0;                      // 23
    // The name of the face's composited material (owned by the material); null when none could be made.
    virtual const char* UpdateMaterial(uint32_t age, uint32_t gender, bool rebuild) = 0;             // 24
    virtual const char* SaveKivoSkin(const char* sourceMaterial, cIVXPersistDBSegment* segment,
                                     const char* newMaterial, uint32_t group, uint16_t* ignored) = 0; // 25
    virtual void SetupStackFromMaterial(const char* material, bool clear) = 0;                        // 26
    virtual void BuildFacialData(cIQVFacialData* data) = 0;                                           // 27
    virtual void BuildPositionValues(uint32_t age, uint32_t gender, uint32_t lod) = 0;                // 28
    virtual void PushNullOperation() = 0;                                                             // 29
    virtual void PushOverlayOperation(const char* name, bool on) = 0;                                 // 30
    virtual bool OverlayOperation(uint32_t age, uint32_t gender, const char* name) = 0;               // 31
    virtual void PushRegionMaskOperation(const char* names) = 0;                                      // 32
    virtual void PushArchetypeOperation(const char* name, float amount) = 0;                          // 33
    virtual void PushModifierOperation(const char* name, float amount) = 0;                           // 34
    virtual float ModifierAmount(const char* name) = 0;                                               // 35
    virtual float ArchetypeAmount(const char* name) = 0;                                              // 36
    // Not AddRef'd; the face system keeps it.
    virtual nVXSceneGraph::cIShape* NeutralShape(uint32_t age, uint32_t gender) = 0; // 37
    // Appends the shapes (with their own references) and, when `categories` is not null, the categories.
    virtual void LockedShapes(uint32_t age, uint32_t gender,
                              ivector<cKJAutoRefCount<nVXSceneGraph::cIShape>>* shapes,
                              ivector<uint32_t>* categories) = 0; // 38
    virtual void SetSkinTone(const cQVLID& id) = 0;                   // 39
    virtual const cQVLID& GetSkinTone() = 0;                          // 40
    virtual void BlendFaces(cIQVFacialData* first, cIQVFacialData* second,
                            const std::vector<std::string>* names,
                            std::vector<std::string>* report) = 0; // 41
    virtual void SetBlendLimits(uint32_t age, uint32_t gender, const char* first, const char* second,
                                float lower, float upper) = 0; // 42
    virtual void GetBlendLimits(uint32_t age, uint32_t gender, const char* first, const char* second,
                                float* lower, float* upper) = 0;                                        // 43
    virtual void GetBlendSteps(ivector<std::string>* steps) = 0;                                        // 44
    virtual void SetEnableBlendLimits(bool enabled) = 0;                                                // 45
    virtual void SetLODFlag(bool flag) = 0;                                                             // 46
    virtual bool GetLODFlag() = 0;                                                                      // 47
    virtual bool LODEnabled(int32_t lod) = 0;                                                           // 48
    virtual void SetHairTone(const cQVLID& id) = 0;                                                     // 49
    virtual const cQVLID& GetHairTone() = 0;                                                            // 50
    virtual void ConvertFacialDataToDeltas(cIQVFacialData* source, cIQVFacialData* destination) = 0;    // 51
    virtual void ConvertFacialDataToPositions(cIQVFacialData* source, cIQVFacialData* destination) = 0; // 52
    virtual void ConvertFacialDataToPositionsUVs(cIQVFacialData* source, cIQVFacialData* destination,
                                                 uint32_t version) = 0; // 53
    virtual void ExportFaceModelInMEL(uint32_t age, uint32_t gender, const char* first,
                                      const char* second) = 0; // 54
    virtual bool RegionMaskOffset(uint32_t age, uint32_t gender, const char* name,
                                  nVXNumerics::cVector3f& out) = 0; // 55
    virtual bool BoneAdjustment(uint32_t age, uint32_t gender, const char* bone,
                                nVXNumerics::cVector3f& position,
                                nVXNumerics::cQuaternionf& rotation) = 0; // 56

protected:
    ~cIQVMKRFaceSystem() = default;
};

// The index of the twelve-entry tables: ((age × 2) & 0xFE) | (gender & 1).
constexpr uint32_t AgeGenderIndex(uint32_t age, uint32_t gender) {
    return ((age * 2) & 0xFE) | (gender & 1);
}
// Age flags 1 to 32 for ages 0 to 5, else 0; gender flag 1 for gender 1, else 2.
uint8_t FaceAgeFlag(uint32_t age);
uint8_t FaceGenderFlag(uint32_t gender);

class cQVMKRFaceSystem : public cKJSystemService, public cIQVMKRFaceSystem, public cQVFaceMeshSource {
public:
    static constexpr uint32_t kCLSID = 0xEB7D6500;
    static constexpr uint32_t kServiceID = 0xEB7D6513;
    static constexpr int32_t kPriority = -3000000;
    static constexpr uint32_t kConfigRecordType = 0x46414345;
    static constexpr uint32_t kFaceInfoDir = 0x8DED6280;
    static constexpr uint32_t kGameDataDir = 0x8BD02253;
    static constexpr uint32_t kSkeletonType = 0xE519C933;

    using tMeshMap = tFMap<unsigned long, cMeshEntry>;
    using tRegionLodMap = tFMap<unsigned long, cFloatNameMap>;
    using tBlendLimits =
        tFMap<std::string, tFMap<std::string, tFMap<int, tFVector<float>>, cLessStringNoCase>,
              cLessStringNoCase>;

    cQVMKRFaceSystem();
    ~cQVMKRFaceSystem() override;
    cQVMKRFaceSystem(const cQVMKRFaceSystem&) = delete;
    cQVMKRFaceSystem& operator=(const cQVMKRFaceSystem&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    bool Init() override;
    bool Shutdown() override;

    // ---- cIQVMKRFaceSystem ----
    void PurgeMemory(uint32_t bits) override;
    void* AllocateBytes(uint32_t bytes) override;
    void FreeBytes(void* block, uint32_t bytes) override;
    uint32_t CurrentBytes() override { return mCurrentBytes; }
    uint32_t PeakBytes() override { return mPeakBytes; }
    void LoadData(const char* path) override;
    void AddArchetype(cIQVFacialData* data, const char* name) override;
    void RemoveArchetype(const char* name) override;
    void RemoveGeometry() override;
    void RemoveMasks() override;
    const char* CurrentRegionMask() override { return mCurrentRegionMask.c_str(); }
    void SaveOperations(int32_t slot) override;
    void RestoreOperations(int32_t slot) override;
    void UndoOperation(bool keepForRedo) override;
    void RedoOperation() override;
    void RemoveAllOperations() override;
    void RemoveOverlayOperations(eSEOverlaySubTypeFlags subType, int32_t bin) override;
    uint32_t UndoCount() override { return uint32_t(mOperations->size()); }
    uint32_t RedoCount() override { return uint32_t(mRedo->size()); }
    void RegionPick(uint32_t, uint32_t, nVXNumerics::cVector3f&, nVXNumerics::cVector3f&,
                    std::vector<std::string>*) override {}
    void UpdateGeometry(uint32_t age, uint32_t gender, bool allMeshes) override;
    const char* UpdateMaterial(uint32_t age, uint32_t gender, bool rebuild) override;
    const char* SaveKivoSkin(const char* source, cIVXPersistDBSegment* segment, const char* newName,
                             uint32_t group, uint16_t* ignored) override;
    void SetupStackFromMaterial(const char* material, bool clear) override;
    void BuildFacialData(cIQVFacialData* data) override;
    void BuildPositionValues(uint32_t age, uint32_t gender, uint32_t lod) override;
    void PushNullOperation() override;
    void PushOverlayOperation(const char* name, bool on) override;
    bool OverlayOperation(uint32_t age, uint32_t gender, const char* name) override;
    void PushRegionMaskOperation(const char* names) override;
    void PushArchetypeOperation(const char* name, float amount) override;
    void PushModifierOperation(const char* name, float amount) override;
    float ModifierAmount(const char* name) override;
    float ArchetypeAmount(const char* name) override;
    nVXSceneGraph::cIShape* NeutralShape(uint32_t age, uint32_t gender) override;
    void LockedShapes(uint32_t age, uint32_t gender, ivector<cKJAutoRefCount<nVXSceneGraph::cIShape>>* shapes,
                      ivector<uint32_t>* categories) override;
    void SetSkinTone(const cQVLID& id) override { mSkinTone = id; }
    const cQVLID& GetSkinTone() override { return mSkinTone; }
    void BlendFaces(cIQVFacialData* first, cIQVFacialData* second, const std::vector<std::string>* choices,
                    std::vector<std::string>* report) override;
    void SetBlendLimits(uint32_t age, uint32_t gender, const char* first, const char* second, float lower,
                        float upper) override;
    void GetBlendLimits(uint32_t age, uint32_t gender, const char* first, const char* second, float* lower,
                        float* upper) override;
    void GetBlendSteps(ivector<std::string>* steps) override;
    void SetEnableBlendLimits(bool enabled) override { mBlendLimitsEnabled = enabled; }
    void SetLODFlag(bool flag) override { mLODFlag = flag; }
    bool GetLODFlag() override { return mLODFlag; }
    bool LODEnabled(int32_t lod) override { return lod == 0 || (lod > 0 && mLODFlag); }
    void SetHairTone(const cQVLID& id) override { mHairTone = id; }
    const cQVLID& GetHairTone() override { return mHairTone; }
    void ConvertFacialDataToDeltas(cIQVFacialData* source, cIQVFacialData* destination) override;
    void ConvertFacialDataToPositions(cIQVFacialData* source, cIQVFacialData* destination) override;
    void ConvertFacialDataToPositionsUVs(cIQVFacialData* source, cIQVFacialData* destination,
                                         uint32_t version) override;
    void ExportFaceModelInMEL(uint32_t, uint32_t, const char*, const char*) override {}
    bool RegionMaskOffset(uint32_t age, uint32_t gender, const char* name,
                          nVXNumerics::cVector3f& out) override;
    bool BoneAdjustment(uint32_t age, uint32_t gender, const char* bone, nVXNumerics::cVector3f& position,
                        nVXNumerics::cQuaternionf& rotation) override;

    // ---- cQVFaceMeshSource (the conversions over GetMesh) ----
    std::vector<cFaceMeshVertex> MeshVertices(uint32_t age, uint32_t gender, uint32_t lod) override;

    // ---- members outside the interface ----
    // Never null, except for an age above 5 or a gender above 1, which give an empty mesh of their own.
    cMeshEntry* GetMesh(uint32_t age, uint32_t gender, uint32_t lod);
    void GetMeshes(tFVector<cMeshEntry*>& out);
    void FlushAllMeshes();
    nVXSceneGraph::cIGeometryDataContainer* GetGDC(const cVXPersistResourceKey& key);
    // Null for an age above 5 or a gender above 1.
    cVec3NameMap* GetArchetypeMap(uint32_t age, uint32_t gender);
    cVec3NameMap* GetModifierMap(uint32_t age, uint32_t gender);
    cFloatNameMap* GetRegionMap(uint32_t age, uint32_t gender, uint32_t lod);
    tFVector<float>* GetRegionData(uint32_t age, uint32_t gender, uint32_t lod, const char* name);
    void AddRegionMask(uint32_t age, uint32_t gender, uint32_t lod, const char* name,
                       nVXSceneGraph::cIGeometryNode* node);
    tFVector<float>* GetCurrentMasking(uint32_t age, uint32_t gender, uint32_t lod);
    void ClearCurrentMasking();
    void BuildArchetype(cArchCache& cache, tFVector<nVXNumerics::cVector3f>& out);
    void BuildModifier(cModCache& cache, tFVector<nVXNumerics::cVector3f>& out);
    void BuildBaseMesh(cMeshEntry& mesh);
    void BuildNormals(cMeshEntry& mesh);
    void BlendArchetype(cMeshOp& op, cMeshEntry& mesh);
    void ApplyModifier(cMeshOp& op, cMeshEntry& mesh);
    void UpdateMesh(cMeshEntry& mesh);
    void AddBlendStep(const char* first, const char* second, const char* third, const char* fourth);

    // The catalog's hair tone entry of the face system's hair tone; null when none. No reference is added
    // (the catalog keeps its entries).
    cIQVHairToneEntry* GetHairToneEntry();
    // Locked objects: attaches the mesh overlay of an overlay operation to the mesh (nothing for an
    // operation whose overlay, shape or geometry is missing, or an overlay of more than 65,535 vertices);
    // moves an object's vertices by the displacement of their anchors and writes them into its shape's
    // live geometry; UpdateLockedObjects does so for each of the mesh's objects in order.
    void StartLockedObject(const cMeshOp& op, cMeshEntry& mesh);
    // The anchors of an object from its rest positions and locked flags against the mesh's base positions:
    // each locked vertex on its exact face vertex or its three nearest, each free one by its five nearest
    // locked vertices (nearest first, the earlier first among equals).
    void AnchorLockedObject(const cMeshEntry& mesh, cLockedObject& object);
    void UpdateLockedObject(cMeshEntry& mesh, cLockedObject& object);
    void UpdateLockedObjects(cMeshEntry& mesh);
    // The age, gender and level of detail UpdateGeometry last brought out.
    uint32_t CurrentAge() const { return mCurrentAge; }
    uint32_t CurrentGender() const { return mCurrentGender; }
    uint32_t CurrentLOD() const { return mCurrentLOD; }

    bool BlendLimitsEnabled() const { return mBlendLimitsEnabled; }
    // The number of the last custom face named; it starts from a fresh id, taken at the first call after Init.
    uint32_t CustomFaceCounter();

    // Test accessors. The operation stack (for stacks the pushes would not make); a container that
    // BuildBaseMesh takes for that age, gender and lod in place of the neutral shape's (not AddRef'd, held).
    tFVector<cMeshOp>& TestOperations() { return *mOperations; }
    void TestSetMeshContainer(uint32_t age, uint32_t gender, uint32_t lod,
                              nVXSceneGraph::cIGeometryDataContainer* container);
    // A shape NeutralShape answers for that age and gender (held), in place of the catalog's.
    void TestSetNeutralShape(uint32_t age, uint32_t gender, nVXSceneGraph::cIShape* shape);
    bool TestHasGeometryCache() const;
    size_t TestMeshMapCount() const { return mMeshes->size(); }

    // Builds the mesh's groups from a container (steps 5 and 6 of BuildBaseMesh).
    void BuildMeshFromContainer(cMeshEntry& mesh, const nVXSceneGraph::cIGeometryDataContainer* container);

private:
    template <typename T> using tHeld = std::unique_ptr<T>;

    void ResetMeshesAndGeometry();
    // BlendArchetype, starting from each vertex's pre-archetype position instead of its position when
    // `fromPreArchetype` is set.
    void BlendArchetypeFrom(cMeshOp& op, cMeshEntry& mesh, bool fromPreArchetype);
    cMeshEntry& EmptyMesh();

    tHeld<tFMap<cVXPersistResourceKey, cKJAutoRefCount<nVXSceneGraph::cIGeometryDataContainer>>>
        mGeometryCache;
    tHeld<tBlendLimits> mBlendLimits;
    tHeld<tFVector<cBlendStep>> mBlendSteps;
    tHeld<tFVector<cKJAutoRefCount<nVXSceneGraph::cIShape>>> mNeutralShapes;
    tHeld<tFVector<tMeshMap>> mMeshes;
    tHeld<tFVector<tRegionLodMap>> mRegionMaps;
    tHeld<tFMap<cVXPersistResourceKey, cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode>>> mBoneCache;
    tHeld<tFVector<cVec3NameMap>> mArchetypeMaps;
    tHeld<tFVector<cVec3NameMap>> mModifierMaps;
    tHeld<tFVector<cMeshOp>> mRedo;
    tHeld<tFVector<cMeshOp>> mOperations;
    tHeld<tFMap<unsigned long, tFVector<float>>> mCurrentMasking;
    tHeld<tFMap<int, tFVector<cMeshOp>>> mSavedOperations;
    std::string mCurrentRegionMask;
    // The name SaveKivoSkin last answered (valid until its next call).
    std::string mSavedSkinName;
    cQVLID mSkinTone;
    cQVLID mHairTone;
    bool mLODFlag = true;
    uint32_t mCurrentAge = kNoAge;
    uint32_t mCurrentGender = kNoGender;
    uint32_t mCurrentLOD = 0;
    bool mBlendLimitsEnabled = true;
    uint32_t mCurrentBytes = 0;
    uint32_t mPeakBytes = 0;
    uint32_t mCustomFaceCounter = 0;
    bool mCustomFaceCounterTaken = false;

    // Outside the tables: the empty mesh of ages and genders without an entry, and the test containers.
    std::unique_ptr<cMeshEntry> mEmptyMesh;
    std::map<uint32_t, cKJAutoRefCount<nVXSceneGraph::cIGeometryDataContainer>> mTestContainers;
    std::vector<cKJAutoRefCount<nVXCommandParser::cICommand>> mCommands;
};

// The face system's console commands, each finding the face system through the framework.
nVXCommandParser::cICommand* CreateBlendLimitCheat();
nVXCommandParser::cICommand* CreatePurgeFaceSystemMemoryCheat();
nVXCommandParser::cICommand* CreateDumpFaceSystemMemoryCheat();

} // namespace nQVMKRCore

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVMKRFaceSystem();
uint32_t VXCOM_nQVMKRCore_cQVMKRFaceSystemCLSID();
