/*
 * Turns sparse bone weights and morph deltas, stored per position element, into packed per-vertex
 * arrays, and splits skinned primitives into batches with small bone palettes. ProcessGeometryData
 * drives it: BuildPerElementInfluences adds bone words and weights to a clone, then SplitMesh
 * refills the emptied original from it through cSkinPreprocessor and AddSplitPrimitiveData.
 * BuildPerVertexDeltas runs afterwards on the resulting components, and the per-element inputs are
 * removed last. The two skinning passes share mSkinnedMeshComponents, so they must run in that
 * order on the same clone. The preprocessor needs its triangles and influences registered before
 * Process, and its group getters are for use after it.
 */
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "framework/KJSysServPtr.h"
#include "scenegraph/geometry/internal/VXSGBuilderSequences.h"
#include "scenegraph/util/KJSceneGraphElementAccess.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace nVXSceneGraph {

namespace {

using nKJSceneGraph::kNoComponent;
using nKJSceneGraph::kNoElementArray;

using tGlobalProperties =
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>;

// A weight sum whose magnitude is not above this counts as zero, so that BuildPerElementInfluences
// does not divide by it.
constexpr float kSmallestSum = 1.1920929e-10f;
// One 32-bit word holds four 8-bit slots, which caps both the bone influences and the morph deltas
// of a vertex.
constexpr uint32_t kMostSlots = 4;
// WeightsType has nothing wider than three floats. As the weights are normalized to a sum of one,
// the last weight of a vertex can be derived from the others.
constexpr uint32_t kMostStoredWeights = 3;

// The setting's value; the default when the key or the property manager is missing.
template <typename Any, typename T> T Setting(const char* key, T fallback) {
    // Starts out as the fallback and is passed to the lookup by address, so a null property
    // manager leaves the fallback to be returned.
    Any value(fallback);
    tGlobalProperties properties;
    if (properties != nullptr) {
        properties->Value(ibasic_string<char>(key), &value);
    }
    return value.Get();
}

// One setting governs two cuts: BuildPerElementInfluences applies it to the weights as read,
// SplitMesh to the normalized ones.
float BoneInfluenceThreshold() {
    return Setting<AnyFloat32>("geomBoneInfluenceThreshold", 0.01f);
}

// Needs no length in advance: it walks until the sequence reports its end, and an empty sequence
// gives an empty vector.
template <typename Sequence> auto ToVector(Sequence sequence) {
    std::vector<typename Sequence::tResult> values;
    for (; !sequence.AtEnd(); sequence.Next()) {
        values.push_back(sequence.Current());
    }
    return values;
}

// One candidate bone of a vertex. The bone is the set index of the weight array it came from;
// AddSplitPrimitiveData holds the same number here until it is remapped to the batch's palette.
struct cBoneInfluence {
    uint32_t bone;
    float weight;
};

// A stable sort by descending `key` for the few entries of one vertex: equal keys keep their order, and
// nothing is allocated.
template <typename T, typename Key> void SortDescending(std::vector<T>& entries, Key key) {
    // The strict comparison stops at an equal key, which is what makes the sort stable. Keys 0.2,
    // 0.5a, 0.5b become 0.5a, 0.2, 0.5b and then 0.5a, 0.5b, 0.2.
    for (size_t i = 1; i < entries.size(); ++i) {
        T entry = entries[i];
        size_t j = i;
        for (; j > 0 && key(entries[j - 1]) < key(entry); --j) {
            entries[j] = entries[j - 1];
        }
        entries[j] = entry;
    }
}

void SortByWeight(std::vector<cBoneInfluence>& influences) {
    SortDescending(influences, [](const cBoneInfluence& influence) { return influence.weight; });
}

// Any count other than 1 or 2 gives the three-float type, so callers keep the count between 1 and
// kMostStoredWeights.
tGDDataType WeightsType(uint32_t count) {
    return count == 1 ? kGDFloat : count == 2 ? kGDVector2f : kGDVector3f;
}

// Appends the bone word and weights arrays and puts them into the component's layout, bone words first.
void AddSkinArrays(cIGeometryDataContainer* data, uint32_t component, const std::vector<uint32_t>& words,
                   const std::vector<float>& weights, uint32_t weightsPerVertex) {
    // The word list sets the vertex count, so weights must hold n times weightsPerVertex floats.
    // Both sizes are passed in bytes: 100 vertices with 3 weights each give 400 bytes of words and
    // 1200 bytes of weights.
    const auto n = static_cast<uint32_t>(words.size());
    const uint32_t wordArray =
        data->AddElementArray(cProcessDeformationsBuilder::kBoneWordID, 0, kGDUInt32, kGDVertexClass);
    data->SetElementArrayData(wordArray, n, words.data(), 4 * n, nullptr, 0);
    const uint32_t weightArray = data->AddElementArray(cProcessDeformationsBuilder::kWeightsID, 0,
                                                       WeightsType(weightsPerVertex), kGDVertexClass);
    data->SetElementArrayData(weightArray, n, weights.data(), 4 * n * weightsPerVertex, nullptr, 0);
    data->AddVertexFormatComponent(component, wordArray);
    data->AddVertexFormatComponent(component, weightArray);
}

// Slot 0 is the lowest byte, and the value is cut to 8 bits. Putting 7 into slot 1 of 0xFFFFFFFF
// clears bits 8 to 15 and gives 0xFFFF07FF.
uint32_t WithSlot(uint32_t word, uint32_t slot, uint32_t value) {
    const uint32_t shift = 8 * slot;
    return (word & ~(0xFFu << shift)) | ((value & 0xFFu) << shift);
}

// The inverse of WithSlot. A slot left unset in a word that began as 0xFFFFFFFF reads as 255.
uint32_t Slot(uint32_t word, uint32_t slot) {
    return (word >> (8 * slot)) & 0xFFu;
}

float Length(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Per set index below `sets`, the first entry of the component's layout naming an array of the identifier
// and data type, with that array's description (kNoComponent for none): what
// VertexFormatComponentIndexByType and VertexFormatElementArrayInfo find, for all set indices in one walk.
struct cFormatEntry {
    // The position within the component's layout, not the array's own index, which is in
    // info.index.
    uint32_t formatComponent = kNoComponent;
    cGDElementArrayInfo info{};
};

std::vector<cFormatEntry> FormatEntriesBySet(const cIGeometryDataContainer* data, uint32_t component,
                                             uint32_t identifier, tGDDataType dataType, uint32_t sets) {
    std::vector<cFormatEntry> entries(sets);
    const uint32_t components = data->MeshComponentInfo(component).numVertexFormatComponents;
    const std::vector<uint16_t> layout = ToVector(data->VertexFormatElementArrayIndices(component));
    const uint32_t arrays = data->NumElementArrays();
    for (uint32_t i = 0; i < components && i < layout.size(); ++i) {
        // An index past the last array is passed over before its description is asked for.
        if (layout[i] >= arrays) {
            continue;
        }
        const cGDElementArrayInfo info = data->ElementArrayInfo(layout[i]);
        // The bound on setIndex keeps the access inside entries, and the last test lets the first
        // matching layout entry keep its place when a later one repeats the set index.
        if (info.index != kNoElementArray && info.identifier == identifier && info.dataType == dataType &&
            info.setIndex < sets && entries[info.setIndex].formatComponent == kNoComponent) {
            entries[info.setIndex] = {i, info};
        }
    }
    return entries;
}

// The per-vertex element lists of one mesh component, read once for all its sparse arrays.
class cVertexLists {
public:
    // The container pointer is held as given, with no reference taken, so the container must
    // outlive this object.
    cVertexLists(const cIGeometryDataContainer* data, uint32_t component)
        : mData(data), mComponent(component), mVertices(data->MeshComponentInfo(component).numVertices) {}

    const std::vector<uint16_t>& Of(tGDElementClass elementClass) {
        // The low two bits of the class pick one of four cached lists. A separate flag marks a
        // list as read, so an empty one is not fetched again on each call.
        std::vector<uint16_t>& list = mLists[elementClass & 3];
        if (!mRead[elementClass & 3]) {
            list = ClassIndices(mData, mComponent, elementClass);
            mRead[elementClass & 3] = true;
        }
        return list;
    }

    // The vertices whose element has a value in the sparse array behind the format component, with those
    // values, as the element access's sparse readers give them but in no particular order (an element named
    // twice keeps its last value). The work follows the array's entries, through the vertices of each
    // element, rather than every vertex per array.
    template <typename T>
    void Sparse(const cGDElementArrayInfo& info, std::vector<uint16_t>* vertices, std::vector<T>* values) {
        // Callers reuse the two vectors from array to array. Clearing them first means a missing
        // array yields nothing instead of the previous array's entries; from here on they grow in
        // step and keep equal length.
        vertices->clear();
        values->clear();
        if (info.index == kNoElementArray) {
            return;
        }
        const std::vector<float> floats = ReadSequence(mData->FloatElements(info.index), FloatsOf(info));
        constexpr size_t kFloats = sizeof(T) / sizeof(float);
        // Whole values count and a remainder is ignored: 10 floats read as three-float vectors
        // give 3 values.
        const size_t stored = floats.size() / kFloats;
        const std::vector<uint16_t> own = ReadSequence(mData->ElementArrayIndices(info.index), stored);
        // Both tables grow to the largest array met and are not cleared between calls. Raising
        // mGeneration below makes the older stamps stale at once, which saves a refill per array.
        if (mStamp.size() < info.numElements) {
            mStamp.resize(info.numElements, 0);
            mLast.resize(info.numElements, 0);
        }
        ++mGeneration;
        const size_t entries = std::min(own.size(), stored);
        // Notes for each element the last entry that names it. With own indices 2, 5, 2, mLast
        // becomes 2 for element 2 and 1 for element 5, so the loop after this one skips entry 0
        // and uses entries 1 and 2.
        for (size_t i = 0; i < entries; ++i) {
            if (own[i] < info.numElements) {
                mStamp[own[i]] = mGeneration;
                mLast[own[i]] = static_cast<uint32_t>(i);
            }
        }
        const cInverse& inverse = InverseOf(info.elementClass);
        for (size_t i = 0; i < entries; ++i) {
            const uint16_t element = own[i];
            // The last test covers an element above the highest one that a vertex of this
            // component names: it has no range in the inverse and would read past its end.
            if (element >= info.numElements || mStamp[element] != mGeneration || mLast[element] != i ||
                size_t(element) + 1 >= inverse.first.size()) {
                continue;
            }
            T value;
            // Relies on T being laid out as kFloats consecutive floats, as the values were read as
            // one flat float list.
            std::memcpy(static_cast<void*>(&value), &floats[i * kFloats], sizeof(T));
            // Several vertices can share one element, so its value is repeated for each of them;
            // an element that no vertex names has an empty range and adds nothing.
            for (uint32_t k = inverse.first[element]; k < inverse.first[size_t(element) + 1]; ++k) {
                vertices->push_back(inverse.vertices[k]);
                values->push_back(value);
            }
        }
    }

private:
    // Per element, the vertices that name it: vertices[first[e] .. first[e + 1]).
    struct cInverse {
        // Holds one entry more than there are elements, so that the range of the last element also
        // has an end.
        std::vector<uint32_t> first;
        std::vector<uint16_t> vertices;
    };

    const cInverse& InverseOf(tGDElementClass elementClass) {
        cInverse& inverse = mInverse[elementClass & 3];
        // Once built, first has at least one entry even for a component without vertices, so
        // emptiness reliably means not built yet.
        if (inverse.first.empty()) {
            const std::vector<uint16_t>& perVertex = Of(elementClass);
            uint32_t elements = 0;
            for (uint16_t element : perVertex) {
                elements = std::max<uint32_t>(elements, uint32_t(element) + 1);
            }
            // A counting sort by element. For vertices naming elements 1, 0, 1, the counts are
            // stored one place up and summed to first = {0, 1, 3}, and the fill below gives
            // vertices = {1, 0, 2}: element 0 belongs to vertex 1, element 1 to vertices 0 and 2.
            inverse.first.assign(size_t(elements) + 1, 0);
            for (uint16_t element : perVertex) {
                ++inverse.first[size_t(element) + 1];
            }
            for (size_t e = 1; e < inverse.first.size(); ++e) {
                inverse.first[e] += inverse.first[e - 1];
            }
            inverse.vertices.resize(perVertex.size());
            // Separate cursors are advanced during the fill, so that first keeps the range starts.
            std::vector<uint32_t> next(inverse.first.begin(), inverse.first.end() - 1);
            for (size_t v = 0; v < perVertex.size(); ++v) {
                inverse.vertices[next[perVertex[v]]++] = static_cast<uint16_t>(v);
            }
        }
        return inverse;
    }

    const cIGeometryDataContainer* mData;
    uint32_t mComponent;
    uint32_t mVertices;
    std::vector<uint16_t> mLists[4];
    bool mRead[4] = {false, false, false, false};
    cInverse mInverse[4];
    // Per element, the mGeneration of the latest Sparse call that named it. The entry in mLast
    // means something only where this stamp equals the current generation.
    std::vector<uint32_t> mStamp;
    std::vector<uint32_t> mLast;
    uint32_t mGeneration = 0;
};

} // namespace

// --- cSkinPreprocessor --------------------------------------------------------------------------------

void cProcessDeformationsBuilder::cSkinPreprocessor::RegisterPrimitiveTri(uint16_t v0, uint16_t v1,
                                                                          uint16_t v2) {
    // The two zeros stand for the triangle's range in mTriBones, which Process fills in.
    mTris.push_back({{v0, v1, v2}, 0, 0});
}

void cProcessDeformationsBuilder::cSkinPreprocessor::RegisterVertexInfluence(uint16_t vertex, uint16_t bone,
                                                                             float weight) {
    // Entries are merely collected here, in any order and with repeats; GatherInfluences groups
    // them and drops the repeats.
    mRegistered.push_back({vertex, bone, weight});
}

uint32_t
cProcessDeformationsBuilder::cSkinPreprocessor::GetPrimitiveTriGroupVertexCount(uint32_t group) const {
    return static_cast<uint32_t>(mGroups[group].sourceVertices.size());
}

uint32_t cProcessDeformationsBuilder::cSkinPreprocessor::GetBoneCount(uint32_t group) const {
    return static_cast<uint32_t>(mGroups[group].bones.size());
}

uint16_t cProcessDeformationsBuilder::cSkinPreprocessor::GetRemappedBoneIndex(uint32_t group,
                                                                              uint16_t bone) const {
    // A bone the group does not hold gives 0, which is also the index of its first bone.
    // AddSplitPrimitiveData asks about bones of the group's own vertices, and those bones all
    // joined together with the vertices' triangles.
    const std::vector<uint16_t>& local = mGroups[group].localBones;
    return bone < local.size() && local[bone] != kNoLocal ? local[bone] : 0;
}

uint16_t cProcessDeformationsBuilder::cSkinPreprocessor::GetSourceVertexDataIndex(uint32_t group,
                                                                                  uint32_t local) const {
    return mGroups[group].sourceVertices[local];
}

cProcessDeformationsBuilder::cSkinPreprocessor::tInfluences
cProcessDeformationsBuilder::cSkinPreprocessor::GetSourceVertexInfluences(uint32_t group,
                                                                          uint32_t local) const {
    const uint16_t vertex = mGroups[group].sourceVertices[local];
    // A vertex above the highest one registered has no range in mFirstInfluence, so it has no
    // influences.
    if (size_t(vertex) + 1 >= mFirstInfluence.size()) {
        return {};
    }
    // Refers to the storage of mInfluences, which Process leaves filled when it clears its other
    // work lists. Another Process call rewrites that storage.
    return tInfluences(mInfluences.data() + mFirstInfluence[vertex],
                       mFirstInfluence[size_t(vertex) + 1] - mFirstInfluence[vertex]);
}

void cProcessDeformationsBuilder::cSkinPreprocessor::GatherInfluences() {
    // The registered influences grouped by vertex in registration order, then each vertex's sorted by bone
    // (stably, so that of a bone registered twice the first comes first and is the one kept).
    size_t vertices = 0;
    for (const cRegistered& entry : mRegistered) {
        vertices = std::max<size_t>(vertices, size_t(entry.vertex) + 1);
    }
    // One entry more than there are vertices, so the range of v runs from entry v to entry v + 1.
    // With nothing registered a single 0 remains, and the range checks in Process then treat every
    // vertex as having no bones.
    mFirstInfluence.assign(vertices + 1, 0);
    for (const cRegistered& entry : mRegistered) {
        ++mFirstInfluence[size_t(entry.vertex) + 1];
    }
    for (size_t v = 1; v < mFirstInfluence.size(); ++v) {
        mFirstInfluence[v] += mFirstInfluence[v - 1];
    }
    mInfluences.resize(mRegistered.size());
    for (const cRegistered& entry : mRegistered) {
        // Advancing the start while placing leaves mFirstInfluence[v] at the end of v's entries.
        // Two influences on vertex 0 and one on vertex 1 turn {0, 2, 3} into {2, 3, 3}, which the
        // packing loop below turns back into starts.
        mInfluences[mFirstInfluence[entry.vertex]++] = {entry.bone, entry.weight};
    }
    // Each start was moved to the next vertex's; the kept entries are packed to the front as they go.
    uint32_t begin = 0;
    uint32_t kept = 0;
    for (size_t v = 0; v < vertices; ++v) {
        const uint32_t end = mFirstInfluence[v];
        for (uint32_t i = begin + 1; i < end; ++i) {
            const cInfluence entry = mInfluences[i];
            uint32_t j = i;
            for (; j > begin && entry.bone < mInfluences[j - 1].bone; --j) {
                mInfluences[j] = mInfluences[j - 1];
            }
            mInfluences[j] = entry;
        }
        const uint32_t first = kept;
        for (uint32_t i = begin; i < end; ++i) {
            // The test against first keeps a vertex's first entry from being compared with the
            // last bone of the vertex before it. As kept does not pass i, packing in place
            // overwrites nothing that is still to be read.
            if (kept == first || mInfluences[kept - 1].bone != mInfluences[i].bone) {
                mInfluences[kept++] = mInfluences[i];
            }
        }
        mFirstInfluence[v] = first;
        begin = end;
    }
    // Closes the range of the last vertex, whose end would otherwise still count the dropped
    // repeats.
    mFirstInfluence[vertices] = kept;
    mInfluences.resize(kept);
}

void cProcessDeformationsBuilder::cSkinPreprocessor::Process() {
    // Groups of an earlier run are dropped while the registered triangles and influences stay, so
    // a repeated call starts afresh from all that was registered.
    mGroups.clear();
    GatherInfluences();
    if (mTris.empty()) {
        return;
    }
    // A triangle's bones are those of its vertices' influences, ascending.
    size_t boneSlots = 0;
    mTriBones.clear();
    mTriBones.reserve(mTris.size() * 4);
    for (cTri& tri : mTris) {
        // The bones are first appended raw, with repeats between vertices; after sorting, the tail
        // is cut back to the distinct ones.
        tri.firstBone = static_cast<uint32_t>(mTriBones.size());
        for (uint16_t vertex : tri.vertices) {
            if (size_t(vertex) + 1 < mFirstInfluence.size()) {
                for (uint32_t i = mFirstInfluence[vertex]; i < mFirstInfluence[size_t(vertex) + 1]; ++i) {
                    mTriBones.push_back(mInfluences[i].bone);
                }
            }
        }
        uint32_t count = 0;
        // Taken after the triangle's last append, because push_back can move the storage. The
        // resize further down only shrinks the vector, which moves nothing.
        uint16_t* bones = mTriBones.data() + tri.firstBone;
        const auto total = static_cast<uint32_t>(mTriBones.size()) - tri.firstBone;
        // Each vertex's bones ascend, so the smallest is one of the vertices' first. When all lie within 64
        // of it, a bit mask sorts and drops repeats at once; otherwise an insertion sort does.
        uint16_t low = 0xFFFF;
        uint16_t high = 0;
        for (uint16_t vertex : tri.vertices) {
            if (size_t(vertex) + 1 < mFirstInfluence.size() &&
                mFirstInfluence[vertex] != mFirstInfluence[size_t(vertex) + 1]) {
                low = std::min(low, mInfluences[mFirstInfluence[vertex]].bone);
                high = std::max(high, mInfluences[mFirstInfluence[size_t(vertex) + 1] - 1].bone);
            }
        }
        // A span of 63 still fits the 64 bits. Bones 10, 12, 10, 73 have low 10 and set bits 0, 2
        // and 63, which read back from the lowest bit up as 10, 12, 73. A span of 64 or more takes
        // the insertion sort.
        const bool masked = total != 0 && high - low < 64;
        if (masked) {
            uint64_t mask = 0;
            for (uint32_t i = 0; i < total; ++i) {
                mask |= uint64_t(1) << (bones[i] - low);
            }
            // Subtracting one and masking clears the lowest set bit. The results overwrite the raw
            // bones, which is possible because the mask has already taken in all of them.
            for (; mask != 0; mask &= mask - 1) {
                bones[count++] = static_cast<uint16_t>(low + std::countr_zero(mask));
            }
        }
        // The sorted front part holds count entries and count does not exceed i, so shifting it up
        // cannot overwrite a bone that has not been read.
        for (uint32_t i = 0; i < total && !masked; ++i) {
            const uint16_t bone = bones[i];
            uint32_t j = count;
            while (j > 0 && bone < bones[j - 1]) {
                --j;
            }
            if (j > 0 && bones[j - 1] == bone) {
                continue;
            }
            for (uint32_t k = count; k > j; --k) {
                bones[k] = bones[k - 1];
            }
            bones[j] = bone;
            ++count;
        }
        mTriBones.resize(size_t(tri.firstBone) + count);
        tri.boneCount = count;
        if (count != 0) {
            // The bones ascend, so the last is the triangle's highest. boneSlots ends one above
            // the highest bone in use, or at 0 when no triangle has a bone.
            boneSlots = std::max<size_t>(boneSlots, size_t(mTriBones.back()) + 1);
        }
    }
    // The greedy choice only needs each triangle's count of bones missing from the open batch; it is kept
    // up to date through the triangles of each bone as bones join, instead of rescanning every triangle.
    mFirstTriOfBone.assign(boneSlots + 1, 0);
    for (uint16_t bone : mTriBones) {
        ++mFirstTriOfBone[size_t(bone) + 1];
    }
    for (size_t b = 1; b < mFirstTriOfBone.size(); ++b) {
        mFirstTriOfBone[b] += mFirstTriOfBone[b - 1];
    }
    mTrisOfBone.resize(mTriBones.size());
    {
        // Same counting sort as for the influences, now giving for each bone the triangles that
        // use it. Because t ascends, so do the triangles within a bone's range.
        std::vector<uint32_t> next(mFirstTriOfBone.begin(), mFirstTriOfBone.end() - 1);
        for (uint32_t t = 0; t < mTris.size(); ++t) {
            for (uint32_t k = 0; k < mTris[t].boneCount; ++k) {
                mTrisOfBone[next[mTriBones[mTris[t].firstBone + k]]++] = t;
            }
        }
    }
    // One entry for each possible 16-bit vertex number, so lookups need no range check; -1 means
    // not yet numbered in the open batch.
    mLocalVertices.assign(size_t(0xFFFF) + 1, -1);
    // The zeros just mark each triangle as waiting. OpenGroup replaces them with the bone counts,
    // and it has to come before ProcessTri, which works on the last group.
    mMissing.assign(mTris.size(), 0);
    OpenGroup();
    ProcessTri(0);
    uint32_t head = 0;
    for (;;) {
        // Every waiting triangle that brings no new bone joins the open batch, in registration order.
        std::sort(mNowComplete.begin(), mNowComplete.end());
        mComplete.swap(mNowComplete);
        mNowComplete.clear();
        for (uint32_t t : mComplete) {
            // A listed triangle may already be taken: when ProcessTri handles a picked triangle,
            // its bones joining bring its own count to 0 and list it, before it is marked -1.
            if (mMissing[t] == 0) {
                ProcessTri(t);
            }
        }
        // The next is the first triangle with the fewest new bones; one new bone cannot be bettered.
        while (head < mTris.size() && mMissing[head] < 0) {
            ++head;
        }
        int64_t pick = -1;
        for (uint32_t t = head; t < mTris.size(); ++t) {
            if (mMissing[t] >= 0 && (pick < 0 || mMissing[t] < mMissing[pick])) {
                pick = t;
                if (mMissing[t] <= 1) {
                    break;
                }
            }
        }
        if (pick < 0) {
            break;
        }
        const auto tri = static_cast<uint32_t>(pick);
        // A new batch opens as soon as the bone count would reach the limit. With a limit of 10,
        // an open batch of 7 bones accepts a triangle bringing 2 but not one bringing 3. The
        // picked triangle goes into the new batch whatever its own bone count is.
        if (mMaxBonesPerBatch <= GetBoneCount(NumPrimitiveTriGroups() - 1) + uint32_t(mMissing[tri])) {
            OpenGroup();
        }
        ProcessTri(tri);
    }
    mTrisOfBone.clear();
    mFirstTriOfBone.clear();
    mTriBones.clear();
    mMissing.clear();
    mLocalVertices.clear();
    mComplete.clear();
}

void cProcessDeformationsBuilder::cSkinPreprocessor::OpenGroup() {
    // Resets just the numbers that the closing batch gave out, rather than the whole table.
    // Without this, a vertex shared by two batches would keep its old local number and be absent
    // from the new batch's sourceVertices.
    if (!mGroups.empty()) {
        for (uint16_t vertex : mGroups.back().sourceVertices) {
            mLocalVertices[vertex] = -1;
        }
    }
    cGroup& group = mGroups.emplace_back();
    // mFirstTriOfBone has one entry more than there are bone slots, hence the minus one; it must
    // be filled before a group is opened.
    group.localBones.assign(mFirstTriOfBone.size() - 1, kNoLocal);
    mNowComplete.clear();
    for (uint32_t t = 0; t < mTris.size(); ++t) {
        // A negative count marks a triangle that is already in a batch. A waiting one misses all
        // its bones again, since the new batch holds none, and one without bones is complete at
        // once.
        if (mMissing[t] >= 0) {
            mMissing[t] = static_cast<int32_t>(mTris[t].boneCount);
            if (mMissing[t] == 0) {
                mNowComplete.push_back(t);
            }
        }
    }
}

void cProcessDeformationsBuilder::cSkinPreprocessor::ProcessTri(uint32_t tri) {
    cGroup& group = mGroups.back();
    for (uint32_t k = 0; k < mTris[tri].boneCount; ++k) {
        const uint16_t bone = mTriBones[mTris[tri].firstBone + k];
        if (group.localBones[bone] != kNoLocal) {
            continue;
        }
        // Local bone numbers follow the order in which bones join: the first is 0, the next 1.
        // This number is also the bone's place in the batch's palette.
        group.localBones[bone] = static_cast<uint16_t>(group.bones.size());
        group.bones.push_back(bone);
        for (uint32_t i = mFirstTriOfBone[bone]; i < mFirstTriOfBone[size_t(bone) + 1]; ++i) {
            const uint32_t user = mTrisOfBone[i];
            // Testing for a count above 0 leaves taken triangles at -1. A waiting triangle is
            // listed at the moment its last missing bone joins, so it is listed once per batch at
            // most.
            if (mMissing[user] > 0 && --mMissing[user] == 0) {
                mNowComplete.push_back(user);
            }
        }
    }
    for (uint16_t vertex : mTris[tri].vertices) {
        // Vertices are numbered by first use. Triangles (5, 9, 7) and (7, 9, 2) give source
        // vertices 5, 9, 7, 2 and local corners 0, 1, 2, 2, 1, 3.
        if (mLocalVertices[vertex] < 0) {
            mLocalVertices[vertex] = static_cast<int32_t>(group.sourceVertices.size());
            group.sourceVertices.push_back(vertex);
        }
        group.tris.push_back(static_cast<uint16_t>(mLocalVertices[vertex]));
    }
    // Set last, because the countdown above runs over this triangle as well. From here on neither
    // OpenGroup nor the search in Process considers it again.
    mMissing[tri] = -1;
}

// --- the builder ----------------------------------------------------------------------------------------

bool cProcessDeformationsBuilder::QueryInterface(uint32_t iid, void** out) {
    // The reference added here belongs to the caller, who has to release it. Other ids, and a null
    // out, are left to the base class.
    if (out != nullptr && iid == cIProcessDeformationsBuilder::kIID) {
        *out = static_cast<cIProcessDeformationsBuilder*>(this);
        AddRef();
        return true;
    }
    return cGeometryBuilder::QueryInterface(iid, out);
}

void cProcessDeformationsBuilder::ProcessGeometryData(cIGeometryDataContainer* data) {
    if (data == nullptr) {
        return;
    }
    // Without pose transforms there is nothing to skin: the mesh keeps its components, and just
    // the morph pass and the removals below run.
    if (data->NumPoseTransforms() != 0) {
        cIGeometryDataContainer* clone = nullptr;
        if (data->Clone(cIGeometryDataContainer::kIID, reinterpret_cast<void**>(&clone)) &&
            clone != nullptr) {
            // Recorded before the components are removed and before BuildPerElementInfluences
            // extends the clone's layouts, so these lists name the original's own arrays and none
            // that exist in the clone alone.
            std::vector<std::vector<uint16_t>> vertexFormats(data->NumMeshComponents());
            for (uint32_t c = 0; c < vertexFormats.size(); ++c) {
                vertexFormats[c] = ToVector(data->VertexFormatElementArrayIndices(c));
            }
            // The element arrays stay; the new mesh components refer to them.
            data->RemoveAllMeshComponents();
            data->RemoveAllPrimitives();
            // The arrays built here go into the clone, as input for SplitMesh; the original
            // receives new ones for each batch.
            BuildPerElementInfluences(clone);
            SplitMesh(clone, vertexFormats, data);
            clone->Release();
        }
    }
    // Comes after the split so that the deltas follow the vertex numbering of the final
    // components. The split components keep the source layout and position indices, through which
    // the per-element deltas are still found, so those arrays can go only after this call.
    BuildPerVertexDeltas(data);
    data->RemoveElementArraysOfType(kBoneWeightArrayID, kGDFloat, kGDPositionClass);
    data->RemoveElementArraysOfType(kMorphPositionDeltaArrayID, kGDVector3f, kGDPositionClass);
    data->RemoveElementArraysOfType(kMorphNormalDeltaArrayID, kGDVector3f, kGDPositionClass);
    data->CheckIntegrity();
}

void cProcessDeformationsBuilder::BuildPerElementInfluences(cIGeometryDataContainer* data) {
    const uint32_t components = data->NumMeshComponents();
    // Indexed by the clone's components and read again by SplitMesh. A component counts as skinned
    // when its layout names a weight array whose set index is below the number of poses.
    mSkinnedMeshComponents.assign(components, false);
    const uint32_t poses = data->NumPoseTransforms();
    const nKJSceneGraph::cElementArraySelectionSet sel(data, kBoneWeightArrayID, kGDFloat, kGDPositionClass,
                                                       nKJSceneGraph::kAnyValue);
    std::vector<uint16_t> vertices;
    std::vector<float> values;
    for (uint32_t c = 0; c < components; ++c) {
        const std::vector<cFormatEntry> bySet =
            FormatEntriesBySet(data, c, kBoneWeightArrayID, kGDFloat, std::max(poses, sel.NumSelected()));
        bool skinned = false;
        for (uint32_t j = 0; j < poses && !skinned; ++j) {
            skinned = bySet[j].formatComponent != kNoComponent;
        }
        if (!skinned) {
            continue;
        }
        mSkinnedMeshComponents[c] = true;
        const uint32_t n = data->MeshComponentInfo(c).numVertices;
        cVertexLists lists(data, c);
        // Counts the influences found per vertex. Layer i holds the influence number i of each
        // vertex, so a component needs as many layers as its busiest vertex has influences.
        std::vector<uint32_t> counts(n, 0);
        std::vector<std::vector<uint32_t>> layerBones;
        std::vector<std::vector<float>> layerWeights;
        layerBones.reserve(32);
        layerWeights.reserve(32);
        for (uint32_t k = 0; k < sel.NumSelected(); ++k) {
            if (bySet[k].formatComponent == kNoComponent) {
                continue;
            }
            lists.Sparse(bySet[k].info, &vertices, &values);
            const uint32_t bone = sel.ElementArrayInfo(k).setIndex;
            for (size_t i = 0; i < vertices.size() && i < values.size(); ++i) {
                const uint16_t v = vertices[i];
                // An entry naming no vertex of the component has nowhere to go.
                if (v >= n) {
                    continue;
                }
                const uint32_t level = ++counts[v];
                // A count rises by one at a time, so adding a single layer is enough to reach the
                // new level.
                if (layerBones.size() < level) {
                    layerBones.emplace_back(n, 0xFFFFFFFFu);
                    layerWeights.emplace_back(n, 0.0f);
                }
                layerBones[level - 1][v] = bone;
                layerWeights[level - 1][v] = values[i];
            }
        }
        // No weight reached a vertex, so no arrays are added. The component stays marked as
        // skinned, and SplitMesh, finding no bone words in its layout, copies it whole.
        if (layerBones.empty()) {
            continue;
        }
        // A vertex that no weight array mentions is bound fully to the bone of the first selected
        // array. Each vertex thus has at least one influence, and stored below cannot be 0.
        const uint32_t firstBone = sel.NumSelected() != 0 ? sel.ElementArrayInfo(0).setIndex : 0;
        for (uint32_t v = 0; v < n; ++v) {
            if (counts[v] == 0) {
                layerBones[0][v] = firstBone;
                layerWeights[0][v] = 1.0f;
                counts[v] = 1;
            }
        }
        const float threshold = BoneInfluenceThreshold();
        const uint32_t maxInfluences =
            std::min(Setting<AnyUint32>("geomMaxBoneInfluencesPerVertex", uint32_t(4)), kMostSlots);
        // The width comes from the largest influence count before weak ones are dropped, capped at
        // three, so that all vertices of the component share one weights type.
        const uint32_t stored =
            std::min(kMostStoredWeights, n != 0 ? *std::max_element(counts.begin(), counts.end()) : 1u);
        // A byte of 0xFF stands for an unused slot; WithSlot replaces it for each influence that
        // is kept.
        std::vector<uint32_t> words(n, 0xFFFFFFFFu);
        std::vector<float> weights(size_t(n) * stored, 0.0f);
        std::vector<cBoneInfluence> influences;
        for (uint32_t v = 0; v < n; ++v) {
            influences.clear();
            for (uint32_t i = 0; i < counts[v]; ++i) {
                influences.push_back({layerBones[i][v], layerWeights[i][v]});
            }
            SortByWeight(influences);
            // The weakest influence is at the back after sorting. With a threshold of 0.01,
            // weights 0.5, 0.3 and 0.005 lose the last; the sum is then 0.8 and the stored weights
            // are 0.625 and 0.375.
            while (influences.size() > maxInfluences ||
                   (!influences.empty() && influences.back().weight < threshold)) {
                influences.pop_back();
            }
            const auto kept = static_cast<uint32_t>(influences.size());
            float sum = 0.0f;
            for (const cBoneInfluence& influence : influences) {
                sum += influence.weight;
            }
            const bool usable = std::fabs(sum) > kSmallestSum;
            for (uint32_t i = 0; i < kept; ++i) {
                const uint32_t bone = usable ? influences[i].bone : 0;
                if (i < stored) {
                    weights[size_t(v) * stored + i] = usable ? influences[i].weight / sum : 0.0f;
                }
                words[v] = WithSlot(words[v], i, bone);
            }
        }
        AddSkinArrays(data, c, words, weights, stored);
    }
}

void cProcessDeformationsBuilder::SplitMesh(cIGeometryDataContainer* source,
                                            const std::vector<std::vector<uint16_t>>& vertexFormats,
                                            cIGeometryDataContainer* target) {
    const float threshold = BoneInfluenceThreshold();
    const uint32_t components = source->NumMeshComponents();
    if (components == 0 || source->NumPoseTransforms() == 0) {
        return;
    }
    // Each skinned component reads the bone words and weights named in its own layout; one without them is
    // copied like a plain one.
    struct cSkin {
        std::vector<uint32_t> words;
        std::vector<float> weights;
        uint32_t perVertex = 0;
    };
    std::vector<cSkin> skins(components);
    for (uint32_t c = 0; c < components; ++c) {
        if (c >= mSkinnedMeshComponents.size() || !mSkinnedMeshComponents[c]) {
            continue;
        }
        const cGDElementArrayInfo words =
            nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(source, c, kBoneWordID, 0, kGDUInt32);
        // The data type is what tells the width, so the three types are tried in turn. perVertex
        // stays 0 unless both the words and the weights are found, and 0 selects the plain copy
        // below.
        for (uint32_t perVertex = 1; perVertex <= kMostStoredWeights && skins[c].perVertex == 0;
             ++perVertex) {
            const cGDElementArrayInfo weights = nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(
                source, c, kWeightsID, 0, WeightsType(perVertex));
            if (words.index != kNoElementArray && weights.index != kNoElementArray) {
                skins[c].perVertex = perVertex;
                skins[c].words = ReadSequence(source->IntElements(words.index), words.numElements);
                skins[c].weights = ReadSequence(source->FloatElements(weights.index), FloatsOf(weights));
            }
        }
    }
    // Maps a plain source component to its copy in the target. The copy is made when the first
    // primitive needs it, so a component that no primitive uses is not carried over.
    std::map<uint32_t, uint32_t> copied;
    for (uint32_t p = 0; p < source->NumPrimitives(); ++p) {
        const cGDPrimitiveInfo info = source->PrimitiveInfo(p);
        const uint32_t c = info.meshComponentIndex;
        if (c >= components) {
            continue;
        }
        const cSkin& skin = skins[c];
        if (skin.perVertex == 0) {
            // The index is taken before the component is added and so becomes the new one's
            // number: with 3 components in the target, it is 3. Later primitives of the same
            // source component reuse it.
            auto [at, added] = copied.try_emplace(c, target->NumMeshComponents());
            if (added) {
                target->AddMeshComponent();
                source->CopyMeshComponentData(c, target, at->second);
            }
            source->CopyAndAddPrimitive(p, target, at->second);
            continue;
        }
        // One preprocessor per primitive: a batch does not mix triangles of two primitives, whose
        // names and sort hints may differ.
        cSkinPreprocessor preprocessor(kBoneBudget);
        const uint32_t n = source->MeshComponentInfo(c).numVertices;
        const uint32_t perVertex = skin.perVertex;
        for (uint16_t e : ClassIndices(source, c, kGDVertexClass)) {
            if (e >= skin.words.size()) {
                continue;
            }
            const uint32_t packed = skin.words[e];
            // With two weights 0.7 and 0.3, the first is registered and the second slot gets the
            // remaining 0.3. With 1.0 and 0, the remainder is 0, below the default threshold of
            // 0.01, so the unused slot with its 0xFF is not registered as a bone.
            float remaining = 1.0f;
            for (uint32_t j = 0; j < perVertex; ++j) {
                const auto bone = static_cast<uint16_t>(Slot(packed, j));
                if (j + 1 < perVertex) {
                    const size_t at = size_t(e) * perVertex + j;
                    const float w = at < skin.weights.size() ? skin.weights[at] : 0.0f;
                    if (w >= threshold) {
                        remaining -= w;
                        preprocessor.RegisterVertexInfluence(e, bone, w);
                    }
                } else if (remaining >= threshold) {
                    // The last weight is what the earlier registered ones leave.
                    preprocessor.RegisterVertexInfluence(e, bone, remaining);
                }
            }
        }
        const std::vector<uint16_t> indices = PrimitiveIndices(source, p);
        // Walks whole triangles; one or two indices left over at the end are ignored.
        for (size_t i = 0; i + 3 <= indices.size(); i += 3) {
            // A corner past the component's vertices cannot be split with it.
            if (indices[i] >= n || indices[i + 1] >= n || indices[i + 2] >= n) {
                continue;
            }
            preprocessor.RegisterPrimitiveTri(indices[i], indices[i + 1], indices[i + 2]);
        }
        preprocessor.Process();
        static const std::vector<uint16_t> kNoFormat;
        const std::vector<uint16_t>& format = c < vertexFormats.size() ? vertexFormats[c] : kNoFormat;
        const tClassLists classes = {ClassIndices(source, c, kGDPositionClass),
                                     ClassIndices(source, c, kGDSurfaceClass),
                                     ClassIndices(source, c, kGDMaterialClass)};
        for (uint32_t g = 0; g < preprocessor.NumPrimitiveTriGroups(); ++g) {
            AddSplitPrimitiveData(preprocessor, format, classes, g, p, perVertex, source, target);
        }
    }
}

void cProcessDeformationsBuilder::AddSplitPrimitiveData(const cSkinPreprocessor& preprocessor,
                                                        const std::vector<uint16_t>& vertexFormat,
                                                        const tClassLists& sourceLists, uint32_t group,
                                                        uint32_t primitive, uint32_t weightsPerVertex,
                                                        cIGeometryDataContainer* source,
                                                        cIGeometryDataContainer* target) {
    const cGDPrimitiveInfo info = source->PrimitiveInfo(primitive);
    const uint32_t c = info.meshComponentIndex;
    const uint32_t nv = preprocessor.GetPrimitiveTriGroupVertexCount(group);
    const uint32_t t = target->NumMeshComponents();
    target->AddMeshComponent();
    target->SetMeshComponentNumVertices(t, nv);
    // The new component refers to the same element arrays as the source, by index, which works
    // because they were kept in the original. Splitting thus copies index lists and not the shared
    // elements.
    for (uint16_t array : vertexFormat) {
        target->AddVertexFormatComponent(t, array);
    }
    constexpr tGDElementClass kClasses[] = {kGDPositionClass, kGDSurfaceClass, kGDMaterialClass};
    std::vector<uint16_t> classLists[3];
    for (int k = 0; k < 3; ++k) {
        // A vertex beyond the end of a source list keeps 0 and so names that class's first
        // element.
        classLists[k].assign(nv, 0);
    }
    std::vector<uint32_t> words(nv, 0xFFFFFFFFu);
    std::vector<float> weights(size_t(nv) * weightsPerVertex, 0.0f);
    // Maps a local bone index back to the mesh-wide bone number, one entry for each bone of the
    // batch.
    std::vector<uint16_t> palette(preprocessor.GetBoneCount(group), 0);
    std::vector<cBoneInfluence> influences;
    for (uint32_t j = 0; j < nv; ++j) {
        const uint16_t s = preprocessor.GetSourceVertexDataIndex(group, j);
        for (int k = 0; k < 3; ++k) {
            if (s < sourceLists[k].size()) {
                classLists[k][j] = sourceLists[k][s];
            }
        }
        influences.clear();
        for (const auto& [bone, weight] : preprocessor.GetSourceVertexInfluences(group, j)) {
            influences.push_back({bone, weight});
        }
        // The influences arrive in ascending bone order. This puts the heaviest first, and of two
        // equal weights the lower bone stays in front.
        SortByWeight(influences);
        for (uint32_t i = 0; i < influences.size() && i < kMostSlots; ++i) {
            // The word stores the place in the palette rather than the bone. If the batch's bones
            // joined as 12, 40, 7, a vertex on bone 40 stores 1, and palette[1] is 40.
            const uint16_t r =
                preprocessor.GetRemappedBoneIndex(group, static_cast<uint16_t>(influences[i].bone));
            if (r < palette.size()) {
                palette[r] = static_cast<uint16_t>(influences[i].bone);
            }
            if (i < weightsPerVertex) {
                weights[size_t(j) * weightsPerVertex + i] = influences[i].weight;
            }
            words[j] = WithSlot(words[j], i, r);
        }
    }
    for (int k = 0; k < 3; ++k) {
        // A class without indices in the source is left without them here, instead of receiving a
        // list of zeros.
        if (source->HasVertexElementIndices(c, kClasses[k])) {
            target->SetVertexElementIndices(t, kClasses[k], classLists[k].data(), nv);
        }
    }
    AddSkinArrays(target, t, words, weights, weightsPerVertex);
    // Each batch becomes a primitive with a component of its own, carrying the name and sort hint
    // of the primitive it was cut from.
    const uint32_t q = target->AddPrimitive(kGDTriangleList, info.name, t, info.alphaSortHint);
    const std::vector<uint16_t>& tris = preprocessor.GetConvertedPrimitiveTris(group);
    target->SetPrimitiveVertexIndicesWithRemappedBoneIndices(
        q, tris.data(), static_cast<uint32_t>(tris.size()), palette.data(),
        static_cast<uint32_t>(palette.size()));
}

void cProcessDeformationsBuilder::BuildPerVertexDeltas(cIGeometryDataContainer* data) {
    const uint32_t targets = data->NumMorphTargets();
    if (targets == 0) {
        return;
    }
    // Compared unsigned: a negative count acts as the most there can be.
    const uint32_t maxDeltas =
        std::min(static_cast<uint32_t>(Setting<AnySint32>("geomMaxMorphTargetDeltasPerVertex", int32_t(4))),
                 kMostSlots);
    const float threshold = Setting<AnyFloat32>("geomMorphTargetDeltaThreshold", 0.001f);
    // Layer i holds one delta per vertex together with the morph target it belongs to. The normals
    // stay empty when the component has no normal deltas.
    struct cLayer {
        std::vector<uint16_t> targets;
        std::vector<float> positions;
        std::vector<float> normals;
    };
    struct cTargetDelta {
        uint32_t target;
        float magnitude;
        float position[3];
        float normal[3];
    };
    std::vector<uint16_t> positionVertices;
    std::vector<uint16_t> normalVertices;
    std::vector<nVXNumerics::cVector3f> positionValues;
    std::vector<nVXNumerics::cVector3f> normalValues;
    std::vector<uint16_t> named;
    for (uint32_t c = 0; c < data->NumMeshComponents(); ++c) {
        const std::vector<cFormatEntry> wordsBySet =
            FormatEntriesBySet(data, c, kTargetWordID, kGDUInt32, targets);
        const std::vector<cFormatEntry> positionsBySet =
            FormatEntriesBySet(data, c, kMorphPositionDeltaArrayID, kGDVector3f, targets);
        const std::vector<cFormatEntry> normalsBySet =
            FormatEntriesBySet(data, c, kMorphNormalDeltaArrayID, kGDVector3f, targets);
        const auto any = [](const std::vector<cFormatEntry>& entries) {
            return std::any_of(entries.begin(), entries.end(), [](const cFormatEntry& entry) {
                return entry.formatComponent != kNoComponent;
            });
        };
        const bool hasTargetWord = any(wordsBySet);
        const bool hasPosition = any(positionsBySet);
        const bool hasNormal = any(normalsBySet);
        // A target word in the layout shows that the per-vertex arrays exist already, so running
        // this pass again leaves such a component as it is.
        if (hasTargetWord || !(hasPosition || hasNormal)) {
            continue;
        }
        const uint32_t n = data->MeshComponentInfo(c).numVertices;
        cVertexLists lists(data, c);
        std::vector<uint32_t> deltaCounts(n, 0);
        std::vector<cLayer> layers;
        layers.reserve(32);
        for (uint32_t t = 0; t < targets; ++t) {
            positionVertices.clear();
            normalVertices.clear();
            positionValues.clear();
            normalValues.clear();
            if (positionsBySet[t].formatComponent != kNoComponent) {
                lists.Sparse(positionsBySet[t].info, &positionVertices, &positionValues);
            }
            if (normalsBySet[t].formatComponent != kNoComponent) {
                lists.Sparse(normalsBySet[t].info, &normalVertices, &normalValues);
            }
            // The union of the vertices with a position or a normal delta. A target that moves
            // both for a vertex thus takes one layer there, not two.
            named = positionVertices;
            named.insert(named.end(), normalVertices.begin(), normalVertices.end());
            std::sort(named.begin(), named.end());
            named.erase(std::unique(named.begin(), named.end()), named.end());
            for (uint16_t v : named) {
                // An entry naming no vertex of the component has nowhere to go.
                if (v >= n) {
                    continue;
                }
                const uint32_t level = ++deltaCounts[v];
                if (layers.size() < level) {
                    layers.push_back(
                        {std::vector<uint16_t>(n, 0), std::vector<float>(size_t(3) * n, 0.0f),
                         hasNormal ? std::vector<float>(size_t(3) * n, 0.0f) : std::vector<float>()});
                }
                layers[level - 1].targets[v] = static_cast<uint16_t>(t);
            }
            for (size_t i = 0; i < positionVertices.size() && i < positionValues.size(); ++i) {
                const uint16_t v = positionVertices[i];
                if (v < n) {
                    // Each vertex seen here below n was counted through named, so its count is at
                    // least 1 and points at the layer opened for this very target. A vertex with
                    // just a normal delta keeps a zero position there.
                    float* at = &layers[deltaCounts[v] - 1].positions[size_t(3) * v];
                    for (int k = 0; k < 3; ++k) {
                        at[k] = positionValues[i][k];
                    }
                }
            }
            for (size_t i = 0; hasNormal && i < normalVertices.size() && i < normalValues.size(); ++i) {
                const uint16_t v = normalVertices[i];
                if (v < n) {
                    float* at = &layers[deltaCounts[v] - 1].normals[size_t(3) * v];
                    for (int k = 0; k < 3; ++k) {
                        at[k] = normalValues[i][k];
                    }
                }
            }
        }
        uint32_t maxKept = 0;
        std::vector<cTargetDelta> deltas;
        for (uint32_t v = 0; v < n; ++v) {
            deltas.clear();
            for (uint32_t i = 0; i < deltaCounts[v]; ++i) {
                cTargetDelta delta{layers[i].targets[v], 0.0f, {}, {}};
                std::copy_n(&layers[i].positions[size_t(3) * v], 3, delta.position);
                delta.magnitude = Length(delta.position);
                if (hasNormal) {
                    std::copy_n(&layers[i].normals[size_t(3) * v], 3, delta.normal);
                    // Normals weigh in lightly, yet can save a delta: a position length of 0.0005
                    // with a normal length of 1 gives 0.0015, above the default threshold of
                    // 0.001, where the position alone would be dropped.
                    delta.magnitude += 0.001f * Length(delta.normal);
                }
                deltas.push_back(delta);
            }
            // Layers were filled in ascending target order, so of two equal magnitudes the lower
            // target stays in front.
            SortDescending(deltas, [](const cTargetDelta& delta) { return delta.magnitude; });
            while (!deltas.empty() && deltas.back().magnitude < threshold) {
                deltas.pop_back();
            }
            while (deltas.size() > maxDeltas) {
                deltas.pop_back();
            }
            const auto kept = static_cast<uint32_t>(deltas.size());
            // Rewrites all layers the vertex had used, largest delta first. Those past the kept
            // ones get target 0 and zero vectors, so that no dropped delta remains in a layer that
            // other vertices still need.
            for (uint32_t i = 0; i < deltaCounts[v]; ++i) {
                cLayer& layer = layers[i];
                const cTargetDelta none{0, 0.0f, {}, {}};
                const cTargetDelta& delta = i < kept ? deltas[i] : none;
                layer.targets[v] = static_cast<uint16_t>(delta.target);
                std::copy_n(delta.position, 3, &layer.positions[size_t(3) * v]);
                if (hasNormal) {
                    std::copy_n(delta.normal, 3, &layer.normals[size_t(3) * v]);
                }
            }
            deltaCounts[v] = kept;
            maxKept = std::max(maxKept, kept);
        }
        // Layers past the largest kept count hold zeros by now. maxKept is at most kMostSlots, so
        // each remaining layer has a slot in the target word.
        layers.resize(std::min<size_t>(layers.size(), maxKept));
        // All deltas fell below the threshold or the limit is 0: the component gets neither delta
        // arrays nor a target word.
        if (maxKept == 0) {
            continue;
        }
        // The set index is the layer number, which ties a delta array to the slot of the same
        // number in the target word. The size is in bytes, 12 for the three floats of a vertex.
        const auto addLayerArray = [&](uint32_t identifier, uint32_t setIndex,
                                       const std::vector<float>& values) {
            const uint32_t a = data->AddElementArray(identifier, setIndex, kGDVector3f, kGDVertexClass);
            data->AddVertexFormatComponent(c, a);
            data->SetElementArrayData(a, n, values.data(), 12 * n, nullptr, 0);
        };
        for (uint32_t k = 0; k < layers.size(); ++k) {
            addLayerArray(kPositionDeltaID, k, layers[k].positions);
        }
        for (uint32_t k = 0; hasNormal && k < layers.size(); ++k) {
            addLayerArray(kNormalDeltaID, k, layers[k].normals);
        }
        // Unused slots stay 0 and name target 0, which does no harm because their deltas are zero.
        // A vertex with targets 5 and 2 in layers 0 and 1 gets 0x0205.
        std::vector<uint32_t> words(n, 0);
        for (uint32_t v = 0; v < n; ++v) {
            for (uint32_t k = 0; k < layers.size(); ++k) {
                words[v] = WithSlot(words[v], k, layers[k].targets[v]);
            }
        }
        const uint32_t a = data->AddElementArray(kTargetWordID, 0, kGDUInt32, kGDVertexClass);
        data->AddVertexFormatComponent(c, a);
        data->SetElementArrayData(a, n, words.data(), 4 * n, nullptr, 0);
    }
}

bool cProcessDeformationsBuilder::ReadFrom(cIVXPersistReader* reader) {
    // WriteTo puts the type info before the base class's data, so it has to be read off first to
    // leave the reader at that data.
    reader->ReadTypeInfo();
    return cGeometryBuilder::ReadFrom(reader);
}

cVXPersistTypeInfo cProcessDeformationsBuilder::TypeInfo() const {
    // The class id is the same one that the CLSID function at the end of the file returns, so
    // stored data and the creation entry point agree on it.
    return {cKJAutoRefCount<cIVXString>(new cKJString("cProcessDeformationsBuilder")), kCLSID, kVersion};
}

bool cProcessDeformationsBuilder::WriteTo(cIVXPersistWriter* writer) const {
    // The base class's data is written only after the type info succeeded, and a failure of either
    // is reported as false.
    return writer->WriteTypeInfo(TypeInfo()) && cGeometryBuilder::WriteTo(writer);
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecProcessDeformationsBuilder() {
    // The cast selects cIGeometryBuilder as the path to cIVXUnknown, so the pointer handed out is
    // that interface's base.
    return static_cast<nVXSceneGraph::cIGeometryBuilder*>(new nVXSceneGraph::cProcessDeformationsBuilder());
}

uint32_t VXCOM_nVXSceneGraph_cProcessDeformationsBuilderCLSID() {
    return nVXSceneGraph::cProcessDeformationsBuilder::kCLSID;
}
