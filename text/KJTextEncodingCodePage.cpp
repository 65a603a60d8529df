#include <algorithm>
#include <climits>

#include "shell/Win32CodePage.h"
#include "text/KJTextEncoding.h"
#include "text/internal/KJTextEncodingInternal.h"

namespace vx::text {
namespace {

// Up to this many UTF-16 units of intermediate text stay on the stack.
constexpr size_t kInlineUnits = 1024;
// Characters without a mapping in the target code page become a space.
constexpr char kDefaultCharacter[] = " ";

// The Win32 functions count in int; the intermediate text takes up to 2 units per source unit and 4 more.
bool FitsWin32Length(uint32_t length) {
    return length <= (INT_MAX - 4) / 2;
}

int Win32Capacity(uint32_t capacity) {
    return static_cast<int>(std::min<uint32_t>(capacity, INT_MAX));
}

} // namespace

sTranscoded ConvertFromCodePage(const uint8_t* source, uint32_t length, int32_t codePage, void* destination,
                                uint32_t capacity, int32_t destinationEncoding) {
    if (!FitsWin32Length(length)) {
        return {0, 0};
    }
    const auto* text = reinterpret_cast<const char*>(source);
    if (destinationEncoding == kEncodingUTF16) {
        auto* out = static_cast<char16_t*>(destination);
        const int converted = MultiByteToWideChar(static_cast<UINT>(codePage), 0, text,
                                                  static_cast<int>(length), out, Win32Capacity(capacity));
        if (converted <= 0) {
            return {0, 0};
        }
        // Callers may rely on the text being followed by zeros up to the capacity they gave.
        std::fill(out + converted, out + capacity, u'\0');
        return {length, static_cast<uint32_t>(converted)};
    }

    const size_t wideCapacity = 2 * static_cast<size_t>(length) + 4;
    cWorkBuffer<char16_t, kInlineUnits> wide(wideCapacity);
    const int converted = MultiByteToWideChar(static_cast<UINT>(codePage), 0, text, static_cast<int>(length),
                                              wide.Data(), static_cast<int>(wideCapacity));
    if (converted <= 0) {
        return {0, 0};
    }
    const uint32_t wideLength = static_cast<uint32_t>(converted);
    const sTranscoded second =
        destinationEncoding == kEncodingUTF8
            ? TranscodeUTF16ToUTF8(wide.Data(), wideLength, static_cast<uint8_t*>(destination), capacity)
            : TranscodeUTF16ToUTF32(wide.Data(), wideLength, static_cast<char32_t*>(destination), capacity);
    if (second.consumed != wideLength) {
        return {0, 0};
    }
    return {length, second.written};
}

sTranscoded ConvertToCodePage(const void* source, uint32_t length, int32_t sourceEncoding,
                              uint8_t* destination, uint32_t capacity, int32_t codePage) {
    // With no room the Win32 function would answer the size it needs instead of converting.
    if (capacity == 0 || !FitsWin32Length(length)) {
        return {0, 0};
    }
    const char16_t* wideText = static_cast<const char16_t*>(source);
    uint32_t wideLength = length;
    cWorkBuffer<char16_t, kInlineUnits> wide(sourceEncoding == kEncodingUTF16 ? 0 : 2 * size_t{length} + 4);
    if (sourceEncoding != kEncodingUTF16) {
        const uint32_t wideCapacity = 2 * length + 4;
        const sTranscoded first =
            sourceEncoding == kEncodingUTF8
                ? TranscodeUTF8ToUTF16(static_cast<const uint8_t*>(source), length, wide.Data(), wideCapacity)
                : TranscodeUTF32ToUTF16(static_cast<const char32_t*>(source), length, wide.Data(),
                                        wideCapacity);
        if (first.consumed != length) {
            return {0, 0};
        }
        wideText = wide.Data();
        wideLength = first.written;
    }
    const int written = WideCharToMultiByte(
        static_cast<UINT>(codePage), 0, wideText, static_cast<int>(wideLength),
        reinterpret_cast<char*>(destination), Win32Capacity(capacity), kDefaultCharacter, nullptr);
    if (written <= 0) {
        return {0, 0};
    }
    return {length, static_cast<uint32_t>(written)};
}

} // namespace vx::text
