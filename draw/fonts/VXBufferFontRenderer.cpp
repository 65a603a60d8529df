/*
 * Draws glyph coverage into a locked buffer's pixels by monochrome threshold, palette lookup or
 * blending. DrawBegin locks the target, DrawChars hands each drawable glyph to DrawChar, and
 * DrawEnd unlocks. DrawChar cuts the glyph to the clip and the target, then writes row by row
 * according to pixel depth and mode. Blending in 16-bit pixels goes through a shared table that
 * the first constructor fills, while 24 and 32-bit pixels are blended by arithmetic.
 */
#include "draw/fonts/VXBufferFontRenderer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "draw/VXBuffer.h"

namespace {

constexpr uint32_t kTableSide = 32;
// Indexed by foreground, destination, weight, in that order. It reads as zeros until a renderer
// has been constructed, although Blend itself is static.
uint8_t sBlendTable[kTableSide][kTableSide][kTableSide];
// Renderers may be constructed on several threads; call_once makes the later ones wait until the
// table is full.
std::once_flag sBlendTableBuilt;

void BuildBlendTable() {
    for (uint32_t i = 0; i < kTableSide; ++i) {
        for (uint32_t j = 0; j < kTableSide; ++j) {
            for (uint32_t a = 0; a < kTableSide; ++a) {
                // The largest weight is 31/32 and the result is truncated: 31 over 0 at weight 31
                // is 30.03, stored as 30. Equal components come out unchanged, because these
                // fractions are exact in a float.
                const float weight = static_cast<float>(a) / 32.0f;
                sBlendTable[i][j][a] =
                    static_cast<uint8_t>(static_cast<int>(float(i) * weight + float(j) * (1.0f - weight)));
            }
        }
    }
}

// The buffer behind a target, with a reference the holder drops.
class BufferOf {
public:
    explicit BufferOf(cIVXUnknown* target) {
        void* out = nullptr;
        // A successful query hands over a counted reference, which the destructor releases. A null
        // target or one without the buffer interface leaves mBuffer null, and callers test for
        // that.
        if (target != nullptr && target->QueryInterface(cIVXBuffer::kIID, &out)) {
            mBuffer = static_cast<cIVXBuffer*>(out);
        }
    }
    ~BufferOf() {
        if (mBuffer != nullptr) {
            mBuffer->Release();
        }
    }
    // A copy would release the same reference twice.
    BufferOf(const BufferOf&) = delete;
    BufferOf& operator=(const BufferOf&) = delete;
    cIVXBuffer* get() const { return mBuffer; }

private:
    cIVXBuffer* mBuffer = nullptr;
};

uint16_t Blend555(uint16_t color, uint16_t pixel, uint32_t weight) {
    // Each component is masked to 5 bits before the lookup, which keeps the table index in range;
    // the weight must be below 32 for the same reason. Bit 15 of the result is 0.
    const auto channel = [&](int shift) {
        return uint16_t(cVXBufferFontRenderer::Blend((color >> shift) & 31, (pixel >> shift) & 31, weight)
                        << shift);
    };
    return uint16_t(channel(10) | channel(5) | channel(0));
}

uint16_t Blend565(uint16_t color, uint16_t pixel, uint32_t weight) {
    const uint16_t red = cVXBufferFontRenderer::Blend((color >> 11) & 31, (pixel >> 11) & 31, weight);
    // The top five bits of the six-bit greens; the lowest green bit comes out 0.
    const uint16_t green = cVXBufferFontRenderer::Blend((color >> 6) & 31, (pixel >> 6) & 31, weight);
    const uint16_t blue = cVXBufferFontRenderer::Blend(color & 31, pixel & 31, weight);
    return uint16_t((red << 11) | (green << 6) | blue);
}

uint16_t Blend4444(uint16_t color, uint16_t pixel, uint32_t weight) {
    // The 4-bit components index the 5-bit table directly. A blend lies between its two inputs, so
    // it stays at or below 15 and can't spill into the next channel. The top four bits are set
    // whatever the inputs hold.
    const auto channel = [&](int shift) {
        return uint16_t(cVXBufferFontRenderer::Blend((color >> shift) & 15, (pixel >> shift) & 15, weight)
                        << shift);
    };
    return uint16_t(0xF000 | channel(8) | channel(4) | channel(0));
}

// Two channels at a time: the pairs 0x00FF00FF and 0xFF00FF00 of the words.
uint32_t Blend8888(uint32_t color, uint32_t pixel, uint32_t coverage) {
    // The two weights add up to 256, so the shift by 8 divides by their sum, and 0x80 in each lane
    // rounds to nearest. 255 over 0 at coverage 255 gives (65025 + 128) >> 8 = 254.
    const uint32_t inverse = 256 - coverage;
    const uint32_t low =
        (((color & 0x00FF00FF) * coverage + (pixel & 0x00FF00FF) * inverse + 0x00800080) >> 8) & 0x00FF00FF;
    // These channels were moved down by 8 before multiplying, so the high byte of each product
    // already sits in its final place. Masking takes the place of the shift back.
    const uint32_t high =
        ((((color >> 8) & 0x00FF00FF) * coverage + ((pixel >> 8) & 0x00FF00FF) * inverse + 0x00800080)) &
        0xFF00FF00;
    return low | high;
}

// One row of blended pixels. Four pixels at a time in 16-bit lanes where the host has SSE2: each
// channel's c * v + d * (256 - v) + 128 is at most 255 * 256 + 128, so no lane overflows and the result
// equals Blend8888's; runs of zero coverage are skipped.
void BlendRow8888(uint32_t* out, const uint8_t* in, int32_t count, uint32_t color) {
    // Shared by both loops: the scalar one picks up where the vector one stops, taking the last 0
    // to 3 pixels, or the whole row without SSE2.
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Two copies of the colour's four channels, one per 16-bit lane, because each blend call
    // handles two pixels.
    const __m128i color16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    const __m128i full = _mm_set1_epi16(256);
    const __m128i half = _mm_set1_epi16(128);
    auto blend = [&](__m128i pixels, __m128i weights) {
        const __m128i mixed = _mm_add_epi16(_mm_mullo_epi16(color16, weights),
                                            _mm_mullo_epi16(pixels, _mm_sub_epi16(full, weights)));
        // The logical shift treats the lanes as unsigned, which sums above 32767 need.
        return _mm_srli_epi16(_mm_add_epi16(mixed, half), 8);
    };
    for (; x + 4 <= count; x += 4) {
        uint32_t cover = 0;
        // Coverage rows have no promised alignment, so the four bytes are copied and not read
        // through a cast pointer.
        std::memcpy(&cover, in + x, 4);
        if (cover == 0) {
            continue;
        }
        const __m128i weights = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(cover)), zero);
        // Coverage v0 to v3 becomes v0 v0 v1 v1 v2 v2 v3 v3. Unpacking that again by 32 bits gives
        // each pixel's coverage to all four of its channels: v0 and v1 in the low half, v2 and v3
        // in the high half.
        const __m128i pairs = _mm_unpacklo_epi16(weights, weights);
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        const __m128i low = blend(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(pairs, pairs));
        const __m128i high = blend(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(pairs, pairs));
        // All four pixels are stored even if some have no coverage; for those, (d * 256 + 128) >>
        // 8 gives d back.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < count; ++x) {
        // Coverage 0 leaves the pixel exactly as it was, so it is skipped.
        if (in[x] != 0) {
            out[x] = Blend8888(color, out[x], in[x]);
        }
    }
}

} // namespace

