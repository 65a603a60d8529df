#pragma once

#include <cstdint>

#include "anim/resources/VXSharedChannelCubicKeys.h"

namespace nVXSceneDBAnim {

class cIAnimResource;

// One component of a compact channel as its resource resolved it: the first unit of its stored component
// record (the key count, tangent kind and value format) and its key array in the data block.
struct sCompactComponent {
    uint32_t word = 0;
    const uint8_t* keys = nullptr;
};

// What the four compact channel forms share. A compact channel stands for one channel record of a compact
// animation's data block and lives as long as that block: counting does nothing and answers 1, reading,
// writing and every change do nothing, and it is evaluated through its channel type's strategy like an
// editable channel. Component indexes at or past the stored component count read as components without
// keys; a component without keys evaluates to 0.0 with result false and reads no key. Key indexes are
// not checked (callers stay below NumKeyFrames).
class cSharedChannelCubicKeysConstBase : public cISharedChannelCubicKeys {
public:
    static constexpr uint32_t kVersion = 2;

    cSharedChannelCubicKeysConstBase() = default;
    cSharedChannelCubicKeysConstBase(const cSharedChannelCubicKeysConstBase&) = delete;
    cSharedChannelCubicKeysConstBase& operator=(const cSharedChannelCubicKeysConstBase&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool ReadFrom(cIVXPersistReader*) override { return true; }
    bool WriteTo(cIVXPersistWriter*) const override { return true; }
    // The owning resource's; null without an owner.
    cIVXPersistResource2* Resource() override;
    void Init(cIChannelType*, uint32_t) override {}
    void SetAnimTarget(cIAnimTarget*) override {}
    void SetName(const char*) override {}
    void SetIKChainName(const char*) override {}
    void SetIKChainIndex(int32_t) override {}
    bool ComputeIsDataStatic() override { return false; }
    void OptimizeStaticData() override {}
    void ClampToZero(float, float, float, bool) override {}
    // False without a channel type (or strategy).
    bool ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const override;
    bool ChannelData(float ticks, uint32_t* hints, cRotationTemporalCoherencyData* coherency,
                     float* quaternion) const override;
    void Reserve(uint32_t, uint32_t) override {}
    void AddKeyFrame(float, float, float, float, uint32_t, bool) override {}
    void InsertKeyFrame(float, float, float, float, uint32_t, bool) override {}
    void RemoveKeyFrame(uint32_t, uint32_t) override {}
    void ClearKeyFrameList(uint32_t) override {}
    void ClearKeyFrameLists() override {}
    void SetKeyFrameTicks(float, uint32_t, uint32_t) override {}
    void SetKeyFrameData(float, uint32_t, uint32_t) override {}
    void SetKeyFrameInTangent(float, uint32_t, uint32_t) override {}
    void SetKeyFrameOutTangent(float, uint32_t, uint32_t) override {}
    void SetBaseDataReturned(bool) override {}
    void SetNoBakeEnabled() override {}
    void FilterCubicKeys(bool, bool, cISharedChannelCubicKeys*) override {}
    void SnapKeysToMayaFrames(uint32_t) override {}
    void UpdateOutAndInTangentForInterpolatedCubic(uint32_t, uint32_t) override {}
    uint32_t Capacity(uint32_t) const override { return 0; }
    // Built on the key accessors of the form; the slope is per key interval.
    bool HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component, float* value,
                                   float* slope) const override;
    using cISharedChannelCubicKeys::HermiteCubicInterpolation;
    virtual void InsertDiscontinuities(cISharedChannelCubicKeys*, uint32_t) {}

    // The stored component count.
    uint32_t NumComponents() const { return mNumComponents; }
    // The stored word of a component (key count, tangent kind, value format, no-bake flag); 0 beyond the
    // components.
    uint32_t ComponentWord(uint32_t component) const {
        return component < mNumComponents ? mComponents[component].word : 0;
    }

    // Only the resource that made the channel deletes it, with its block.
    virtual ~cSharedChannelCubicKeysConstBase() = default;

protected:
    // Null past the stored components.
    const sCompactComponent* Component(uint32_t component) const {
        return component < mNumComponents ? &mComponents[component] : nullptr;
    }

    const uint8_t* mRecord = nullptr;
    cIAnimResource* mOwner = nullptr;
    const sCompactComponent* mComponents = nullptr;
    uint32_t mNumComponents = 0;
};

// The 60-byte record of the first three forms: target index, name lengths, hash ids, attribute, the
// resolved channel type, names and component records, component count, flags and duration.
class cSharedChannelCubicKeysConst60 : public cSharedChannelCubicKeysConstBase {
public:
    static constexpr uint32_t kRecordSize = 60;

    // Views `record` with what the resource resolved for it; all of it must outlive the channel. The
    // component count is the record's.
    void Bind(const uint8_t* record, cIAnimResource* owner, cIChannelType* type, const char* name,
              const char* mirrorName, const char* ikChainName, const sCompactComponent* components);

