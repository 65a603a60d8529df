/*
 * Keeps face data by age and gender next to a few clamped appearance numbers, and ties the builder
 * into interface lookup, persistence and creation. The constructor makes one holder for each of
 * the twelve age and gender pairs, and no holder is added or removed later. Setting and getting
 * search that list, so an unknown pair is ignored or gives null. Reading and writing both take the
 * type info first and the base block second, and the two must stay in step.
 */
#include "family/charcore/face/QVFaceGeometryBuilder.h"

#include <algorithm>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

namespace nQVMKRCore {

cQVFaceGeometryBuilder::cQVFaceGeometryBuilder() {
    for (uint32_t age = 0; age <= 5; ++age) {
        for (uint32_t gender = 0; gender <= 1; ++gender) {
            mHolders.push_back(cDeltaHolder{age, gender, {}});
        }
    }
}

bool cQVFaceGeometryBuilder::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIQVFaceGeometryBuilder::kIID) {
        *out = static_cast<cIQVFaceGeometryBuilder*>(this);
        // The pointer handed out carries its own reference, which the caller has to release.
        AddRef();
        return true;
    }
    return cGeometryBuilder::QueryInterface(iid, out);
}

void cQVFaceGeometryBuilder::SetData(const tFaceDeltaData& data, uint32_t gender, uint32_t age) {
    for (cDeltaHolder& holder : mHolders) {
        if (holder.age == age && holder.gender == gender) {
            // Copied before the old data goes: `data` may be this holder's own.
            tFaceDeltaData copy = data;
            holder.data = std::move(copy);
            return;
        }
    }
}

// The pointer survives a later SetData, which replaces the holder's contents and not the holder;
// references into the inner lists do not.
const tFaceDeltaData* cQVFaceGeometryBuilder::GetData(uint32_t gender, uint32_t age) const {
    for (const cDeltaHolder& holder : mHolders) {
        if (holder.age == age && holder.gender == gender) {
            return &holder.data;
        }
    }
    return nullptr;
}

void cQVFaceGeometryBuilder::SetSkinTone(uint8_t tone) {
    mSkinTone = tone == 0 ? 1 : std::min<uint8_t>(tone, 5);
}

void cQVFaceGeometryBuilder::SetEyeColor(uint8_t colour) {
    mEyeColor = std::min<uint8_t>(colour, 6);
}

void cQVFaceGeometryBuilder::SetHairColor(uint8_t colour) {
    mHairColor = std::min<uint8_t>(colour, 3);
}

bool cQVFaceGeometryBuilder::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    return cGeometryBuilder::ReadFrom(reader);
}

cVXPersistTypeInfo cQVFaceGeometryBuilder::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cQVFaceGeometryBuilder")), kCLSID, kVersion};
}

// A failed type info write stops here, and the base block is not written.
bool cQVFaceGeometryBuilder::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && cGeometryBuilder::WriteTo(writer);
}

} // namespace nQVMKRCore

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVFaceGeometryBuilder() {
    return static_cast<nVXSceneGraph::cIGeometryBuilder*>(new nQVMKRCore::cQVFaceGeometryBuilder());
}

uint32_t VXCOM_nQVMKRCore_cQVFaceGeometryBuilderCLSID() {
    return nQVMKRCore::cQVFaceGeometryBuilder::kCLSID;
}
