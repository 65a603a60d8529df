#include "text/KJString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

// printf-style formatting of cKJString.

namespace {

constexpr size_t kLocalBufferSize = 256;
// Formatters that report failure with a negative result are retried with doubled buffers up to this size.
constexpr size_t kRetrySizeLimit = 1000000;

// Formats into `size` bytes of `buffer` from a fresh copy of `arguments`, so the caller's list can be
// used again for the next pass.
int FormatPass(char* buffer, size_t size, const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(buffer, size, format, copy);
    va_end(copy);
    return length;
}

} // namespace

cKJString& cKJString::Sprintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SprintfVaList(format, arguments);
    va_end(arguments);
    return *this;
}

cKJString& cKJString::SprintfVaList(const char* format, va_list arguments) {
    if (format == nullptr) {
        clear();
        return *this;
    }

    // Short texts, the common case, cost no allocation beyond the contents themselves.
    char local[kLocalBufferSize];
    int length = FormatPass(local, sizeof local, format, arguments);
    if (length >= 0 && static_cast<size_t>(length) < sizeof local) {
        assign(local, static_cast<size_t>(length));
        return *this;
    }

    // Longer texts go to a buffer of their own: an argument may point into this string's text, which
    // must stay where it is until the last pass has read it.
    std::string formatted;
    bool sizeKnown = length >= 0;
    size_t size = 0;
    if (sizeKnown) {
        size = static_cast<size_t>(length) + 1;
    } else {
        const size_t formatLength = std::strlen(format);
        size = std::max<size_t>({formatLength + formatLength / 4, 2 * this->size(), 1});
    }
    while (sizeKnown || size < kRetrySizeLimit) {
        formatted.resize(size);
        length = FormatPass(formatted.data(), size, format, arguments);
        if (length >= 0 && static_cast<size_t>(length) < size) {
            formatted.resize(static_cast<size_t>(length));
            std::string::operator=(std::move(formatted));
            return *this;
        }
        if (length >= 0) {
            if (sizeKnown) {
                break; // The formatter asked for a size and then did not fit it.
            }
            size = static_cast<size_t>(length) + 1;
            sizeKnown = true;
        } else {
            sizeKnown = false;
            size *= 2;
        }
    }
    // No pass succeeded: an empty text is better than a buffer of partly formatted bytes.
    clear();
    return *this;
}
