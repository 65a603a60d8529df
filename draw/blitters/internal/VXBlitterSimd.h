#pragma once

// Hand-vectorised runs (SSE2, part of every x86-64; SSSE3's rounding multiply where the processor
// has it). cSimdRow<D, S, K, Rule>::Run handles a leading part of a run and returns how many pixels
// it did; the scalar loop finishes the rest. The general form takes eight pixels apart into planes,
// one 16-bit lane per pixel for each channel, so the per-channel rules run on eight pixels at once;
// 32-bit pixels into ARGB8888 stay interleaved, two per register with all four channels per
// instruction. Both use exactly the integer arithmetic of the scalar rules (every partial sum stays
// below 65536), and runs of opaque or clear pixels take short cuts only where the rules give the
// same result. Keyed pixels get their old value written back.

#include <cstdint>
#include <type_traits>

#include "draw/blitters/VXBlitterFormats.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace nVXDrawSoftRender::nBlitterDetail {

#if defined(__SSE2__)

// Eight pixels: lo holds pixels 0-7 of 8- and 16-bit formats, or 0-3 of 32-bit ones (hi 4-7).
struct cRaw {
    __m128i lo, hi;
};

struct cPlanes {
    __m128i a, r, g, b;
};

inline __m128i Splat(uint32_t v) { return _mm_set1_epi16(int16_t(uint16_t(v))); }

inline __m128i Pack32(__m128i lo, __m128i hi) { return _mm_packs_epi32(lo, hi); } // values below 0x8000

// What each format offers the vector runs: loading and storing eight pixels, the widened 8-bit
// planes of a source, the key match per pixel, and a destination's planes in its own widths.
template <class F> struct cSimdFormat {
    static constexpr bool kSupported = false;
};

template <uint32_t kBytes> struct cSimdWords;
template <> struct cSimdWords<1> {
    static cRaw Load(const void* p) { return {_mm_loadl_epi64(static_cast<const __m128i*>(p)), _mm_setzero_si128()}; }
    static void Store(void* p, cRaw v) { _mm_storel_epi64(static_cast<__m128i*>(p), v.lo); }
    // Keyed pixels keep old: the mask holds one 16-bit lane per pixel.
    static cRaw Select(cRaw mask16, cRaw old, cRaw out) {
        const __m128i m = _mm_packs_epi16(mask16.lo, mask16.lo);
        return {_mm_or_si128(_mm_and_si128(m, old.lo), _mm_andnot_si128(m, out.lo)), out.hi};
    }
};
template <> struct cSimdWords<2> {
    static cRaw Load(const void* p) { return {_mm_loadu_si128(static_cast<const __m128i*>(p)), _mm_setzero_si128()}; }
    static void Store(void* p, cRaw v) { _mm_storeu_si128(static_cast<__m128i*>(p), v.lo); }
    static cRaw Select(cRaw mask16, cRaw old, cRaw out) {
        const __m128i m = mask16.lo;
        return {_mm_or_si128(_mm_and_si128(m, old.lo), _mm_andnot_si128(m, out.lo)), out.hi};
    }
};
template <> struct cSimdWords<4> {
    static cRaw Load(const void* p) {
        const __m128i* q = static_cast<const __m128i*>(p);
        return {_mm_loadu_si128(q), _mm_loadu_si128(q + 1)};
    }
    static void Store(void* p, cRaw v) {
        __m128i* q = static_cast<__m128i*>(p);
        _mm_storeu_si128(q, v.lo);
        _mm_storeu_si128(q + 1, v.hi);
    }
    static cRaw Select(cRaw mask16, cRaw old, cRaw out) {
        const __m128i m0 = _mm_unpacklo_epi16(mask16.lo, mask16.lo), m1 = _mm_unpackhi_epi16(mask16.lo, mask16.lo);
        return {_mm_or_si128(_mm_and_si128(m0, old.lo), _mm_andnot_si128(m0, out.lo)),
                _mm_or_si128(_mm_and_si128(m1, old.hi), _mm_andnot_si128(m1, out.hi))};
    }
};

inline __m128i Widen4(__m128i c) { return _mm_or_si128(c, _mm_slli_epi16(c, 4)); }
inline __m128i Widen5(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2)); }
inline __m128i Widen6(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 2), _mm_srli_epi16(c, 4)); }
inline __m128i Field(__m128i p, int shift, int mask) { return _mm_and_si128(_mm_srli_epi16(p, shift), Splat(mask)); }

