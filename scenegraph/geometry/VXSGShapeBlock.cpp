/*
 * Reads and writes the serialized block of a shape, and decides which level-of-detail geometries
 * are loaded and kept. ReadFrom takes the parts in the order in which WriteTo emits them:
 * resource, node, level hints, levels, bindings. Named levels are fetched by resource key in
 * AddLODGeometries, while referenced ones are added directly and may bring in siblings through
 * AddOtherLODGeometries. TrimLODs then cuts the list to one level before the bindings are read and
 * the dependent tables rebuilt. The hints and the recorded level names outlive the read, so
 * RefreshLODGeometries can reload when the level-of-detail setting changes.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "files/VXStream.h"
#include "framework/KJSysServPtr.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGRenderGroupManager.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using tResourceManager = cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                                       cVXPersistResourceManager::kServiceID>;

constexpr const char* kClassName = "cShape";
constexpr uint32_t kAllGroups = 0xFFFFFFFF;
constexpr uint32_t kGroupBits = 32;
// Lies above anything a 32-bit record size can give, so it cannot be mistaken for a real
// remainder.
constexpr uint64_t kUnknownSize = std::numeric_limits<uint64_t>::max();

// The bytes left in the record being read; kUnknownSize when the stream does not tell. The counts of a
// block are never trusted beyond them.
uint64_t RemainingBytes(cIVXPersistReader* reader) {
    cIVXIStream* stream = reader->InputStream();
    if (stream == nullptr) {
        return kUnknownSize;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> record;
    if (!stream->QueryInterface(cIVXPersistDBSerialRecord::kIID, record.AsPPVoidParam()) ||
        record == nullptr) {
        return kUnknownSize;
    }
    cIVXPersistDBRecord* asRecord = record->AsIVXPersistDBRecord();
    if (asRecord == nullptr) {
        return kUnknownSize;
    }
    const uint32_t size = asRecord->GetSize();
    const uint32_t position = asRecord->GetPosition();
    // A position past the end counts as nothing left, where the unsigned subtraction would wrap to
    // a huge value.
    return position <= size ? size - position : 0;
}

// A count of items of at least `itemSize` bytes each, cut to what the stream still holds.
uint32_t BoundedCount(cIVXPersistReader* reader, uint32_t count, uint32_t itemSize) {
    const uint64_t remaining = RemainingBytes(reader);
    // With 10 bytes left, a count of 5 four-byte items becomes 10 / 4 = 2. Arguments are evaluated
    // before the call, so a count read inside the call is already consumed when the remainder is
    // measured. The item size must not be 0.
    return remaining == kUnknownSize ? count
                                     : static_cast<uint32_t>(std::min<uint64_t>(count, remaining / itemSize));
}

std::string LODName(const char* name, int32_t level) {
    cKJString lodName;
    nKJSceneGraph::GenerateLODName(name, level, lodName);
    return lodName;
}

std::string Relocated(const char* name, uint32_t group) {
    cKJString relocated;
    nKJSceneGraph::RelocateName(relocated, name, group, nullptr);
    return relocated;
}

// The resource name of a geometry, or "" without one.
const char* GeometryName(cIGeometryNode* geometry) {
    // The returned text belongs to the resource and the reference taken here ends on return, so
    // the caller must keep the geometry alive while it uses the name.
    cKJAutoRefCount<cISGResource> resource;
    if (geometry == nullptr || !geometry->QueryInterface(cISGResource::kIID, resource.AsPPVoidParam()) ||
        resource == nullptr) {
        return "";
    }
    const char* name = resource->Name();
    return name != nullptr ? name : "";
}

} // namespace

cVXPersistTypeInfo cShape::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString(kClassName)), kCLSID, kVersion};
}

cKJAutoRefCount<cIGeometryNode> cShape::FetchGeometry(const char* name, const char* fallback) {
    cKJAutoRefCount<cIGeometryNode> geometry;
    tResourceManager manager;
    if (manager == nullptr) {
        return geometry;
    }
    for (const char* candidate : {name, fallback}) {
        // AddOtherLODGeometries passes a null fallback to ask for the exact name only.
        if (candidate == nullptr) {
            continue;
        }
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, candidate, kGeometryNodeType, nullptr);
        if (manager->GetResource(key, cIGeometryNode::kIID, geometry.AsPPVoidParam(), 0, nullptr) &&
            geometry != nullptr) {
            return geometry;
        }
        // A failed attempt must not leave a pointer behind for the next candidate or the final
        // return.
        geometry = nullptr;
    }
    return geometry;
}

// With two or more stored levels only one entry is tried: index 1 when levels of detail are
// enabled, index 0 when not. The others keep just the names that ReadFrom recorded. With a single
// stored level the hints supply further levels to try. Either way the search ends at the first
// geometry that can be fetched.
void cShape::AddLODGeometries(const char* name, bool enabled, uint32_t count, int32_t level, uint32_t index,
                              uint32_t namespaceID) {
    if (count >= 2) {
        if (index != (enabled ? 1u : 0u)) {
            return;
        }
        mLODsToLoadHint.assign(1, level);
    } else if (count == 1) {
        // The hinted names are recorded without being loaded, so that LoadAllGeometries can find
        // them later. Hint 0 is left out because ReadFrom has already recorded the entry under its
        // own name.
        for (int32_t hint : mLODsToLoadHint) {
            if (hint != 0 && hint <= kMaxLODLevel) {
                mLODGeometryNames.emplace_back(
                    nKJSceneGraph::SubsetNameToHandle(
                        Relocated(LODName(name, hint).c_str(), namespaceID).c_str()),
                    hint);
            }
        }
        if (!enabled) {
            mLODsToLoadHint.assign(1, level);
        }
    }
    // Level 0 goes in front and the walk starts at the back, which makes it the last resort: hints
    // {15} become {0, 15}, so 15 is tried before 0.
    mLODsToLoadHint.push_front(0);
    for (auto hint = mLODsToLoadHint.rbegin(); hint != mLODsToLoadHint.rend(); ++hint) {
        if (*hint > kMaxLODLevel) {
            continue;
        }
        // With several stored entries each has a name of its own, so the hint does not enter the
        // name and only sets the level under which the geometry is added.
        const std::string levelName = LODName(name, count == 1 ? *hint : 0);
        const std::string bareName = Relocated(levelName.c_str(), 0);
        if (cKJAutoRefCount<cIGeometryNode> geometry = FetchGeometry(levelName.c_str(), bareName.c_str())) {
            AddGeometry(geometry, *hint);
            return;
        }
    }
}

// Derives sibling names from the geometry's own name, so an unnamed geometry has none. Unlike
// AddLODGeometries it adds every hinted level it finds and leaves the choice to TrimLODs.
void cShape::AddOtherLODGeometries(cIGeometryNode* geometry) {
    const std::string name = GeometryName(geometry);
    if (name.empty()) {
        return;
    }
    // The hint list is copied: adding geometry tells the users, who might set it.
    const std::deque<int32_t> hints = mLODsToLoadHint;
    for (int32_t hint : hints) {
        if (hint > kMaxLODLevel) {
            continue;
        }
        const std::string levelName = LODName(name.c_str(), hint);
        if (cKJAutoRefCount<cIGeometryNode> found = FetchGeometry(levelName.c_str(), nullptr)) {
            mLODGeometryNames.emplace_back(nKJSceneGraph::SubsetNameToHandle(levelName.c_str()), hint);
            AddGeometry(found, hint);
        }
    }
}

// Keeps the last level when levels of detail are enabled, else the first. Both loops rely on
// RemoveGeometry shrinking the list at each call.
void cShape::TrimLODs(bool enabled) {
    if (mLODs.size() < 2) {
        return;
    }
    if (!enabled) {
        while (mLODs.size() > 1) {
            RemoveGeometry(mLODs.back().level);
        }
        return;
    }
    cIGeometryNode* last = mLODs.back().geometry;
    cIGeometryNode* first = mLODs.front().geometry;
    // A surviving level without bone bounds takes over those of the first level. This has to
    // happen before the loop below removes the first level. Only the pointers are gathered here,
    // not the bounds themselves.
    if (last != nullptr && first != nullptr && last->BoundInfo().numBoneIntersectionBounds == 0 &&
        first->BoundInfo().numBoneIntersectionBounds != 0) {
        const cGeometryNodeBoundInfo& bounds = first->BoundInfo();
        std::vector<nVXCompGeom::cIBound*> copies;
        for (uint32_t i = 0; i < bounds.numBoneIntersectionBounds; ++i) {
            copies.push_back(bounds.boneIntersectionBounds[i]);
        }
        last->SetBoneIntersectionBounds(bounds.numBoneIntersectionBounds, copies.data());
    }
    while (mLODs.size() > 1) {
        RemoveGeometry(mLODs.front().level);
    }
}

void cShape::LoadAllGeometries() {
    if (mLODGeometryNames.size() <= 1) {
        return;
    }
    // Iterates over a copy, because adding geometry tells the users and the recorded names could
    // change meanwhile.
    const std::vector<tLODGeometryName> names = mLODGeometryNames;
    for (const tLODGeometryName& entry : names) {
        const std::string bareName = Relocated(entry.first.String(), 0);
        if (cKJAutoRefCount<cIGeometryNode> found = FetchGeometry(entry.first.String(), bareName.c_str())) {
            AddGeometry(found, entry.second);
        }
    }
}

void cShape::RefreshLODGeometries() {
    if (mLODGeometryNames.size() < 2) {
        return;
    }
    const int32_t first = mLODs.empty() ? -1 : mLODs.front().level;
    const bool enabled = AreLODsEnabled(nullptr);
    // Reloads when the level held does not fit the setting: level 0 while levels of detail are on,
    // another level while they are off, or none at all (-1). Holding only level 15 after they are
    // switched off gives first = 15 and enabled = false, so the recorded levels are loaded and
    // trimmed to the first.
    if ((first == 0 && enabled) || (first != 0 && !enabled) || first == -1) {
        LoadAllGeometries();
        TrimLODs(enabled);
    }
}

bool cShape::ReadFrom(cIVXPersistReader* reader) {
    const cVXPersistTypeInfo info = reader->ReadTypeInfo();
    // Newer blocks are read as the newest this class knows.
    const uint32_t version = std::min(info.version, kVersion);
    if (!cSGResource::ReadFrom(reader)) {
        return false;
    }
    const bool nodeRead =
        version >= 5 ? tNodeBase::ReadFrom(reader) : tNodeBase::tObjectGraphBase::ReadFrom(reader);
    if (!nodeRead) {
        return false;
    }
    // Blocks before version 7 carry no hints and leave the present list as it is.
    if (version >= 7) {
        const uint32_t count = BoundedCount(reader, reader->SReadUint32(), sizeof(int32_t));
        mLODsToLoadHint.clear();
        for (uint32_t i = 0; i < count; ++i) {
            mLODsToLoadHint.push_back(reader->SReadSint32());
        }
    }
    if (mLODsToLoadHint.empty()) {
        mLODsToLoadHint.push_back(kDefaultLODHint);
    }
    // Every entry takes at least one byte.
    uint32_t count = BoundedCount(reader, reader->SReadUint32(), 1);
    // Asked once, so that the loading of the levels and the final trim follow the same answer.
    const bool enabled = AreLODsEnabled(nullptr);
    const uint32_t namespaceID = reader->GetNamespaceID();
    for (uint32_t i = 0; i < count; ++i) {
        if (RemainingBytes(reader) == 0) {
            break;
        }
        // Before version 6 an entry has no level and counts as level 0; before version 8 it has no
        // name flag and is read as a reference.
        const int32_t level = version >= 6 ? reader->SReadSint32() : 0;
        const bool named = version >= 8 ? reader->SReadBool() : false;
        if (named) {
            cKJString stored;
            reader->SReadString(stored);
            const std::string name = Relocated(stored.ToChar(), namespaceID);
            mLODGeometryNames.emplace_back(nKJSceneGraph::SubsetNameToHandle(name.c_str()), level);
            AddLODGeometries(name.c_str(), enabled, count, level, i, namespaceID);
            continue;
        }
        cKJAutoRefCount<cIGeometryNode> geometry;
        reader->SReadObjectRef(cIGeometryNode::kIID, geometry.AsPPVoidParam());
        if (geometry == nullptr) {
            // The entries after a missing one close up; a missing first one is only skipped.
            if (i > 0) {
                // With three entries and the second missing, i drops from 1 to 0 and count from 3
                // to 2; the third entry is then read as index 1. Lowering both keeps the number of
                // entries taken from the stream right.
                --i;
                --count;
            }
            continue;
        }
        const char* name = GeometryName(geometry);
        if (name[0] != '\0') {
            mLODGeometryNames.emplace_back(nKJSceneGraph::SubsetNameToHandle(name), level);
        }
        AddGeometry(geometry, level);
        if (count == 1) {
            AddOtherLODGeometries(geometry);
        }
    }
    // Trimming and bindings come before the update, which builds its tables from the surviving
    // level and the bindings just read.
    TrimLODs(enabled);
    ReadBindings(reader);
    UpdateDependentData();
    return true;
}

void cShape::ReadBindings(cIVXPersistReader* reader) {
    // Taken as signed, so a stored 0xFFFFFFFF becomes -1 and gives no bindings.
    const auto stored = static_cast<int32_t>(reader->SReadUint32());
    // A binding takes at least eleven bytes: two empty names, the flag, the group count and the id.
    const uint32_t count = stored > 0 ? BoundedCount(reader, static_cast<uint32_t>(stored), 11) : 0;
    const uint32_t namespaceID = reader->GetNamespaceID();
    for (uint32_t i = 0; i < count; ++i) {
        if (RemainingBytes(reader) == 0) {
            break;
        }
        cKJString subset;
        cKJString material;
        reader->SReadString(subset);
        reader->SReadString(material);
        if (!material.empty()) {
            const std::string name = namespaceID != 0 ? Relocated(material.ToChar(), namespaceID) : material;
            SetMaterialBinding(name.c_str(), subset.ToChar());
        }
        const bool allGroups = reader->SReadBool();
        const uint32_t groups = BoundedCount(reader, reader->SReadUint32(), 1);
        for (uint32_t g = 0; g < groups; ++g) {
            cKJString group;
            reader->SReadString(group);
            AddToRenderGroup(group.ToChar(), subset.ToChar());
        }
        // Comes after the single names, so the mask ends up full whatever those names resolved to.
        if (allGroups) {
            AddToRenderGroups(kAllGroups, subset.ToChar());
        }
        const uint32_t id = reader->SReadUint32();
        if (id != 0) {
            SetRenderGroupID(id, subset.ToChar());
        }
    }
}

bool cShape::WriteTo(cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(cShape::TypeInfo()) || !cSGResource::WriteTo(writer) ||
        !tNodeBase::WriteTo(writer)) {
        return false;
    }
    // Each write stands left of the &&, so it still runs after an earlier failure and only the
    // result carries the failure on.
    bool written = writer->SWriteUint32(static_cast<uint32_t>(mLODsToLoadHint.size()));
    for (int32_t hint : mLODsToLoadHint) {
        written = writer->SWriteSint32(hint) && written;
    }
    written = writer->SWriteUint32(static_cast<uint32_t>(mLODs.size())) && written;
    tResourceManager manager;
    for (const cLOD& lod : mLODs) {
        cIGeometryNode* geometry = lod.geometry;
        const char* name = GeometryName(geometry);
        const bool named = name[0] != '\0';
        written =
            writer->SWriteUint32(static_cast<uint32_t>(lod.level)) && writer->SWriteBool(named) && written;
        if (!named) {
            written = writer->SWriteObjectRef(static_cast<cIVXUnknown*>(geometry)) && written;
            continue;
        }
        written = writer->SWriteString(name) && written;
        // A named level geometry is a resource of its own, saved beside the shape.
        cKJAutoRefCount<cISGResource> resource;
        if (manager != nullptr && geometry->QueryInterface(cISGResource::kIID, resource.AsPPVoidParam()) &&
            resource != nullptr) {
            cVXPersistResourceKey key;
            // The key uses the same name and type as FetchGeometry, so a later read finds the
            // geometry under it.
            nKJSceneGraph::CreateKeyFromName(&key, name, kGeometryNodeType, nullptr);
            manager->SaveResource(resource->AsIVXPersistResource(), key, resource->Segment());
        }
    }
    WriteBindings(writer);
    return written;
}

void cShape::WriteBindings(cIVXPersistWriter* writer) const {
    cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    cIRenderGroupManager* groups = nKJSceneGraph::RenderGroupManager();
    writer->SWriteUint32(static_cast<uint32_t>(mSubsetBindings.size()));
    for (const auto& [subset, binding] : mSubsetBindings) {
        writer->SWriteString(subset.String());
        const char* material = nullptr;
        if (materials != nullptr && !binding.material.IsNullHandle()) {
            material = materials->MaterialInfoFromHandle(binding.material.Handle()).name;
        }
        if (material == nullptr) {
            material = "";
        }
        // A name scoped with "*...!" is stored without its scope.
        if (material[0] == '*') {
            // For instance "*7!steel" is stored as "steel", and ReadBindings puts the reader's own
            // namespace on it. Without a '!' the name is stored whole.
            if (const char* bang = std::strchr(material, '!')) {
                material = bang + 1;
            }
        }
        writer->SWriteString(material);
        writer->SWriteBool(binding.renderGroupMask == kAllGroups);
        // Must equal the number of names written below, one for each set bit: mask 0x5 gives 2,
        // then groups 0 and 2. A group without a name is written as an empty string to keep the
        // count true.
        writer->SWriteUint32(static_cast<uint32_t>(std::popcount(binding.renderGroupMask)));
        for (uint32_t bit = 0; bit < kGroupBits; ++bit) {
            if ((binding.renderGroupMask & (1u << bit)) == 0) {
                continue;
            }
            const char* name = groups != nullptr ? groups->GroupName(bit) : nullptr;
            writer->SWriteString(name != nullptr ? name : "");
        }
        writer->SWriteUint32(binding.renderGroupID);
    }
}

} // namespace nVXSceneGraph
