#pragma once

#include <cstdint>

#include "numerics/VXNumericsHash.h"

namespace nVXSceneGraph {

// The shader variant a geometry part needs: its lights by type, its deformation, vertex format and kind of
// view, packed into three words. Words 0 and 1 hold twelve 4-bit running light counts (field k, in word
// k / 8 at bits 4 * (k % 8), counts the lights of types 0 to k together); word 2 holds the morph-target
// count (bits 5-10), the transform count (11-17), the viewer render type (18-21), the vertex format id
// (22-28) and three flags (29-31). Light types: 0 ambient, 1 directional, 2 point, 3 spot, 4 environment
// cube, 5 linear fog, 6 draw state, 7 to 11 user lights 0 to 4; 12 stands for none.
//
// This header includes no other header of its folder, so that records embedding a context can use it
// alone.
class cRenderShaderContext {
public:
    struct tKey {
        uint32_t words[3] = {0, 0, 0};
    };

    static constexpr uint32_t kLightTypeCount = 12;
    static constexpr uint32_t kNoLightType = 12;
    // The most lights a context describes, in all.
    static constexpr uint32_t kMaxLights = 15;

    // The flag values of word 2 (flag v is bit 29 + v).
    static constexpr uint32_t kFlagHardwareVertexProcessing = 0;
    static constexpr uint32_t kFlagSkinning = 1;
    static constexpr uint32_t kFlagMorphing = 2;

    // The viewer render type of the texture-density view.
    static constexpr uint32_t kTextureDensityViewerRenderType = 15;

    constexpr cRenderShaderContext() = default;
    constexpr explicit cRenderShaderContext(const tKey& key) : mKey(key) {}
    constexpr cRenderShaderContext(uint32_t word0, uint32_t word1, uint32_t word2)
        : mKey{{word0, word1, word2}} {}

    // Sets words 0 and 1 from the light count of each type 0 to 11, leaving word 2. False, with nothing
    // changed, when the counts add up to more than kMaxLights (the running count would not fit a field).
    bool SetLightCounts(const uint32_t (&counts)[kLightTypeCount]);
    // A context with the given light counts and word 2 zero; false when the counts do not fit.
    static bool FromLightCounts(const uint32_t (&counts)[kLightTypeCount], cRenderShaderContext* context);

    constexpr const tKey& Key() const { return mKey; }
    constexpr uint32_t Word(uint32_t index) const { return mKey.words[index]; }

    // Field k: the lights of types 0 to k together. Any k above 11 reads field 11.
    constexpr uint32_t LightBoundary(uint32_t k) const {
        if (k >= kLightTypeCount) {
            k = kLightTypeCount - 1;
        }
        return (mKey.words[k / 8] >> (4 * (k % 8))) & 0xF;
    }
    // The lights of type t; the count before type 0 reads as 0, so type 0 gives field 0.
    constexpr uint32_t NumLightsOfType(uint32_t t) const {
        return LightBoundary(t) - (t == 0 ? 0 : LightBoundary(t - 1));
    }
    // The index in the part's light-information array of the i-th light of type t.
    constexpr uint32_t LightInfoArrayIndex(uint32_t t, uint32_t i) const {
        return (t == 0 ? 0 : LightBoundary(t - 1)) + i;
    }
    constexpr uint32_t TotalLights() const { return LightBoundary(kLightTypeCount - 1); }

    constexpr uint32_t NumMorphTargets() const { return Field(5, 6); }
    constexpr uint32_t NumTransforms() const { return Field(11, 7); }
    constexpr uint32_t ViewerRenderType() const { return Field(18, 4); }
    constexpr uint32_t VertexFormatID() const { return Field(22, 7); }
    constexpr uint32_t Flags() const { return Field(29, 3); }
    constexpr bool HasFlag(uint32_t flag) const { return (mKey.words[2] >> (29 + flag) & 1) != 0; }

    // Each setter masks the value to its field's width.
    constexpr void SetNumMorphTargets(uint32_t n) { SetField(5, 6, n); }
    constexpr void SetNumTransforms(uint32_t n) { SetField(11, 7, n); }
    constexpr void SetViewerRenderType(uint32_t type) { SetField(18, 4, type); }
    constexpr void SetVertexFormatID(uint32_t id) { SetField(22, 7, id); }
    constexpr void SetFlags(uint32_t flags) { SetField(29, 3, flags); }
    constexpr void SetFlag(uint32_t flag, bool on) {
        const uint32_t bit = 1u << (29 + flag);
        mKey.words[2] = on ? (mKey.words[2] | bit) : (mKey.words[2] & ~bit);
    }

    // Hash32 of the three words in word order: the hash of the material manager's shader map.
    uint32_t Hash() const { return nVXNumerics::Hash32(mKey.words[0], mKey.words[1], mKey.words[2]); }

    friend constexpr bool operator==(const cRenderShaderContext& a, const cRenderShaderContext& b) {
        return a.mKey.words[0] == b.mKey.words[0] && a.mKey.words[1] == b.mKey.words[1] &&
               a.mKey.words[2] == b.mKey.words[2];
    }
    // Word 0, then word 1, then word 2, each unsigned.
    friend constexpr bool operator<(const cRenderShaderContext& a, const cRenderShaderContext& b) {
        for (uint32_t w = 0; w < 3; ++w) {
            if (a.mKey.words[w] != b.mKey.words[w]) {
                return a.mKey.words[w] < b.mKey.words[w];
            }
        }
        return false;
    }

    // The hash functor of maps keyed by contexts.
    struct cHash {
        uint32_t operator()(const cRenderShaderContext& context) const { return context.Hash(); }
    };

private:
    constexpr uint32_t Field(uint32_t shift, uint32_t width) const {
        return (mKey.words[2] >> shift) & ((1u << width) - 1);
    }
    constexpr void SetField(uint32_t shift, uint32_t width, uint32_t value) {
        const uint32_t mask = ((1u << width) - 1) << shift;
        mKey.words[2] = (mKey.words[2] & ~mask) | ((value << shift) & mask);
    }

    tKey mKey;
};

inline bool cRenderShaderContext::SetLightCounts(const uint32_t (&counts)[kLightTypeCount]) {
    uint32_t words[2] = {0, 0};
    uint32_t running = 0;
    for (uint32_t k = 0; k < kLightTypeCount; ++k) {
        // Checked per step, so that a huge count cannot wrap the sum back into range.
        if (counts[k] > kMaxLights - running) {
            return false;
        }
        running += counts[k];
        words[k / 8] |= running << (4 * (k % 8));
    }
    mKey.words[0] = words[0];
    mKey.words[1] = words[1];
    return true;
}

inline bool cRenderShaderContext::FromLightCounts(const uint32_t (&counts)[kLightTypeCount],
                                                  cRenderShaderContext* context) {
    cRenderShaderContext built;
    if (!built.SetLightCounts(counts)) {
        return false;
    }
    *context = built;
    return true;
}

} // namespace nVXSceneGraph
