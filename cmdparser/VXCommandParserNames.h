#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// The small shared pieces of the command language: character classes, names that point into a text
// without copying it, a heap that keeps copies of names for tables, and the case folding of names.
namespace nVXCommandParser {

// Character classes by unsigned byte value.
inline constexpr uint8_t kCharWhiteSpace = 0x01; // tab, line feed, carriage return, space
inline constexpr uint8_t kCharLetter = 0x02;     // 'A'-'Z', 'a'-'z'
inline constexpr uint8_t kCharDigit = 0x04;      // '0'-'9'
extern const uint8_t kCharInfoTable[256];

inline bool IsWhiteSpace(char c) {
    return (kCharInfoTable[static_cast<uint8_t>(c)] & kCharWhiteSpace) != 0;
}
inline bool IsLetter(char c) {
    return (kCharInfoTable[static_cast<uint8_t>(c)] & kCharLetter) != 0;
}
inline bool IsDigit(char c) {
    return (kCharInfoTable[static_cast<uint8_t>(c)] & kCharDigit) != 0;
}
inline bool IsLetterOrDigit(char c) {
    return (kCharInfoTable[static_cast<uint8_t>(c)] & (kCharLetter | kCharDigit)) != 0;
}
// A name character is a letter, a digit or '_'; a name starts with a letter or '_'.
inline bool IsNameChar(char c) {
    return IsLetterOrDigit(c) || c == '_';
}
inline bool IsNameStart(char c) {
    return IsLetter(c) || c == '_';
}

// A name: a pointer to its first byte and a length, not terminated. It never owns its bytes.
struct cSubString {
    const char* mText = nullptr;
    uint32_t mLength = 0;

    cSubString() = default;
    cSubString(const char* text, uint32_t length) : mText(text), mLength(length) {}
    explicit cSubString(const char* text) : mText(text), mLength(static_cast<uint32_t>(std::strlen(text))) {}

    std::string_view View() const { return {mText, mLength}; }
    // Byte-for-byte comparison of known lengths.
    friend bool operator==(const cSubString& a, const cSubString& b) {
        return a.mLength == b.mLength && (a.mLength == 0 || std::memcmp(a.mText, b.mText, a.mLength) == 0);
    }
};

// Hashes the bytes of a name, for the name tables.
struct cSubStringHash {
    size_t operator()(const cSubString& name) const { return std::hash<std::string_view>()(name.View()); }
};

// Keeps copies of names in blocks of 4,096 bytes, newest first. Copies are never freed one by one; Clear
// frees every block. A name longer than a block gets a block of its own size; an empty name takes no room.
class cSubStringHeap {
public:
    static constexpr uint32_t kBlockSize = 4096;

    cSubStringHeap() = default;
    cSubStringHeap(const cSubStringHeap&) = delete;
    cSubStringHeap& operator=(const cSubStringHeap&) = delete;

    // A name over a copy of the bytes, valid until Clear or the heap's end.
    cSubString Clone(const char* text, uint32_t length);
    cSubString Clone(const cSubString& name) { return Clone(name.mText, name.mLength); }
    void Clear();
    // How many blocks the heap holds (for tests and diagnostics).
    size_t BlockCount() const { return mBlocks.size(); }

private:
    std::vector<std::unique_ptr<char[]>> mBlocks; // the newest is the last
    uint32_t mUsed = kBlockSize;                  // bytes used in the newest block
};

// Folds a name in place by clearing bit 0x20 of every byte; folded names are compared only with other
// folded names.
void MakeCaseInsensitiveName(cSubString& name);
void MakeCaseInsensitiveName(char* text, uint32_t length);

} // namespace nVXCommandParser
