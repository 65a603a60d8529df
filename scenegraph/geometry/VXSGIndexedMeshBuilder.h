#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/resources/VXGraphic4Color.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXVector.h"
#include "scenegraph/geometry/VXSGGeometryBuilder.h"

namespace nVXSceneGraph {

// Describes a mesh polygon by polygon: vertex data in separate arrays (positions, normals, four texture
// channels, two colour channels), polygons whose corners index each array on its own, bones with their
// pose transforms and weights, and morph targets. End turns it into a compact indexed triangle mesh that
// the builder writes into the container at every build of its node.
//
// Every vertex, bone-influence, morph and polygon index is relative to the data added since the last
// Begin. Channels, bones and targets past their counts are ignored. A polygon whose normal, texture or
// colour list has neither one entry nor one per corner, or that names an element outside its array, is
// dropped when it ends.
class cIIndexedMeshBuilder : public virtual cIGeometryBuilder {
public:
    static constexpr uint32_t kIID = 0x9BFFC101;

    using tVector3 = nVXNumerics::cVector3f;
    using tVector2 = nVXNumerics::cVector2f;

    // Flags of AddElementIndices and AddElementIndex.
    static constexpr uint32_t kPositionElement = 0x01;
    static constexpr uint32_t kNormalElement = 0x02;
    // Texture channel c is 0x04 << c, colour channel c is 0x40 << c.
    static constexpr uint32_t kTexCoordElement0 = 0x04;
    static constexpr uint32_t kColorElement0 = 0x40;

