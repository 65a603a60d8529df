#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/KJAutoRefCount.h"
#include "framework/VXExceptionBase.h"

// The error of the whole command parser. It is thrown by value by the parser, its commands and its
// expression functions, caught inside the parser (which adds context) and by the parser's clients; it
// never travels further.
namespace nVXCommandParser {

class cError : public cIVXExceptionBase {
public:
    // Messages are cut to this many bytes.
    static constexpr uint32_t kMaxMessageLength = 2047;

    // Formats like printf into at most kMaxMessageLength bytes.
    explicit cError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Takes an already finished text, never read as a format (cut to kMaxMessageLength bytes).
    static cError FromText(const std::string& text);

    const char* What() const override { return mMessage.c_str(); }
    const std::string& Message() const { return mMessage; }

private:
    struct tText {};
    cError(tText, const std::string& text);

    std::string mMessage;
};

// Throws a cError with the formatted message unless the value holds: a true bool, a pointer that is not
// null, or a holder that holds an object.
[[noreturn]] void ThrowFormatted(const char* format, ...);

template <typename... Arguments> inline void Verify(bool value, const char* format, Arguments... arguments) {
    if (!value) {
        ThrowFormatted(format, arguments...);
    }
}

template <typename T, typename... Arguments>
inline void Verify(T* value, const char* format, Arguments... arguments) {
    if (value == nullptr) {
        ThrowFormatted(format, arguments...);
    }
}

template <typename T, typename... Arguments>
inline void Verify(const cKJAutoRefCount<T>& value, const char* format, Arguments... arguments) {
    if (static_cast<T*>(value) == nullptr) {
        ThrowFormatted(format, arguments...);
    }
}

} // namespace nVXCommandParser