inline __m128i Key16(cRaw v, uint32_t mask, uint32_t key) { return _mm_cmpeq_epi16(_mm_and_si128(v.lo, Splat(mask)), Splat(key)); }
inline __m128i Key32(cRaw v, uint32_t mask, uint32_t key) {
    const __m128i m = _mm_set1_epi32(int32_t(mask)), k = _mm_set1_epi32(int32_t(key));
    return Pack32(_mm_cmpeq_epi32(_mm_and_si128(v.lo, m), k), _mm_cmpeq_epi32(_mm_and_si128(v.hi, m), k));
}

// The low and high 16 bits of each 32-bit pixel as planes (sign-extended so the pack keeps them).
inline __m128i LowHalves(cRaw v) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(v.lo, 16), 16), _mm_srai_epi32(_mm_slli_epi32(v.hi, 16), 16));
}
inline __m128i HighHalves(cRaw v) { return _mm_packs_epi32(_mm_srai_epi32(v.lo, 16), _mm_srai_epi32(v.hi, 16)); }
inline cPlanes Bytes32(cRaw v) {
    const __m128i gb = LowHalves(v), ar = HighHalves(v), ff = Splat(0xFF);
    return {_mm_srli_epi16(ar, 8), _mm_and_si128(ar, ff), _mm_srli_epi16(gb, 8), _mm_and_si128(gb, ff)};
}

template <> struct cSimdFormat<ARGB4444> : cSimdWords<2> {
    static constexpr bool kSupported = true;
    static constexpr uint32_t kBits[4] = {4, 4, 4, 4}; // alpha, red, green, blue
    static cPlanes Native(cRaw v) { return {_mm_srli_epi16(v.lo, 12), Field(v.lo, 8, 15), Field(v.lo, 4, 15), Field(v.lo, 0, 15)}; }
    static cPlanes Wide(cRaw v) {
        const cPlanes n = Native(v);
        return {Widen4(n.a), Widen4(n.r), Widen4(n.g), Widen4(n.b)};
    }
    static __m128i Key(cRaw v, uint32_t key) { return Key16(v, 0x0FFF, key); }
    static cRaw Encode(const cPlanes& n) {
        return {_mm_or_si128(_mm_or_si128(_mm_slli_epi16(n.a, 12), _mm_slli_epi16(n.r, 8)),
                             _mm_or_si128(_mm_slli_epi16(n.g, 4), n.b)),
                _mm_setzero_si128()};
    }
};

template <> struct cSimdFormat<ARGB1555> : cSimdWords<2> {
    static constexpr bool kSupported = true;
    static constexpr uint32_t kBits[4] = {1, 5, 5, 5};
    static cPlanes Native(cRaw v) { return {_mm_srli_epi16(v.lo, 15), Field(v.lo, 10, 31), Field(v.lo, 5, 31), Field(v.lo, 0, 31)}; }
    static cPlanes Wide(cRaw v) {
        const cPlanes n = Native(v);
        return {_mm_and_si128(_mm_srai_epi16(v.lo, 15), Splat(0xFF)), Widen5(n.r), Widen5(n.g), Widen5(n.b)};
    }
    static __m128i Key(cRaw v, uint32_t key) { return Key16(v, 0x7FFF, key); }
    static cRaw Encode(const cPlanes& n) {
        return {_mm_or_si128(_mm_or_si128(_mm_slli_epi16(n.a, 15), _mm_slli_epi16(n.r, 10)),
                             _mm_or_si128(_mm_slli_epi16(n.g, 5), n.b)),
                _mm_setzero_si128()};
    }
};

template <> struct cSimdFormat<RGB555> : cSimdWords<2> {
    static constexpr bool kSupported = true;
    static constexpr uint32_t kBits[4] = {0, 5, 5, 5};
    static cPlanes Wide(cRaw v) {
        return {Splat(0xFF), Widen5(Field(v.lo, 10, 31)), Widen5(Field(v.lo, 5, 31)), Widen5(Field(v.lo, 0, 31))};
    }
    static __m128i Key(cRaw v, uint32_t key) { return Key16(v, 0x7FFF, key); }
    static cRaw Encode(const cPlanes& n) {
        return {_mm_or_si128(_mm_or_si128(Splat(0x8000), _mm_slli_epi16(n.r, 10)),
                             _mm_or_si128(_mm_slli_epi16(n.g, 5), n.b)),
                _mm_setzero_si128()};
    }
};

