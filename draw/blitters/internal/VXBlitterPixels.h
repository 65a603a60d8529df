#pragma once

// Per-pixel arithmetic of the blitters: format conversion, modulation, the weights and the packed
// two-lane blends of each destination, and the five per-pixel rules as small function objects.
// Every packed form keeps each channel's partial sum non-negative and inside its own field, so it
// gives exactly the per-channel result.

#include <cstdint>
#include <type_traits>

#include "draw/blitters/VXBlitterFormats.h"
#include "draw/blitters/VXBlitterRecords.h"

namespace nVXDrawSoftRender::nBlitterDetail {

template <class D, class S>
inline constexpr bool kWholeWordCopy =
    (std::is_same_v<D, S> && (std::is_same_v<D, ARGB1555> || std::is_same_v<D, ARGB4444> ||
                              std::is_same_v<D, RGB565> || std::is_same_v<D, ARGB8888> || std::is_same_v<D, A8>)) ||
    (std::is_same_v<D, RGB565> && std::is_same_v<S, tView565>);

// The copy conversion: widen by replication, narrow by truncation. Pairs that share a layout skip
// the round trip; the bits that carry no channel are still forced.
template <class D, class S> constexpr uint32_t Convert(uint32_t p) {
    if constexpr (kWholeWordCopy<D, S>) {
        return p;
    } else if constexpr ((std::is_same_v<D, RGB555> || std::is_same_v<D, ARGB1555>) &&
                         (std::is_same_v<S, RGB555> || std::is_same_v<S, ARGB1555>)) {
        return p | 0x8000u;
    } else if constexpr ((std::is_same_v<D, XRGB8888> || std::is_same_v<D, ARGB8888>) &&
                         (std::is_same_v<S, XRGB8888> || std::is_same_v<S, ARGB8888>)) {
        return p | 0xFF000000u;
    } else {
        return D::FromARGB8888(S::ToARGB8888(p));
    }
}

struct cColorBytes {
    uint32_t a, r, g, b;
    explicit constexpr cColorBytes(uint32_t color)
        : a(color >> 24), r((color >> 16) & 0xFF), g((color >> 8) & 0xFF), b(color & 0xFF) {}
};

// Each channel, alpha included, times the same channel of the colour, rounded: (s x c + 128) >> 8.
constexpr uint32_t Modulate(uint32_t s, const cColorBytes& c) {
    const uint32_t a = ((s >> 24) * c.a + 128) >> 8;
    const uint32_t r = (((s >> 16) & 0xFF) * c.r + 128) >> 8;
    const uint32_t g = (((s >> 8) & 0xFF) * c.g + 128) >> 8;
    const uint32_t b = ((s & 0xFF) * c.b + 128) >> 8;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Blend weights of an 8-bit alpha, so that 255 counts as full: out of 32, 16 and 256.
constexpr uint32_t Weight32(uint32_t a) { return (a >> 3) + (a >> 7); }
constexpr uint32_t Weight16(uint32_t a) { return (a >> 4) + (a >> 7); }
constexpr uint32_t Weight256(uint32_t a) { return a + (a >> 7); }

// Moves d toward v with weight k of 32: red and blue in one lane, alpha and green in the other.
constexpr uint32_t Blend1555(uint32_t d, uint32_t v, uint32_t k) {
    const uint32_t dRB = d & 0x7C1F, vRB = v & 0x7C1F;
    const uint32_t dAG = (d & 0x83E0) >> 5, vAG = (v & 0x83E0) >> 5;
    const uint32_t rb = ((32 * dRB + k * (vRB - dRB) + 0x4010) & 0xF83E0) >> 5;
    const uint32_t ag = (32 * dAG + k * (vAG - dAG) + 0x4010) & 0x83E0;
    return rb | ag;
}

// Moves d toward v with weight k of 16, two 4-bit channels per lane.
constexpr uint32_t Blend4444(uint32_t d, uint32_t v, uint32_t k) {
    const uint32_t dRB = d & 0x0F0F, vRB = v & 0x0F0F;
    const uint32_t dAG = (d & 0xF0F0) >> 4, vAG = (v & 0xF0F0) >> 4;
    const uint32_t rb = ((16 * dRB + k * (vRB - dRB) + 0x0808) & 0xF0F0) >> 4;
    const uint32_t ag = (16 * dAG + k * (vAG - dAG) + 0x0808) & 0xF0F0;
    return rb | ag;
}

// Moves d toward v with weight k of 32: red and blue in one lane, green in place in the other.
constexpr uint32_t Blend565(uint32_t d, uint32_t v, uint32_t k) {
    const uint32_t dRB = d & 0xF81F, vRB = v & 0xF81F;
    const uint32_t dG = (d >> 5) & 0x3F, vG = (v >> 5) & 0x3F;
    const uint32_t rb = ((32 * dRB + k * (vRB - dRB) + 0x8010) & 0x1F03E0) >> 5;
    const uint32_t g = ((d & 0x07E0) + k * (vG - dG) + 16) & 0x07E0;
    return rb | g;
}

// Moves every channel of d toward t with weight w of 256, two 8-bit channels per lane.
constexpr uint32_t Blend8888(uint32_t d, uint32_t t, uint32_t w) {
    const uint32_t dRB = d & 0x00FF00FF, tRB = t & 0x00FF00FF;
    const uint32_t dAG = (d >> 8) & 0x00FF00FF, tAG = (t >> 8) & 0x00FF00FF;
    const uint32_t rb = ((dRB * 256 + w * (tRB - dRB) + 0x00800080) >> 8) & 0x00FF00FF;
    const uint32_t ag = (dAG * 256 + w * (tAG - dAG) + 0x00800080) & 0xFF00FF00;
    return rb | ag;
}

// Pre-multiplied sum, per channel: source + destination x (32 - k) >> 5, clamped to the maxima.
constexpr uint32_t PreMul1555(uint32_t d, uint32_t m, uint32_t k) {
    const uint32_t keep = 32 - k;
    auto channel = [&](uint32_t shift, uint32_t mask, uint32_t limit) {
        const uint32_t sum = ((m >> shift) & mask) + ((((d >> shift) & mask) * keep) >> 5);
        return (sum < limit ? sum : limit) << shift;
    };
    return channel(15, 1, 1) | channel(10, 31, 31) | channel(5, 31, 31) | channel(0, 31, 31);
}

constexpr uint32_t PreMul4444(uint32_t d, uint32_t m, uint32_t k) {
    const uint32_t keep = 16 - k;
    auto channel = [&](uint32_t shift) {
        const uint32_t sum = ((m >> shift) & 15) + ((((d >> shift) & 15) * keep) >> 4);
        return (sum < 15 ? sum : 15) << shift;
    };
    return channel(12) | channel(8) | channel(4) | channel(0);
}

constexpr uint32_t PreMul565(uint32_t d, uint32_t m, uint32_t k) {
    const uint32_t keep = 32 - k;
    auto channel = [&](uint32_t shift, uint32_t mask) {
        const uint32_t sum = ((m >> shift) & mask) + ((((d >> shift) & mask) * keep) >> 5);
        return (sum < mask ? sum : mask) << shift;
    };
    return channel(11, 31) | channel(5, 63) | channel(0, 31);
}

// Per channel m + (d x (256 - w)) >> 8, clamped at 255, two channels per lane.
constexpr uint32_t PreMul8888(uint32_t d, uint32_t m, uint32_t w) {
    const uint32_t keep = 256 - w;
    uint32_t rb = (m & 0x00FF00FF) + ((((d & 0x00FF00FF) * keep) >> 8) & 0x00FF00FF);
    uint32_t ag = ((m >> 8) & 0x00FF00FF) + (((((d >> 8) & 0x00FF00FF) * keep) >> 8) & 0x00FF00FF);
    rb |= ((rb >> 8) & 0x00010001) * 0xFF;
    ag |= ((ag >> 8) & 0x00010001) * 0xFF;
    return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

// The per-pixel rules. Apply takes the raw source pixel and, where kReadsDest, the destination
// pixel; kNoop rules leave every pixel alone and their operations return at once.

template <class D, class S> struct cCopyRule {
    static constexpr int kVariant = 0;
    static constexpr bool kReadsDest = false;
    static constexpr bool kNoop = false;
    static constexpr bool kIdentity = kWholeWordCopy<D, S>;
    explicit constexpr cCopyRule(const cBltInfo&) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t) const { return Convert<D, S>(p); }
};

template <class D, class S> struct cModulateRule {
    static constexpr int kVariant = 2;
    static constexpr bool kReadsDest = false;
    static constexpr bool kNoop = false;
    static constexpr bool kIdentity = false;
    cColorBytes color;
    explicit constexpr cModulateRule(const cBltInfo& info) : color(info.color) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t) const {
        return D::FromARGB8888(Modulate(S::ToARGB8888(p), color));
    }
};

// Blend toward the source converted to the destination, treated as opaque, with the constant alpha.
template <class D, class S> struct cConstantAlphaRule;
// Blend toward the modulated source, treated as opaque, with its modulated alpha.
template <class D, class S> struct cModulateAlphaRule;
// Modulated source plus the destination scaled by one minus the modulated alpha.
template <class D, class S> struct cPreMulRule;

template <int variant> struct cBlendRuleBase {
    static constexpr int kVariant = variant;
    static constexpr bool kReadsDest = true;
    static constexpr bool kNoop = false;
    static constexpr bool kIdentity = false;
};

// Into A8 the two opaque blends change nothing; the pre-multiplied rule writes the modulated alpha.
struct cNoopRule {
    static constexpr int kVariant = -1;
    static constexpr bool kReadsDest = false;
    static constexpr bool kNoop = true;
    static constexpr bool kIdentity = false;
    explicit constexpr cNoopRule(const cBltInfo&) {}
    constexpr uint32_t Apply(uint32_t, uint32_t d) const { return d; }
};
template <class S> struct cConstantAlphaRule<A8, S> : cNoopRule {
    using cNoopRule::cNoopRule;
};
template <class S> struct cModulateAlphaRule<A8, S> : cNoopRule {
    using cNoopRule::cNoopRule;
};
template <class S> struct cPreMulRule<A8, S> : cModulateRule<A8, S> {
    using cModulateRule<A8, S>::cModulateRule;
};

template <class S> struct cConstantAlphaRule<ARGB1555, S> : cBlendRuleBase<1> {
    uint32_t k;
    explicit constexpr cConstantAlphaRule(const cBltInfo& info) : k(Weight32(info.color >> 24)) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        return Blend1555(d, Convert<ARGB1555, S>(p) | 0x8000u, k);
    }
};
template <class S> struct cConstantAlphaRule<ARGB4444, S> : cBlendRuleBase<1> {
    uint32_t k;
    explicit constexpr cConstantAlphaRule(const cBltInfo& info) : k(Weight16(info.color >> 24)) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        return Blend4444(d, Convert<ARGB4444, S>(p) | 0xF000u, k);
    }
};
template <class S> struct cConstantAlphaRule<RGB565, S> : cBlendRuleBase<1> {
    uint32_t k;
    explicit constexpr cConstantAlphaRule(const cBltInfo& info) : k(Weight32(info.color >> 24)) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const { return Blend565(d, Convert<RGB565, S>(p), k); }
};
template <class S> struct cConstantAlphaRule<ARGB8888, S> : cBlendRuleBase<1> {
    uint32_t w;
    explicit constexpr cConstantAlphaRule(const cBltInfo& info) : w(Weight256(info.color >> 24)) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        return Blend8888(d, S::ToARGB8888(p) | 0xFF000000u, w);
    }
};

