#include <algorithm>
#include <cstring>

#include "text/KJString.h"
#include "text/KJTextEncoding.h"
#include "text/internal/KJTextEncodingInternal.h"

namespace {

using vx::text::cWorkBuffer;
using vx::text::ResolveEncoding;

// Work buffers of up to this many bytes stay on the stack.
constexpr size_t kInlineBytes = 511;
// No source unit takes more UTF-8 bytes than this, nor does a UTF-8 byte become more code-page bytes.
constexpr uint32_t kBytesPerUnit = 6;
constexpr uint32_t kLongestConvertible = 0xFFFFFFFF / kBytesPerUnit;

bool IsWideEncoding(int32_t encoding) {
    return encoding == kEncodingUTF16 || encoding == kEncodingUTF32;
}

// Converts into a work buffer and hands the bytes written to `result`. Returns the source units consumed.
uint32_t ConvertIntoString(const void* source, uint32_t length, int32_t from, cIVXString& result,
                           int32_t to) {
    if (length > kLongestConvertible) {
        return 0;
    }
    uint32_t written = kBytesPerUnit * length;
    cWorkBuffer<char, kInlineBytes> work(written);
    const uint32_t consumed = ConvertStringEncoding(source, length, from, work.Data(), written, to);
    result.FromChar(work.Data(), written);
    return consumed;
}

} // namespace

uint32_t ConvertStringEncoding(const void* source, uint32_t sourceLength, int32_t sourceEncoding,
                               cIVXString& result) {
    if (ResolveEncoding(sourceEncoding) == GetCurrentFrameworkCodePage()) {
        result.FromChar(static_cast<const char*>(source), sourceLength);
        return source != nullptr ? sourceLength : 0;
    }
    return ConvertIntoString(source, sourceLength, sourceEncoding, result, kEncodingFramework);
}

uint32_t ConvertStringEncoding(const cIVXString& source, void* destination, uint32_t& destinationLength,
                               int32_t destinationEncoding) {
    if (ResolveEncoding(destinationEncoding) == GetCurrentFrameworkCodePage()) {
        const uint32_t count = destination != nullptr ? std::min(source.Strlen(), destinationLength) : 0;
        if (count > 0) {
            std::memcpy(destination, source.Data(), count);
        }
        destinationLength = count;
        return count;
    }
    return ConvertStringEncoding(source.Data(), source.Strlen(), kEncodingFramework, destination,
                                 destinationLength, destinationEncoding);
}

bool ConvertStringEncoding(const cIVXString& source, int32_t sourceEncoding, cIVXString& result) {
    const int32_t from = ResolveEncoding(sourceEncoding);
    if (from == GetCurrentFrameworkCodePage()) {
        if (&source != &result) {
            result.FromChar(source.Data(), source.Strlen());
        }
        return true;
    }
    // A byte string holds no UTF-16 or UTF-32 text: its length in bytes is not a count of such units.
    if (IsWideEncoding(from)) {
        return false;
    }
    const uint32_t length = source.Strlen();
    return ConvertIntoString(source.Data(), length, from, result, kEncodingFramework) == length;
}

bool ConvertStringEncoding(const cIVXString& source, cIVXString& result, int32_t resultEncoding) {
    const int32_t to = ResolveEncoding(resultEncoding);
    if (to == GetCurrentFrameworkCodePage()) {
        if (&source != &result) {
            result.FromChar(source.Data(), source.Strlen());
        }
        return true;
    }
    if (IsWideEncoding(to)) {
        return false;
    }
    const uint32_t length = source.Strlen();
    return ConvertIntoString(source.Data(), length, kEncodingFramework, result, to) == length;
}
