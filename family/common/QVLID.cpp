/*
 * Converts a 128-bit id to and from its grouped hexadecimal text.
 */
#include "family/common/QVLID.h"

#include <cstdio>

#include "text/KJNumberText.h"

const cQVLID cQVLID::EmptyId{};

std::string cQVLID::ToString() const {
    char text[kTextLength + 1];
    // Words 1 and 2 are split into halves: 0x12345678 prints as "1234-5678".
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x", mWords[0], mWords[1] >> 16,
                  mWords[1] & 0xFFFF, mWords[2] >> 16, mWords[2] & 0xFFFF, mWords[3]);
    return text;
}

void cQVLID::FromString(const char* text) {
    *this = EmptyId;
    if (text == nullptr) {
        return;
    }
    char group[9];
    size_t collected = 0;
    int word = 0;
    for (const char* at = text; *at != '\0' && word < 4; ++at) {
        // Separators are skipped wherever they stand, so a group of eight may span a dash:
        // "1234-5678" is read as 0x12345678.
        if (*at == '-' || *at == '{' || *at == '}') {
            continue;
        }
        group[collected++] = *at;
        if (collected == 8) {
            group[8] = '\0';
            mWords[word++] = KJAtoUint32HexA(group);
            collected = 0;
        }
    }
}
