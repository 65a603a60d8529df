/*
 * Keeps the data that faces are built from: neutral shapes, geometry, meshes, archetypes,
 * modifiers, region masks, blend steps and limits, and skeletons. Shapes, meshes, masks and
 * skeletons are fetched or built when first asked for and kept until a reset or purge; accessors
 * return borrowed pointers into these stores. Stores by age and gender are vectors of twelve slots
 * that regrow after being emptied. Init registers the facial data factory, which calls back into
 * MeshVertices through the shared g_pFS pointer. The same pointer routes cFaceSysAllocHelper's
 * memory through the byte count here, so it is set first in the constructor and cleared last in
 * the destructor.
 */
#include "family/charcore/face/QVMKRFaceSystem.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "family/charcore/face/QVFacialDataFactory.h"
#include "family/charcore/face/internal/QVFaceCatalogAccess.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVAppCommon.h"
#include "family/config/QVCheatSystem.h"
#include "family/common/QVPersistSystem.h"
#include "files/KJPath.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "text/KJString.h"

namespace nQVMKRCore {

using nVXNumerics::cVector3f;
using nVXSceneGraph::cIGeometryDataContainer;
using nVXSceneGraph::cIShape;

// Not an owning pointer: the constructor or FaceSystem sets it, and the destructor sets it back to
// null.
cIQVMKRFaceSystem* cFaceSysAllocHelper::g_pFS = nullptr;

namespace {

// Finds the face system through the framework once and remembers it. A failed lookup is not
// remembered, so the next call tries again.
cIQVMKRFaceSystem* FaceSystem() {
    if (cFaceSysAllocHelper::g_pFS == nullptr) {
        cIVXFrameWork* framework = KJGetFramework();
        void* found = nullptr;
        if (framework != nullptr &&
            framework->GetSystemService(cQVMKRFaceSystem::kServiceID, cIQVMKRFaceSystem::kIID, &found) &&
            found != nullptr) {
            cFaceSysAllocHelper::g_pFS = static_cast<cIQVMKRFaceSystem*>(found);
            // The reference that came with the service is given back at once. The cached pointer
            // stays usable because the destructor clears it.
            cFaceSysAllocHelper::g_pFS->Release();
        }
    }
    return cFaceSysAllocHelper::g_pFS;
}

// The terminator is compared like any other character, so "nose" and "noses" differ where one
// string ends. The casts to unsigned char keep std::tolower defined for bytes above 127.
bool SameNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) {
            return false;
        }
        if (ca == 0) {
            return true;
        }
    }
}

// The range that every store by age and gender accepts: 6 ages times 2 genders, hence the twelve
// slots.
bool IsFaceIndex(uint32_t age, uint32_t gender) {
    return age <= 5 && gender <= 1;
}

// Only an empty vector is resized, so filled slots are never disturbed. Clearing or purging a
// store is therefore enough; the next access brings the slots back.
template <typename Vector> void EnsureTwelve(Vector& vector) {
    if (vector.empty()) {
        vector.resize(12);
    }
}

} // namespace

// Both paths end in std::malloc, and both paths of Free end in std::free, so a block taken before
// the system existed can be freed through it later. The system adds only the byte count.
void* cFaceSysAllocHelper::Allocate(size_t bytes) {
    cIQVMKRFaceSystem* system = FaceSystem();
    if (system == nullptr || bytes > 0xFFFFFFFFu) {
        return std::malloc(bytes == 0 ? 1 : bytes);
    }
    return system->AllocateBytes(static_cast<uint32_t>(bytes));
}

void cFaceSysAllocHelper::Free(void* block, size_t bytes) {
    // Reads the pointer directly instead of calling FaceSystem, so freeing memory never starts a
    // service lookup, for instance after the system has been destroyed.
    cIQVMKRFaceSystem* system = g_pFS;
    if (system == nullptr) {
        std::free(block);
        return;
    }
    system->FreeBytes(block, static_cast<uint32_t>(bytes));
}

// Orders by the first differing character, ignoring case, then by length: "Abc" comes before
// "abd", and "ab" before "ABC". "Nose" and "NOSE" are equivalent, so a map ordered this way treats
// them as one key.
bool cLessStringNoCase::operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb;
        }
    }
    return a.size() < b.size();
}

