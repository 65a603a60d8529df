#include "text/KJString.h"

#include <algorithm>
#include <cstring>

// Comparison, search and case folding of cKJString.

namespace {

// Folds through a fixed ASCII table rather than the C library's, whose mapping may depend on the locale.
unsigned char LowerAscii(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

unsigned char UpperAscii(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

// Compares `count` bytes of each side, all of them: NUL bytes inside the text are ordinary bytes.
// Case-sensitive, the result is the difference of the first pair that differs, as unsigned bytes.
// Case-insensitive, it is -1 or +1 in the order of the emulated strnicmp, which compares the folded
// bytes as signed values.
int32_t CompareBytes(const char* first, const char* second, size_t count, bool caseSensitive) {
    for (size_t index = 0; index < count; ++index) {
        const auto a = static_cast<unsigned char>(first[index]);
        const auto b = static_cast<unsigned char>(second[index]);
        if (caseSensitive) {
            if (a != b) {
                return static_cast<int32_t>(a) - static_cast<int32_t>(b);
            }
            continue;
        }
        const auto foldedA = static_cast<signed char>(LowerAscii(a));
        const auto foldedB = static_cast<signed char>(LowerAscii(b));
        if (foldedA != foldedB) {
            return foldedA < foldedB ? -1 : 1;
        }
    }
    return 0;
}

// A null text reads as empty; kCStringLength stands for the text's own length.
size_t ResolveLength(const char* bytes, uint32_t length) {
    if (bytes == nullptr) {
        return 0;
    }
    return length == cIVXString::kCStringLength ? std::strlen(bytes) : length;
}

std::string LowerCopy(const char* bytes, size_t length) {
    std::string copy(bytes, length);
    for (char& byte : copy) {
        byte = static_cast<char>(LowerAscii(static_cast<unsigned char>(byte)));
    }
    return copy;
}

uint32_t ToPosition(size_t found) {
    return found == std::string::npos ? cIVXString::kNotFound : static_cast<uint32_t>(found);
}

} // namespace

bool cKJString::IsEqual(const cIVXString* other, bool caseSensitive) const {
    return other != nullptr && IsEqual(other->Data(), other->Strlen(), caseSensitive);
}

bool cKJString::IsEqual(const cIVXString& other, bool caseSensitive) const {
    return IsEqual(other.Data(), other.Strlen(), caseSensitive);
}

bool cKJString::IsEqual(const char* text, bool caseSensitive) const {
    return IsEqual(text, kCStringLength, caseSensitive);
}

bool cKJString::IsEqual(const char* bytes, uint32_t length, bool caseSensitive) const {
    const size_t otherLength = ResolveLength(bytes, length);
    if (otherLength != size()) {
        return false;
    }
    return CompareBytes(data(), bytes, otherLength, caseSensitive) == 0;
}

int32_t cKJString::CompareTo(const cIVXString& other, bool caseSensitive) const {
    return CompareTo(other.Data(), other.Strlen(), caseSensitive);
}

int32_t cKJString::CompareTo(const char* text, bool caseSensitive) const {
    return CompareTo(text, kCStringLength, caseSensitive);
}

int32_t cKJString::CompareTo(const char* bytes, uint32_t length, bool caseSensitive) const {
    const size_t otherLength = ResolveLength(bytes, length);
    const size_t common = std::min(size(), otherLength);
    const int32_t result = CompareBytes(data(), bytes, common, caseSensitive);
    if (result != 0) {
        return result;
    }
    // The length difference, held within 32 bits so that its sign survives.
    const int64_t difference = static_cast<int64_t>(size()) - static_cast<int64_t>(otherLength);
    return static_cast<int32_t>(std::clamp<int64_t>(difference, INT32_MIN, INT32_MAX));
}

uint32_t cKJString::Find(const char* text, uint32_t start, bool caseSensitive) const {
    const size_t length = ResolveLength(text, kCStringLength);
    if (start > size()) {
        return kNotFound;
    }
    if (caseSensitive) {
        return ToPosition(find(text == nullptr ? "" : text, start, length));
    }
    // Folding keeps every length, so a position in the folded copies is the position here.
    return ToPosition(LowerCopy(data(), size()).find(LowerCopy(text == nullptr ? "" : text, length), start));
}

uint32_t cKJString::Find(const cIVXString& text, uint32_t start, bool caseSensitive) const {
    if (start > size()) {
        return kNotFound;
    }
    if (caseSensitive) {
        return ToPosition(find(text.Data(), start, text.Strlen()));
    }
    return ToPosition(LowerCopy(data(), size()).find(LowerCopy(text.Data(), text.Strlen()), start));
}

uint32_t cKJString::RFind(const char* text, uint32_t start, bool caseSensitive) const {
    const char* bytes = text == nullptr ? "" : text;
    const size_t from = start == kToEnd ? npos : start;
    if (caseSensitive) {
        return ToPosition(rfind(bytes, from, std::strlen(bytes)));
    }
    return ToPosition(LowerCopy(data(), size()).rfind(LowerCopy(bytes, std::strlen(bytes)), from));
}

uint32_t cKJString::RFind(const cIVXString& text, uint32_t start, bool caseSensitive) const {
    const size_t from = start == kToEnd ? npos : start;
    if (caseSensitive) {
        return ToPosition(rfind(text.Data(), from, text.Strlen()));
    }
    return ToPosition(LowerCopy(data(), size()).rfind(LowerCopy(text.Data(), text.Strlen()), from));
}

// Folding runs over the whole length: a NUL byte inside the text does not end it.
void cKJString::MakeLower() {
    for (char& byte : *this) {
        byte = static_cast<char>(LowerAscii(static_cast<unsigned char>(byte)));
    }
}

void cKJString::MakeUpper() {
    for (char& byte : *this) {
        byte = static_cast<char>(UpperAscii(static_cast<unsigned char>(byte)));
    }
}
