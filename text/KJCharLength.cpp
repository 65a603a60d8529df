/*
 * Measures and decodes one character at a time in UTF-8, UTF-16, UTF-32, ASCII or double-byte code
 * page text, forwards from a pointer or backwards from one just past the text. The measuring and
 * decoding entry points turn away null or empty input, map the encoding through ResolveEncoding,
 * and pass on to the helpers in the unnamed namespace, which read the first or last unit without
 * checking. Lengths count code units of the encoding, not bytes, so byte pointers are scaled by
 * UnitSize. Thai text gets extra handling in the composed variants, where a base and its marks
 * measure as one.
 */
#include <algorithm>

#include "text/KJTextEncoding.h"
#include "text/KJUTF16.h"
#include "text/internal/KJTextEncodingInternal.h"

namespace {

using vx::text::kReplacementCharacter;
using vx::text::ResolveEncoding;

// IsLeadByte and GetFollowByteCount ask the code page tables only from this id upwards; a lower id
// other than UTF-8 has no lead bytes.
constexpr int32_t kFirstMultiByteCodePage = 100;

bool IsTrailByte(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}
bool IsHighSurrogate(uint32_t unit) {
    return (unit & 0xFC00) == 0xD800;
}
bool IsLowSurrogate(uint32_t unit) {
    return (unit & 0xFC00) == 0xDC00;
}
// True for UTF-8, ASCII and the code pages alike: the encodings whose low byte values can be
// returned as characters without decoding.
bool IsByteEncoding(int32_t encoding) {
    return encoding != kEncodingUTF16 && encoding != kEncodingUTF32;
}
size_t UnitSize(int32_t encoding) {
    return encoding == kEncodingUTF16 ? 2 : encoding == kEncodingUTF32 ? 4 : 1;
}

// Bytes of the sequence that a UTF-8 lead byte 0xC0-0xFD starts.
uint32_t UTF8SequenceLength(uint8_t lead) {
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : lead < 0xFC ? 5 : 6;
}

// The measuring functions below take an encoding that ResolveEncoding has already mapped.

uint32_t CharLength(const uint8_t* bytes, uint32_t length, int32_t encoding) {
    // Needs length >= 1, since the first unit is read at once. The result is never more than
    // length, which lets callers step by it without overrunning.
    switch (encoding) {
    case kEncodingUTF8:
        // Only the first trail byte is checked. A sequence cut off by the end of the text is
        // clamped: 0xE2 0x82 with length 2 gives min(3, 2) = 2. A lead without a trail byte, or a
        // stray trail byte, counts as one.
        if (bytes[0] >= 0xC0 && bytes[0] <= 0xFD && length >= 2 && IsTrailByte(bytes[1])) {
            return std::min(UTF8SequenceLength(bytes[0]), length);
        }
        return 1;
    case kEncodingUTF16: {
        const auto* units = reinterpret_cast<const char16_t*>(bytes);
        // An unpaired surrogate counts as a character of its own.
        return length >= 2 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]) ? 2 : 1;
    }
    case kEncodingASCII:
    case kEncodingUTF32:
        return 1;
    default:
        return length >= 2 && MBCSIsLeadByte(static_cast<char>(bytes[0]), encoding) ? 2 : 1;
    }
}