// One bit per age: age 0 gives 1, age 3 gives 8 and age 5 gives 32. Ages above 5 give 0, no bit at
// all.
uint8_t FaceAgeFlag(uint32_t age) {
    return age <= 5 ? uint8_t(1u << age) : 0;
}

// The flag is not the gender number: gender 1 gives 1 and gender 0 gives 2.
uint8_t FaceGenderFlag(uint32_t gender) {
    return gender == 1 ? 1 : 2;
}

cQVMKRFaceSystem::cQVMKRFaceSystem() : cKJSystemService(kServiceID, kPriority) {
    // Set before the containers are made, so allocations through cFaceSysAllocHelper during
    // construction reach this object rather than a service lookup.
    cFaceSysAllocHelper::g_pFS = static_cast<cIQVMKRFaceSystem*>(this);
    mGeometryCache.reset(new std::remove_reference_t<decltype(*mGeometryCache)>());
    mBlendLimits.reset(new tBlendLimits());
    mBlendSteps.reset(new tFVector<cBlendStep>());
    mNeutralShapes.reset(new tFVector<cKJAutoRefCount<cIShape>>());
    mMeshes.reset(new tFVector<tMeshMap>());
    mRegionMaps.reset(new tFVector<tRegionLodMap>());
    mBoneCache.reset(new std::remove_reference_t<decltype(*mBoneCache)>());
    mArchetypeMaps.reset(new tFVector<cVec3NameMap>());
    mModifierMaps.reset(new tFVector<cVec3NameMap>());
    mRedo.reset(new tFVector<cMeshOp>());
    mOperations.reset(new tFVector<cMeshOp>());
    mCurrentMasking.reset(new tFMap<unsigned long, tFVector<float>>());
    mSavedOperations.reset(new tFMap<int, tFVector<cMeshOp>>());
    mEmptyMesh.reset(new cMeshEntry());
    // The two resets work on the containers, so they can only run once all of those exist.
    RemoveMasks();
    RemoveGeometry();
}

cQVMKRFaceSystem::~cQVMKRFaceSystem() {
    // The stores are emptied while their containers still exist; both calls would otherwise go
    // through null pointers.
    RemoveMasks();
    RemoveGeometry();
    mCommands.clear();
    mTestContainers.clear();
    mEmptyMesh.reset();
    mSavedOperations.reset();
    mCurrentMasking.reset();
    mOperations.reset();
    mRedo.reset();
    mModifierMaps.reset();
    mArchetypeMaps.reset();
    mBoneCache.reset();
    mRegionMaps.reset();
    mMeshes.reset();
    mNeutralShapes.reset();
    mBlendSteps.reset();
    mBlendLimits.reset();
    mGeometryCache.reset();
    // Cleared only after the containers are gone, so memory they free through cFaceSysAllocHelper
    // is still taken off this object's count. The comparison leaves the pointer alone if it
    // already names another system.
    if (cFaceSysAllocHelper::g_pFS == static_cast<cIQVMKRFaceSystem*>(this)) {
        cFaceSysAllocHelper::g_pFS = nullptr;
    }
}