    // Opens a build. Without `keepData` every vertex array, bone, target, component, primitive and subset
    // is dropped; with it everything stays and new data is appended. The current subset and the vertex
    // transform stay either way.
    virtual void Begin(bool keepData) = 0;
    // Compacts the mesh, closes the build and sends "BuildGeometry", so that the owning node rebuilds
    // before End returns.
    virtual void End() = 0;
    // Applies to data added from now on; normals get the transpose of the inverse of its linear part.
    virtual void SetVertexTransform(const nVXCompGeom::cAffineTransform& transform) = 0;
    virtual void AddPositions(uint32_t count, const tVector3* points) = 0;
    // Normals are stored at unit length (a zero normal stays zero).
    virtual void AddNormals(uint32_t count, const tVector3* normals) = 0;
    virtual void AddTexCoords(uint32_t count, const tVector2* coordinates, uint32_t channel) = 0;
    // Each component packs to the nearest integer to component x 256, clamped to 0..255, into
    // red << 24 | green << 16 | blue << 8 | alpha.
    virtual void AddColors(uint32_t count, const nVXGraphic4::cColorARGB* colors, uint32_t channel) = 0;
    virtual void AddPosition(const tVector3& point) = 0;
    virtual void AddNormal(const tVector3& normal) = 0;
    virtual void AddTexCoord(const tVector2& coordinate, uint32_t channel) = 0;
    virtual void AddColor(const nVXGraphic4::cColorARGB& color, uint32_t channel) = 0;
    // New bones have the identity pose and no weights.
    virtual void SetNumPoseTransforms(uint32_t count) = 0;
    virtual void SetPoseTransform(uint32_t bone, const nVXCompGeom::cOrthogonalTransform& transform) = 0;
    virtual void AddBoneInfluences(uint32_t bone, uint32_t count, const int32_t* vertices,
                                   const float* weights) = 0;
    virtual void AddBoneInfluence(uint32_t bone, int32_t vertex, float weight) = 0;
    virtual void SetNumMorphTargets(uint32_t count) = 0;
    virtual void SetMorphTargetName(uint32_t target, const char* groupName, const char* channelName) = 0;
    // Appends deltas from the already added positions (normals) 0 .. count - 1 to the given ones.
    virtual void AddMorphTargetPositions(uint32_t target, uint32_t count, const tVector3* points) = 0;
    virtual void AddMorphTargetNormals(uint32_t target, uint32_t count, const tVector3* normals) = 0;
    // Replace the target's position (normal) deltas by these.
    virtual void AddMorphTargetPositionDeltas(uint32_t target, uint32_t count, const tVector3* deltas,
                                              const int32_t* vertices) = 0;
    virtual void AddMorphTargetNormalDeltas(uint32_t target, uint32_t count, const tVector3* deltas,
                                            const int32_t* vertices) = 0;
    // Append one entry each.
    virtual void AddMorphTargetPosition(uint32_t target, int32_t vertex, const tVector3& point) = 0;
    virtual void AddMorphTargetNormal(uint32_t target, int32_t vertex, const tVector3& normal) = 0;
    virtual void AddMorphTargetPositionDelta(uint32_t target, int32_t vertex, const tVector3& delta) = 0;
    virtual void AddMorphTargetNormalDelta(uint32_t target, int32_t vertex, const tVector3& delta) = 0;
    // Polygons ended afterwards belong to this subset; names are compared without regard to case.
    virtual void SetSubset(const char* name) = 0;
    virtual void BeginPolygon() = 0;
    // Fans the open polygon into triangles around its first corner.
    virtual void EndPolygon() = 0;
    // Append index + offset for each index.
    virtual void AddPositionIndices(uint32_t count, const int32_t* indices, int32_t offset) = 0;
    virtual void AddNormalIndices(uint32_t count, const int32_t* indices, int32_t offset) = 0;
    virtual void AddTexCoordIndices(uint32_t count, const int32_t* indices, uint32_t channel,
                                    int32_t offset) = 0;
    virtual void AddColorIndices(uint32_t count, const int32_t* indices, uint32_t channel,
                                 int32_t offset) = 0;
    // The same list for every kind whose flag is set.
    virtual void AddElementIndices(uint32_t elements, uint32_t count, const int32_t* indices,
                                   int32_t offset) = 0;
    virtual void AddPositionIndex(int32_t index) = 0;
    virtual void AddNormalIndex(int32_t index) = 0;
    virtual void AddTexCoordIndex(int32_t index, uint32_t channel) = 0;
    virtual void AddColorIndex(int32_t index, uint32_t channel) = 0;
    virtual void AddElementIndex(uint32_t elements, int32_t index) = 0;
    virtual bool InBegin() const = 0;
    virtual bool InPolygon() const = 0;
    virtual uint32_t NumPoseTransforms() const = 0;
    virtual uint32_t NumMorphTargets() const = 0;
    // Elements added since the last Begin.
    virtual uint32_t NumPositions() const = 0;
    virtual uint32_t NumNormals() const = 0;
    virtual uint32_t NumTexCoords(uint32_t channel) const = 0;
    virtual uint32_t NumColors(uint32_t channel) const = 0;

protected:
    ~cIIndexedMeshBuilder() = default;
};

// The indexed-mesh builder ("IndexedMeshBuilder").
//
// ProcessGeometryData fills an empty container and leaves the builder unchanged: element arrays 0 to 7
// (positions, normals, texture channels 0 to 3, colour channels 0 and 1), one sparse bone-weight array per
// bone, two sparse delta arrays per morph target, one mesh component per builder component and one
// triangle-list primitive per primitive, then the pose transforms. The container's indices are 16-bit: when
// the positions, the normals, the material elements or one component's wedges number 65,536 or more it adds
// nothing and logs why.
//
// Block: the type info ("cIndexedMeshBuilder", kCLSID, 10), the base block, then the vertex arrays (colours
// as ARGB words), the material element count, the bones, the morph targets, the components, the primitives
// and the subset names. Blocks of versions 8 and 9 are read too. A block that ends early, or holds a count
// its bytes cannot carry, leaves the builder empty (as Begin without keeping data leaves it) and reads as
// false. A read builder indexes the subsets it read, so SetSubset of a read name selects that subset.
class cIndexedMeshBuilder : public cGeometryBuilder, public virtual cIIndexedMeshBuilder {
public:
    static constexpr uint32_t kCLSID = 0x9BFFC10D;
    static constexpr uint32_t kVersion = 10;

