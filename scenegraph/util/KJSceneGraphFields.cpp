#include "scenegraph/util/KJSceneGraphFields.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/KJString.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nKJSceneGraph {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

inline unsigned char Fold(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Only ASCII letters have another byte that folds to the same.
inline bool IsLetter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Eight bytes at a time: texts are scanned entry by entry, and their entries are short.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t Load8(const char* at) {
    uint64_t bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

// The eight bytes with 'A' to 'Z' folded to 'a' to 'z' (bytes 0x80 to 0xFF unchanged). Each byte's low
// seven bits plus a constant sets its high bit from a threshold on, without a carry into the next byte.
inline uint64_t Fold8(uint64_t bytes) {
    const uint64_t low = bytes & ~kHighBits;
    const uint64_t atLeastA = low + 0x3F * kOnes; // 0x80 - 'A'
    const uint64_t pastZ = low + 0x25 * kOnes;    // 0x80 - ('Z' + 1)
    const uint64_t upper = atLeastA & ~pastZ & ~bytes & kHighBits;
    return bytes | (upper >> 2);
}

// The key, name + "=", and its folded copy; short keys (as field names are) live in the object itself.
class tKey {
public:
    explicit tKey(const char* name) {
        const std::size_t nameLength = name != nullptr ? std::strlen(name) : 0;
        length = nameLength + 1;
        char* bytes = mInline;
        if (2 * length > sizeof mInline) {
            mHeap.resize(2 * length);
            bytes = mHeap.data();
        }
        if (nameLength != 0) {
            std::memcpy(bytes, name, nameLength);
        }
        bytes[nameLength] = '=';
        for (std::size_t i = 0; i < length; ++i) {
            bytes[length + i] = static_cast<char>(Fold(bytes[i]));
        }
        text = bytes;
        folded = bytes + length;
    }
    tKey(const tKey&) = delete;
    tKey& operator=(const tKey&) = delete;

    const char* text = nullptr;
    const char* folded = nullptr;
    std::size_t length = 0;

private:
    char mInline[96];
    std::string mHeap;
};

// Whether the text at `at` (of which `available` bytes are left) begins with the key without regard to
// case; a key longer than what is left never matches.
inline bool BeginsWithKey(const char* at, std::size_t available, const tKey& key) {
    const std::size_t length = key.length;
    if (length > available) {
        return false;
    }
    const char* folded = key.folded;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        if (Fold8(Load8(at + i)) != Load8(folded + i)) {
            return false;
        }
    }
    for (; i < length; ++i) {
        if (Fold(at[i]) != static_cast<unsigned char>(folded[i])) {
            return false;
        }
    }
    return true;
}

// The high bit of each byte of `bytes` that equals the pattern's byte (exact: no borrow crosses bytes).
inline uint64_t MatchingBytes(uint64_t bytes, uint64_t pattern) {
    const uint64_t x = bytes ^ pattern;
    return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// The first separator in [at, end), or null.
inline const char* FindSeparator(const char* at, const char* end, char separator) {
    const uint64_t pattern = kOnes * static_cast<unsigned char>(separator);
    while (end - at >= 8) {
        if (MatchingBytes(Load8(at), pattern) != 0) {
            break;
        }
        at += 8;
    }
    for (; at < end; ++at) {
        if (*at == separator) {
            return at;
        }
    }
    return nullptr;
}

// The first entry start at or after `from` (itself an entry start) that begins with the key, or kNone.
// Entry starts are `from` and every position after a separator. With SSE2, sixteen positions at a time
// are tested for a separator before them and for two of the key's bytes at their places, letters in either
// case; only the positions that pass are compared with the whole key.
std::size_t FindEntry(const char* text, std::size_t size, std::size_t from, const tKey& key, char separator) {
    if (from >= size) {
        return kNone;
    }
    if (BeginsWithKey(text + from, size - from, key)) {
        return from;
    }
    const std::size_t length = key.length;
    std::size_t next = from + 1;
#if defined(__SSE2__)
    // Two checks, of the key's bytes just before its closing "=" (which every entry has at some place and so
    // tells little); a key too short for one fills it with a test that always passes (every byte with all
    // bits set equals all bits set).
    std::size_t offsets[2];
    __m128i wanted[2];
    __m128i caseBits[2];
    for (std::size_t c = 0; c < 2; ++c) {
        if (c + 2 <= length) {
            offsets[c] = length - 2 - c;
            const char byte = key.folded[offsets[c]];
            const bool letter = IsLetter(byte);
            wanted[c] = _mm_set1_epi8(letter ? static_cast<char>(byte | 0x20) : byte);
            caseBits[c] = _mm_set1_epi8(letter ? 0x20 : 0);
        } else {
            offsets[c] = 0;
            wanted[c] = _mm_set1_epi8(static_cast<char>(0xFF));
            caseBits[c] = _mm_set1_epi8(static_cast<char>(0xFF));
        }
    }
    const __m128i separators = _mm_set1_epi8(separator);
    const __m128i wanted0 = wanted[0], wanted1 = wanted[1];
    const __m128i case0 = caseBits[0], case1 = caseBits[1];
    const std::size_t offset0 = offsets[0], offset1 = offsets[1];
    const auto load = [text](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    };
    for (; next + length + 15 <= size; next += 16) {
        __m128i passing = _mm_cmpeq_epi8(load(next - 1), separators);
        passing = _mm_and_si128(passing, _mm_cmpeq_epi8(_mm_or_si128(load(next + offset0), case0), wanted0));
        passing = _mm_and_si128(passing, _mm_cmpeq_epi8(_mm_or_si128(load(next + offset1), case1), wanted1));
        for (auto bits = static_cast<uint32_t>(_mm_movemask_epi8(passing)); bits != 0; bits &= bits - 1) {
            const std::size_t start = next + static_cast<std::size_t>(__builtin_ctz(bits));
            if (BeginsWithKey(text + start, size - start, key)) {
                return start;
            }
        }
    }
#endif
    for (; next < size; ++next) {
        if (text[next - 1] == separator && BeginsWithKey(text + next, size - next, key)) {
            return next;
        }
    }
    return kNone;
}

// The end of the entry that starts at `start`: past its separator, or the end of the text.
inline std::size_t EntryEnd(const char* text, std::size_t size, std::size_t start, char separator) {
    const char* found = FindSeparator(text + start, text + size, separator);
    return found != nullptr ? static_cast<std::size_t>(found - text) + 1 : size;
}

} // namespace

void GetField(const char* text, const char* name, cIVXString& value, char separator) {
    if (text == nullptr) {
        value.FromChar("");
        return;
    }
    const tKey key(name);
    const std::size_t size = std::strlen(text);
    const std::size_t at = FindEntry(text, size, 0, key, separator);
    if (at == kNone) {
        value.FromChar("");
        return;
    }
    const char* found = FindSeparator(text + at, text + size, separator);
    const std::size_t end = found != nullptr ? static_cast<std::size_t>(found - text) : size;
    const std::size_t from = at + key.length;
    // The key may run past the separator only when the name holds it; the value is then empty.
    if (from <= end) {
        value.FromChar(text + from, static_cast<uint32_t>(end - from));
    } else {
        value.FromChar("");
    }
}

// Edits the text in place: each matching entry (up to and including its separator) is replaced by
// name=value and a separator, which is what rebuilding the text entry by entry gives, as every entry's new
// form depends on that entry alone.
void SetField(cIVXString& text, const char* name, const char* value, char separator) {
    const tKey key(name);
    std::string entry;
    if (value != nullptr) {
        entry.reserve(key.length + std::strlen(value) + 1);
        entry.append(key.text, key.length);
        entry += value;
        if (entry.back() != separator) {
            entry += separator;
        }
    }
    bool matched = false;
    std::size_t start = 0;
    for (;;) {
        const char* data = text.Data();
        const std::size_t size = data != nullptr ? text.Strlen() : 0;
        const std::size_t at = size != 0 ? FindEntry(data, size, start, key, separator) : kNone;
        if (at == kNone) {
            break;
        }
        matched = true;
        const std::size_t end = EntryEnd(data, size, at, separator);
        if (value != nullptr) {
            text.Replace(static_cast<uint32_t>(at), entry.c_str(), static_cast<uint32_t>(end - at));
            start = at + entry.size();
        } else {
            text.Erase(static_cast<uint32_t>(at), static_cast<uint32_t>(end - at));
            start = at;
        }
    }
    if (!matched && value != nullptr) {
        const char* data = text.Data();
        const std::size_t size = data != nullptr ? text.Strlen() : 0;
        if (size == 0 || data[size - 1] != separator) {
            text.Append(&separator, 1);
        }
        text.Append(entry.data(), static_cast<uint32_t>(entry.size()));
    }
}

} // namespace nKJSceneGraph