bool cQVMKRFaceSystem::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIQVMKRFaceSystem::kIID) {
        // The caller owns this reference; FaceSystem, for one, releases it straight away.
        AddRef();
        *out = static_cast<cIQVMKRFaceSystem*>(this);
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

bool cQVMKRFaceSystem::Init() {
    if (!cKJSystemService::Init()) {
        return false;
    }
    cIVXFrameWork* framework = KJGetFramework();
    void* found = nullptr;
    if (framework != nullptr &&
        framework->GetSystemService(cIQVPersistSystem::kServiceID, cIVXPersistResourceManager::kIID,
                                    &found) &&
        found != nullptr) {
        auto* manager = static_cast<cIVXPersistResourceManager*>(found);
        // The factory gets a lookup instead of a pointer, so it finds the face system that exists
        // when a record is read or written. When there is none, null passes through the casts and
        // the factory sees no meshes.
        cKJAutoRefCount<cQVFacialDataFactory> factory(new cQVFacialDataFactory(
            []() -> cQVFaceMeshSource* { return static_cast<cQVMKRFaceSystem*>(FaceSystem()); }));
        manager->RegisterObjectFactory(cQVFacialDataFactory::kFactoryID, cQVFacialData::kType, factory);
        manager->Release();
    }
    cKJString path;
    QV::Dir(kGameDataDir, &path, true, false);
    path += "faceconfig.txt";
    LoadData(path.ToChar());

    // Emptied first so that a repeated Init does not pile up commands.
    mCommands.clear();
    cKJAutoRefCount<nVXCommandParser::cICommand> limits(CreateBlendLimitCheat());
    found = nullptr;
    if (framework != nullptr && framework->GetSystemService(0x2A4915EA, 0x4A490E00, &found) &&
        found != nullptr) {
        auto* cheats = static_cast<cIQVCheatSystem*>(found);
        cheats->RegisterCheat(limits);
        cheats->Release();
    }
    // The command is kept here even when no cheat system was found to register it with.
    mCommands.push_back(limits);
    for (nVXCommandParser::cICommand* command :
         {CreatePurgeFaceSystemMemoryCheat(), CreateDumpFaceSystemMemoryCheat()}) {
        cKJAutoRefCount<nVXCommandParser::cICommand> held(command);
        QVRegisterTestingCheat(held);
        mCommands.push_back(held);
    }
    // The counter's fresh id is taken when a custom face first needs a name: the component object gives
    // one id per second, and the program's start must not wait for it.
    mCustomFaceCounterTaken = false;
    return true;
}

uint32_t cQVMKRFaceSystem::CustomFaceCounter() {
    if (!mCustomFaceCounterTaken) {
        // Marked as taken before the attempt, so a failed CreateGuid is not retried and the
        // counter keeps the value it had.
        mCustomFaceCounterTaken = true;
        uint32_t guid = 0;
        if (VXCOM() != nullptr && VXCOM()->CreateGuid(&guid)) {
            mCustomFaceCounter = guid;
        }
    }
    return mCustomFaceCounter;
}

bool cQVMKRFaceSystem::Shutdown() {
    RemoveMasks();
    RemoveGeometry();
    // RemoveGeometry leaves the skeletons alone, so they are released here, before the base class
    // shuts down.
    mBoneCache->clear();
    return cKJSystemService::Shutdown();
}

// ---- byte accounting ----

void* cQVMKRFaceSystem::AllocateBytes(uint32_t bytes) {
    // A block the 32-bit count cannot hold is refused like one the heap cannot give.
    if (bytes > 0xFFFFFFFFu - mCurrentBytes) {
        return nullptr;
    }
    // A request for zero bytes still asks for one, because std::malloc(0) may return null, which
    // here has to mean failure.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        return nullptr;
    }
    mCurrentBytes += bytes;
    if (mCurrentBytes > mPeakBytes) {
        mPeakBytes = mCurrentBytes;
    }
    return block;
}

void cQVMKRFaceSystem::FreeBytes(void* block, uint32_t bytes) {
    // Blocks that cFaceSysAllocHelper took while there was no system were never counted, yet can
    // be freed here. With 10 bytes on the count, freeing 16 leaves it at 10 instead of wrapping to
    // 4294967290.
    if (mCurrentBytes >= bytes) {
        mCurrentBytes -= bytes;
    }
    std::free(block);
}

// Each container is destroyed before its successor is made, so the old memory is returned first,
// including spare capacity that clear() could keep. Pointers obtained from GetMesh, GetGDC or
// NeutralShape must not be used afterwards.
void cQVMKRFaceSystem::ResetMeshesAndGeometry() {
    mMeshes.reset();
    mMeshes.reset(new tFVector<tMeshMap>());
    mGeometryCache.reset();
    mGeometryCache.reset(new std::remove_reference_t<decltype(*mGeometryCache)>());
    mNeutralShapes.reset();
    mNeutralShapes.reset(new tFVector<cKJAutoRefCount<cIShape>>());
}

