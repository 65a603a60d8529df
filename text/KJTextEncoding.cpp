/*
 * Converts text between ASCII, UTF-8, UTF-16, UTF-32 and host code pages. The public entry point
 * checks its buffers, resolves the two symbolic ids to concrete encodings and hands over to a
 * dispatcher, which tries plain copies first and then picks a UTF transcoder or a code-page
 * conversion. Each path reports units consumed and units written as a pair, and the entry point
 * splits that into its return value and the in-out length. The only shared state is an atomic
 * cache of the system code page.
 */
#include "text/KJTextEncoding.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "text/internal/KJTextEncodingInternal.h"

namespace {

using vx::text::sTranscoded;

// Differs from the symbolic ids -1 and -2 and from the UTF-8 id that gets cached, so it can only
// mean "not computed yet".
constexpr int32_t kSystemCodePageUnknown = -3;

// Relaxed ordering is enough because no other data is published with the value, and threads that
// race to fill it store the same number.
std::atomic<int32_t> sSystemCodePage{kSystemCodePageUnknown};

bool IsUnicodeEncoding(int32_t encoding) {
    return encoding == kEncodingUTF8 || encoding == kEncodingUTF16 || encoding == kEncodingUTF32;
}

// Expects a resolved id: kEncodingSystem and kEncodingFramework would be taken for code pages
// here.
bool IsCodePage(int32_t encoding) {
    return encoding != kEncodingASCII && !IsUnicodeEncoding(encoding);
}

size_t UnitSize(int32_t encoding) {
    return encoding == kEncodingUTF16 ? 2 : encoding == kEncodingUTF32 ? 4 : 1;
}

sTranscoded CopyUnits(const void* source, uint32_t length, void* destination, uint32_t capacity,
                      size_t unitSize) {
    // Counts are in units and only memmove works in bytes: 10 UTF-16 units into a capacity of 4
    // copy 8 bytes and report 4. A capacity of 0 skips memmove, so a null destination is never
    // passed to it.
    const uint32_t count = std::min(length, capacity);
    if (count > 0 && source != destination) {
        std::memmove(destination, source, count * unitSize);
    }
    return {count, count};
}

// Each unit's low byte. Works in place: every byte is written at or before the unit it comes from.
template <typename Unit>
sTranscoded KeepLowBytes(const Unit* source, uint32_t length, uint8_t* destination, uint32_t capacity) {
    const uint32_t count = std::min(length, capacity);
    for (uint32_t k = 0; k < count; ++k) {
        // The high bits are dropped without a check: 0x20AC becomes 0xAC.
        destination[k] = static_cast<uint8_t>(source[k]);
    }
    return {count, count};
}

// Correct only for ASCII input, where the byte value is the code point. It cannot run in place,
// since writing the first wide unit would overwrite source bytes not yet read.
template <typename Unit>
sTranscoded WidenBytes(const uint8_t* source, uint32_t length, Unit* destination, uint32_t capacity) {
    const uint32_t count = std::min(length, capacity);
    for (uint32_t k = 0; k < count; ++k) {
        destination[k] = source[k];
    }
    return {count, count};
}

sTranscoded Convert(const void* source, uint32_t length, int32_t from, void* destination, uint32_t capacity,
                    int32_t to) {
    using namespace vx::text;
    const auto* bytes = static_cast<const uint8_t*>(source);
    const auto* units16 = static_cast<const char16_t*>(source);
    const auto* units32 = static_cast<const char32_t*>(source);
    auto* outBytes = static_cast<uint8_t*>(destination);
    auto* out16 = static_cast<char16_t*>(destination);
    auto* out32 = static_cast<char32_t*>(destination);

    // Only the conversions that involve a code page take a different path for plain ASCII text; the
    // UTF decoders give the same result without a separate scan.
    if ((IsCodePage(from) || IsCodePage(to)) && from != kEncodingUTF16 && from != kEncodingUTF32 &&
        IsASCII(bytes, length)) {
        // Relabelling the source lets the copy and widening branches below serve it. Plain ASCII
        // therefore converts even between two different code pages, a pair that otherwise yields
        // {0, 0}.
        from = kEncodingASCII;
    }
    // The text is not validated here: malformed UTF-8 going to UTF-8 is copied unchanged and
    // counted as consumed.
    if (from == to) {
        return CopyUnits(source, length, destination, capacity, UnitSize(from));
    }
    // Both sides use one-byte units, so this also works in place.
    if ((from == kEncodingASCII && UnitSize(to) == 1) || (to == kEncodingASCII && UnitSize(from) == 1)) {
        return CopyUnits(source, length, destination, capacity, 1);
    }
    if (to == kEncodingASCII) {
        return from == kEncodingUTF16 ? KeepLowBytes(units16, length, outBytes, capacity)
                                      : KeepLowBytes(units32, length, outBytes, capacity);
    }
    // Every other conversion reads text that it would already have overwritten.
    if (source == destination) {
        return {0, 0};
    }
    switch (from) {
    // Byte-sized targets have already returned, which leaves only UTF-16 and UTF-32.
    case kEncodingASCII:
        return to == kEncodingUTF16 ? WidenBytes(bytes, length, out16, capacity)
                                    : WidenBytes(bytes, length, out32, capacity);
    case kEncodingUTF8:
        if (to == kEncodingUTF16) {
            return TranscodeUTF8ToUTF16(bytes, length, out16, capacity);
        }
        if (to == kEncodingUTF32) {
            return TranscodeUTF8ToUTF32(bytes, length, out32, capacity);
        }
        // Every Unicode target and ASCII are ruled out by now, so `to` is a code page.
        return ConvertToCodePage(source, length, from, outBytes, capacity, to);
    case kEncodingUTF16:
        if (to == kEncodingUTF8) {
            return TranscodeUTF16ToUTF8(units16, length, outBytes, capacity);
        }
        if (to == kEncodingUTF32) {
            return TranscodeUTF16ToUTF32(units16, length, out32, capacity);
        }
        return ConvertToCodePage(source, length, from, outBytes, capacity, to);
    case kEncodingUTF32:
        if (to == kEncodingUTF8) {
            return TranscodeUTF32ToUTF8(units32, length, outBytes, capacity);
        }
        if (to == kEncodingUTF16) {
            return TranscodeUTF32ToUTF16(units32, length, out16, capacity);
        }
        return ConvertToCodePage(source, length, from, outBytes, capacity, to);
    // `from` is a code page whose text holds at least one non-ASCII byte, or is headed for a
    // target the copies above could not serve.
    default:
        if (IsUnicodeEncoding(to)) {
            return ConvertFromCodePage(bytes, length, from, destination, capacity, to);
        }
        // Between two code pages there is no conversion.
        return {0, 0};
    }
}

} // namespace