    static constexpr uint32_t kTexCoordChannels = 4;
    static constexpr uint32_t kColorChannels = 2;

    // Format bits of a mesh component.
    static constexpr uint32_t kHasNormals = 0x001;
    static constexpr uint32_t kHasTexCoord0 = 0x002; // channel c: kHasTexCoord0 << c
    static constexpr uint32_t kHasColor0 = 0x020;    // channel c: kHasColor0 << c
    static constexpr uint32_t kMaterialBits = 0x07E;
    static constexpr uint32_t kSkinned = 0x080;
    static constexpr uint32_t kPositionsMorph = 0x100;
    static constexpr uint32_t kNormalsMorph = 0x200;
    static constexpr uint32_t kDeformationBits = 0x380;
    static constexpr uint32_t kFormatBits = 0x3FF;

    // The sparse deformation arrays ProcessGeometryData adds.
    static constexpr uint32_t kBoneWeightArrayID = 0x5C4AFC5C;
    static constexpr uint32_t kMorphPositionDeltaArrayID = 0x1C4AFC56;
    static constexpr uint32_t kMorphNormalDeltaArrayID = 0x7C4DEE82;

    // Wedges (mesh vertices) of one vertex format: per wedge a position index and, where the format has
    // them, a normal and a material element index; three wedges per triangle. After End no two wedges of a
    // component are equal.
    struct cMeshComponent {
        uint32_t mFlags = 0;
        uint32_t mNumVertices = 0;
        std::vector<int32_t> mPositionIndices;
        std::vector<int32_t> mNormalIndices;
        // Only between EndPolygon and End (and after Begin keeping data); End folds them into material
        // elements.
        std::array<std::vector<int32_t>, kTexCoordChannels> mTexCoordIndices;
        std::array<std::vector<int32_t>, kColorChannels> mColorIndices;
        std::vector<int32_t> mMaterialIndices;
        std::vector<int32_t> mTriangleIndices;

        // Equal positions and, where the component has them, equal normals and material elements.
        bool WedgesMatch(uint32_t a, uint32_t b) const;
    };
    // The triangle range [mFirstIndex, mEndIndex) of a component's triangle indices; mEndIndex is -1 while
    // the primitive is open.
    struct cPrimitive {
        int32_t mSubset = -1;
        int32_t mMeshComponent = -1;
        int32_t mFirstIndex = 0;
        int32_t mEndIndex = -1;
    };
    struct cBoneInfluences {
        std::vector<int32_t> mIndices;
        std::vector<float> mWeights;
    };
    struct cMorphTarget {
        std::string mGroupName;
        std::string mChannelName;
        std::vector<int32_t> mPositionIndices;
        std::vector<tVector3> mPositionDeltas;
        std::vector<int32_t> mNormalIndices;
        std::vector<tVector3> mNormalDeltas;
    };

    cIndexedMeshBuilder();

    bool QueryInterface(uint32_t iid, void** out) override;
    void ProcessGeometryData(cIGeometryDataContainer* data) override;
    const char* BuilderTypeName() const override { return "IndexedMeshBuilder"; }

