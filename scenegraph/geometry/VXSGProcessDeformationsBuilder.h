#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scenegraph/geometry/VXSGGeometryBuilder.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

namespace nVXSceneGraph {

// Turns the authored deformation data of a mesh into the per-vertex words the vertex programs read.
class cIProcessDeformationsBuilder : public virtual cIGeometryBuilder {
public:
    static constexpr uint32_t kIID = 0x7CE7E022;

protected:
    ~cIProcessDeformationsBuilder() = default;
};

// The process-deformations builder ("ProcessDeformationsBuilder").
//
// Skinning (while the container has pose transforms): the per-bone sparse weight arrays become one bone
// word (four 8-bit slots, 0xFF empty) and up to three weights per vertex, and every skinned primitive is
// split into batches of triangles that reference at most kBoneBudget - 1 bones; each batch becomes a mesh
// component and a triangle-list primitive of its own whose bone palette maps the local bone numbers of the
// bone words back to the mesh's bones. Plain mesh components are copied once with their primitives.
//
// Morphing (while the container has morph targets): the per-target sparse position and normal deltas become
// up to four delta layers per vertex, largest first, and a target word naming each layer's target. A
// component that already holds a target word is left alone, so a second run changes nothing more.
//
// Last, the consumed source arrays are removed. Limits and thresholds are read from the global property set
// at each step ("geomBoneInfluenceThreshold" 0.01, "geomMaxBoneInfluencesPerVertex" 4,
// "geomMaxMorphTargetDeltasPerVertex" 4, "geomMorphTargetDeltaThreshold" 0.001); counts above 4, and a
// negative delta count, act as 4. Bad data is skipped, never reported.
//
// Block: the type info ("cProcessDeformationsBuilder", kCLSID, 1) and the base block.
class cProcessDeformationsBuilder : public cGeometryBuilder, public virtual cIProcessDeformationsBuilder {
public:
    static constexpr uint32_t kCLSID = 0x5CE7E026;
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kBoneBudget = 60;
    // The source arrays the indexed-mesh builder writes: per bone (set index), per morph target (set index).
    static constexpr uint32_t kBoneWeightArrayID = 0x5C4AFC5C;
    static constexpr uint32_t kMorphPositionDeltaArrayID = 0x1C4AFC56;
    static constexpr uint32_t kMorphNormalDeltaArrayID = 0x7C4DEE82;
    // What the vertex programs read.
    static constexpr uint32_t kBoneWordID = 0xFBD70111;
    static constexpr uint32_t kWeightsID = 0x3BD70105;
    static constexpr uint32_t kTargetWordID = 0xDCF2CFDC;
    static constexpr uint32_t kPositionDeltaID = 0x5CF2CFE1;
    static constexpr uint32_t kNormalDeltaID = 0xCB6F3A6A;

    // Groups the triangles of one skinned primitive into batches under a bone budget, greedily: the next
    // triangle is always one bringing the fewest new bones into the open batch, and a triangle that would
    // bring the batch to the budget opens the next one. Local bone and vertex numbers follow first use.
    class cSkinPreprocessor {
    public:
        struct cInfluence {
            uint16_t bone;
            float weight;
        };
        // A vertex's influences by ascending bone.
        using tInfluences = std::span<const cInfluence>;

        explicit cSkinPreprocessor(uint32_t budget) : mMaxBonesPerBatch(budget) {}

        // Registers a triangle (its three vertex numbers) in order.
        void RegisterPrimitiveTri(uint16_t v0, uint16_t v1, uint16_t v2);
        // The first weight registered for a bone of a vertex wins.
        void RegisterVertexInfluence(uint16_t vertex, uint16_t bone, float weight);
        // Makes the batches; none without triangles.
        void Process();