namespace vx::text {

// Must run before Convert, which has no case for the symbolic ids.
int32_t ResolveEncoding(int32_t encoding) {
    if (encoding == kEncodingFramework) {
        return GetCurrentFrameworkCodePage();
    }
    if (encoding == kEncodingSystem) {
        return GetCurrentSystemCodePage();
    }
    return encoding;
}

void ResetSystemCodePageCache() {
    // The next GetCurrentSystemCodePage call finds the marker and computes the value again.
    sSystemCodePage.store(kSystemCodePageUnknown, std::memory_order_relaxed);
}

} // namespace vx::text

int32_t GetCurrentFrameworkCodePage() {
    return kEncodingUTF8;
}

int32_t GetCurrentSystemCodePage() {
    int32_t codePage = sSystemCodePage.load(std::memory_order_relaxed);
    if (codePage == kSystemCodePageUnknown) {
        // The host speaks UTF-8 whatever the locale, so the computed value never changes.
        codePage = kEncodingUTF8;
        sSystemCodePage.store(codePage, std::memory_order_relaxed);
    }
    return codePage;
}

uint32_t ConvertStringEncoding(const void* source, uint32_t sourceLength, int32_t sourceEncoding,
                               void* destination, uint32_t& destinationLength, int32_t destinationEncoding) {
    // Read first, because every path below overwrites `destinationLength` with the units written.
    const uint32_t capacity = destinationLength;
    if (sourceLength == 0 || source == nullptr || (destination == nullptr && capacity > 0)) {
        destinationLength = 0;
        return 0;
    }
    // Ten ASCII bytes converted to UTF-16 with a capacity of 4 return 4 and set
    // `destinationLength` to 4; the caller can resume from the fifth byte.
    const sTranscoded done = Convert(source, sourceLength, vx::text::ResolveEncoding(sourceEncoding),
                                     destination, capacity, vx::text::ResolveEncoding(destinationEncoding));
    destinationLength = done.written;
    return done.consumed;
}
