/*
 * Shrinks an indexed triangle mesh in place, working up from wedges to whole components. A wedge's
 * texture and colour indices are folded into one material index, matching wedges are merged inside
 * a component, components with equal flags are joined, and triangles are regrouped into one range
 * per component and subset. The steps build on each other: wedge merging looks at material indices
 * and not at the channel lists, and joining compares mFlags, so the skin and morph bits have to be
 * set before it. A step that renumbers something also rewrites the triangles or primitives that
 * refer to it.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <vector>

#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"

namespace nVXSceneGraph {

namespace {

// Texture channels 0 to 3, then colour channels 0 and 1; -1 where the wedge lacks the channel.
using tMaterialElement = std::array<int32_t, 6>;

// A weight at or below this does not make a component skinned; the influence itself stays in its
// list.
constexpr float kBoneWeightThreshold = 0.0001f;
// Just below 1e-8.
constexpr float kMorphDeltaThreshold = std::bit_cast<float>(uint32_t{0x322BCC76});

// The unsigned view of -1. It is kept out of the low and high bounds below, since one missing
// channel would otherwise stretch the range to nearly 2^32.
constexpr uint32_t kLargestKey = 0xFFFFFFFF;

// The working lists of StableSortByKey, kept between calls to save allocations.
struct cSortScratch {
    // keys[i] belongs to order[i]; the counting sort later overwrites it with the bucket number.
    std::vector<uint32_t> keys;
    // Receives the sorted list and is then swapped with the caller's, so afterwards it holds the
    // caller's former storage.
    std::vector<uint32_t> moved;
    // Once the counts are summed, starts[b] is the next free output slot of bucket b.
    std::vector<uint32_t> starts;
};

// Stable-sorts `order` ascending by key(element), keys compared as unsigned numbers. Keys of indices lie in
// a range about as large as the list, so a counting sort does the work in linear time; a wider range
// (data read from a block) falls back to the library's stable sort. The largest key, the -1 of a missing
// channel, gets a bucket of its own after the others.
template <typename Key> void StableSortByKey(std::vector<uint32_t>& order, cSortScratch& scratch, Key key) {
    const size_t n = order.size();
    if (n < 2) {
        return;
    }
    // Each key is looked up once, in order, since the elements are reached in no useful memory order.
    std::vector<uint32_t>& keys = scratch.keys;
    keys.resize(n);
    uint32_t low = kLargestKey;
    uint32_t high = 0;
    bool allEqual = true;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t k = key(order[i]);
        // Stored before the comparison, because the first pass compares keys[0] with itself.
        keys[i] = k;
        allEqual = allEqual && k == keys[0];
        if (k != kLargestKey) {
            low = std::min(low, k);
            high = std::max(high, k);
        }
    }
    // Equal keys leave a stable order as it was. Past this point at least one key is not the
    // largest, so low and high are set.
    if (allEqual) {
        return;
    }
    const uint64_t range = low <= high ? uint64_t{high} - low + 1 : 0;
    // The bucket table stays in proportion to the list: 100 elements allow a range of up to 1424.
    // The fallback compares the raw keys as unsigned numbers, so -1 comes last there too and both
    // ways give the same order.
    if (range > 4 * uint64_t{n} + 1024) {
        std::stable_sort(order.begin(), order.end(),
                         [&key](uint32_t a, uint32_t b) { return key(a) < key(b); });
        return;
    }
    // Keys 7, 5, -1, 5 give low 5 and range 3, hence buckets 2, 0, 3, 0.
    for (uint32_t& k : keys) {
        k = k == kLargestKey ? static_cast<uint32_t>(range) : k - low;
    }
    std::vector<uint32_t>& starts = scratch.starts;
    // There are range + 1 buckets, counting the one for the largest key. One more entry is needed
    // because each count is stored one place up, which makes the running sum give the start of a
    // bucket and not its end.
    starts.assign(range + 2, 0);
    for (uint32_t bucket : keys) {
        ++starts[bucket + 1];
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<uint32_t>& moved = scratch.moved;
    moved.resize(n);
    // Walking the old order from the front and filling each bucket upwards keeps equal keys in
    // their former order, which sorting by several lists in turn depends on. In the example the
    // starts are 0, 2, 2, 3, 4, and the old places come out as 1, 3, 0, 2.
    for (size_t i = 0; i < n; ++i) {
        moved[starts[keys[i]]++] = order[i];
    }
    order.swap(moved);
}

// cWedgeSort's order: the per-wedge list ascending as signed numbers.
void SortWedgesBy(std::vector<uint32_t>& order, cSortScratch& scratch, const std::vector<int32_t>& list) {
    // A component without this list has nothing to tell its wedges apart by, so the order stays.
    if (list.empty()) {
        return;
    }
    // Flipping the top bit turns signed order into unsigned order: -1 becomes 0x7FFFFFFF and 0
    // becomes 0x80000000. So -1 sorts first here, while among the material elements it sorts last.
    StableSortByKey(order, scratch,
                    [&list](uint32_t wedge) { return static_cast<uint32_t>(list[wedge]) ^ 0x80000000u; });
}

// With a single field in use the elements are ordered by that field alone: the new index of an element
// is the rank of its value among the values present, found by marking them, without sorting. False when
// the values spread too wide for that.
bool NumberByOneField(const std::vector<tMaterialElement>& elements, size_t field,
                      std::vector<int32_t>& newIndex, std::vector<uint32_t>& representatives) {
    uint32_t low = kLargestKey;
    uint32_t high = 0;
    for (const tMaterialElement& element : elements) {
        const auto k = static_cast<uint32_t>(element[field]);
        if (k != kLargestKey) {
            low = std::min(low, k);
            high = std::max(high, k);
        }
    }
    // When every value is -1, low stays above high and the range is 0, which leaves bucket 0 alone
    // for the missing value.
    const uint64_t range = low <= high ? uint64_t{high} - low + 1 : 0;
    if (range > 4 * uint64_t{elements.size()} + 1024) {
        // Nothing has been written to newIndex or representatives yet, so the caller can still
        // number the elements by sorting.
        return false;
    }
    const auto bucketOf = [&](const tMaterialElement& element) {
        const auto k = static_cast<uint32_t>(element[field]);
        return k == kLargestKey ? static_cast<uint32_t>(range) : k - low;
    };
    constexpr uint32_t kNone = 0xFFFFFFFF;
    std::vector<uint32_t> firstWith(range + 1, kNone);
    for (uint32_t e = 0; e < elements.size(); ++e) {
        uint32_t& first = firstWith[bucketOf(elements[e])];
        // The first element with a value stands for it, the same one a stable sort would put in
        // front.
        if (first == kNone) {
            first = e;
        }
    }
    // Reused as the rank of each bucket.
    for (uint32_t& first : firstWith) {
        // Buckets are visited in ascending value, so the place in representatives is the rank.
        // Values 9, 4, 9, -1 use buckets 5, 0, 5, 6; the representatives are elements 1, 0, 3 and
        // the new indices 1, 0, 1, 2. The list must be empty on entry, or the ranks would not
        // start at 0.
        if (first != kNone) {
            representatives.push_back(first);
            first = static_cast<uint32_t>(representatives.size() - 1);
        }
    }
    for (uint32_t e = 0; e < elements.size(); ++e) {
        newIndex[e] = static_cast<int32_t>(firstWith[bucketOf(elements[e])]);
    }
    return true;
}

// Numbers the distinct elements in cMELess order (lexicographic over the fields, as unsigned numbers):
// the new index of every element, and one representative element per new index.
void NumberDistinctElements(const std::vector<tMaterialElement>& elements,
                            const std::array<bool, 6>& fieldUsed, std::vector<int32_t>& newIndex,
                            std::vector<uint32_t>& representatives) {
    // Unused fields are -1 in every element and cannot separate two of them. The short way is
    // tried with exactly one used field; when it declines, the sort below takes over.
    if (std::count(fieldUsed.begin(), fieldUsed.end(), true) == 1 &&
        NumberByOneField(
            elements,
            static_cast<size_t>(std::find(fieldUsed.begin(), fieldUsed.end(), true) - fieldUsed.begin()),
            newIndex, representatives)) {
        return;
    }
    // Sorting by the last field first, stably, orders by all of them; fields that are -1 in every element
    // change nothing.
    std::vector<uint32_t> order(elements.size());
    std::iota(order.begin(), order.end(), 0u);
    cSortScratch scratch;
    // The test comes before the decrement, so the unsigned counter runs from 5 down to 0 and stops
    // without wrapping into the body.
    for (size_t field = fieldUsed.size(); field-- > 0;) {
        if (fieldUsed[field]) {
            StableSortByKey(order, scratch, [&elements, field](uint32_t e) {
                return static_cast<uint32_t>(elements[e][field]);
            });
        }
    }
    // Equal elements are now neighbours, so comparing with the last representative is enough to
    // find a new one. With no field in use all elements are equal and share index 0.
    for (uint32_t e : order) {
        if (representatives.empty() || elements[e] != elements[representatives.back()]) {
            representatives.push_back(e);
        }
        newIndex[e] = static_cast<int32_t>(representatives.size() - 1);
    }
}

// The range is half open and counts entries of mTriangleIndices, whose size the caller passes. An
// empty range fits, even one at the very end of the list.
bool RangeFits(const cIndexedMeshBuilder::cPrimitive& primitive, size_t triangleCount) {
    return primitive.mFirstIndex >= 0 && primitive.mEndIndex >= primitive.mFirstIndex &&
           static_cast<size_t>(primitive.mEndIndex) <= triangleCount;
}

} // namespace

// Replaces the separate texture and colour indices of each wedge by one index into channel arrays
// that run in parallel. Elements are numbered across all components together, so components share
// the rebuilt arrays. A component without material bits is passed over and keeps its lists.
void cIndexedMeshBuilder::CombineMaterialElements() {
    std::vector<tMaterialElement> elements;
    // Where the wedges of component m begin in the shared element list; the second loop cuts the
    // new indices apart again by these offsets.
    std::vector<size_t> firstElement(mMeshComponentArray.size(), 0);
    std::array<bool, 6> fieldUsed{};
    for (size_t m = 0; m < mMeshComponentArray.size(); ++m) {
        cMeshComponent& component = mMeshComponentArray[m];
        firstElement[m] = elements.size();
        if ((component.mFlags & kMaterialBits) == 0) {
            continue;
        }
        elements.resize(elements.size() + component.mNumVertices, tMaterialElement{-1, -1, -1, -1, -1, -1});
        const auto fill = [&](std::vector<int32_t>& list, size_t field) {
            // A list shorter than the wedge count leaves the remaining wedges at -1, and a longer
            // one is cut off.
            const size_t n = std::min<size_t>(list.size(), component.mNumVertices);
            for (size_t j = 0; j < n; ++j) {
                elements[firstElement[m] + j][field] = list[j];
            }
            fieldUsed[field] = fieldUsed[field] || n > 0;
            // These indices refer to the arrays before the rebuild below and would point at wrong
            // entries afterwards.
            list.clear();
        };
        for (uint32_t c = 0; c < kTexCoordChannels; ++c) {
            fill(component.mTexCoordIndices[c], c);
        }
        for (uint32_t c = 0; c < kColorChannels; ++c) {
            fill(component.mColorIndices[c], kTexCoordChannels + c);
        }
    }
    // Without material wedges the channel arrays and the element count stay as they were.
    if (elements.empty()) {
        return;
    }

    std::vector<int32_t> newIndex(elements.size(), 0);
    std::vector<uint32_t> representatives;
    NumberDistinctElements(elements, fieldUsed, newIndex, representatives);

    for (size_t m = 0; m < mMeshComponentArray.size(); ++m) {
        cMeshComponent& component = mMeshComponentArray[m];
        // This test must match the one in the first loop, since a skipped component added no
        // elements and its offset is that of the next one.
        if ((component.mFlags & kMaterialBits) == 0) {
            continue;
        }
        component.mMaterialIndices.assign(
            newIndex.begin() + static_cast<std::ptrdiff_t>(firstElement[m]),
            newIndex.begin() + static_cast<std::ptrdiff_t>(firstElement[m] + component.mNumVertices));
    }
    mNumMaterialElements = static_cast<uint32_t>(representatives.size());

    // An element's field indexes the array as it was; (0, 0) or 0 where the element lacks the channel.
    for (uint32_t c = 0; c < kTexCoordChannels; ++c) {
        std::vector<tVector2>& array = mTexCoordArrays[c];
        // An empty channel stays empty and is not padded, so a channel array holds either no
        // entries or one per material element.
        if (array.empty()) {
            continue;
        }
        std::vector<tVector2> rebuilt(representatives.size(), tVector2(0.0f, 0.0f));
        for (size_t i = 0; i < representatives.size(); ++i) {
            // As an unsigned number -1 is far beyond the array's end, so the one comparison covers
            // both a missing channel and an index out of range. For representatives with 2 and 5
            // in this field, the rebuilt array is the old entries 2 and 5.
            const auto index = static_cast<uint32_t>(elements[representatives[i]][c]);
            if (index < array.size()) {
                rebuilt[i] = array[index];
            }
        }
        array.swap(rebuilt);
    }
    for (uint32_t c = 0; c < kColorChannels; ++c) {
        std::vector<uint32_t>& array = mColorArrays[c];
        if (array.empty()) {
            continue;
        }
        std::vector<uint32_t> rebuilt(representatives.size(), 0);
        for (size_t i = 0; i < representatives.size(); ++i) {
            // The colour fields follow the texture fields in an element.
            const auto index = static_cast<uint32_t>(elements[representatives[i]][kTexCoordChannels + c]);
            if (index < array.size()) {
                rebuilt[i] = array[index];
            }
        }
        array.swap(rebuilt);
    }
}

// Merges the wedges of a component that WedgesMatch accepts as equal, by sorting them so that
// equal ones meet. The channel lists for texture and colour are not reordered here, so
// CombineMaterialElements has to fold them into material indices first.
void cIndexedMeshBuilder::CompactWedges() {
    std::vector<uint32_t> order;
    cSortScratch scratch;
    std::vector<int32_t> mapped;
    for (cMeshComponent& component : mMeshComponentArray) {
        const uint32_t n = component.mNumVertices;
        // An empty list means the component has no such index; any other length would make the
        // lookups by wedge number below run past the end.
        const auto fits = [n](const std::vector<int32_t>& list) { return list.empty() || list.size() == n; };
        // A component read from a block with lists of other lengths, or triangles naming no wedge, is
        // left as it is.
        const bool triangleOutside =
            std::any_of(component.mTriangleIndices.begin(), component.mTriangleIndices.end(),
                        [n](int32_t wedge) { return wedge < 0 || static_cast<uint32_t>(wedge) >= n; });
        if (n == 0 || component.mPositionIndices.size() != n || !fits(component.mNormalIndices) ||
            !fits(component.mMaterialIndices) || triangleOutside) {
            continue;
        }
        order.resize(n);
        std::iota(order.begin(), order.end(), 0u);
        // The least important list goes first: the stable sorts that follow leave position as the
        // main order, then normal, then material.
        SortWedgesBy(order, scratch, component.mMaterialIndices);
        SortWedgesBy(order, scratch, component.mNormalIndices);
        SortWedgesBy(order, scratch, component.mPositionIndices);

        mapped.assign(n, 0);
        std::vector<uint32_t> kept;
        // Only the last kept wedge needs comparing, as the sort put equal ones side by side.
        // Positions 3, 1, 3 with no other lists give the order 1, 0, 2; if wedges 0 and 2 match,
        // kept is 1, 0 and mapped is 1, 0, 1.
        for (uint32_t wedge : order) {
            if (kept.empty() || !component.WedgesMatch(kept.back(), wedge)) {
                kept.push_back(wedge);
            }
            mapped[wedge] = static_cast<int32_t>(kept.size() - 1);
        }
        // The triangle list keeps its length, so the ranges of the primitives stay valid.
        for (int32_t& wedge : component.mTriangleIndices) {
            wedge = mapped[wedge];
        }
        const auto rebuild = [&kept](std::vector<int32_t>& list) {
            if (list.empty()) {
                return;
            }
            std::vector<int32_t> compact(kept.size());
            for (size_t i = 0; i < kept.size(); ++i) {
                compact[i] = list[kept[i]];
            }
            list.swap(compact);
        };
        rebuild(component.mPositionIndices);
        rebuild(component.mNormalIndices);
        rebuild(component.mMaterialIndices);
        // Set together with the rebuilt lists, because the position list must keep exactly one
        // entry per wedge.
        component.mNumVertices = static_cast<uint32_t>(kept.size());
    }
}

// Sets the skin and morph bits of a component whose wedges use a position or normal that a bone or
// morph target really affects. Bits are added and not taken away, so a flag set earlier survives.
void cIndexedMeshBuilder::UpdateVertexFormatFlags() {
    std::vector<uint32_t> boneCount(mPositionArray.size(), 0);
    std::vector<uint32_t> positionMorphCount(mPositionArray.size(), 0);
    std::vector<uint32_t> normalMorphCount(mNormalArray.size(), 0);
    // Indices outside the array are ignored; they can name no position or normal of this mesh.
    const auto countAt = [](std::vector<uint32_t>& counts, int32_t index) {
        if (index >= 0 && static_cast<size_t>(index) < counts.size()) {
            ++counts[index];
        }
    };
    for (const cBoneInfluences& influences : mBoneInfluencesArray) {
        const size_t n = std::min(influences.mIndices.size(), influences.mWeights.size());
        for (size_t i = 0; i < n; ++i) {
            if (influences.mWeights[i] > kBoneWeightThreshold) {
                countAt(boneCount, influences.mIndices[i]);
            }
        }
    }
    const auto countMoves = [&](const std::vector<int32_t>& indices, const std::vector<tVector3>& deltas,
                                std::vector<uint32_t>& counts) {
        const size_t n = std::min(indices.size(), deltas.size());
        for (size_t i = 0; i < n; ++i) {
            const tVector3& d = deltas[i];
            // Squared length against a squared limit: a threshold near 1e-8 means a movement of
            // about 0.0001, found without a square root.
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > kMorphDeltaThreshold) {
                countAt(counts, indices[i]);
            }
        }
    };
    for (const cMorphTarget& target : mMorphTargetArray) {
        countMoves(target.mPositionIndices, target.mPositionDeltas, positionMorphCount);
        countMoves(target.mNormalIndices, target.mNormalDeltas, normalMorphCount);
    }
    const auto has = [](const std::vector<uint32_t>& counts, int32_t index) {
        return index >= 0 && static_cast<size_t>(index) < counts.size() && counts[index] > 0;
    };

    for (cMeshComponent& component : mMeshComponentArray) {
        if (component.mPositionIndices.empty()) {
            continue;
        }
        for (int32_t position : component.mPositionIndices) {
            if (has(boneCount, position)) {
                component.mFlags |= kSkinned;
            }
            if (has(positionMorphCount, position)) {
                component.mFlags |= kPositionsMorph;
            }
            // With both bits set, whether found here or before, further positions can add nothing.
            if ((component.mFlags & (kSkinned | kPositionsMorph)) == (kSkinned | kPositionsMorph)) {
                break;
            }
        }
        // Normals are looked up through their own indices, since a target may move normals at
        // other places than positions.
        if (std::any_of(component.mNormalIndices.begin(), component.mNormalIndices.end(),
                        [&](int32_t normal) { return has(normalMorphCount, normal); })) {
            component.mFlags |= kNormalsMorph;
        }
    }
}

// Joins components with equal mFlags into one and moves the primitives over to it. Equal wedges of
// two joined components are not merged here; CompactWedges looks inside one component at a time.
void cIndexedMeshBuilder::CompactMeshComponents() {
    if (mMeshComponentArray.size() < 2) {
        return;
    }
    std::vector<uint32_t> order(mMeshComponentArray.size());
    std::iota(order.begin(), order.end(), 0u);
    // Stable, so components with the same flags are joined in their former order.
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        return mMeshComponentArray[a].mFlags < mMeshComponentArray[b].mFlags;
    });

    std::vector<cMeshComponent> merged;
    // Both tables are indexed by the old component number: where it went, and how many triangle
    // entries stood in front of its own.
    std::vector<int32_t> newComponent(mMeshComponentArray.size(), 0);
    std::vector<uint32_t> triangleOffset(mMeshComponentArray.size(), 0);
    for (uint32_t old : order) {
        cMeshComponent& component = mMeshComponentArray[old];
        if (merged.empty() || merged.back().mFlags != component.mFlags) {
            // The first of a group moves in whole, so its triangle offset stays 0.
            merged.push_back(std::move(component));
        } else {
            cMeshComponent& into = merged.back();
            triangleOffset[old] = static_cast<uint32_t>(into.mTriangleIndices.size());
            const auto append = [](std::vector<int32_t>& to, const std::vector<int32_t>& from) {
                to.insert(to.end(), from.begin(), from.end());
            };
            append(into.mPositionIndices, component.mPositionIndices);
            append(into.mNormalIndices, component.mNormalIndices);
            append(into.mMaterialIndices, component.mMaterialIndices);
            // Wedge numbers shift by the wedges already present, so mNumVertices may grow only
            // after this loop. If 4 wedges and 6 triangle entries are there, an added triangle 0,
            // 1, 2 becomes 4, 5, 6, and a primitive range 0 to 3 becomes 6 to 9.
            for (int32_t wedge : component.mTriangleIndices) {
                into.mTriangleIndices.push_back(
                    static_cast<int32_t>(static_cast<uint32_t>(wedge) + into.mNumVertices));
            }
            into.mNumVertices += component.mNumVertices;
        }
        newComponent[old] = static_cast<int32_t>(merged.size() - 1);
    }
    for (cPrimitive& primitive : mPrimitiveArray) {
        if (primitive.mMeshComponent < 0 ||
            static_cast<size_t>(primitive.mMeshComponent) >= newComponent.size()) {
            continue;
        }
        // Read while mMeshComponent still holds the old number, which is replaced last.
        const uint32_t offset = triangleOffset[primitive.mMeshComponent];
        primitive.mFirstIndex = static_cast<int32_t>(static_cast<uint32_t>(primitive.mFirstIndex) + offset);
        primitive.mEndIndex = static_cast<int32_t>(static_cast<uint32_t>(primitive.mEndIndex) + offset);
        primitive.mMeshComponent = newComponent[primitive.mMeshComponent];
    }
    mMeshComponentArray = std::move(merged);
}

// Leaves at most one primitive for each pair of component and subset, with its triangles in one
// run. Primitives that name no subset or component, or reach past the triangle list, are dropped
// here, and triangles that no remaining primitive covers go with them.
void cIndexedMeshBuilder::CompactSubsets() {
    // The primitives that keep their triangles, by component, then subset, each group in primitive order.
    std::vector<uint32_t> order;
    for (uint32_t p = 0; p < mPrimitiveArray.size(); ++p) {
        const cPrimitive& primitive = mPrimitiveArray[p];
        const bool valid =
            primitive.mSubset >= 0 && static_cast<size_t>(primitive.mSubset) < mSubsetArray.size() &&
            primitive.mMeshComponent >= 0 &&
            static_cast<size_t>(primitive.mMeshComponent) < mMeshComponentArray.size() &&
            RangeFits(primitive, mMeshComponentArray[primitive.mMeshComponent].mTriangleIndices.size());
        if (valid) {
            order.push_back(p);
        }
    }
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        const cPrimitive& left = mPrimitiveArray[a];
        const cPrimitive& right = mPrimitiveArray[b];
        return left.mMeshComponent != right.mMeshComponent ? left.mMeshComponent < right.mMeshComponent
                                                           : left.mSubset < right.mSubset;
    });

    // The new lists are built aside because the old ones are still the source for later
    // primitives.
    std::vector<std::vector<int32_t>> triangles(mMeshComponentArray.size());
    std::vector<cPrimitive> regrouped;
    for (uint32_t p : order) {
        const cPrimitive& primitive = mPrimitiveArray[p];
        if (primitive.mEndIndex == primitive.mFirstIndex) {
            continue;
        }
        std::vector<int32_t>& list = triangles[primitive.mMeshComponent];
        // The sort made primitives of one pair neighbours, so a change of either number starts a
        // new run. In one component, subset 1 at 0 to 3, subset 0 at 3 to 6 and subset 1 at 6 to 9
        // become subset 0 at 0 to 3 and subset 1 at 3 to 9.
        if (regrouped.empty() || regrouped.back().mMeshComponent != primitive.mMeshComponent ||
            regrouped.back().mSubset != primitive.mSubset) {
            regrouped.push_back(
                {primitive.mSubset, primitive.mMeshComponent, static_cast<int32_t>(list.size()), 0});
        }
        const std::vector<int32_t>& from = mMeshComponentArray[primitive.mMeshComponent].mTriangleIndices;
        list.insert(list.end(), from.begin() + primitive.mFirstIndex, from.begin() + primitive.mEndIndex);
        // The end moves along with each primitive appended; the 0 given at creation does not last.
        regrouped.back().mEndIndex = static_cast<int32_t>(list.size());
    }
    for (size_t m = 0; m < mMeshComponentArray.size(); ++m) {
        mMeshComponentArray[m].mTriangleIndices.swap(triangles[m]);
    }
    mPrimitiveArray = std::move(regrouped);
}

// Removes components without wedges and closes the gaps in the numbering that primitives use.
void cIndexedMeshBuilder::DropEmptyMeshComponents() {
    if (std::none_of(mMeshComponentArray.begin(), mMeshComponentArray.end(),
                     [](const cMeshComponent& component) { return component.mNumVertices == 0; })) {
        return;
    }
    // -1 marks a dropped component.
    std::vector<int32_t> newComponent(mMeshComponentArray.size(), -1);
    std::vector<cMeshComponent> kept;
    for (size_t m = 0; m < mMeshComponentArray.size(); ++m) {
        if (mMeshComponentArray[m].mNumVertices != 0) {
            newComponent[m] = static_cast<int32_t>(kept.size());
            kept.push_back(std::move(mMeshComponentArray[m]));
        }
    }
    mMeshComponentArray = std::move(kept);
    // After CompactSubsets every primitive names a component; a dropped component's primitives go with it.
    std::erase_if(mPrimitiveArray, [&newComponent](const cPrimitive& primitive) {
        return newComponent[primitive.mMeshComponent] < 0;
    });
    // Renumbering waits until the erasing is done, since that looks up the old component numbers.
    for (cPrimitive& primitive : mPrimitiveArray) {
        primitive.mMeshComponent = newComponent[primitive.mMeshComponent];
    }
}

} // namespace nVXSceneGraph