VXCOM_DEFINE_FACTORY_PAIR(cVXBufferFontRenderer, cIVXFontRenderer, cVXBufferFontRenderer::kCLSID)

cVXBufferFontRenderer::cVXBufferFontRenderer() {
    std::call_once(sBlendTableBuilt, BuildBlendTable);
}

uint8_t cVXBufferFontRenderer::Blend(uint32_t foreground, uint32_t destination, uint32_t weight) {
    // No bounds check: callers mask the components and divide coverage by 8 to stay below 32.
    return sBlendTable[foreground][destination][weight];
}

bool cVXBufferFontRenderer::QueryInterface(uint32_t iid, void** out) {
    // On a refusal `out` is left untouched; on success the caller owns one more reference.
    if (iid != cIVXUnknown::kIID && iid != cIVXFontRenderer::kIID) {
        return false;
    }
    *out = static_cast<cIVXFontRenderer*>(this);
    AddRef();
    return true;
}

uint32_t cVXBufferFontRenderer::AddRef() {
    return ++mRefCount;
}

uint32_t cVXBufferFontRenderer::Release() {
    // Counts 0 and 1 both delete, so an object that was never given a reference can still be
    // released.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXBufferFontRenderer::Init(cIVXFont*) {
    return true;
}

bool cVXBufferFontRenderer::Shutdown(cIVXFont*) {
    return true;
}

