/*
 * Answers read requests on a settings file: single entries as text, number or bytes, and listings
 * of sections and entries. The typed reads build on ReadEntry, which enters the section and walks
 * its entries until the key matches, then convert the text it found. The operations that touch the
 * file call Finish on each way out, and this may close the file and clear the index. Whatever they
 * need from either is therefore copied out before that call.
 */
#include "files/KJIniFile.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "files/internal/KJIniFileText.h"

namespace {

// The C library's "%ld" on a 32-bit long: an optional sign and leading digits. A number beyond 32 bits
// fails instead of coming back as some other number.
bool ParseLeadingNumber(const cKJString& text, int32_t& number) {
    size_t index = 0;
    // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
    // return.
    while (index < text.size() && (text[index] == ' ' || (text[index] >= '\t' && text[index] <= '\r')))
        ++index;
    bool negative = false;
    if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
        negative = text[index] == '-';
        ++index;
    }
    const size_t digitsStart = index;
    int64_t magnitude = 0;
    // One above the largest int32_t, because the magnitude of -2147483648 must pass. Testing after
    // each digit keeps `magnitude` below 2^35, so the 64-bit sum can't overflow.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    while (index < text.size() && text[index] >= '0' && text[index] <= '9') {
        magnitude = magnitude * 10 + (text[index] - '0');
        if (magnitude > kLimit)
            return false;
        ++index;
    }
    // Text such as "-" or "abc" has no digits and fails, with `number` unchanged.
    if (index == digitsStart)
        return false;
    const int64_t value = negative ? -magnitude : magnitude;
    // The sign decides at the limit: "-2147483648" is accepted, "2147483648" is not.
    if (value > std::numeric_limits<int32_t>::max())
        return false;
    number = static_cast<int32_t>(value);
    return true;
}

// Converts the first `digitCount` digits of the text (an even number) into bytes; false at the first
// character that is not a hexadecimal digit.
bool DecodeHex(const cKJString& text, uint32_t digitCount, uint8_t* bytes) {
    for (uint32_t index = 0; index < digitCount; index += 2) {
        uint8_t high = 0;
        uint8_t low = 0;
        if (!nKJIniFileText::HexDigitValue(text[index], high) ||
            !nKJIniFileText::HexDigitValue(text[index + 1], low))
            return false;
        // "1F" gives 1 << 4 | 15 = 31. Bytes before a bad digit are already written when the
        // function fails, so callers pass a buffer they can discard.
        bytes[index / 2] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

} // namespace

bool cKJIniFile::ReadEntry(const cKJString& section, const cKJString& key, cKJString& value) {
    if (EnterSection(section, kForReading) != SectionLookup::kFound) {
        Finish();
        return false;
    }
    const std::string wanted = nKJIniFileText::Lowered(key);
    EntryLine entry;
    int32_t end = 0;
    while (NextEntry(entry, end)) {
        // Both sides are lowered, and returning at the first match makes the first of several
        // equal keys win.
        if (nKJIniFileText::Lowered(entry.key) == wanted) {
            value = entry.value;
            Finish();
            return true;
        }
    }
    Finish();
    return false;
}

bool cKJIniFile::ReadNumber(const cKJString& section, const cKJString& key, int32_t& number) {
    cKJString value;
    // The number is parsed only when the entry was found, so each kind of failure leaves `number`
    // as it was. "60 Hz" gives 60.
    return ReadEntry(section, key, value) && ParseLeadingNumber(value, number);
}

uint32_t cKJIniFile::ReadBinaryEntry(const cKJString& section, const cKJString& key,
                                     std::unique_ptr<uint8_t[]>& buffer) {
    cKJString value;
    if (!ReadEntry(section, key, value))
        return 0;
    const uint32_t digitCount = static_cast<uint32_t>(value.size());
    auto bytes = std::make_unique<uint8_t[]>(digitCount / 2);
    // The odd count must be tested first: the array is rounded down to whole pairs, and DecodeHex
    // reads digits two at a time.
    if (digitCount % 2 != 0 || !DecodeHex(value, digitCount, bytes.get())) {
        buffer.reset();
        return 0;
    }
    // An empty value also returns 0, but leaves a non-null array of no bytes, which tells it apart
    // from a bad value, where the buffer is null.
    buffer = std::move(bytes);
    return digitCount / 2;
}

uint32_t cKJIniFile::ReadBinaryEntry(const cKJString& section, const cKJString& key, void* buffer,
                                     uint32_t size) {
    cKJString value;
    if (buffer == nullptr || !ReadEntry(section, key, value))
        return 0;
    uint32_t digitCount = static_cast<uint32_t>(value.size());
    // With size 2, "A1B2C3" is cut to four digits and gives A1 B2; the digits beyond are not
    // looked at. Doubling can't overflow, since size is below half the digit count here.
    if (digitCount / 2 > size)
        digitCount = size * 2;
    // This tests the count left after the cut, so an odd length matters only when the value was
    // not cut.
    if (digitCount % 2 != 0)
        return 0;
    // Decoded aside first, so that a bad digit leaves the caller's buffer as it was.
    std::vector<uint8_t> bytes(digitCount / 2);
    if (!DecodeHex(value, digitCount, bytes.data()))
        return 0;
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(buffer));
    return static_cast<uint32_t>(bytes.size());
}

bool cKJIniFile::EnumEntries(const cKJString& section, EnumCallback callback, void* context) {
    if (EnterSection(section, kForReading) != SectionLookup::kFound) {
        Finish();
        return false;
    }
    // Entries are collected before the first callback, because a callback that uses this object
    // would move the file position NextEntry depends on. Repeated keys are each listed.
    std::vector<std::pair<cKJString, cKJString>> entries;
    EntryLine entry;
    int32_t end = 0;
    while (NextEntry(entry, end)) {
        if (!entry.key.empty() && !entry.value.empty())
            entries.emplace_back(entry.key, entry.value);
    }
    if (callback != nullptr) {
        for (const auto& [name, value] : entries)
            callback(name, value, context);
    }
    Finish();
    return true;
}

bool cKJIniFile::EnumSections(EnumCallback callback, void* context) {
    if ((!mSectionsLoaded || !mFile->IsOpen()) && !LoadSectionNames(kForReading)) {
        Finish();
        return false;
    }
    // A callback may close the file or cause a new scan, which clears the maps, so the loop that
    // calls back runs over copies.
    std::vector<cKJString> names;
    for (const auto& [lowered, offset] : mSectionIndex) {
        const auto spelled = mSectionNames.find(lowered);
        names.push_back(spelled != mSectionNames.end() ? spelled->second : cKJString(lowered));
    }
    if (callback != nullptr) {
        const cKJString empty;
        for (const cKJString& name : names)
            callback(name, empty, context);
    }
    Finish();
    return true;
}

bool cKJIniFile::SectionExists(const cKJString& name) {
    if ((!mSectionsLoaded || !mFile->IsOpen()) && !LoadSectionNames(kForReading)) {
        Finish();
        return false;
    }
    // Looked up before Finish, which may empty the index. A false result stands for a missing
    // section as well as for a file that can't be read.
    const bool found = mSectionIndex.count(nKJIniFileText::Lowered(name)) != 0;
    Finish();
    return found;
}
