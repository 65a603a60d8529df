#include "text/internal/KJTextEncodingInternal.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx::text {
namespace {

constexpr uint32_t kHighSurrogateFirst = 0xD800;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kFirstAstral = 0x10000;
constexpr uint64_t kHighBitsOfWord = 0x8080808080808080ull;

bool IsHighSurrogate(uint32_t unit) {
    return (unit & 0xFC00) == kHighSurrogateFirst;
}
bool IsLowSurrogate(uint32_t unit) {
    return (unit & 0xFC00) == kLowSurrogateFirst;
}
bool IsTrailByte(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

uint32_t UTF8Length(uint32_t codePoint) {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < kFirstAstral ? 3 : 4;
}

// Writes a code point of at most U+10FFFF; the caller has checked that UTF8Length bytes fit.
void WriteUTF8(uint32_t codePoint, uint8_t* out) {
    if (codePoint < 0x80) {
        out[0] = static_cast<uint8_t>(codePoint);
    } else if (codePoint < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < kFirstAstral) {
        out[0] = static_cast<uint8_t>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    } else {
        out[0] = static_cast<uint8_t>(0xF0 | (codePoint >> 18));
        out[1] = static_cast<uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        out[3] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    }
}

// Copies the ASCII bytes at the start of `source` into wider units and returns how many there were.
// Most text is mostly ASCII, so this loop decides the speed of the whole conversion.
template <typename Unit>
uint32_t WidenASCIIRun(const uint8_t* source, uint32_t length, Unit* destination, uint32_t capacity) {
    const uint32_t limit = std::min(length, capacity);
    uint32_t done = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(Unit) == 2) {
        const __m128i zero = _mm_setzero_si128();
        while (limit - done >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done));
            const int nonASCII = _mm_movemask_epi8(bytes);
            if (nonASCII != 0) {
                const uint32_t run = static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(nonASCII)));
                for (uint32_t k = 0; k < run; ++k) {
                    destination[done + k] = source[done + k];
                }
                return done + run;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + done), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + done + 8),
                             _mm_unpackhi_epi8(bytes, zero));
            done += 16;
        }
    }
#endif
    while (limit - done >= 8) {
        uint64_t word;
        std::memcpy(&word, source + done, sizeof(word));
        if ((word & kHighBitsOfWord) != 0) {
            break;
        }
        for (uint32_t k = 0; k < 8; ++k) {
            destination[done + k] = source[done + k];
        }
        done += 8;
    }
    while (done < limit && source[done] < 0x80) {
        destination[done] = source[done];
        ++done;
    }
    return done;
}

// Copies the units below 0x80 at the start of `source` into bytes and returns how many there were.
uint32_t NarrowASCIIRun(const char16_t* source, uint32_t length, uint8_t* destination, uint32_t capacity) {
    const uint32_t limit = std::min(length, capacity);
    uint32_t done = 0;
#if defined(__SSE2__)
    const __m128i highBits = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (limit - done >= 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done + 8));
        const __m128i high = _mm_and_si128(_mm_or_si128(first, second), highBits);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF) {
            break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + done), _mm_packus_epi16(first, second));
        done += 16;
    }
#endif
    while (done < limit && source[done] < 0x80) {
        destination[done] = static_cast<uint8_t>(source[done]);
        ++done;
    }
    return done;
}

// The UTF-16 form of a code point that UTF-16 can hold as one unit or as a pair.
uint32_t UTF16Length(uint32_t codePoint) {
    return codePoint < kFirstAstral ? 1 : 2;
}

void WriteUTF16(uint32_t codePoint, char16_t* out) {
    if (codePoint < kFirstAstral) {
        out[0] = static_cast<char16_t>(codePoint);
    } else {
        const uint32_t offset = codePoint - kFirstAstral;
        out[0] = static_cast<char16_t>(kHighSurrogateFirst + (offset >> 10));
        out[1] = static_cast<char16_t>(kLowSurrogateFirst + (offset & 0x3FF));
    }
}

uint32_t Representable(uint32_t codePoint) {
    return codePoint <= kLastCodePoint ? codePoint : kReplacementCharacter;
}

} // namespace

uint32_t DecodeUTF8Sequence(const uint8_t* bytes, uint32_t available, uint32_t& codePoint) {
    const uint8_t lead = bytes[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    uint32_t length;
    uint32_t value;
    // The smallest second byte after the lead bytes whose shortest forms would be overlong.
    uint8_t smallestSecond = 0x80;
    if (lead < 0xC2) {
        return 0;
    } else if (lead < 0xE0) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead < 0xF0) {
        length = 3;
        value = lead & 0x0F;
        smallestSecond = lead == 0xE0 ? 0xA0 : 0x80;
    } else if (lead < 0xF8) {
        length = 4;
        value = lead & 0x07;
        smallestSecond = lead == 0xF0 ? 0x90 : 0x80;
    } else if (lead < 0xFC) {
        length = 5;
        value = lead & 0x03;
        smallestSecond = lead == 0xF8 ? 0x88 : 0x80;
    } else if (lead < 0xFE) {
        length = 6;
        value = lead & 0x01;
        smallestSecond = lead == 0xFC ? 0x84 : 0x80;
    } else {
        return 0;
    }
    if (available < length || bytes[1] < smallestSecond || bytes[1] > 0xBF) {
        return 0;
    }
    for (uint32_t k = 1; k < length; ++k) {
        if (!IsTrailByte(bytes[k])) {
            return 0;
        }
        value = (value << 6) | (bytes[k] & 0x3F);
    }
    codePoint = value;
    return length;
}