uint32_t PreviousCharLength(const uint8_t* end, uint32_t length, int32_t encoding) {
    switch (encoding) {
    case kEncodingUTF8: {
        uint32_t trailBytes = 0;
        // The cast keeps the index signed; unsigned arithmetic would wrap to a huge positive
        // offset instead of going backwards.
        while (trailBytes < length && IsTrailByte(end[-1 - static_cast<ptrdiff_t>(trailBytes)])) {
            ++trailBytes;
        }
        // The extra one is the lead byte: 0xC3 0xA9 has one trail byte and gives 2. When trail
        // bytes fill the whole text there is no lead to add, and the clamp to length applies.
        return std::min(trailBytes + 1, length);
    }
    case kEncodingUTF16: {
        const auto* units = reinterpret_cast<const char16_t*>(end);
        return length >= 2 && IsLowSurrogate(units[-1]) && IsHighSurrogate(units[-2]) ? 2 : 1;
    }
    case kEncodingASCII:
    case kEncodingUTF32:
        return 1;
    default: {
        // A trail byte may look like a lead byte, so only a scan from the start tells them apart.
        const uint8_t* start = end - length;
        bool lastIsTrail = false;
        // In code page 932, 0x83 0x83 0x41 pairs the first two bytes and leaves 0x41 single, so
        // the result is 1; looking only at the last two bytes would wrongly give 2.
        for (uint32_t at = 0; at < length;) {
            if (at + 1 < length && MBCSIsLeadByte(static_cast<char>(start[at]), encoding)) {
                lastIsTrail = at + 2 == length;
                at += 2;
            } else {
                lastIsTrail = false;
                at += 1;
            }
        }
        return lastIsTrail ? 2 : 1;
    }
    }
}

// On entry length is the number of units available, on return the number consumed. A failed
// conversion returns 0 with length 0, which tells it from a real U+0000 of length 1.
KJUnicodeChar UTF16Character(const uint8_t* bytes, uint32_t& length, int32_t encoding) {
    if (IsByteEncoding(encoding) && bytes[0] < 0x7F) {
        length = 1;
        return bytes[0];
    }
    switch (encoding) {
    case kEncodingUTF16: {
        const auto* units = reinterpret_cast<const char16_t*>(bytes);
        length = CharLength(bytes, length, encoding);
        // A surrogate pair does not fit the single unit returned, so the replacement character
        // stands in while length still reports both units. A lone surrogate is returned unchanged.
        return length == 2 ? kReplacementCharacter : units[0];
    }
    case kEncodingUTF32: {
        const uint32_t unit = *reinterpret_cast<const char32_t*>(bytes);
        length = 1;
        return unit <= 0xFFFF ? static_cast<KJUnicodeChar>(unit) : kReplacementCharacter;
    }
    case kEncodingASCII:
        length = 1;
        return bytes[0];
    case kEncodingUTF8: {
        uint32_t codePoint = 0;
        length = vx::text::DecodeUTF8Sequence(bytes, length, codePoint);
        if (length == 0) {
            return 0;
        }
        return codePoint <= 0xFFFF ? static_cast<KJUnicodeChar>(codePoint) : kReplacementCharacter;
    }
    default: {
        // The platform conversion fails when the source holds more than fits, so hand it one character.
        const uint32_t charLength = CharLength(bytes, length, encoding);
        KJUnicodeChar units[2];
        // Goes in as the room in units and comes back as the number written; two units cannot be
        // returned as one and become the replacement character.
        uint32_t written = 2;
        const uint32_t consumed =
            ConvertStringEncoding(bytes, charLength, encoding, units, written, kEncodingUTF16);
        if (consumed == 0 || written == 0) {
            length = 0;
            return 0;
        }
        length = consumed;
        return written == 1 ? units[0] : kReplacementCharacter;
    }
    }
}

} // namespace

uint32_t GetCharLength(const void* text, uint32_t length, int32_t encoding) {
    if (length == 0 || text == nullptr) {
        return 0;
    }
    return CharLength(static_cast<const uint8_t*>(text), length, ResolveEncoding(encoding));
}

uint32_t GetPreviousCharLength(const void* end, uint32_t length, int32_t encoding) {
    if (length == 0 || end == nullptr) {
        return 0;
    }
    return PreviousCharLength(static_cast<const uint8_t*>(end), length, ResolveEncoding(encoding));
}