template <> struct cSimdFormat<RGB565> : cSimdWords<2> {
    static constexpr bool kSupported = true;
    static constexpr uint32_t kBits[4] = {0, 5, 6, 5};
    static cPlanes Native(cRaw v) { return {_mm_setzero_si128(), _mm_srli_epi16(v.lo, 11), Field(v.lo, 5, 63), Field(v.lo, 0, 31)}; }
    static cPlanes Wide(cRaw v) {
        const cPlanes n = Native(v);
        return {Splat(0xFF), Widen5(n.r), Widen6(n.g), Widen5(n.b)};
    }
    static __m128i Key(cRaw v, uint32_t key) { return Key16(v, 0xFFFF, key); }
    static cRaw Encode(const cPlanes& n) {
        return {_mm_or_si128(_mm_or_si128(_mm_slli_epi16(n.r, 11), _mm_slli_epi16(n.g, 5)), n.b), _mm_setzero_si128()};
    }
};

template <> struct cSimdFormat<ARGB8888> : cSimdWords<4> {
    static constexpr bool kSupported = true;
    static constexpr uint32_t kBits[4] = {8, 8, 8, 8};
    static cPlanes Native(cRaw v) { return Bytes32(v); }
    static cPlanes Wide(cRaw v) { return Bytes32(v); }
    static __m128i Key(cRaw v, uint32_t key) { return Key32(v, 0x00FFFFFF, key); }
    static cRaw Encode(const cPlanes& n) {
        const __m128i bg = _mm_or_si128(n.b, _mm_slli_epi16(n.g, 8)), ra = _mm_or_si128(n.r, _mm_slli_epi16(n.a, 8));
        return {_mm_unpacklo_epi16(bg, ra), _mm_unpackhi_epi16(bg, ra)};
    }
};

template <> struct cSimdFormat<XRGB8888> : cSimdWords<4> {
    static constexpr bool kSupported = true;
    static constexpr uint32_t kBits[4] = {0, 8, 8, 8};
    static cPlanes Wide(cRaw v) {
        cPlanes p = Bytes32(v);
        p.a = Splat(0xFF);
        return p;
    }
    static __m128i Key(cRaw v, uint32_t key) { return Key32(v, 0x00FFFFFF, key); }
    static cRaw Encode(const cPlanes& n) {
        const __m128i bg = _mm_or_si128(n.b, _mm_slli_epi16(n.g, 8)), ra = _mm_or_si128(n.r, Splat(0xFF00));
        return {_mm_unpacklo_epi16(bg, ra), _mm_unpackhi_epi16(bg, ra)};
    }
};

template <> struct cSimdFormat<A8> : cSimdWords<1> {
    static constexpr bool kSupported = true;
    static constexpr uint32_t kBits[4] = {8, 0, 0, 0};
    static cPlanes Native(cRaw v) {
        const __m128i a = _mm_unpacklo_epi8(v.lo, _mm_setzero_si128());
        return {a, _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    }
    static cPlanes Wide(cRaw v) { return {Native(v).a, Splat(0xFF), Splat(0xFF), Splat(0xFF)}; }
    static __m128i Key(cRaw, uint32_t) { return _mm_setzero_si128(); }
    static cRaw Encode(const cPlanes& n) { return {_mm_packus_epi16(n.a, n.a), _mm_setzero_si128()}; }
};

// The alpha-less views read like the formats of their layout, with opaque alpha.
template <class Base> struct cSimdOpaqueView : cSimdFormat<Base> {
    static cPlanes Wide(cRaw v) {
        cPlanes p = cSimdFormat<Base>::Wide(v);
        p.a = Splat(0xFF);
        return p;
    }
};
template <> struct cSimdFormat<tView555> : cSimdOpaqueView<RGB555> {};
template <> struct cSimdFormat<tView565> : cSimdOpaqueView<RGB565> {};
template <> struct cSimdFormat<tView444> : cSimdOpaqueView<ARGB4444> {};
template <> struct cSimdFormat<tView888> : cSimdOpaqueView<XRGB8888> {};
template <> struct cSimdFormat<tViewA8> : cSimdWords<1> {
    static constexpr bool kSupported = true;
    static cPlanes Wide(cRaw) { return {Splat(0xFF), Splat(0xFF), Splat(0xFF), Splat(0xFF)}; }
    static __m128i Key(cRaw, uint32_t) { return _mm_setzero_si128(); }
};

inline __m128i Narrow(__m128i c8, uint32_t bits) { return bits == 8 ? c8 : _mm_srli_epi16(c8, int(8 - bits)); }

inline __m128i Modulate(__m128i s8, __m128i c) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s8, c), Splat(128)), 8);
}

// ((full - k) x d + k x v + full / 2) >> bits, for one plane.
inline __m128i BlendPlane(__m128i d, __m128i v, __m128i k, __m128i rest, uint32_t bits) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(rest, d), _mm_mullo_epi16(k, v)),
                                      Splat(1u << (bits - 1)));
    return _mm_srli_epi16(sum, int(bits));
}