    void Begin(bool keepData) override;
    void End() override;
    void SetVertexTransform(const nVXCompGeom::cAffineTransform& transform) override;
    void AddPositions(uint32_t count, const tVector3* points) override;
    void AddNormals(uint32_t count, const tVector3* normals) override;
    void AddTexCoords(uint32_t count, const tVector2* coordinates, uint32_t channel) override;
    void AddColors(uint32_t count, const nVXGraphic4::cColorARGB* colors, uint32_t channel) override;
    void AddPosition(const tVector3& point) override { AddPositions(1, &point); }
    void AddNormal(const tVector3& normal) override { AddNormals(1, &normal); }
    void AddTexCoord(const tVector2& coordinate, uint32_t channel) override {
        AddTexCoords(1, &coordinate, channel);
    }
    void AddColor(const nVXGraphic4::cColorARGB& color, uint32_t channel) override {
        AddColors(1, &color, channel);
    }
    void SetNumPoseTransforms(uint32_t count) override;
    void SetPoseTransform(uint32_t bone, const nVXCompGeom::cOrthogonalTransform& transform) override;
    void AddBoneInfluences(uint32_t bone, uint32_t count, const int32_t* vertices,
                           const float* weights) override;
    void AddBoneInfluence(uint32_t bone, int32_t vertex, float weight) override {
        AddBoneInfluences(bone, 1, &vertex, &weight);
    }
    void SetNumMorphTargets(uint32_t count) override;
    void SetMorphTargetName(uint32_t target, const char* groupName, const char* channelName) override;
    void AddMorphTargetPositions(uint32_t target, uint32_t count, const tVector3* points) override;
    void AddMorphTargetNormals(uint32_t target, uint32_t count, const tVector3* normals) override;
    void AddMorphTargetPositionDeltas(uint32_t target, uint32_t count, const tVector3* deltas,
                                      const int32_t* vertices) override;
    void AddMorphTargetNormalDeltas(uint32_t target, uint32_t count, const tVector3* deltas,
                                    const int32_t* vertices) override;
    void AddMorphTargetPosition(uint32_t target, int32_t vertex, const tVector3& point) override;
    void AddMorphTargetNormal(uint32_t target, int32_t vertex, const tVector3& normal) override;
    void AddMorphTargetPositionDelta(uint32_t target, int32_t vertex, const tVector3& delta) override;
    void AddMorphTargetNormalDelta(uint32_t target, int32_t vertex, const tVector3& delta) override;
    void SetSubset(const char* name) override;
    void BeginPolygon() override { mInPolygon = true; }
    void EndPolygon() override;
    void AddPositionIndices(uint32_t count, const int32_t* indices, int32_t offset) override;
    void AddNormalIndices(uint32_t count, const int32_t* indices, int32_t offset) override;
    void AddTexCoordIndices(uint32_t count, const int32_t* indices, uint32_t channel,
                            int32_t offset) override;
    void AddColorIndices(uint32_t count, const int32_t* indices, uint32_t channel, int32_t offset) override;
    void AddElementIndices(uint32_t elements, uint32_t count, const int32_t* indices,
                           int32_t offset) override;
    void AddPositionIndex(int32_t index) override { AddPositionIndices(1, &index, 0); }
    void AddNormalIndex(int32_t index) override { AddNormalIndices(1, &index, 0); }
    void AddTexCoordIndex(int32_t index, uint32_t channel) override {
        AddTexCoordIndices(1, &index, channel, 0);
    }
    void AddColorIndex(int32_t index, uint32_t channel) override { AddColorIndices(1, &index, channel, 0); }
    void AddElementIndex(uint32_t elements, int32_t index) override {
        AddElementIndices(elements, 1, &index, 0);
    }
    bool InBegin() const override { return mInBegin; }
    bool InPolygon() const override { return mInPolygon; }
    uint32_t NumPoseTransforms() const override { return static_cast<uint32_t>(mPoseTransformArray.size()); }
    uint32_t NumMorphTargets() const override { return static_cast<uint32_t>(mMorphTargetArray.size()); }
    uint32_t NumPositions() const override;
    uint32_t NumNormals() const override;
    uint32_t NumTexCoords(uint32_t channel) const override;
    uint32_t NumColors(uint32_t channel) const override;

