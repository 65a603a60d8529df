#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

// A string whose text comes from the game's localized string resources: the key's instance holds the
// string-set number in its upper 16 bits and the string's index in its lower 16 bits. Remembers whether
// the text was found.
class cQVString : public cKJString {
public:
    // The resource type of one string of a string set.
    using tStringType = uint32_t;
    static constexpr tStringType kStringType = 0x2026960B;

    cQVString() = default;
    // Loads at once.
    cQVString(int16_t set, int16_t index, uint32_t group, tStringType type = kStringType);
    ~cQVString() override;
    cQVString(const cQVString&) = default;
    // Copies the text only.
    cQVString& operator=(const cIVXString& other) override;
    cQVString& operator=(const cQVString& other);

    // Asks the resource manager for the key's string. On failure the text is emptied and the found flag
    // cleared; on success every bullet (U+2022) becomes a zero-width space (U+200B).
    bool Load();
    bool WasFound() const { return mFound; }
    const cVXPersistResourceKey& GetKey() const { return mKey; }

private:
    cVXPersistResourceKey mKey{};
    bool mFound = false;
    bool mFlag = false;
};
