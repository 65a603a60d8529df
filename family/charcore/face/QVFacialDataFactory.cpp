/*
 * Converts facial data records to position vectors and back. Read checks the record's tags as it
 * goes, expands the table indices of versions 2 to 5 into a temporary object and passes that to
 * the conversion for its version; version 1 vectors go straight into the resource. Write runs the
 * other way: it converts to deltas, collects the distinct vectors in a table and works out every
 * index before sending a byte. Both sides depend on one order: version, keys, table, then one
 * index list per key, with a tag closing the keys, the table and the lists.
 */
#include "family/charcore/face/QVFacialDataFactory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/internal/QVToleranceGrid.h"
#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"

namespace nQVMKRCore {

namespace {

using nVXNumerics::cVector3f;

constexpr float kTableTolerance = 0.0001F;

// `out` is assigned only after all three floats have arrived, so a short record leaves it
// untouched.
bool ReadVector(cIVXIStream& stream, cVector3f& out) {
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
    if (!stream.GetFloat32(x) || !stream.GetFloat32(y) || !stream.GetFloat32(z)) {
        return false;
    }
    out = cVector3f(x, y, z);
    return true;
}

// A short record and a wrong value both give false, so one check covers both.
bool ReadTag(cIVXIStream& stream, uint32_t tag) {
    uint32_t value = 0;
    return stream.GetUint32(value) && value == tag;
}

// Appends to `keys` without clearing it, so the caller passes an empty list. After a failure the
// list can hold the keys read so far.
bool ReadKeys(cIVXIStream& stream, std::vector<uint32_t>& keys) {
    uint32_t count = 0;
    if (!stream.GetUint32(count)) {
        return false;
    }
    // One by one: the count comes from the file and is trusted no further than the bytes that follow.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key = 0;
        if (!stream.GetUint32(key)) {
            return false;
        }
        keys.push_back(key);
    }
    return ReadTag(stream, cQVFacialDataFactory::kKeyTag);
}

// Fills `data` key by key, setting a key only once its whole list has arrived. If the third key's
// list is cut short, the first two keys stay set and the result is false.
bool ReadVersion1(cIVXIStream& stream, cIQVFacialData& data) {
    data.ClearAllData();
    std::vector<uint32_t> keys;
    if (!ReadKeys(stream, keys)) {
        return false;
    }
    for (const uint32_t key : keys) {
        uint32_t count = 0;
        if (!stream.GetUint32(count)) {
            return false;
        }
        // An empty list is just its zero count in the record, and its key is not set at all.
        if (count == 0) {
            continue;
        }
        tFacialVector vectors;
        for (uint32_t i = 0; i < count; ++i) {
            cVector3f vector;
            if (!ReadVector(stream, vector)) {
                return false;
            }
            vectors.push_back(vector);
        }
        data.SetFacialData(key, &vectors);
    }
    return ReadTag(stream, cQVFacialDataFactory::kEndTag);
}

// The distinct vectors of a record's table, each vector finding the first entry closer than the
// tolerance in every component, as a scan from the start would.
class cVectorTable {
public:
    // Returns the entry for a vector, adding one when none is close enough. With (1, 0, 0) as
    // entry 0, (1.00005, 0, 0) also gives 0, while (1.0002, 0, 0) differs by more than 0.0001 and
    // becomes entry 1. A NaN component fails every comparison, so such a vector matches no entry.
    uint32_t IndexOf(const cVector3f& vector) {
        const std::array<float, 3> point = {vector[0], vector[1], vector[2]};
        size_t found = mGrid.FirstMatch(point, [&](size_t index) {
            const cVector3f& entry = mEntries[index];
            return std::fabs(entry[0] - vector[0]) < kTableTolerance &&
                   std::fabs(entry[1] - vector[1]) < kTableTolerance &&
                   std::fabs(entry[2] - vector[2]) < kTableTolerance;
        });
        if (found == nFaceInternal::cToleranceGrid<3>::kNone) {
            found = mEntries.size();
            mEntries.push_back(vector);
            // The grid is given the entry's position in mEntries, because the match test above
            // uses the grid's index to look the entry up.
            mGrid.Add(found, point);
        }
        // Capping instead of truncating keeps a huge index from wrapping to a small one that would
        // pass Write's limit check.
        return static_cast<uint32_t>(std::min<size_t>(found, std::numeric_limits<uint32_t>::max()));
    }

    const std::vector<cVector3f>& Entries() const { return mEntries; }

private:
    std::vector<cVector3f> mEntries;
    nFaceInternal::cToleranceGrid<3> mGrid{kTableTolerance};
};

} // namespace

cQVFacialDataFactory::cQVFacialDataFactory(std::function<cQVFaceMeshSource*()> meshes)
    : mMeshes(std::move(meshes)) {}

bool cQVFacialDataFactory::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXPersistResourceFactory::kIID) {
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        // This reference belongs to the caller, who must release it.
        AddRef();
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

bool cQVFacialDataFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t, cIVXUnknown*) {
    if (type != cQVFacialData::kType || out == nullptr) {
        return false;
    }
    // The holder gives up its own reference on return, so the object lives on only if
    // QueryInterface gave one to the caller.
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    data->SetType(type);
    return data->QueryInterface(iid, out);
}