template <class S> struct cModulateAlphaRule<ARGB1555, S> : cBlendRuleBase<3> {
    cColorBytes color;
    explicit constexpr cModulateAlphaRule(const cBltInfo& info) : color(info.color) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        const uint32_t m = Modulate(S::ToARGB8888(p), color);
        return Blend1555(d, ARGB1555::FromARGB8888(m) | 0x8000u, Weight32(m >> 24));
    }
};
template <class S> struct cModulateAlphaRule<ARGB4444, S> : cBlendRuleBase<3> {
    cColorBytes color;
    explicit constexpr cModulateAlphaRule(const cBltInfo& info) : color(info.color) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        const uint32_t m = Modulate(S::ToARGB8888(p), color);
        return Blend4444(d, ARGB4444::FromARGB8888(m) | 0xF000u, Weight16(m >> 24));
    }
};
template <class S> struct cModulateAlphaRule<RGB565, S> : cBlendRuleBase<3> {
    cColorBytes color;
    explicit constexpr cModulateAlphaRule(const cBltInfo& info) : color(info.color) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        const uint32_t m = Modulate(S::ToARGB8888(p), color);
        return Blend565(d, RGB565::FromARGB8888(m), Weight32(m >> 24));
    }
};
template <class S> struct cModulateAlphaRule<ARGB8888, S> : cBlendRuleBase<3> {
    cColorBytes color;
    explicit constexpr cModulateAlphaRule(const cBltInfo& info) : color(info.color) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        const uint32_t m = Modulate(S::ToARGB8888(p), color);
        return Blend8888(d, m | 0xFF000000u, Weight256(m >> 24));
    }
};