bool IsASCII(const uint8_t* bytes, size_t length) {
    size_t done = 0;
#if defined(__SSE2__)
    __m128i seen = _mm_setzero_si128();
    for (; length - done >= 16; done += 16) {
        seen = _mm_or_si128(seen, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done)));
    }
    if (_mm_movemask_epi8(seen) != 0) {
        return false;
    }
#endif
    uint8_t rest = 0;
    for (; done < length; ++done) {
        rest |= bytes[done];
    }
    return rest < 0x80;
}

sTranscoded TranscodeUTF8ToUTF16(const uint8_t* source, uint32_t length, char16_t* destination,
                                 uint32_t capacity) {
    uint32_t in = 0;
    uint32_t out = 0;
    while (in < length && out < capacity) {
        const uint8_t lead = source[in];
        if (lead < 0x80) {
            const uint32_t run = WidenASCIIRun(source + in, length - in, destination + out, capacity - out);
            in += run;
            out += run;
            continue;
        }
        // Two- and three-byte sequences carry most non-ASCII text; they need no overlong check here
        // (0xE0 is left to the full decoder).
        if (lead >= 0xC2 && lead < 0xE0 && length - in >= 2 && IsTrailByte(source[in + 1])) {
            destination[out++] = static_cast<char16_t>(((lead & 0x1F) << 6) | (source[in + 1] & 0x3F));
            in += 2;
            continue;
        }
        if (lead > 0xE0 && lead < 0xF0 && length - in >= 3 && IsTrailByte(source[in + 1]) &&
            IsTrailByte(source[in + 2])) {
            destination[out++] = static_cast<char16_t>(
                ((lead & 0x0F) << 12) | ((source[in + 1] & 0x3F) << 6) | (source[in + 2] & 0x3F));
            in += 3;
            continue;
        }
        uint32_t codePoint;
        const uint32_t sequence = DecodeUTF8Sequence(source + in, length - in, codePoint);
        if (sequence == 0) {
            break;
        }
        codePoint = Representable(codePoint);
        if (capacity - out < UTF16Length(codePoint)) {
            break;
        }
        WriteUTF16(codePoint, destination + out);
        out += UTF16Length(codePoint);
        in += sequence;
    }
    return {in, out};
}

sTranscoded TranscodeUTF8ToUTF32(const uint8_t* source, uint32_t length, char32_t* destination,
                                 uint32_t capacity) {
    uint32_t in = 0;
    uint32_t out = 0;
    while (in < length && out < capacity) {
        if (source[in] < 0x80) {
            const uint32_t run = WidenASCIIRun(source + in, length - in, destination + out, capacity - out);
            in += run;
            out += run;
            continue;
        }
        uint32_t codePoint;
        const uint32_t sequence = DecodeUTF8Sequence(source + in, length - in, codePoint);
        if (sequence == 0) {
            break;
        }
        destination[out++] = Representable(codePoint);
        in += sequence;
    }
    return {in, out};
}

sTranscoded TranscodeUTF16ToUTF8(const char16_t* source, uint32_t length, uint8_t* destination,
                                 uint32_t capacity) {
    uint32_t in = 0;
    uint32_t out = 0;
    while (in < length) {
        uint32_t codePoint = source[in];
        if (codePoint < 0x80) {
            if (out == capacity) {
                break;
            }
            const uint32_t run = NarrowASCIIRun(source + in, length - in, destination + out, capacity - out);
            in += run;
            out += run;
            continue;
        }
        uint32_t units = 1;
        if (IsHighSurrogate(codePoint) && length - in >= 2 && IsLowSurrogate(source[in + 1])) {
            codePoint = kFirstAstral + ((codePoint - kHighSurrogateFirst) << 10) +
                        (source[in + 1] - kLowSurrogateFirst);
            units = 2;
        }
        const uint32_t bytes = UTF8Length(codePoint);
        if (capacity - out < bytes) {
            break;
        }
        WriteUTF8(codePoint, destination + out);
        out += bytes;
        in += units;
    }
    return {in, out};
}

sTranscoded TranscodeUTF32ToUTF8(const char32_t* source, uint32_t length, uint8_t* destination,
                                 uint32_t capacity) {
    uint32_t in = 0;
    uint32_t out = 0;
    while (in < length) {
        const uint32_t codePoint = Representable(source[in]);
        const uint32_t bytes = UTF8Length(codePoint);
        if (capacity - out < bytes) {
            break;
        }
        WriteUTF8(codePoint, destination + out);
        out += bytes;
        ++in;
    }
    return {in, out};
}

sTranscoded TranscodeUTF16ToUTF32(const char16_t* source, uint32_t length, char32_t* destination,
                                  uint32_t capacity) {
    uint32_t in = 0;
    uint32_t out = 0;
    while (in < length && out < capacity) {
        const uint32_t unit = source[in];
        if (IsHighSurrogate(unit) && length - in >= 2 && IsLowSurrogate(source[in + 1])) {
            destination[out++] =
                kFirstAstral + ((unit - kHighSurrogateFirst) << 10) + (source[in + 1] - kLowSurrogateFirst);
            in += 2;
        } else {
            destination[out++] = unit;
            ++in;
        }
    }
    return {in, out};
}

sTranscoded TranscodeUTF32ToUTF16(const char32_t* source, uint32_t length, char16_t* destination,
                                  uint32_t capacity) {
    uint32_t in = 0;
    uint32_t out = 0;
    while (in < length) {
        const uint32_t codePoint = Representable(source[in]);
        if (capacity - out < UTF16Length(codePoint)) {
            break;
        }
        WriteUTF16(codePoint, destination + out);
        out += UTF16Length(codePoint);
        ++in;
    }
    return {in, out};
}

} // namespace vx::text
