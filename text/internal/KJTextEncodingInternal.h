#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx::text {

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// What a transcoder did: source units consumed and destination units written.
struct sTranscoded {
    uint32_t consumed;
    uint32_t written;
};

// Decodes the UTF-8 sequence at `bytes` into `codePoint`. Returns its length (1 to 6), or 0 when the
// bytes within `available` (at least 1) do not form an accepted sequence: a lead byte 0x80-0xC1,
// 0xFE or 0xFF, a missing or out-of-range trail byte, an overlong form.
uint32_t DecodeUTF8Sequence(const uint8_t* bytes, uint32_t available, uint32_t& codePoint);

bool IsASCII(const uint8_t* bytes, size_t length);

// The transcoders stop at the end of the source, when the next character does not fit the destination,
// or (from UTF-8) at a malformed sequence.
sTranscoded TranscodeUTF8ToUTF16(const uint8_t* source, uint32_t length, char16_t* destination,
                                 uint32_t capacity);
sTranscoded TranscodeUTF8ToUTF32(const uint8_t* source, uint32_t length, char32_t* destination,
                                 uint32_t capacity);
sTranscoded TranscodeUTF16ToUTF8(const char16_t* source, uint32_t length, uint8_t* destination,
                                 uint32_t capacity);
sTranscoded TranscodeUTF32ToUTF8(const char32_t* source, uint32_t length, uint8_t* destination,
                                 uint32_t capacity);
sTranscoded TranscodeUTF16ToUTF32(const char16_t* source, uint32_t length, char32_t* destination,
                                  uint32_t capacity);
sTranscoded TranscodeUTF32ToUTF16(const char32_t* source, uint32_t length, char16_t* destination,
                                  uint32_t capacity);

// Conversions between a host code page and UTF-16, UTF-8 or UTF-32, with the results of
// ConvertStringEncoding: on success the whole source is consumed.
sTranscoded ConvertFromCodePage(const uint8_t* source, uint32_t length, int32_t codePage, void* destination,
                                uint32_t capacity, int32_t destinationEncoding);
sTranscoded ConvertToCodePage(const void* source, uint32_t length, int32_t sourceEncoding,
                              uint8_t* destination, uint32_t capacity, int32_t codePage);

// The encoding that the framework (-2) and system (-1) ids stand for; any other id as it is.
int32_t ResolveEncoding(int32_t encoding);

// Makes GetCurrentSystemCodePage compute its value again.
void ResetSystemCodePageCache();

// A work buffer that lives on the stack up to `kInline` units and on the heap beyond.
template <typename T, size_t kInline> class cWorkBuffer {
public:
    explicit cWorkBuffer(size_t count) {
        if (count > kInline) {
            mHeap.reset(new T[count]); // Left uninitialised: callers read only what they wrote.
        }
    }
    T* Data() { return mHeap ? mHeap.get() : mInline; }

private:
    T mInline[kInline];
    std::unique_ptr<T[]> mHeap;
};

} // namespace vx::text