        uint32_t NumPrimitiveTriGroups() const { return static_cast<uint32_t>(mGroups.size()); }
        uint32_t GetPrimitiveTriGroupVertexCount(uint32_t group) const;
        uint32_t GetBoneCount(uint32_t group) const;
        // Three local vertex numbers per triangle.
        const std::vector<uint16_t>& GetConvertedPrimitiveTris(uint32_t group) const {
            return mGroups[group].tris;
        }
        // The local number of a bone of the batch; 0 for a bone the batch does not reference.
        uint16_t GetRemappedBoneIndex(uint32_t group, uint16_t bone) const;
        uint16_t GetSourceVertexDataIndex(uint32_t group, uint32_t local) const;
        // Empty for a vertex that received no influence. Valid until the next Process.
        tInfluences GetSourceVertexInfluences(uint32_t group, uint32_t local) const;

    private:
        struct cRegistered {
            uint16_t vertex;
            uint16_t bone;
            float weight;
        };
        struct cTri {
            uint16_t vertices[3];
            // Its bones, ascending: mTriBones[firstBone .. firstBone + boneCount).
            uint32_t firstBone;
            uint32_t boneCount;
        };
        struct cGroup {
            std::vector<uint16_t> tris;
            // The batch's bones in the order of their local numbers, and per bone its local number
            // (kNoLocal when the batch does not reference it).
            std::vector<uint16_t> bones;
            std::vector<uint16_t> localBones;
            std::vector<uint16_t> sourceVertices;
        };
        static constexpr uint16_t kNoLocal = 0xFFFF;
        void GatherInfluences();
        void OpenGroup();
        void ProcessTri(uint32_t tri);

        uint32_t mMaxBonesPerBatch;
        std::vector<cTri> mTris;
        std::vector<uint16_t> mTriBones;
        std::vector<cRegistered> mRegistered;
        // Per vertex, its influences: mInfluences[mFirstInfluence[v] .. mFirstInfluence[v + 1]).
        std::vector<uint32_t> mFirstInfluence;
        std::vector<cInfluence> mInfluences;
        std::vector<cGroup> mGroups;
        // Working state of Process: per triangle, its bones not yet in the open batch (-1 once processed);
        // per bone, the triangles that use it (mTrisOfBone[mFirstTriOfBone[b] .. mFirstTriOfBone[b + 1]));
        // per source vertex, its local number in the open batch (-1 when unused).
        std::vector<int32_t> mMissing;
        std::vector<uint32_t> mFirstTriOfBone;
        std::vector<uint32_t> mTrisOfBone;
        std::vector<int32_t> mLocalVertices;
        std::vector<uint32_t> mNowComplete;
        std::vector<uint32_t> mComplete;
    };

    cProcessDeformationsBuilder() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    void ProcessGeometryData(cIGeometryDataContainer* data) override;
    const char* BuilderTypeName() const override { return "ProcessDeformationsBuilder"; }

    // The steps, run by ProcessGeometryData in this order (the first two only with pose transforms, on a
    // clone and from it into the emptied container).
    void BuildPerElementInfluences(cIGeometryDataContainer* data);
    // `vertexFormats` holds the array indices of each mesh component's layout from before the first step.
    void SplitMesh(cIGeometryDataContainer* source, const std::vector<std::vector<uint16_t>>& vertexFormats,
                   cIGeometryDataContainer* target);
    void BuildPerVertexDeltas(cIGeometryDataContainer* data);

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

protected:
    ~cProcessDeformationsBuilder() override = default;

private:
    // The source component's position, surface and material element lists.
    using tClassLists = std::vector<uint16_t>[3];
    void AddSplitPrimitiveData(const cSkinPreprocessor& preprocessor,
                               const std::vector<uint16_t>& vertexFormat, const tClassLists& sourceLists,
                               uint32_t group, uint32_t primitive,
                               uint32_t weightsPerVertex, cIGeometryDataContainer* source,
                               cIGeometryDataContainer* target);

    // One bit per mesh component of the container in work: set for those that carry bone weights.
    std::vector<bool> mSkinnedMeshComponents;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecProcessDeformationsBuilder();
uint32_t VXCOM_nVXSceneGraph_cProcessDeformationsBuilderCLSID();
