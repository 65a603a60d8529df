#pragma once

#include <cstdint>
#include <cstring>

// A 128-bit identifier: four unsigned 32-bit words, compared word by word.
class cQVLID {
public:
    cQVLID() = default;
    // Copies the 16 bytes of the four words.
    explicit cQVLID(const uint32_t words[4]) { std::memcpy(mWords, words, sizeof(mWords)); }

    uint32_t Word(int index) const { return mWords[index & 3]; }
    const uint32_t* Words() const { return mWords; }

    bool operator==(const cQVLID& other) const { return std::memcmp(mWords, other.mWords, sizeof(mWords)) == 0; }
    bool operator!=(const cQVLID& other) const { return !(*this == other); }

private:
    uint32_t mWords[4] = {0, 0, 0, 0};
};