uint32_t GetComposedCharLength(const void* text, uint32_t length, int32_t encoding) {
    if (length == 0 || text == nullptr) {
        return 0;
    }
    encoding = ResolveEncoding(encoding);
    const auto* bytes = static_cast<const uint8_t*>(text);
    if (encoding == kEncodingUTF8) {
        // An ASCII byte cannot start a Thai group, so the conversion is skipped.
        if (bytes[0] < 0x80) {
            return 1;
        }
        // A cluster has at most four units; decoding all four lets a sara am after two marks join it,
        // as it does in UTF-16 text.
        KJUnicodeChar units[4];
        uint32_t written = 4;
        ConvertStringEncoding(text, length, kEncodingUTF8, units, written, kEncodingUTF16);
        if (written > 0 && UTF16IsThaiChar(units[0])) {
            // The group length is in UTF-16 units. Thai characters take one unit each, so it
            // serves as a character count to turn back into bytes: a base and one mark are 2 units
            // and 6 bytes.
            return LengthFromGlyphCount(text, UTF16ThaiCharGroupLength(units, written), kEncodingUTF8,
                                        length);
        }
    } else if (encoding == kEncodingUTF16) {
        const auto* units = static_cast<const char16_t*>(text);
        if (UTF16IsThaiChar(units[0])) {
            return UTF16ThaiCharGroupLength(units, length);
        }
    }
    return CharLength(bytes, length, encoding);
}

uint32_t GetPreviousComposedCharLength(const void* end, uint32_t length, int32_t encoding) {
    if (length == 0 || end == nullptr) {
        return 0;
    }
    encoding = ResolveEncoding(encoding);
    const auto* bytes = static_cast<const uint8_t*>(end);
    // Marks are looked for only in UTF-8 and UTF-16; other encodings give the plain character
    // length.
    if (encoding != kEncodingUTF8 && encoding != kEncodingUTF16) {
        return PreviousCharLength(bytes, length, encoding);
    }
    const size_t unitSize = UnitSize(encoding);
    const uint32_t lastUnit = encoding == kEncodingUTF8 ? bytes[-1] : static_cast<const char16_t*>(end)[-1];
    if (lastUnit < 0x80) {
        return 1;
    }
    // Marks follow their base, so take characters backwards until one is not a mark.
    uint32_t taken = 0;
    while (taken < length) {
        const uint8_t* characterEnd = bytes - taken * unitSize;
        uint32_t characterLength = PreviousCharLength(characterEnd, length - taken, encoding);
        // Must come before the decoding call, which overwrites characterLength with what it
        // consumed, 0 on failure. The character that ends the loop is the base and is counted too:
        // in UTF-8, a mark then its base take this to 3, then 6.
        taken += characterLength;
        const KJUnicodeChar unit =
            UTF16Character(characterEnd - characterLength * unitSize, characterLength, encoding);
        if (!UTF16IsThaiDecorationChar(unit)) {
            break;
        }
    }
    return taken;
}

KJUnicodeChar GetUTF16Character(const void* text, uint32_t& length, int32_t encoding) {
    if (length == 0 || text == nullptr) {
        length = 0;
        return 0;
    }
    return UTF16Character(static_cast<const uint8_t*>(text), length, ResolveEncoding(encoding));
}

KJUnicodeChar GetPreviousUTF16Character(const void* end, uint32_t& length, int32_t encoding) {
    if (length == 0 || end == nullptr) {
        length = 0;
        return 0;
    }
    encoding = ResolveEncoding(encoding);
    const auto* bytes = static_cast<const uint8_t*>(end);
    if (IsByteEncoding(encoding) && bytes[-1] < 0x7F) {
        length = 1;
        return bytes[-1];
    }
    length = PreviousCharLength(bytes, length, encoding);
    // Length is now exactly one character's units, so the decoder starts at its first unit and
    // cannot read past the end.
    return UTF16Character(bytes - length * UnitSize(encoding), length, encoding);
}

