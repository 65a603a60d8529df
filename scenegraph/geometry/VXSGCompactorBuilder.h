#pragma once

#include <cstdint>

#include "scenegraph/geometry/VXSGGeometryBuilder.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

namespace nVXSceneGraph {

// Renumbers the vertices of every mesh component in the order its primitives first use them and drops the
// vertices no primitive uses; optionally every primitive gets its own copies of its vertices.
class cICompactorBuilder : public virtual cIGeometryBuilder {
public:
    static constexpr uint32_t kIID = 0x1CDDA073;

    virtual void SetSplitPrimitives(bool split) = 0;

protected:
    ~cICompactorBuilder() = default;
};

// The compactor ("CompactorBuilder"). It rewrites the components' vertex counts and class lists (every
// class ends with an explicit list) and the primitives' indices; element arrays are not touched. Its block
// is the type info ("cCompactorBuilder", kCLSID, 1) and the base block: the split setting is not stored,
// so a compactor read from a block splits.
//
// A component whose primitives name a vertex past its count, or that has no vertices, is left as it is.
// Where splitting would give a component more vertices than 16-bit indices address, that component is
// compacted without splitting.
class cCompactorBuilder : public cGeometryBuilder, public virtual cICompactorBuilder {
public:
    static constexpr uint32_t kCLSID = 0xDCDDA078;
    static constexpr uint32_t kVersion = 1;

    struct cPrimMapInfo {
        uint32_t mFirstIndex = 0;
        uint32_t mNumIndices = 0;
    };

    cCompactorBuilder() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    void SetSplitPrimitives(bool split) override { mSplitPrimitives = split; }
    void ProcessGeometryData(cIGeometryDataContainer* data) override { RemapVertices(data); }
    const char* BuilderTypeName() const override { return "CompactorBuilder"; }
    void RemapVertices(cIGeometryDataContainer* data) const;

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

protected:
    ~cCompactorBuilder() override = default;

private:
    bool mSplitPrimitives = true;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecCompactorBuilder();
uint32_t VXCOM_nVXSceneGraph_cCompactorBuilderCLSID();