// The bits can be combined. Modifiers and region masks each also drop the meshes, geometry and
// neutral shapes, which is done once when both are set. Pointers into a purged store become
// invalid.
void cQVMKRFaceSystem::PurgeMemory(uint32_t bits) {
    if (bits & kPurgeModifiers) {
        mModifierMaps.reset();
        mModifierMaps.reset(new tFVector<cVec3NameMap>());
    }
    if (bits & (kPurgeModifiers | kPurgeRegionMasks)) {
        ResetMeshesAndGeometry();
    }
    if (bits & kPurgeRegionMasks) {
        mRegionMaps.reset();
        mRegionMaps.reset(new tFVector<tRegionLodMap>());
        mCurrentMasking.reset();
        mCurrentMasking.reset(new tFMap<unsigned long, tFVector<float>>());
    }
    if (bits & kPurgeOperations) {
        // Runs while the old operation lists are still in place; they are replaced only
        // afterwards.
        RemoveAllOperations();
        mRedo.reset();
        mRedo.reset(new tFVector<cMeshOp>());
        mOperations.reset();
        mOperations.reset(new tFVector<cMeshOp>());
        mSavedOperations.reset();
        mSavedOperations.reset(new tFMap<int, tFVector<cMeshOp>>());
    }
}

// ---- resets, archetypes ----

void cQVMKRFaceSystem::RemoveGeometry() {
    mSkinTone = cQVLID::EmptyId;
    mHairTone = cQVLID::EmptyId;
    mNeutralShapes->clear();
    RemoveAllOperations();
    mArchetypeMaps->clear();
    mModifierMaps->clear();
    mGeometryCache->clear();
    ClearCurrentMasking();
}

void cQVMKRFaceSystem::RemoveMasks() {
    mRegionMaps->clear();
    mBlendSteps->clear();
    mBlendLimits->clear();
}

// Null for an age or gender out of range. Otherwise the map belongs to this object and is valid
// until RemoveGeometry empties the store.
cVec3NameMap* cQVMKRFaceSystem::GetArchetypeMap(uint32_t age, uint32_t gender) {
    if (!IsFaceIndex(age, gender)) {
        return nullptr;
    }
    EnsureTwelve(*mArchetypeMaps);
    return &(*mArchetypeMaps)[AgeGenderIndex(age, gender)];
}

cVec3NameMap* cQVMKRFaceSystem::GetModifierMap(uint32_t age, uint32_t gender) {
    if (!IsFaceIndex(age, gender)) {
        return nullptr;
    }
    EnsureTwelve(*mModifierMaps);
    return &(*mModifierMaps)[AgeGenderIndex(age, gender)];
}

void cQVMKRFaceSystem::AddArchetype(cIQVFacialData* data, const char* name) {
    if (data == nullptr || name == nullptr) {
        return;
    }
    // A copy of the key list, so the loop does not depend on the list held by `data`.
    const std::vector<uint32_t> keys = *data->GetDataKeys();
    for (const uint32_t key : keys) {
        const tFacialVector* vector = data->GetFacialData(key);
        if (vector == nullptr) {
            continue;
        }
        uint32_t age = 0;
        uint32_t gender = 0;
        uint32_t lod = 0;
        data->SplitDataKey(key, age, gender, lod);
        cVec3NameMap* map = GetArchetypeMap(age, gender);
        if (map == nullptr) {
            continue; // ages above 5 and genders above 1 have no table entry
        }
        cVec3MapEntry& entry = (*map)[name];
        // Only this level of detail is replaced; vectors stored under the same name for other
        // levels stay.
        entry.erase(int(lod));
        entry[int(lod)].assign(vector->begin(), vector->end());
    }
}

void cQVMKRFaceSystem::RemoveArchetype(const char* name) {
    if (name == nullptr) {
        return;
    }
    for (uint32_t gender = 0; gender <= 1; ++gender) {
        for (uint32_t age = 0; age <= 5; ++age) {
            // The loops stay within the range GetArchetypeMap accepts, so its result is not null
            // here. Erasing a name that a map lacks does nothing.
            GetArchetypeMap(age, gender)->erase(name);
        }
    }
}

// ---- region masks ----

cFloatNameMap* cQVMKRFaceSystem::GetRegionMap(uint32_t age, uint32_t gender, uint32_t lod) {
    if (!IsFaceIndex(age, gender)) {
        return nullptr;
    }
    EnsureTwelve(*mRegionMaps);
    return &(*mRegionMaps)[AgeGenderIndex(age, gender)][lod];
}