bool cQVFacialDataFactory::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out,
                                          uint32_t creationNumber, cIVXUnknown* outer) {
    if (record == nullptr || out == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResource> resource;
    // The record is read before the caller's interface is asked for, so a failure in either step
    // releases the new resource with `resource` and leaves `out` unset.
    if (!CreateInstance(record->GetKey().type, cIVXPersistResource::kIID, resource.AsPPVoidParam(),
                        creationNumber, outer) ||
        !Read(resource, record)) {
        return false;
    }
    return resource->QueryInterface(iid, out);
}

bool cQVFacialDataFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXIStream> stream;
    if (!record->QueryInterface(cIVXIStream::kIID, stream.AsPPVoidParam()) || stream == nullptr) {
        return false;
    }
    uint32_t version = 0;
    if (!stream->GetUint32(version)) {
        return false;
    }
    cKJAutoRefCount<cIQVFacialData> data;
    // Version 1 has neither a shared table nor a mesh conversion, so it branches off before both.
    if (version == 1) {
        if (!resource->QueryInterface(cIQVFacialData::kIID, data.AsPPVoidParam()) || data == nullptr) {
            return false;
        }
        return ReadVersion1(*stream, *data);
    }
    if (version < 2 || version > 5) {
        return false;
    }
    std::vector<uint32_t> keys;
    if (!ReadKeys(*stream, keys)) {
        return false;
    }
    uint16_t tableCount = 0;
    if (!stream->GetUint16(tableCount)) {
        return false;
    }
    std::vector<cVector3f> table;
    for (uint32_t i = 0; i < tableCount; ++i) {
        cVector3f vector;
        if (!ReadVector(*stream, vector)) {
            return false;
        }
        table.push_back(vector);
    }
    if (!ReadTag(*stream, kTableTag) ||
        !resource->QueryInterface(cIQVFacialData::kIID, data.AsPPVoidParam()) || data == nullptr) {
        return false;
    }
    data->ClearAllData();
    // Indices are expanded into a separate object because the stored form still has to be
    // converted; `data` receives only converted vectors.
    cKJAutoRefCount<cQVFacialData> stored(new cQVFacialData());
    for (const uint32_t key : keys) {
        uint16_t count = 0;
        if (!stream->GetUint16(count)) {
            return false;
        }
        if (count == 0) {
            continue;
        }
        tFacialVector vectors;
        vectors.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t index = 0;
            // With a table of 10 vectors the last valid index is 9; 10 or more rejects the record.
            if (!stream->GetUint16(index) || index >= table.size()) {
                return false;
            }
            vectors.push_back(table[index]);
        }
        stored->SetFacialData(key, &vectors);
    }
    // An empty std::function would throw if called, so it is tested first and counts as having no
    // meshes.
    cQVFaceMeshSource* meshes = mMeshes ? mMeshes() : nullptr;
    if (!ReadTag(*stream, kEndTag) || meshes == nullptr) {
        return false;
    }
    // Version 2 vectors are matched to vertices by position in the list, later ones by texture
    // coordinate, where `version` also decides which meshes stay at their base positions.
    if (version == 2) {
        ConvertFacialDataToPositions(*meshes, stored, data);
    } else {
        ConvertFacialDataToPositionsUVs(*meshes, stored, data, version);
    }
    return true;
}

bool cQVFacialDataFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXOStream> stream;
    cKJAutoRefCount<cIQVFacialData> data;
    if (!record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam()) || stream == nullptr ||
        !resource->QueryInterface(cIQVFacialData::kIID, data.AsPPVoidParam()) || data == nullptr) {
        return false;
    }
    cQVFaceMeshSource* meshes = mMeshes ? mMeshes() : nullptr;
    if (meshes == nullptr) {
        return false;
    }
    cKJAutoRefCount<cQVFacialData> deltas(new cQVFacialData());
    ConvertFacialDataToDeltas(*meshes, data, deltas);

    // Everything is laid out before the first byte goes out, so a face too large for the format writes
    // nothing at all.
    const std::vector<uint32_t> keys = *deltas->GetDataKeys();
    // One table serves all keys, so a delta that occurs under several ages or levels of detail is
    // stored once.
    cVectorTable table;
    std::vector<std::vector<uint16_t>> indexLists;
    for (const uint32_t key : keys) {
        const tFacialVector& vectors = *deltas->GetFacialData(key);
        if (vectors.size() > kMaxEntries) {
            return false;
        }
        std::vector<uint16_t> indices;
        indices.reserve(vectors.size());
        for (const cVector3f& vector : vectors) {
            const uint32_t index = table.IndexOf(vector);
            // The highest index let through is 0xFFFE, which means at most 0xFFFF entries, so the
            // table's size still fits its 16-bit count.
            if (index >= kMaxEntries) {
                return false;
            }
            indices.push_back(static_cast<uint16_t>(index));
        }
        indexLists.push_back(std::move(indices));
    }

    // Once a write fails, `written` stays false and the short-circuit stops further calls to the
    // stream, although the loops run to their end.
    bool written = stream->SetUint32(kVersionTag) && stream->SetUint32(static_cast<uint32_t>(keys.size()));
    for (const uint32_t key : keys) {
        written = written && stream->SetUint32(key);
    }
    written = written && stream->SetUint32(kKeyTag) &&
              stream->SetUint16(static_cast<uint16_t>(table.Entries().size()));
    for (const cVector3f& vector : table.Entries()) {
        written = written && stream->SetFloat32(vector[0]) && stream->SetFloat32(vector[1]) &&
                  stream->SetFloat32(vector[2]);
    }
    written = written && stream->SetUint32(kTableTag);
    // indexLists was filled in the order of `keys`, and the reader relies on that order to pair
    // each list with its key.
    for (const std::vector<uint16_t>& indices : indexLists) {
        written = written && stream->SetUint16(static_cast<uint16_t>(indices.size()));
        for (const uint16_t index : indices) {
            written = written && stream->SetUint16(index);
        }
    }
    return written && stream->SetUint32(kEndTag);
}

} // namespace nQVMKRCore
