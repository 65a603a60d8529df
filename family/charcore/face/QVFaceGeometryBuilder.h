#pragma once

#include <cstdint>
#include <vector>

#include "numerics/VXVector.h"
#include "scenegraph/geometry/VXSGGeometryBuilder.h"

namespace nQVMKRCore {

// The face data a character carries for one age and gender: lists of vectors.
using tFaceDeltaData = std::vector<std::vector<nVXNumerics::cVector3f>>;

struct cDeltaHolder {
    uint32_t age = 0;
    uint32_t gender = 0;
    tFaceDeltaData data;
};

// Carries a character's face data with the geometry it is attached to: one holder per age (0 to 5) and
// gender (0 and 1), the current age and gender, and the skin tone, eye colour and hair colour as small
// numbers. It builds nothing.
class cIQVFaceGeometryBuilder : public virtual nVXSceneGraph::cIGeometryBuilder {
public:
    static constexpr uint32_t kIID = 0x0B70B850;

    // Replaces the data of the holder of `age` and `gender`; nothing for an age or gender without one.
    virtual void SetData(const tFaceDeltaData& data, uint32_t gender, uint32_t age) = 0;
    // The holder's data (borrowed, valid as long as the builder), or null when there is no such holder.
    virtual const tFaceDeltaData* GetData(uint32_t gender, uint32_t age) const = 0;
    virtual void SetCurrentAge(uint32_t age) = 0;
    virtual void SetCurrentGender(uint32_t gender) = 0;
    // Tones 1 to 5: 0 stores 1 and larger values store 5.
    virtual void SetSkinTone(uint8_t tone) = 0;
    // Colours 0 to 6; larger values store 6.
    virtual void SetEyeColor(uint8_t colour) = 0;
    // Colours 0 to 3; larger values store 3.
    virtual void SetHairColor(uint8_t colour) = 0;
    virtual uint8_t SkinTone() const = 0;
    virtual uint8_t EyeColor() const = 0;
    virtual uint8_t HairColor() const = 0;
    virtual uint32_t CurrentAge() const = 0;

protected:
    ~cIQVFaceGeometryBuilder() = default;
};

// The face geometry builder ("FaceGeometryBuilder"). Its block is its type info ("cQVFaceGeometryBuilder",
// kCLSID, 2) and the base block: none of its data is stored, so a builder read from a block starts empty.
class cQVFaceGeometryBuilder : public nVXSceneGraph::cGeometryBuilder, public virtual cIQVFaceGeometryBuilder {
public:
    static constexpr uint32_t kCLSID = 0x2B70B86E;
    static constexpr uint32_t kVersion = 2;

    cQVFaceGeometryBuilder();

    // Answers cIQVFaceGeometryBuilder::kIID; other ids go to cGeometryBuilder.
    bool QueryInterface(uint32_t iid, void** out) override;
    void ProcessGeometryData(nVXSceneGraph::cIGeometryDataContainer*) override {}
    const char* BuilderTypeName() const override { return "FaceGeometryBuilder"; }
    const char* NameSuffix() const { return "_fcbd"; }
    const char* NameExtension() const { return "5fc"; }

    void SetData(const tFaceDeltaData& data, uint32_t gender, uint32_t age) override;
    const tFaceDeltaData* GetData(uint32_t gender, uint32_t age) const override;
    void SetCurrentAge(uint32_t age) override { mCurrentAge = age; }
    void SetCurrentGender(uint32_t gender) override { mCurrentGender = gender; }
    void SetSkinTone(uint8_t tone) override;
    void SetEyeColor(uint8_t colour) override;
    void SetHairColor(uint8_t colour) override;
    uint8_t SkinTone() const override { return mSkinTone; }
    uint8_t EyeColor() const override { return mEyeColor; }
    uint8_t HairColor() const override { return mHairColor; }
    uint32_t CurrentAge() const override { return mCurrentAge; }
    uint32_t CurrentGender() const { return mCurrentGender; }

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

protected:
    ~cQVFaceGeometryBuilder() override = default;

private:
    std::vector<cDeltaHolder> mHolders;
    uint32_t mCurrentAge = 0;
    uint32_t mCurrentGender = 0;
    uint8_t mHairColor = 0;
    uint8_t mEyeColor = 0;
    uint8_t mSkinTone = 1;
};

} // namespace nQVMKRCore

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVFaceGeometryBuilder();
uint32_t VXCOM_nQVMKRCore_cQVFaceGeometryBuilderCLSID();
