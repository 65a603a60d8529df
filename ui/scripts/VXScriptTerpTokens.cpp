#include <array>
#include <cstring>

#include "ui/scripts/VXScriptTerp.h"

namespace {

// Characters between tokens inside a tag.
constexpr bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that end a word: the separators, the double quote, "<", ">", "=" and the end of the text.
constexpr std::array<bool, 256> MakeWordEnds() {
    std::array<bool, 256> ends{};
    for (int c = 0; c < 256; ++c) {
        ends[c] = c == 0 || IsSeparator(char(c)) || c == '"' || c == '<' || c == '>' || c == '=';
    }
    return ends;
}

constexpr std::array<bool, 256> kWordEnds = MakeWordEnds();

struct tEntity {
    const char* name;
    uint32_t length;
    char replacement;
};

// Entity names compare case-sensitively.
constexpr tEntity kEntities[] = {
    {"lt", 2, '<'}, {"gt", 2, '>'}, {"amp", 3, '&'}, {"quot", 4, '"'}, {"apos", 4, '\''},
};

// An entity's name is 1 to 8 characters, so its ";" comes at most 9 characters after the ampersand.
constexpr ptrdiff_t kMaxSemicolonDistance = 9;

// Appends `length` bytes of quoted text to `out` with the five entities replaced in one left-to-right
// pass; replacements are not searched again, and an ampersand that starts no entity stays as it is.
void DecodeEntities(const char* text, size_t length, cKJString& out) {
    const char* end = text + length;
    const char* c = text;
    while (c < end) {
        const auto* ampersand = static_cast<const char*>(std::memchr(c, '&', size_t(end - c)));
        if (ampersand == nullptr) {
            out.append(c, size_t(end - c));
            return;
        }
        out.append(c, size_t(ampersand - c));
        c = ampersand;
        const char* searchEnd = end - c > kMaxSemicolonDistance ? c + kMaxSemicolonDistance + 1 : end;
        const auto* semicolon = static_cast<const char*>(std::memchr(c + 1, ';', size_t(searchEnd - c - 1)));
        bool replaced = false;
        if (semicolon != nullptr) {
            const auto nameLength = uint32_t(semicolon - c - 1);
            for (const tEntity& entity : kEntities) {
                if (nameLength == entity.length && std::memcmp(c + 1, entity.name, nameLength) == 0) {
                    out.push_back(entity.replacement);
                    c = semicolon + 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out.push_back('&');
            ++c;
        }
    }
}

} // namespace

bool cVXScriptTerp::ReadToken(bool literalMode, tToken& token) {
    const char* c = mCursor;
    if (c == nullptr) {
        return false;
    }
    if (literalMode && *c != 0 && *c != '<') {
        // A literal runs, white space included, up to the next tag or the end.
        token.kind = kText;
        token.start = c;
        while (*c != 0 && *c != '<') {
            ++c;
        }
        token.length = uint32_t(c - token.start);
        mCursor = c;
        return true;
    }
    while (IsSeparator(*c)) {
        ++c;
    }
    token.start = c;
    token.length = 0;
    switch (*c) {
    case 0:
        mCursor = c;
        return false;
    case '"': {
        // A double quote that is the last character ends the script without a token; a string without
        // its closing quote runs to the end.
        ++c;
        if (*c == 0) {
            mCursor = c;
            return false;
        }
        const char* text = c;
        while (*c != 0 && *c != '"') {
            ++c;
        }
        mTokenText.clear();
        DecodeEntities(text, size_t(c - text), mTokenText);
        if (*c == '"') {
            ++c;
        }
        token.kind = kText;
        break;
    }
    case '<':
        token.kind = kOpen;
        ++c;
        break;
    case '>':
        token.kind = kClose;
        ++c;
        break;
    case '=':
        token.kind = kEquals;
        ++c;
        break;
    default:
        while (!kWordEnds[static_cast<unsigned char>(*c)]) {
            ++c;
        }
        mTokenText.assign(token.start, size_t(c - token.start));
        token.kind = kWord;
        break;
    }
    mCursor = c;
    return true;
}