// Looks in the stored masks first and otherwise searches the skin catalog for an entry of that
// name, ignoring case. The first entry whose shape has geometry for `lod` is passed to
// AddRegionMask, and the rest are not tried. A miss is not remembered, so asking again repeats the
// search.
tFVector<float>* cQVMKRFaceSystem::GetRegionData(uint32_t age, uint32_t gender, uint32_t lod,
                                                 const char* name) {
    cFloatNameMap* map = GetRegionMap(age, gender, lod);
    if (map == nullptr || name == nullptr) {
        return nullptr;
    }
    auto found = map->find(name);
    if (found != map->end()) {
        return &found->second;
    }
    WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
        ivector<const cIQVFaceRegionMaskEntry*> entries;
        catalog.QueryFaceRegionMasks(&entries, FaceAgeFlag(age), FaceGenderFlag(gender), 255);
        cIQVPersistSystem* persist = QV::PersistSystem();
        for (const cIQVFaceRegionMaskEntry* entry : entries) {
            auto* mutableEntry = const_cast<cIQVFaceRegionMaskEntry*>(entry);
            const char* entryName = mutableEntry->AsIQVSkinEntryBase()->Name();
            if (entryName == nullptr || !SameNoCase(entryName, name) || persist == nullptr) {
                continue;
            }
            cKJAutoRefCount<cIShape> shape;
            persist->GetResource(entry->ShapeResourceKey(), cIShape::kIID, shape.AsPPVoidParam(), 0, nullptr);
            if (shape == nullptr) {
                continue;
            }
            shape->LoadAllGeometries();
            nVXSceneGraph::cIGeometryNode* node = shape->GeometryRepresentationForLOD(int32_t(lod));
            // A shape without this level of detail does not end the search; a later entry of the
            // same name may have it.
            if (node != nullptr) {
                AddRegionMask(age, gender, lod, name, node);
                break;
            }
        }
    });
    // Searched again because the first search ended at end(), and AddRegionMask may have added the
    // mask since.
    found = map->find(name);
    return found != map->end() ? &found->second : nullptr;
}

tFVector<float>* cQVMKRFaceSystem::GetCurrentMasking(uint32_t age, uint32_t gender, uint32_t lod) {
    // Gender takes bit 0, age the bits above it and the level of detail bits 8 to 23. Age 2,
    // gender 1 and level 15 give 4 | 1 | 3840, which is 3845. An unknown key gets a new empty
    // vector, so the result is never null.
    const unsigned long key = ((age * 2) & 0xFF) | (gender & 1) | ((lod & 0xFFFF) << 8);
    return &(*mCurrentMasking)[key];
}

void cQVMKRFaceSystem::ClearCurrentMasking() {
    mCurrentMasking->clear();
    mCurrentRegionMask.clear();
}

// ---- shapes, geometry, meshes ----

cIShape* cQVMKRFaceSystem::NeutralShape(uint32_t age, uint32_t gender) {
    if (!IsFaceIndex(age, gender)) {
        return nullptr;
    }
    EnsureTwelve(*mNeutralShapes);
    cKJAutoRefCount<cIShape>& slot = (*mNeutralShapes)[AgeGenderIndex(age, gender)];
    if (slot != nullptr) {
        return slot;
    }
    WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
        ivector<const cIQVFaceNeutralEntry*> entries;
        catalog.QueryFaceNeutralShapes(&entries, FaceAgeFlag(age), FaceGenderFlag(gender), 255);
        cIQVPersistSystem* persist = QV::PersistSystem();
        if (entries.empty() || persist == nullptr) {
            return;
        }
        cKJAutoRefCount<cIShape> shape;
        persist->AsIVXPersistResourceManager()->GetPrivateResource(
            entries.front()->ShapeResourceKey(), cIShape::kIID, shape.AsPPVoidParam(), 0, nullptr);
        slot = shape;
        if (slot != nullptr) {
            slot->LoadAllGeometries();
        }
    });
    return slot;
}