// min(v + (d x (full - k)) >> bits, limit), for one plane.
inline __m128i PreMulPlane(__m128i d, __m128i v, __m128i rest, uint32_t bits, uint32_t limit) {
    const __m128i sum = _mm_add_epi16(v, _mm_srli_epi16(_mm_mullo_epi16(d, rest), int(bits)));
    return _mm_min_epi16(sum, Splat(limit));
}

template <class D, class S, bool K, class Rule> struct cSimdRow {
    using SF = cSimdFormat<S>;
    using DF = cSimdFormat<D>;
    static constexpr int kVariant = Rule::kVariant;
    // The blends compute in channels of 5 bits (ARGB1555, RGB565), 4 (ARGB4444) or 8 (ARGB8888).
    static constexpr uint32_t kBlendBits = std::is_same_v<D, ARGB4444> ? 4 : std::is_same_v<D, ARGB8888> ? 8 : 5;
    // The bits a copy between layouts that differ only in bits without a channel sets.
    static constexpr uint32_t kOrBits =
        ((std::is_same_v<D, RGB555> || std::is_same_v<D, ARGB1555>) &&
         (std::is_same_v<S, RGB555> || std::is_same_v<S, ARGB1555>)) ? 0x8000u
        : ((std::is_same_v<D, XRGB8888> || std::is_same_v<D, ARGB8888>) &&
           (std::is_same_v<S, XRGB8888> || std::is_same_v<S, ARGB8888>)) ? 0xFF000000u
                                                                           : 0u;
    static constexpr bool kAvailable = SF::kSupported && DF::kSupported && !Rule::kIdentity &&
                                       (kVariant == 0 || kVariant == 2 || !std::is_same_v<D, A8>) &&
                                       (kVariant == 0 || kVariant == 2 || !std::is_same_v<D, RGB555>) &&
                                       (kVariant == 0 || kVariant == 2 || !std::is_same_v<D, XRGB8888>);

    static __m128i Weight(__m128i alpha8) {
        return _mm_add_epi16(_mm_srli_epi16(alpha8, int(8 - kBlendBits)), _mm_srli_epi16(alpha8, 7));
    }

    struct cConstants {
        __m128i ca, cr, cg, cb, full, constantWeight;
    };

    static bool AllZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) == 0xFFFF; }

    // Eight pixels by the rule. Returns false when they stay as they are.
    static bool Block(const void* dp, const cRaw& raw, const cConstants& c, cRaw& result) {
        constexpr auto& bits = DF::kBits;
        const cPlanes w = SF::Wide(raw);
        cPlanes out;
        if constexpr (kVariant == 0) {
            out = {Narrow(w.a, bits[0]), Narrow(w.r, bits[1]), Narrow(w.g, bits[2]), Narrow(w.b, bits[3])};
        } else if constexpr (kVariant == 2) {
            out = {Narrow(Modulate(w.a, c.ca), bits[0]), Narrow(Modulate(w.r, c.cr), bits[1]),
                   Narrow(Modulate(w.g, c.cg), bits[2]), Narrow(Modulate(w.b, c.cb), bits[3])};
        } else {
            // A clear source gives no weight to either modulated blend; a black clear one adds nothing.
            if constexpr (kVariant == 3) {
                if (AllZero(w.a))
                    return false;
            } else if constexpr (kVariant == 4) {
                if (AllZero(_mm_or_si128(_mm_or_si128(w.r, w.g), _mm_or_si128(w.b, w.a))))
                    return false;
            }
            cPlanes v;
            __m128i k;
            if constexpr (kVariant == 1) {
                v = w;
                k = c.constantWeight;
            } else {
                v = {Modulate(w.a, c.ca), Modulate(w.r, c.cr), Modulate(w.g, c.cg), Modulate(w.b, c.cb)};
                k = Weight(v.a);
                if (AllZero(k) && (kVariant == 3 || AllZero(_mm_or_si128(_mm_or_si128(v.r, v.g), _mm_or_si128(v.b, v.a)))))
                    return false;
            }
            const __m128i nr = Narrow(v.r, bits[1]), ng = Narrow(v.g, bits[2]), nb = Narrow(v.b, bits[3]);
            const __m128i rest = _mm_sub_epi16(c.full, k);
            if constexpr (kVariant == 4) {
                const __m128i na = Narrow(v.a, bits[0]);
                // Where every weight leaves at most 1 of the destination, nothing of it survives.
                if (_mm_movemask_epi8(_mm_cmpgt_epi16(rest, Splat(1))) == 0) {
                    out = {na, nr, ng, nb};
                } else {
                    const cPlanes dn = DF::Native(DF::Load(dp));
                    out = {bits[0] ? PreMulPlane(dn.a, na, rest, kBlendBits, (1u << bits[0]) - 1) : dn.a,
                           PreMulPlane(dn.r, nr, rest, kBlendBits, (1u << bits[1]) - 1),
                           PreMulPlane(dn.g, ng, rest, kBlendBits, (1u << bits[2]) - 1),
                           PreMulPlane(dn.b, nb, rest, kBlendBits, (1u << bits[3]) - 1)};
                }
            } else {
                const cPlanes dn = DF::Native(DF::Load(dp));
                // The blends treat the source as opaque: alpha moves toward full.
                out = {bits[0] ? BlendPlane(dn.a, Splat((1u << bits[0]) - 1), k, rest, kBlendBits) : dn.a,
                       BlendPlane(dn.r, nr, k, rest, kBlendBits), BlendPlane(dn.g, ng, k, rest, kBlendBits),
                       BlendPlane(dn.b, nb, k, rest, kBlendBits)};
            }
        }
        result = DF::Encode(out);
        return true;
    }

    // Modulating by white in place on the bytes of 32-bit pixels: (s x 255 + 128) >> 8 is s - 1
    // for s above 128 and s otherwise.
    static __m128i ModulateByWhite(__m128i s) {
        return _mm_add_epi8(s, _mm_cmpgt_epi8(_mm_xor_si128(s, _mm_set1_epi8(int8_t(0x80))), _mm_setzero_si128()));
    }
    // d + (255 x (t - d) + 128) >> 8 per byte, weight 255 of 256: t, plus 1 where d - t >= 128,
    // minus 1 where t - d > 128.
    static __m128i BlendAlmostFull(__m128i d, __m128i t) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i up = _mm_cmplt_epi8(_mm_subs_epu8(d, t), zero);
        const __m128i down = _mm_cmplt_epi8(_mm_subs_epu8(_mm_subs_epu8(t, d), _mm_set1_epi8(1)), zero);
        return _mm_add_epi8(_mm_sub_epi8(t, up), down);
    }


    // Into ARGB8888 from 32-bit sources the pixels stay interleaved: two pixels per register in
    // 16-bit lanes, all four channels per instruction, and the saturating pack is the clamp.
    static constexpr bool kInterleaved = std::is_same_v<D, ARGB8888> &&
                                         (std::is_same_v<S, ARGB8888> || std::is_same_v<S, XRGB8888>) &&
                                         kVariant >= 1 && kVariant <= 4;

    // Weights for four pixels from their 8-bit alphas in 32-bit lanes, spread to the four 16-bit
    // channel lanes of each pixel: lo for pixels 0 and 1, hi for 2 and 3.
    static void SpreadLanes(__m128i w32, __m128i& lo, __m128i& hi) {
        const __m128i both = _mm_or_si128(w32, _mm_slli_epi32(w32, 16));
        lo = _mm_unpacklo_epi32(both, both);
        hi = _mm_unpackhi_epi32(both, both);
    }

    // d + w x (t - d) toward full weight 256, rounded: (256 x d + w x (t - d) + 128) >> 8, which lies
    // in 0..65408 so the 16-bit wrap-around is exact.
    struct cBlendSse2 {
        static __m128i Blend(__m128i t, __m128i d16, __m128i w) {
            const __m128i sum = _mm_add_epi16(_mm_slli_epi16(d16, 8), _mm_mullo_epi16(w, _mm_sub_epi16(t, d16)));
            return _mm_srli_epi16(_mm_add_epi16(sum, Splat(128)), 8);
        }
    };
    // The same with one rounding multiply: ((t - d) x 128 x w + 16384) >> 15 is exactly
    // floor((w x (t - d) + 128) / 256), and (t - d) x 128 fits a signed 16-bit lane.
    struct cBlendSsse3 {
        __attribute__((target("ssse3"))) static __m128i Blend(__m128i t, __m128i d16, __m128i w) {
            return _mm_add_epi16(d16, _mm_mulhrs_epi16(_mm_slli_epi16(_mm_sub_epi16(t, d16), 7), w));
        }
    };

    struct cQuadConstants {
        __m128i c16, ca32, zero, alphaMask, alphaFull, round16, round32, full32, keyMask, keyWord, constantLo, constantHi;
    };

    // Four pixels by the rule; kTested when the caller has found them neither all opaque nor all clear.
    template <bool kWhite, class Blender, bool kTested = false, class DPixel, class SPixel>
    __attribute__((always_inline)) static void Quad(DPixel* d, const SPixel* s, const cQuadConstants& q) {
        const __m128i zero = q.zero, alphaMask = q.alphaMask;
        __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i raw = sp;
        if constexpr (std::is_same_v<S, XRGB8888>)
            sp = _mm_or_si128(sp, alphaMask);
        __m128i* dp = reinterpret_cast<__m128i*>(d);
        __m128i out;
        if constexpr (kVariant == 3 && !kTested) {
            // No source alpha: no weight, nothing changes.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, alphaMask), zero)) == 0xFFFF)
                return;
        } else if constexpr (kVariant == 4 && !kTested) {
            // A clear black source adds nothing.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(sp, zero)) == 0xFFFF)
                return;
        }
        if constexpr (kWhite && kVariant != 1)
            sp = ModulateByWhite(sp);
        if constexpr (kWhite && kVariant == 2) {
            out = sp;
        } else if (kWhite && !kTested && (kVariant == 3 || kVariant == 4) &&
                   _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, alphaMask), _mm_set1_epi32(int32_t(0xFE000000u)))) ==
                       0xFFFF) {
            // Opaque and white: the modulated alpha is 254, the weight 255 of 256.
            out = kVariant == 4 ? sp : BlendAlmostFull(_mm_loadu_si128(dp), _mm_or_si128(sp, alphaMask));
        } else {
            __m128i slo = _mm_unpacklo_epi8(sp, zero), shi = _mm_unpackhi_epi8(sp, zero);
            if constexpr (!kWhite && kVariant != 1) {
                slo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(slo, q.c16), q.round16), 8);
                shi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(shi, q.c16), q.round16), 8);
            }
            if constexpr (kVariant == 2) {
                out = _mm_packus_epi16(slo, shi);
            } else {
                // The weight of each pixel, from its (modulated) alpha.
                __m128i wlo = q.constantLo, whi = q.constantHi;
                if constexpr (kVariant != 1) {
                    __m128i a = _mm_srli_epi32(sp, 24);
                    if constexpr (!kWhite)
                        a = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(a, q.ca32), q.round32), 8);
                    __m128i w = _mm_add_epi32(a, _mm_srli_epi32(a, 7));
                    if constexpr (kVariant == 4)
                        w = _mm_sub_epi32(q.full32, w);
                    SpreadLanes(w, wlo, whi);
                }
                const __m128i dv = _mm_loadu_si128(dp);
                if constexpr (kVariant == 4) {
                    // d << 8 in each lane, so the high half of the product is (d x rest) >> 8.
                    out = _mm_packus_epi16(_mm_add_epi16(slo, _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, dv), wlo)),
                                           _mm_add_epi16(shi, _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, dv), whi)));
                } else {
                    // The alpha moves toward full like the colour.
                    out = _mm_packus_epi16(
                        Blender::Blend(_mm_or_si128(slo, q.alphaFull), _mm_unpacklo_epi8(dv, zero), wlo),
                        Blender::Blend(_mm_or_si128(shi, q.alphaFull), _mm_unpackhi_epi8(dv, zero), whi));
                }
            }
        }
        if constexpr (K) {
            const __m128i skip = _mm_cmpeq_epi32(_mm_and_si128(raw, q.keyMask), q.keyWord);
            out = _mm_or_si128(_mm_and_si128(skip, _mm_loadu_si128(dp)), _mm_andnot_si128(skip, out));
        }
        _mm_storeu_si128(dp, out);
    }

    template <bool kWhite, class Blender, class DPixel, class SPixel>
    __attribute__((always_inline)) static uint32_t InterleavedLoop(DPixel* d, const SPixel* s, uint32_t n,
                                                                   uint32_t color, uint32_t key) {
        cQuadConstants q;
        const int16_t ca = int16_t(color >> 24), cr = int16_t((color >> 16) & 0xFF), cg = int16_t((color >> 8) & 0xFF),
                      cb = int16_t(color & 0xFF);
        q.c16 = _mm_set_epi16(ca, cr, cg, cb, ca, cr, cg, cb);
        q.ca32 = _mm_set1_epi32(ca);
        q.zero = _mm_setzero_si128();
        q.alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
        q.alphaFull = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
        q.round16 = Splat(128);
        q.round32 = _mm_set1_epi32(128);
        q.full32 = _mm_set1_epi32(256);
        q.keyMask = _mm_set1_epi32(int32_t(S::kColorKeyMask));
        q.keyWord = _mm_set1_epi32(int32_t(key));
        q.constantLo = q.constantHi = q.zero;
        if constexpr (kVariant == 1)
            SpreadLanes(_mm_set1_epi32(int32_t((color >> 24) + (color >> 31))), q.constantLo, q.constantHi);
        const __m128i alphaMask = q.alphaMask;
        uint32_t i = 0;
        if constexpr (kWhite && !K && (kVariant == 3 || kVariant == 4)) {
            // Runs of eight opaque or clear pixels, the bulk of drawn images, with one test each.
            for (; i + 8 <= n; i += 8) {
                const __m128i* sq = reinterpret_cast<const __m128i*>(s + i);
                __m128i s0 = _mm_loadu_si128(sq), s1 = _mm_loadu_si128(sq + 1);
                if constexpr (std::is_same_v<S, XRGB8888>) {
                    s0 = _mm_or_si128(s0, alphaMask);
                    s1 = _mm_or_si128(s1, alphaMask);
                }
                const __m128i a0 = _mm_and_si128(s0, alphaMask), a1 = _mm_and_si128(s1, alphaMask);
                __m128i* dp = reinterpret_cast<__m128i*>(d + i);
                if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(a0, alphaMask), _mm_cmpeq_epi32(a1, alphaMask))) ==
                    0xFFFF) {
                    const __m128i m0 = ModulateByWhite(s0), m1 = ModulateByWhite(s1);
                    if constexpr (kVariant == 4) {
                        _mm_storeu_si128(dp, m0);
                        _mm_storeu_si128(dp + 1, m1);
                    } else {
                        _mm_storeu_si128(dp, BlendAlmostFull(_mm_loadu_si128(dp), _mm_or_si128(m0, alphaMask)));
                        _mm_storeu_si128(dp + 1, BlendAlmostFull(_mm_loadu_si128(dp + 1), _mm_or_si128(m1, alphaMask)));
                    }
                    continue;
                }
                const __m128i clear = kVariant == 4 ? _mm_or_si128(s0, s1) : _mm_or_si128(a0, a1);
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(clear, q.zero)) == 0xFFFF)
                    continue;
                Quad<kWhite, Blender, true>(d + i, s + i, q);
                Quad<kWhite, Blender, true>(d + i + 4, s + i + 4, q);
            }
        }
        for (; i + 4 <= n; i += 4)
            Quad<kWhite, Blender>(d + i, s + i, q);
        return i;
    }

    template <bool kWhite, class DPixel, class SPixel>
    __attribute__((target("ssse3"))) static uint32_t InterleavedLoopSsse3(DPixel* d, const SPixel* s, uint32_t n,
                                                                          uint32_t color, uint32_t key) {
        return InterleavedLoop<kWhite, cBlendSsse3>(d, s, n, color, key);
    }

    template <class DPixel, class SPixel>
    static uint32_t RunInterleaved(DPixel* d, const SPixel* s, uint32_t n, uint32_t color, uint32_t key) {
        const bool white = kVariant != 1 && color == 0xFFFFFFFFu;
        if constexpr (kVariant == 1 || kVariant == 3) {
            static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
            if (hasSsse3)
                return white ? InterleavedLoopSsse3<true>(d, s, n, color, key)
                             : InterleavedLoopSsse3<false>(d, s, n, color, key);
        }
        return white ? InterleavedLoop<true, cBlendSse2>(d, s, n, color, key)
                     : InterleavedLoop<false, cBlendSse2>(d, s, n, color, key);
    }

    // Copies from 32-bit pixels into RGB565: red and blue masked to their top five bits and moved
    // into place by one multiply-add (blue x 4, red x 8192), green masked in place, then all shifted
    // so that the 16-bit result sits sign-extended in the top half for the pack.
    static constexpr bool k8888To565 = std::is_same_v<D, RGB565> && kVariant == 0 &&
                                       (std::is_same_v<S, ARGB8888> || std::is_same_v<S, XRGB8888> ||
                                        std::is_same_v<S, tView888>);
    static __m128i To565(__m128i v) {
        const __m128i rb = _mm_madd_epi16(_mm_and_si128(v, _mm_set1_epi32(0x00F800F8)), _mm_set1_epi32(0x20000004));
        const __m128i x = _mm_or_si128(rb, _mm_and_si128(v, _mm_set1_epi32(0x0000FC00)));
        return _mm_srai_epi32(_mm_slli_epi32(x, 11), 16);
    }
    template <class DPixel, class SPixel>
    static uint32_t Run565(DPixel* d, const SPixel* s, uint32_t n, uint32_t key) {
        uint32_t i = 0;
        if constexpr (!K) {
            for (; i + 16 <= n; i += 16) {
                const __m128i* q = reinterpret_cast<const __m128i*>(s + i);
                const __m128i v0 = _mm_loadu_si128(q), v1 = _mm_loadu_si128(q + 1);
                const __m128i v2 = _mm_loadu_si128(q + 2), v3 = _mm_loadu_si128(q + 3);
                __m128i* dp = reinterpret_cast<__m128i*>(d + i);
                _mm_storeu_si128(dp, _mm_packs_epi32(To565(v0), To565(v1)));
                _mm_storeu_si128(dp + 1, _mm_packs_epi32(To565(v2), To565(v3)));
            }
        }
        for (; i + 8 <= n; i += 8) {
            const __m128i* q = reinterpret_cast<const __m128i*>(s + i);
            const __m128i lo = _mm_loadu_si128(q), hi = _mm_loadu_si128(q + 1);
            __m128i out = _mm_packs_epi32(To565(lo), To565(hi));
            __m128i* dp = reinterpret_cast<__m128i*>(d + i);
            if constexpr (K) {
                const __m128i skip = SF::Key({lo, hi}, key);
                out = _mm_or_si128(_mm_and_si128(skip, _mm_loadu_si128(dp)), _mm_andnot_si128(skip, out));
            }
            _mm_storeu_si128(dp, out);
        }
        return i;
    }

    // Such a copy moves 64 bytes per step, ORing in the bits, as fast as a plain copy.
    template <class DPixel, class SPixel>
    static uint32_t RunOrCopy(DPixel* d, const SPixel* s, uint32_t n, uint32_t key) {
        constexpr uint32_t kStep = 64 / sizeof(DPixel);
        const __m128i bits = kOrBits == 0x8000u ? Splat(0x8000) : _mm_set1_epi32(int32_t(0xFF000000u));
        uint32_t i = 0;
        for (; i + kStep <= n; i += kStep) {
            const __m128i* q = reinterpret_cast<const __m128i*>(s + i);
            __m128i* dp = reinterpret_cast<__m128i*>(d + i);
            __m128i v[4] = {_mm_loadu_si128(q), _mm_loadu_si128(q + 1), _mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)};
            for (int j = 0; j < 4; ++j) {
                __m128i out = _mm_or_si128(v[j], bits);
                if constexpr (K) {
                    const __m128i skip = sizeof(SPixel) == 2
                                             ? _mm_cmpeq_epi16(_mm_and_si128(v[j], Splat(S::kColorKeyMask)), Splat(key))
                                             : _mm_cmpeq_epi32(_mm_and_si128(v[j], _mm_set1_epi32(int32_t(S::kColorKeyMask))),
                                                               _mm_set1_epi32(int32_t(key)));
                    out = _mm_or_si128(_mm_and_si128(skip, _mm_loadu_si128(dp + j)), _mm_andnot_si128(skip, out));
                }
                _mm_storeu_si128(dp + j, out);
            }
        }
        return i;
    }

    template <class DPixel, class SPixel>
    static uint32_t Run(DPixel* d, const SPixel* s, uint32_t n, uint32_t color, uint32_t key) {
        // A key with bits outside the colour bits matches nothing; the scalar loop knows that.
        if constexpr (K) {
            if ((key & ~S::kColorKeyMask) != 0)
                return 0;
        }
        if constexpr (kInterleaved)
            return RunInterleaved(d, s, n, color, key);
        if constexpr (k8888To565)
            return Run565(d, s, n, key);
        if constexpr (kVariant == 0 && kOrBits != 0)
            return RunOrCopy(d, s, n, key);
        cConstants c;
        c.ca = Splat(color >> 24);
        c.cr = Splat((color >> 16) & 0xFF);
        c.cg = Splat((color >> 8) & 0xFF);
        c.cb = Splat(color & 0xFF);
        c.full = Splat(1u << kBlendBits);
        c.constantWeight = Weight(c.ca);
        uint32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const cRaw raw = SF::Load(s + i);
            cRaw result;
            if (!Block(d + i, raw, c, result))
                continue;
            if constexpr (K)
                result = DF::Select({SF::Key(raw, key), _mm_setzero_si128()}, DF::Load(d + i), result);
            DF::Store(d + i, result);
        }
        return i;
    }
};

#else

template <class D, class S, bool K, class Rule> struct cSimdRow {
    static constexpr bool kAvailable = false;
    template <class DPixel, class SPixel> static uint32_t Run(DPixel*, const SPixel*, uint32_t, uint32_t, uint32_t) {
        return 0;
    }
};

#endif

} // namespace nVXDrawSoftRender::nBlitterDetail