template <class S> struct cPreMulRule<ARGB1555, S> : cBlendRuleBase<4> {
    cColorBytes color;
    explicit constexpr cPreMulRule(const cBltInfo& info) : color(info.color) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        const uint32_t m = Modulate(S::ToARGB8888(p), color);
        return PreMul1555(d, ARGB1555::FromARGB8888(m), Weight32(m >> 24));
    }
};
template <class S> struct cPreMulRule<ARGB4444, S> : cBlendRuleBase<4> {
    cColorBytes color;
    explicit constexpr cPreMulRule(const cBltInfo& info) : color(info.color) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        const uint32_t m = Modulate(S::ToARGB8888(p), color);
        return PreMul4444(d, ARGB4444::FromARGB8888(m), Weight16(m >> 24));
    }
};
template <class S> struct cPreMulRule<RGB565, S> : cBlendRuleBase<4> {
    cColorBytes color;
    explicit constexpr cPreMulRule(const cBltInfo& info) : color(info.color) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        const uint32_t m = Modulate(S::ToARGB8888(p), color);
        return PreMul565(d, RGB565::FromARGB8888(m), Weight32(m >> 24));
    }
};
template <class S> struct cPreMulRule<ARGB8888, S> : cBlendRuleBase<4> {
    cColorBytes color;
    explicit constexpr cPreMulRule(const cBltInfo& info) : color(info.color) {}
    constexpr uint32_t Apply(uint32_t p, uint32_t d) const {
        const uint32_t m = Modulate(S::ToARGB8888(p), color);
        return PreMul8888(d, m, Weight256(m >> 24));
    }
};

} // namespace nVXDrawSoftRender::nBlitterDetail