    // The steps End runs after closing the open primitive, in this order. Each works on the builder's own
    // data and copes with data read from a block that breaks the builder's own rules.
    // Texture and colour indices become one index per wedge into the distinct combinations (material
    // elements); the texture and colour arrays are rebuilt one entry per element.
    void CombineMaterialElements();
    // Equal wedges of a component become one, ordered by position, normal, then material element.
    void CompactWedges();
    // Sets the skinning and morph bits of the components whose wedges deform; never clears them. Bone
    // weights count above 0.0001, deltas whose squared length is above just under 1e-8.
    void UpdateVertexFormatFlags();
    // Components of equal format become one, ordered by format.
    void CompactMeshComponents();
    // One primitive per component and subset, ordered by component, then subset; triangles of no valid
    // subset are dropped.
    void CompactSubsets();
    // Components left without wedges are removed and the primitives renumbered.
    void DropEmptyMeshComponents();

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    // Read-only views of the builder's data.
    const std::vector<tVector3>& Positions() const { return mPositionArray; }
    const std::vector<tVector3>& Normals() const { return mNormalArray; }
    const std::vector<tVector2>& TexCoords(uint32_t channel) const { return mTexCoordArrays[channel % 4]; }
    const std::vector<uint32_t>& Colors(uint32_t channel) const { return mColorArrays[channel % 2]; }
    uint32_t NumMaterialElements() const { return mNumMaterialElements; }
    const std::vector<cMeshComponent>& MeshComponents() const { return mMeshComponentArray; }
    const std::vector<cPrimitive>& Primitives() const { return mPrimitiveArray; }
    const std::vector<std::string>& Subsets() const { return mSubsetArray; }
    const std::vector<nVXCompGeom::cOrthogonalTransform>& PoseTransforms() const {
        return mPoseTransformArray;
    }
    const std::vector<cBoneInfluences>& BoneInfluences() const { return mBoneInfluencesArray; }
    const std::vector<cMorphTarget>& MorphTargets() const { return mMorphTargetArray; }

protected:
    ~cIndexedMeshBuilder() override = default;

private:
    struct cLessNoCase {
        bool operator()(const std::string& left, const std::string& right) const;
    };

    // Empties what Begin without keeping data empties.
    void ClearData();
    // Sets the first-element members to the current sizes and closes no primitive.
    void MarkFirstElements();
    // Ends the open primitive at the current end of its component's triangles.
    void CloseOpenPrimitive();
    // Whether the open polygon's lists fit one another and their arrays.
    bool PolygonIsValid() const;
    void ClearPolygon();
    bool ReadFields(cIVXPersistReader* reader, uint32_t version);
    tVector3 TransformNormal(const tVector3& normal) const;

    std::vector<tVector3> mPositionArray;
    std::vector<tVector3> mNormalArray;
    std::array<std::vector<tVector2>, kTexCoordChannels> mTexCoordArrays;
    std::array<std::vector<uint32_t>, kColorChannels> mColorArrays;
    uint32_t mNumMaterialElements = 0;
    std::vector<cMeshComponent> mMeshComponentArray;
    std::vector<cPrimitive> mPrimitiveArray;
    std::vector<std::string> mSubsetArray;
    std::vector<nVXCompGeom::cOrthogonalTransform> mPoseTransformArray;
    std::vector<cBoneInfluences> mBoneInfluencesArray;
    std::vector<cMorphTarget> mMorphTargetArray;
    std::map<std::string, int32_t, cLessNoCase> mSubsetIndexMap;
    nVXCompGeom::cAffineTransform mVertexTransform;
    // Row-major; a normal n maps to mNormalTransform x n.
    std::array<float, 9> mNormalTransform;
    bool mInBegin = false;
    bool mInPolygon = false;
    int32_t mCurrentSubset = -1;
    int32_t mLastSubset = -1;
    int32_t mLastMeshComponent = -1;
    uint32_t mFirstMeshComponent = 0;
    uint32_t mFirstPosition = 0;
    uint32_t mFirstNormal = 0;
    std::array<uint32_t, kTexCoordChannels> mFirstTexCoord{};
    std::array<uint32_t, kColorChannels> mFirstColor{};
    std::vector<int32_t> mPolygonPositionIndices;
    std::vector<int32_t> mPolygonNormalIndices;
    std::array<std::vector<int32_t>, kTexCoordChannels> mPolygonTexCoordIndices;
    std::array<std::vector<int32_t>, kColorChannels> mPolygonColorIndices;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecIndexedMeshBuilder();
uint32_t VXCOM_nVXSceneGraph_cIndexedMeshBuilderCLSID();