// Stores and returns a clone, while the loaded container is released on return. Failures are not
// stored, so a later call loads again. The result is borrowed from the cache and lasts until the
// cache is cleared or purged.
cIGeometryDataContainer* cQVMKRFaceSystem::GetGDC(const cVXPersistResourceKey& key) {
    const auto found = mGeometryCache->find(key);
    if (found != mGeometryCache->end()) {
        return found->second;
    }
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIGeometryDataContainer> loaded;
    persist->AsIVXPersistResourceManager()->GetPrivateResource(key, cIGeometryDataContainer::kIID,
                                                               loaded.AsPPVoidParam(), 0, nullptr);
    if (loaded == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIGeometryDataContainer> clone;
    if (!loaded->Clone(cIGeometryDataContainer::kIID, clone.AsPPVoidParam()) || clone == nullptr) {
        return nullptr;
    }
    (*mGeometryCache)[key] = clone;
    return clone;
}

void cQVMKRFaceSystem::TestSetNeutralShape(uint32_t age, uint32_t gender, cIShape* shape) {
    if (!IsFaceIndex(age, gender)) {
        return;
    }
    // A filled slot keeps NeutralShape from asking the catalog; setting null makes it look there
    // again.
    EnsureTwelve(*mNeutralShapes);
    (*mNeutralShapes)[AgeGenderIndex(age, gender)] = shape;
}

bool cQVMKRFaceSystem::TestHasGeometryCache() const {
    return !mGeometryCache->empty();
}

void cQVMKRFaceSystem::TestSetMeshContainer(uint32_t age, uint32_t gender, uint32_t lod,
                                            cIGeometryDataContainer* container) {
    mTestContainers[BuildFacialDataKey(age, gender, lod)] = container;
}

// One object is shared by all failed lookups. It is emptied on every call because callers get it
// writable and may have left something in it.
cMeshEntry& cQVMKRFaceSystem::EmptyMesh() {
    mEmptyMesh->vertices.clear();
    mEmptyMesh->triangles.clear();
    return *mEmptyMesh;
}

// Never returns null: an age or gender out of range gets the shared empty mesh. Other meshes are
// built on the first request and then kept as they are, with whatever BuildBaseMesh left in them,
// until they are flushed or purged.
cMeshEntry* cQVMKRFaceSystem::GetMesh(uint32_t age, uint32_t gender, uint32_t lod) {
    if (!IsFaceIndex(age, gender)) {
        return &EmptyMesh();
    }
    EnsureTwelve(*mMeshes);
    tMeshMap& map = (*mMeshes)[AgeGenderIndex(age, gender)];
    const auto found = map.find(lod);
    if (found != map.end()) {
        return &found->second;
    }
    cMeshEntry& mesh = map[lod];
    mesh.appliedOperations = 0;
    mesh.blended = 0;
    mesh.age = age;
    mesh.gender = gender;
    mesh.lod = lod;
    BuildBaseMesh(mesh);
    return &mesh;
}

// Lists only the meshes built so far. The pointers lead into the maps and end with the next flush
// or purge.
void cQVMKRFaceSystem::GetMeshes(tFVector<cMeshEntry*>& out) {
    out.clear();
    for (tMeshMap& map : *mMeshes) {
        for (auto& [lod, mesh] : map) {
            out.push_back(&mesh);
        }
    }
}

void cQVMKRFaceSystem::FlushAllMeshes() {
    // This drops the twelve slots as well; GetMesh restores them and rebuilds each mesh when it is
    // next asked for.
    mMeshes->clear();
}

// Flattens the vertex groups into one list, in group order: groups of 3 and 2 vertices give
// indices 0 to 2 and 3 to 4. Index-matched facial data depends on this order, so changing it would
// attach stored vectors to other vertices. An age or gender out of range gives an empty list.
std::vector<cFaceMeshVertex> cQVMKRFaceSystem::MeshVertices(uint32_t age, uint32_t gender, uint32_t lod) {
    std::vector<cFaceMeshVertex> out;
    const cMeshEntry* mesh = GetMesh(age, gender, lod);
    out.reserve(mesh->VertexCount());
    for (const auto& group : mesh->vertices) {
        for (const cVertexInfo& vertex : group) {
            cFaceMeshVertex made;
            // The base position is copied, so the conversions measure offsets from the neutral
            // face.
            made.basePosition = vertex.basePosition;
            made.u = vertex.u;
            made.v = vertex.v;
            out.push_back(made);
        }
    }
    return out;
}

void cQVMKRFaceSystem::ConvertFacialDataToDeltas(cIQVFacialData* source, cIQVFacialData* destination) {
    // The namespace is spelled out because the plain name would find this member function and not
    // the free function.
    nQVMKRCore::ConvertFacialDataToDeltas(*this, source, destination);
}

void cQVMKRFaceSystem::ConvertFacialDataToPositions(cIQVFacialData* source, cIQVFacialData* destination) {
    nQVMKRCore::ConvertFacialDataToPositions(*this, source, destination);
}

void cQVMKRFaceSystem::ConvertFacialDataToPositionsUVs(cIQVFacialData* source, cIQVFacialData* destination,
                                                       uint32_t version) {
    nQVMKRCore::ConvertFacialDataToPositionsUVs(*this, source, destination, version);
}

// ---- blend steps and limits (the data) ----

void cQVMKRFaceSystem::AddBlendStep(const char* first, const char* second, const char* third,
                                    const char* fourth) {
    cBlendStep step;
    // A std::string must not be built from a null pointer, so a missing name becomes an empty one.
    // Steps keep the order in which they were added, and repeated steps are kept too.
    step.first = first != nullptr ? first : "";
    step.second = second != nullptr ? second : "";
    step.nearCorrection = third != nullptr ? third : "";
    step.farCorrection = fourth != nullptr ? fourth : "";
    mBlendSteps->push_back(std::move(step));
}

void cQVMKRFaceSystem::SetBlendLimits(uint32_t age, uint32_t gender, const char* first, const char* second,
                                      float lower, float upper) {
    // Creates the missing levels of the map on the way. Setting the same names, age and gender
    // again replaces the old pair, which is always stored as lower, then upper.
    tFVector<float>& limits = (*mBlendLimits)[first != nullptr ? first : ""][second != nullptr ? second : ""]
                                             [int(AgeGenderIndex(age, gender))];
    limits.clear();
    limits.push_back(lower);
    limits.push_back(upper);
}

// Without a stored pair the result is -9999 to 9999. The lookups use find, so asking never adds
// entries. The order of the names counts: limits set for "a", "b" are not found under "b", "a".
void cQVMKRFaceSystem::GetBlendLimits(uint32_t age, uint32_t gender, const char* first, const char* second,
                                      float* lower, float* upper) {
    if (lower == nullptr || upper == nullptr) {
        return;
    }
    *lower = -9999.0F;
    *upper = 9999.0F;
    const auto a = mBlendLimits->find(first != nullptr ? first : "");
    if (a == mBlendLimits->end()) {
        return;
    }
    const auto b = a->second.find(second != nullptr ? second : "");
    if (b == a->second.end()) {
        return;
    }
    const auto c = b->second.find(int(AgeGenderIndex(age, gender)));
    if (c == b->second.end() || c->second.size() < 2) {
        return;
    }
    *lower = c->second[0];
    *upper = c->second[1];
}

void cQVMKRFaceSystem::GetBlendSteps(ivector<std::string>* steps) {
    if (steps == nullptr) {
        return;
    }
    steps->clear();
    for (const cBlendStep& step : *mBlendSteps) {
        // Four comma-separated fields per step, empty ones included: a step from "a" to "b"
        // without corrections becomes "a,b,,".
        steps->push_back(step.first + "," + step.second + "," + step.nearCorrection + "," +
                         step.farCorrection);
    }
}

// ---- LoadData ----

void cQVMKRFaceSystem::LoadData(const char*) {
    cKJString packagePath;
    if (!QV::Dir(kFaceInfoDir, &packagePath, true, false) || packagePath.empty()) {
        return;
    }
    std::error_code error;
    // The overload taking an error code does not throw; a path that cannot be examined counts as
    // absent.
    if (!std::filesystem::exists(std::filesystem::path(packagePath.ToChar()), error)) {
        return;
    }
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr) {
        return;
    }
    const cKJPath path(packagePath.ToChar());
    const cKJString directory = path.GetDriveAndDirectory();
    const cKJString name = path.GetFileName();
    cKJAutoRefCount<cIQVPersistDBSegment> segment;
    if (!persist->CreateGameDataSegment(cIQVPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                        directory.ToChar(), name.ToChar(),
                                        cIQVPersistSystem::kSegmentTypeFolder, true) ||
        segment == nullptr) {
        return;
    }
    // The record is looked up in the default group of the segment just opened, so the segment has
    // to exist before the key can be formed.
    const cVXPersistResourceKey key(kConfigRecordType, segment->GetDefaultGroupId(), 1, 0);
    cIVXPersistResourceManager* manager = persist->AsIVXPersistResourceManager();
    cIVXPersistDBRecord* record = nullptr;
    if (manager == nullptr || !manager->OpenDBRecord(key, &record, false) || record == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam());
    if (serial != nullptr) {
        // Field by field; the first failed read ends the record.
        uint32_t version = 0;
        uint32_t count = 0;
        bool ok = serial->GetFieldUint32(version) && serial->GetFieldUint32(count);
        for (uint32_t i = 0; ok && i < count; ++i) {
            cKJString texts[4];
            for (cKJString& text : texts) {
                ok = ok && serial->GetFieldString(text);
            }
            // A step is added only when all four texts were read. If the record ends inside the
            // third step, the first two stay, and the limits after them are skipped because `ok`
            // remains false.
            if (ok) {
                AddBlendStep(texts[0].ToChar(), texts[1].ToChar(), texts[2].ToChar(), texts[3].ToChar());
            }
        }
        ok = ok && serial->GetFieldUint32(count);
        for (uint32_t i = 0; ok && i < count; ++i) {
            uint32_t age = 0;
            uint32_t gender = 0;
            cKJString first;
            cKJString second;
            float lower = 0.0F;
            float upper = 0.0F;
            ok = serial->GetFieldUint32(age) && serial->GetFieldUint32(gender) &&
                 serial->GetFieldString(first) && serial->GetFieldString(second) &&
                 serial->GetFieldFloat32(lower) && serial->GetFieldFloat32(upper);
            if (ok) {
                SetBlendLimits(age, gender, first.ToChar(), second.ToChar(), lower, upper);
            }
        }
    }
    // The serial interface is a reference to the record, so it is dropped before the record is
    // closed. The close runs for every opened record, even when the interface was missing or a
    // field failed.
    serial = nullptr;
    manager->CloseDBRecord(key, record);
}