bool cVXBufferFontRenderer::DrawBegin(cIVXFont*, cIVXUnknown* target, eRenderingMode) {
    // The queried reference ends with this call but the lock stays. The renderer keeps nothing in
    // between, so the caller must pass the same target to DrawEnd.
    BufferOf buffer(target);
    return buffer.get() != nullptr && buffer.get()->Lock(kDrawLockFlags);
}

bool cVXBufferFontRenderer::DrawEnd(cIVXFont*, cIVXUnknown* target, eRenderingMode) {
    BufferOf buffer(target);
    return buffer.get() != nullptr && buffer.get()->Unlock(kDrawLockFlags);
}

bool cVXBufferFontRenderer::DrawChars(cIVXFont*, cIVXUnknown* target, const sGlyphInfo* glyphs,
                                      uint32_t count, eRenderingMode mode, const uint32_t* color,
                                      const cKJRect* clip) {
    BufferOf buffer(target);
    // With no buffer or no colour nothing is drawn, yet the call still succeeds.
    if (buffer.get() == nullptr || color == nullptr) {
        return true;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const sGlyphInfo& glyph = glyphs[k];
        if (glyph.character > 31 && glyph.coverage != nullptr) {
            DrawChar(*buffer.get(), glyph.destination, glyph.coverage,
                     cKJRect{0, 0, glyph.width, glyph.height}, glyph.rowStep, mode, color, clip);
        }
    }
    return true;
}

