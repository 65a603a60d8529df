#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// A 128-bit identifier: four unsigned 32-bit words, compared word by word. The empty id is all zero.
class cQVLID {
public:
    static const cQVLID EmptyId;
    // Length of the text form, without the terminating NUL.
    static constexpr size_t kTextLength = 36;

    constexpr cQVLID() = default;
    constexpr cQVLID(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3)
        : mWords{word0, word1, word2, word3} {}
    // Copies the 16 bytes of the four words.
    explicit cQVLID(const uint32_t words[4]) { std::memcpy(mWords, words, sizeof(mWords)); }

    uint32_t Word(int index) const { return mWords[index & 3]; }
    const uint32_t* Words() const { return mWords; }

    // The 36-character text form: lower-case hexadecimal "wwwwwwww-hhhh-llll-hhhh-llllwwwwwwww", word 0,
    // the two halves of word 1, the two halves of word 2 and word 3.
    std::string ToString() const;
    // Reads a text form. The characters '-', '{' and '}' are skipped; each run of eight further characters
    // is read as one hexadecimal number into the next word, word 0 first. The id starts out empty, so a
    // word the text does not reach is 0; a last run shorter than eight characters and anything after the
    // fourth run are not used. A null text gives the empty id.
    void FromString(const char* text);

    bool operator==(const cQVLID& other) const {
        return std::memcmp(mWords, other.mWords, sizeof(mWords)) == 0;
    }
    bool operator!=(const cQVLID& other) const { return !(*this == other); }

private:
    uint32_t mWords[4] = {0, 0, 0, 0};
};
