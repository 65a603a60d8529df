#include "shell/KRNConvertWide.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "shell/internal/KRNConvertIconv.h"

namespace {

// glibc's name for the host's wchar_t in its own byte order.
constexpr const char* kHostWide = "WCHAR_T";
constexpr const char* kMacRoman = "MACINTOSH";

} // namespace

int32_t strcpyWtoUniChar(char16_t* out, const wchar_t* in) {
    if (!out || !in)
        return 0;
    int32_t count = 0;
    for (; in[count] != 0; ++count) {
        const auto character = static_cast<uint32_t>(in[count]);
        out[count] = character > 0xFFFF ? u'\xFFFD' : static_cast<char16_t>(character);
    }
    out[count] = 0;
    return count;
}

wchar_t* strcpyUniChartoW(wchar_t* out, const char16_t* in) {
    if (!out || !in)
        return nullptr;
    while ((*out = static_cast<wchar_t>(*in)) != 0) {
        ++out;
        ++in;
    }
    return out;
}

void strcpyWtoA(char* out, const wchar_t* in) {
    if (!out || !in)
        return;
    // The text passes through 16-bit characters first, so characters above 0xFFFF arrive as 0xFFFD,
    // which Mac Roman cannot hold.
    std::vector<wchar_t> narrowed;
    for (const wchar_t* c = in; *c != 0; ++c) {
        const auto character = static_cast<uint32_t>(*c);
        narrowed.push_back(character > 0xFFFF ? wchar_t(0xFFFD) : *c);
    }
    std::string converted;
    if (!KRN::internal::ConvertWithIconv(kMacRoman, kHostWide, narrowed.data(),
                                         narrowed.size() * sizeof(wchar_t), converted))
        return;
    std::memcpy(out, converted.c_str(), converted.size() + 1);
}

void strcpyAtoW(wchar_t* out, const char* in) {
    if (!out || !in)
        return;
    std::string converted;
    if (!KRN::internal::ConvertWithIconv(kHostWide, kMacRoman, in, std::strlen(in), converted)) {
        out[0] = 0;
        return;
    }
    // Every Mac Roman character lies below 0x10000, so the pass through 16 bits keeps it.
    const size_t count = converted.size() / sizeof(wchar_t);
    std::memcpy(out, converted.data(), count * sizeof(wchar_t));
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<wchar_t>(static_cast<char16_t>(out[i]));
    out[count] = 0;
}