    cIChannelType* ChannelType() const override { return mChannelType; }
    uint32_t AttributeGUID() const override;
    const char* Name() const override { return mName; }
    void NameMirror(cIVXString& mirror) const override;
    uint32_t HashID() const override;
    uint32_t MirrorHashID() const override;
    const char* IKChainName() const override { return mIKChainName; }
    // By name among the owner's chains, counted across its targets; -1 and null without a name or a match.
    int32_t IKChainIndex() const override;
    cIIKChain* IKChain() const override;
    float DurationTicks() const override;
    bool IsBaseDataReturned() const override;
    bool IsDataStatic() const override;
    bool IsNoBakeEnabled() const override { return false; }
    // The owner's target at the record's target index; null when the owner has no such target.
    virtual cIAnimTarget* AnimTarget() const;

private:
    int32_t FindIKChain(cIIKChain** chain) const;

    cIChannelType* mChannelType = nullptr;
    const char* mName = "";
    const char* mMirrorName = "";
    const char* mIKChainName = "";
};

// The first form (compact version 3): keys of four floats (ticks, data, in tangent, out tangent), the
// tangents per key interval. Searching backward onto a key's ticks stops at the key before it.
class cSharedChannelCubicKeysConstProxy final : public cSharedChannelCubicKeysConst60 {
public:
    static constexpr uint32_t kTypeID = 0x5D35D711;
    static constexpr uint32_t kKeySize = 16;

    struct sKeyFrame {
        float ticks;
        float data;
        float inTangent;
        float outTangent;
    };

    cVXPersistTypeInfo TypeInfo() const override;
    uint32_t NumKeyFrames(uint32_t component) const override;
    float KeyFrameTicks(uint32_t index, uint32_t component) const override;
    float KeyFrameData(uint32_t index, uint32_t component) const override;
    float KeyFrameInTangent(uint32_t index, uint32_t component) const override;
    float KeyFrameOutTangent(uint32_t index, uint32_t component) const override;
    float KeyFrameTicks(uint32_t index, uint32_t component, float* value, float* inTangent,
                        float* outTangent) const override;
    int32_t IndexOfKeyFrame(float ticks, uint32_t start, uint32_t component) const override;
    bool IndexOfKeyFrames(float ticks0, float ticks1, uint32_t start, uint32_t component, int32_t* index0,
                          int32_t* index1) const override;
    void HermiteCubicInterpolations(float ticks0, float ticks1, float current, uint32_t* hint,
                                    uint32_t component, float* value0, float* value1) const override;
    bool HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component,
                                   float* value) const override;
    using cSharedChannelCubicKeysConstBase::HermiteCubicInterpolation;

    template <class F> decltype(auto) Visit(uint32_t component, F&& f) const;
};

// The second form (compact version 4): packed keys of 4, 6 or 8 bytes, 15-bit ticks and 17-bit data in
// one of the formats <9,7>, <5,11>, <8,8>, <3,13>, <12,4>; tangents flat (0.03 × the neighbour
// difference) or stored (s × 2^-5). Channel data into a target of an unlike type is refused.
class cSharedChannelCubicKeysConstProxy2 final : public cSharedChannelCubicKeysConst60 {
public:
    static constexpr uint32_t kTypeID = 0x5D35D712;

    cVXPersistTypeInfo TypeInfo() const override;
    // False for a null target, or a target type unlike the channel's (other component count or strategy).
    bool ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const override;
    using cSharedChannelCubicKeysConstBase::ChannelData;
    uint32_t NumKeyFrames(uint32_t component) const override;
    // 0.0 for components of tangent kind 3.
    float KeyFrameTicks(uint32_t index, uint32_t component) const override;
    float KeyFrameData(uint32_t index, uint32_t component) const override;
    float KeyFrameInTangent(uint32_t index, uint32_t component) const override;
    float KeyFrameOutTangent(uint32_t index, uint32_t component) const override;
    float KeyFrameTicks(uint32_t index, uint32_t component, float* value, float* inTangent,
                        float* outTangent) const override;
    int32_t IndexOfKeyFrame(float ticks, uint32_t start, uint32_t component) const override;
    bool IndexOfKeyFrames(float ticks0, float ticks1, uint32_t start, uint32_t component, int32_t* index0,
                          int32_t* index1) const override;
    void HermiteCubicInterpolations(float ticks0, float ticks1, float current, uint32_t* hint,
                                    uint32_t component, float* value0, float* value1) const override;
    bool HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component,
                                   float* value) const override;
    using cSharedChannelCubicKeysConstBase::HermiteCubicInterpolation;

    template <class F> decltype(auto) Visit(uint32_t component, F&& f) const;
};

// The third form (compact version 5): the second form's keys with baked tangents (the neighbour
// differences) or stored 16-bit slopes per tick, times the length of their key interval.
class cSharedChannelCubicKeysConstProxy3 final : public cSharedChannelCubicKeysConst60 {
public:
    static constexpr uint32_t kTypeID = 0x5D35D713;