void cVXBufferFontRenderer::DrawChar(cIVXBuffer& target, const cKJRect& destination, const uint8_t* coverage,
                                     const cKJRect& source, uint32_t rowStep, eRenderingMode mode,
                                     const uint32_t* color, const cKJRect* clip) {
    const int32_t width = static_cast<int32_t>(target.Width());
    const int32_t height = static_cast<int32_t>(target.Height());
    const uint32_t bitsPerPixel = target.GetBitsPerPixel();
    auto* bits = static_cast<uint8_t*>(target.GetColorSurfaceBits());
    const int32_t stride = target.GetColorSurfaceStride();
    if (bits == nullptr) {
        return;
    }

    // Each cut of the destination moves the source by the same amount.
    cKJRect to = destination;
    cKJRect from = source;
    auto cut = [&](const cKJRect& limit) {
        // For a destination starting at 10 and a limit at 14, both left edges move by 4, so column
        // 4 of the coverage lands on pixel 14.
        if (limit.left > to.left) {
            from.left += limit.left - to.left;
            to.left = limit.left;
        }
        if (limit.top > to.top) {
            from.top += limit.top - to.top;
            to.top = limit.top;
        }
        // Cuts at the right and bottom need no change to the source, which is read from its left
        // and top edges.
        to.right = std::min(to.right, limit.right);
        to.bottom = std::min(to.bottom, limit.bottom);
    };
    if (clip != nullptr) {
        cut(*clip);
    }
    // Applied even after a clip, so a clip larger than the target can't let writes leave the
    // surface.
    cut(cKJRect{0, 0, width, height});
    // Never read past the coverage the glyph has.
    to.right = std::min(to.right, to.left + (source.right - from.left));
    to.bottom = std::min(to.bottom, to.top + (source.bottom - from.top));
    if (to.IsEmpty()) {
        return;
    }

    const uint32_t value = *color;
    const int32_t columns = to.Width();
    // Asked for in blend mode alone; the other modes write colour values as they are given.
    const int32_t colorType = mode == kRenderingModeBlend ? target.GetColorType().colorType : 0;
    for (int32_t row = 0; row < to.Height(); ++row) {
        const uint8_t* in = coverage + size_t(from.top + row) * rowStep + size_t(from.left);
        // Computed as a signed offset, so a negative stride steps towards lower addresses.
        uint8_t* line = bits + ptrdiff_t(to.top + row) * stride;
        if (bitsPerPixel == 16) {
            auto* out = reinterpret_cast<uint16_t*>(line) + to.left;
            const auto c = static_cast<uint16_t>(value);
            for (int32_t x = 0; x < columns; ++x) {
                const uint32_t v = in[x];
                if (mode == kRenderingModeMonochrome) {
                    if (v >= 128) {
                        out[x] = c;
                    }
                } else if (mode == kRenderingModePalette) {
                    if (v > 0) {
                        // Coverage 1 to 255 maps to entries 0 to 127, so in palette mode `color`
                        // must point to at least 128 values.
                        out[x] = static_cast<uint16_t>(color[v / 2]);
                    }
                } else if (mode == kRenderingModeBlend && v > 0) {
                    switch (colorType) {
                    case cVXBufferColorType::kColorTypeRGB555:
                    case cVXBufferColorType::kColorTypeARGB1555:
                        // Coverage 0 to 255 becomes table weight 0 to 31; 200 gives 25.
                        out[x] = Blend555(c, out[x], v / 8);
                        break;
                    case cVXBufferColorType::kColorTypeRGB565:
                        out[x] = Blend565(c, out[x], v / 8);
                        break;
                    case cVXBufferColorType::kColorTypeARGB4444:
                        out[x] = Blend4444(c, out[x], v / 8);
                        break;
                    default:
                        // An unknown 16-bit layout ends the glyph at its first covered pixel,
                        // before anything is written.
                        return;
                    }
                }
            }
        } else if (bitsPerPixel == 32 && mode == kRenderingModeBlend) {
            BlendRow8888(reinterpret_cast<uint32_t*>(line) + to.left, in, columns, value);
        } else if (bitsPerPixel == 32) {
            auto* out = reinterpret_cast<uint32_t*>(line) + to.left;
            for (int32_t x = 0; x < columns; ++x) {
                const uint32_t v = in[x];
                if (mode == kRenderingModeMonochrome) {
                    if (v >= 128) {
                        out[x] = value;
                    }
                } else if (mode == kRenderingModePalette) {
                    if (v > 0) {
                        out[x] = color[v / 2];
                    }
                } else if (mode == kRenderingModeBlend && v > 0) {
                    // Coverage 0 leaves the pixel exactly as it was, so it is skipped.
                    out[x] = Blend8888(value, out[x], v);
                }
            }
        } else if (bitsPerPixel == 24) {
            // Three bytes a pixel, low byte first: a 32-bit write would run past the row's end.
            uint8_t* out = line + size_t(to.left) * 3;
            for (int32_t x = 0; x < columns; ++x, out += 3) {
                const uint32_t v = in[x];
                uint32_t pixel = uint32_t(out[0]) | (uint32_t(out[1]) << 8) | (uint32_t(out[2]) << 16);
                if (mode == kRenderingModeMonochrome) {
                    if (v < 128) {
                        continue;
                    }
                    pixel = value;
                } else if (mode == kRenderingModePalette) {
                    if (v == 0) {
                        continue;
                    }
                    pixel = color[v / 2];
                } else if (mode == kRenderingModeBlend) {
                    // Needs no test for zero coverage: the blend then returns the pixel it was
                    // given.
                    pixel = Blend8888(value, pixel, v);
                } else {
                    continue;
                }
                // The top byte of the 32-bit value is dropped.
                out[0] = uint8_t(pixel);
                out[1] = uint8_t(pixel >> 8);
                out[2] = uint8_t(pixel >> 16);
            }
        } else {
            // Other depths leave at the first row, with the surface unchanged.
            return;
        }
    }
}