uint32_t GetGlyphCountFromString(const void* text, uint32_t length, int32_t encoding) {
    if (length == 0 || text == nullptr) {
        return 0;
    }
    encoding = ResolveEncoding(encoding);
    const auto* bytes = static_cast<const uint8_t*>(text);
    switch (encoding) {
    case kEncodingUTF8: {
        uint32_t count = 0;
        for (uint32_t at = 0; at < length; ++at) {
            // Counts the bytes that start a character: 0xE2 0x82 0xAC 0x41 gives 2. Stray trail
            // bytes add nothing.
            count += IsTrailByte(bytes[at]) ? 0 : 1;
        }
        return count;
    }
    case kEncodingUTF16: {
        const auto* units = static_cast<const char16_t*>(text);
        uint32_t pairs = 0;
        for (uint32_t at = 0; at + 1 < length; ++at) {
            if (IsHighSurrogate(units[at]) && IsLowSurrogate(units[at + 1])) {
                ++pairs;
                // Steps over the low surrogate already matched. With 0xD83D 0xDE00 0x0041, one
                // pair out of 3 units leaves 2 characters.
                ++at;
            }
        }
        return length - pairs;
    }
    case kEncodingASCII:
    case kEncodingUTF32:
        return length;
    default: {
        uint32_t count = 0;
        for (uint32_t at = 0; at < length; ++count) {
            // A lead byte at the very end steps past length, which just ends the loop; it still
            // counts as one character.
            at += MBCSIsLeadByte(static_cast<char>(bytes[at]), encoding) ? 2 : 1;
        }
        return count;
    }
    }
}

uint32_t LengthFromGlyphCount(const void* text, uint32_t glyphCount, int32_t encoding,
                              uint32_t availableUnits) {
    if (text == nullptr) {
        return 0;
    }
    encoding = ResolveEncoding(encoding);
    const auto* bytes = static_cast<const uint8_t*>(text);
    const size_t unitSize = UnitSize(encoding);
    uint32_t units = 0;
    // Stops at whichever runs out first, the characters asked for or the units available. Composed
    // groups are not joined here: a Thai mark uses up a glyph of its own.
    for (uint32_t glyph = 0; glyph < glyphCount && units < availableUnits; ++glyph) {
        units += CharLength(bytes + units * unitSize, availableUnits - units, encoding);
    }
    return units;
}

bool IsLeadByte(char byte, int32_t encoding) {
    encoding = ResolveEncoding(encoding);
    const auto value = static_cast<uint8_t>(byte);
    if (encoding == kEncodingUTF8) {
        return value >= 0xC0 && value <= 0xFD;
    }
    return encoding >= kFirstMultiByteCodePage && MBCSIsLeadByte(byte, encoding);
}

uint32_t GetFollowByteCount(char byte, int32_t encoding) {
    encoding = ResolveEncoding(encoding);
    if (encoding == kEncodingUTF8) {
        return UTF8GetFollowByteCount(static_cast<unsigned char>(byte));
    }
    return encoding < kFirstMultiByteCodePage ? 0 : MBCSGetFollowByteCount(byte, encoding);
}

uint32_t UTF8GetFollowByteCount(unsigned char byte) {
    // 0xC0 and 0xC1 could only start overlong forms and give 0 here, although IsLeadByte accepts
    // them.
    if (byte < 0xC2 || byte > 0xFD) {
        return 0;
    }
    return UTF8SequenceLength(byte) - 1;
}

bool UTF8IsStringValid(const unsigned char* bytes, uint32_t length) {
    if (bytes == nullptr) {
        // A null pointer is valid only as an empty string.
        return length == 0;
    }
    for (uint32_t at = 0; at < length;) {
        uint32_t codePoint;
        const uint32_t sequence = vx::text::DecodeUTF8Sequence(bytes + at, length - at, codePoint);
        if (sequence == 0) {
            return false;
        }
        at += sequence;
    }
    return true;
}

bool MBCSIsLeadByte(char byte, int32_t codePage) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and fail the range
    // checks. The byte is judged alone, so a trail byte in the same range also passes; callers
    // must know they are at a character's start.
    const auto value = static_cast<uint8_t>(byte);
    switch (codePage) {
    case 932:
        return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
    case 936:
        return value >= 0xA1 && value <= 0xFC;
    case 949:
        return value >= 0xB0 && value <= 0xC8;
    case 950:
        return value >= 0x81 && value <= 0xFE;
    default:
        return false;
    }
}

uint32_t MBCSGetFollowByteCount(char byte, int32_t codePage) {
    return MBCSIsLeadByte(byte, codePage) ? 1 : 0;
}
