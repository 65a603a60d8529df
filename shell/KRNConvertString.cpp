/*
 * Text helpers that work in the caller's buffers without allocating: a version formatter, a search
 * for the last match, and in-place changes between terminated and length-prefixed texts.
 */
#include "shell/KRNConvertString.h"

#include <bitset>
#include <cstring>

namespace {

// Takes four bits as one decimal digit, which holds for the BCD values 0 to 9 only.
char Digit(uint32_t version, int shift) {
    return static_cast<char>('0' + ((version >> shift) & 0xF));
}

} // namespace

void NumVersion2Str(uint32_t version, char* out) {
    if (!out)
        return;
    char* p = out;
    // The top digit is written only when it is not 0. The longest result is six characters and the
    // terminator.
    if (version > 0x0FFFFFFF)
        *p++ = Digit(version, 28);
    *p++ = Digit(version, 24);
    *p++ = '.';
    *p++ = Digit(version, 20);
    if ((version >> 16) & 0xF) {
        *p++ = '.';
        *p++ = Digit(version, 16);
    }
    *p = '\0';
}

const char* strrpbrk(const char* text, const char* set) {
    if (!text || !set)
        return nullptr;
    // One bit per character value, so each text is read just once. The casts to unsigned char keep
    // characters above 0x7F from becoming negative indexes.
    std::bitset<256> members;
    for (const char* c = set; *c; ++c)
        members.set(static_cast<unsigned char>(*c));
    const char* last = nullptr;
    for (const char* c = text; *c; ++c) {
        if (members.test(static_cast<unsigned char>(*c)))
            last = c;
    }
    return last;
}

char* strrpbrk(char* text, const char* set) {
    return const_cast<char*>(strrpbrk(static_cast<const char*>(text), set));
}

unsigned char* c2pstr(char* text) {
    if (!text)
        return nullptr;
    size_t length = std::strlen(text);
    if (length > 255)
        length = 255;
    // The two ranges overlap, hence memmove. The length byte takes up the room the terminator had,
    // so the buffer need not grow.
    std::memmove(text + 1, text, length);
    text[0] = static_cast<char>(length);
    return reinterpret_cast<unsigned char*>(text);
}

char* p2cstr(unsigned char* text) {
    if (!text)
        return nullptr;
    // Read before the move, which overwrites the length byte.
    const size_t length = text[0];
    std::memmove(text, text + 1, length);
    text[length] = '\0';
    return reinterpret_cast<char*>(text);
}
