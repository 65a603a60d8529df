#include "app/projects/support/JQFileNames.h"

#include <cstring>
#include <string>

#include "files/KJPathFunctions.h"

namespace nPendra {

namespace {

bool Refused(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\' ||
           !IsValidFileNameChar(static_cast<char>(byte));
}

// The length of the longest prefix of at most `limit` bytes that does not end inside a UTF-8 sequence.
size_t CharacterBoundary(const std::string& text, size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    size_t end = limit;
    // Step back over continuation bytes to the lead byte of the sequence the cut falls into.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

} // namespace

cKJString MakeFileComponent(const char* bytes, uint32_t length) {
    std::string text;
    if (bytes != nullptr) {
        text.assign(bytes, length);
    }
    for (char& c : text) {
        if (Refused(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    if (!text.empty() && text[0] == '.') {
        text[0] = '_';
    }
    text.resize(CharacterBoundary(text, kMaxFileComponentBytes));
    if (text.empty()) {
        text = "_";
    }
    if (!IsFileNameValid(cKJString(text.data(), static_cast<uint32_t>(text.size())))) {
        // Device names ("CON", "lpt1.txt") and names of dots and spaces only.
        if (text.size() >= kMaxFileComponentBytes) {
            text.resize(CharacterBoundary(text, kMaxFileComponentBytes - 1));
        }
        const size_t dot = text.find('.');
        text.insert(dot == std::string::npos ? text.size() : dot, "_");
    }
    return cKJString(text.data(), static_cast<uint32_t>(text.size()));
}

cKJString MakeFileComponent(const cIVXString& text) {
    return MakeFileComponent(text.Data(), text.Strlen());
}

cKJString MakeFileComponent(const char* text) {
    return MakeFileComponent(text, text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text)));
}

} // namespace nPendra