// ---- bones ----

bool cQVMKRFaceSystem::BoneAdjustment(uint32_t age, uint32_t gender, const char* bone, cVector3f& position,
                                      nVXNumerics::cQuaternionf& rotation) {
    if (bone == nullptr) {
        return false;
    }
    const char* base = nullptr;
    switch (age) {
    case 0:
        base = "puFace";
        break;
    case 1:
        base = "cuFace";
        break;
    case 2:
        base = gender == 1 ? "tfFace" : "tmFace";
        break;
    case 4:
        base = gender == 1 ? "efFace" : "emFace";
        break;
    // Ages 3 and 5, and any age above, share these two skeletons. Ages 0 and 1 have one skeleton
    // each for both genders.
    default:
        base = gender == 1 ? "afFace" : "amFace";
        break;
    }
    // Age 2 with gender 1 gives "tfFace_cres", from which the resource key is made.
    const std::string name = std::string(base) + "_cres";
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), kSkeletonType, nullptr);
    nVXSceneGraph::cICompositionTreeNode* skeleton = nullptr;
    // The cache holds a reference to each skeleton, which keeps the plain `skeleton` pointer valid
    // below. A failed load is not stored, so the next call tries again.
    const auto cached = mBoneCache->find(key);
    if (cached != mBoneCache->end()) {
        skeleton = cached->second;
    } else if (cIQVPersistSystem* persist = QV::PersistSystem()) {
        cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> loaded;
        persist->GetResource(key, nVXSceneGraph::cICompositionTreeNode::kIID, loaded.AsPPVoidParam(), 0,
                             nullptr);
        if (loaded != nullptr) {
            (*mBoneCache)[key] = loaded;
            skeleton = loaded;
        }
    }
    if (skeleton == nullptr) {
        return false;
    }
    nVXSceneGraph::cITransformNode* found = nKJSceneGraph::FindBoneTagInBranch(bone, skeleton, 14);
    if (found == nullptr) {
        return false;
    }
    const nVXCompGeom::cOrthogonalTransform transform = found->Transform();
    position = transform.Translation();
    rotation = transform.Rotation();
    return true;
}

} // namespace nQVMKRCore

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVMKRFaceSystem() {
    // The cast through cIVXSystemService settles which base class supplies the returned
    // cIVXUnknown pointer.
    return static_cast<cIVXSystemService*>(new nQVMKRCore::cQVMKRFaceSystem());
}

uint32_t VXCOM_nQVMKRCore_cQVMKRFaceSystemCLSID() {
    return nQVMKRCore::cQVMKRFaceSystem::kCLSID;
}