    cVXPersistTypeInfo TypeInfo() const override;
    bool ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const override;
    using cSharedChannelCubicKeysConstBase::ChannelData;
    uint32_t NumKeyFrames(uint32_t component) const override;
    float KeyFrameTicks(uint32_t index, uint32_t component) const override;
    float KeyFrameData(uint32_t index, uint32_t component) const override;
    float KeyFrameInTangent(uint32_t index, uint32_t component) const override;
    float KeyFrameOutTangent(uint32_t index, uint32_t component) const override;
    float KeyFrameTicks(uint32_t index, uint32_t component, float* value, float* inTangent,
                        float* outTangent) const override;
    int32_t IndexOfKeyFrame(float ticks, uint32_t start, uint32_t component) const override;
    bool IndexOfKeyFrames(float ticks0, float ticks1, uint32_t start, uint32_t component, int32_t* index0,
                          int32_t* index1) const override;
    void HermiteCubicInterpolations(float ticks0, float ticks1, float current, uint32_t* hint,
                                    uint32_t component, float* value0, float* value1) const override;
    bool HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component,
                                   float* value) const override;
    using cSharedChannelCubicKeysConstBase::HermiteCubicInterpolation;

    template <class F> decltype(auto) Visit(uint32_t component, F&& f) const;
};

// The fourth form (compact version 6, what the packer writes): a 24-byte record (hash id, name, packed
// word, component records) whose packed word holds the duration, flags, attribute index, channel type
// index, IK chain index and component count; keys of the twelve key types (baked, continuous or
// discontinuous; <9,7>/<8,7>, <5,11>/<5,10>, <3,13>/<3,12> or float). Searching backward onto a key's
// ticks returns that key.
class cSharedChannelCubicKeysConstProxy4 final : public cSharedChannelCubicKeysConstBase {
public:
    static constexpr uint32_t kTypeID = 0x5D35D713;
    static constexpr uint32_t kRecordSize = 24;
    static constexpr uint32_t kNoIKChain = 15;
    static constexpr uint32_t kNoChannelType = 7;
    static constexpr uint32_t kNoAttribute = 31;

    // Views `record` with its resolved name and component records; all must outlive the channel.
    void Bind(const uint8_t* record, cIAnimResource* owner, const char* name,
              const sCompactComponent* components);

    // The six channel type singletons by index (F1, F3, F4, Q, XYZ, F2); null for 6 and 7. The reverse
    // gives 7 for a type outside the table.
    static cIChannelType* ChannelTypeFromChannelTypeIndex(uint32_t index);
    static uint32_t ChannelTypeIndexFromChannelType(const cIChannelType* type);
    // The 32 attribute GUIDs by index (19 to 30 are 0, 31 is 0xFFFFFFFF); the reverse gives the first
    // index below 31 of the GUID, or 31.
    static uint32_t GuidAttributeFromAttributeIndex(uint32_t index);
    static uint32_t AttributeIndexFromGuidAttribute(uint32_t guid);

    uint32_t PackedWord() const;

    cVXPersistTypeInfo TypeInfo() const override;
    cIChannelType* ChannelType() const override { return mChannelType; }
    uint32_t AttributeGUID() const override;
    const char* Name() const override { return mName; }
    void NameMirror(cIVXString& mirror) const override;
    uint32_t HashID() const override;
    uint32_t MirrorHashID() const override;
    // Null without an IK chain or when the owner has no chain of the stored index.
    const char* IKChainName() const override;
    int32_t IKChainIndex() const override;
    cIIKChain* IKChain() const override;
    float DurationTicks() const override;
    bool IsBaseDataReturned() const override;
    bool IsDataStatic() const override;
    bool IsNoBakeEnabled() const override;
    uint32_t NumKeyFrames(uint32_t component) const override;
    float KeyFrameTicks(uint32_t index, uint32_t component) const override;
    float KeyFrameData(uint32_t index, uint32_t component) const override;
    float KeyFrameInTangent(uint32_t index, uint32_t component) const override;
    float KeyFrameOutTangent(uint32_t index, uint32_t component) const override;
    float KeyFrameTicks(uint32_t index, uint32_t component, float* value, float* inTangent,
                        float* outTangent) const override;
    int32_t IndexOfKeyFrame(float ticks, uint32_t start, uint32_t component) const override;
    bool IndexOfKeyFrames(float ticks0, float ticks1, uint32_t start, uint32_t component, int32_t* index0,
                          int32_t* index1) const override;
    void HermiteCubicInterpolations(float ticks0, float ticks1, float current, uint32_t* hint,
                                    uint32_t component, float* value0, float* value1) const override;
    bool HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component,
                                   float* value) const override;
    using cSharedChannelCubicKeysConstBase::HermiteCubicInterpolation;

    template <class F> decltype(auto) Visit(uint32_t component, F&& f) const;

private:
    cIIKChain* FindIKChain() const;

    // The packed word's, resolved once at binding.
    cIChannelType* mChannelType = nullptr;
    const char* mName = "";
};

} // namespace nVXSceneDBAnim
