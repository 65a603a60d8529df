/*
 * Turns the bytes of a string table into a map of UTF-8 keys and values. ParseStringsTable first
 * brings the input to UTF-8 according to its byte-order mark, then a Parser walks that text once
 * from front to back. The parser's methods share one position, mPos, and each leaves it just
 * behind what it consumed. Failures travel up as false, with the message built at the position
 * where parsing stopped.
 */
#include "shell/internal/KRNStringsFormat.h"

#include <cstdint>

namespace KRN::internal {

namespace {

// Picks the shortest form by range and puts six bits in each trailing byte: U+20AC becomes E2 82
// AC. Callers replace surrogates beforehand, as nothing here rejects them.
void AppendUTF8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 (with the given byte order) to UTF-8; unpaired surrogates become U+FFFD.
std::string FromUTF16(const unsigned char* data, size_t size, bool bigEndian) {
    std::string out;
    out.reserve(size / 2);
    const auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? (data[i] << 8) | data[i + 1] : data[i] | (data[i + 1] << 8);
    };
    // Steps by whole units, so an odd last byte is ignored.
    for (size_t i = 0; i + 1 < size; i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < size) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                // The extra step skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // Only the high half is replaced; the unit after it is decoded on its own in the
                // next round.
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUTF8(out, c);
    }
    return out;
}

class Parser {
public:
    explicit Parser(const std::string& text) : mText(text) {}

    // Reads one entry per round. The text may end only between entries, so a last entry without
    // its ';' is an error.
    bool Run(std::map<std::string, std::string>& table, std::string& error) {
        for (;;) {
            if (!SkipSpace(error))
                return false;
            if (mPos >= mText.size())
                return true;
            std::string key;
            if (!ReadString(key, error))
                return false;
            if (!SkipSpace(error))
                return false;
            std::string value;
            if (Peek() == '=') {
                ++mPos;
                if (!SkipSpace(error) || !ReadString(value, error) || !SkipSpace(error))
                    return false;
            } else {
                value = key;
            }
            if (Peek() != ';')
                return Fail("';' expected", error);
            ++mPos;
            table[key] = std::move(value);
        }
    }

private:
    // Gives NUL at the end of the text, so callers can compare against a wanted character without
    // checking bounds first.
    char Peek() const { return mPos < mText.size() ? mText[mPos] : '\0'; }

    bool Fail(const char* what, std::string& error) const {
        size_t line = 1;
        for (size_t i = 0; i < mPos && i < mText.size(); ++i)
            line += mText[i] == '\n';
        error = std::string(what) + " at line " + std::to_string(line);
        return false;
    }

    // Skips blanks and comments in any mix. An unclosed block comment is its only failure; a line
    // comment may run to the end of the text. A single '/' is left alone, because it can begin an
    // unquoted word.
    bool SkipSpace(std::string& error) {
        while (mPos < mText.size()) {
            const char c = mText[mPos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++mPos;
            } else if (c == '/' && mPos + 1 < mText.size() && mText[mPos + 1] == '*') {
                const size_t end = mText.find("*/", mPos + 2);
                if (end == std::string::npos)
                    return Fail("unterminated comment", error);
                mPos = end + 2;
            } else if (c == '/' && mPos + 1 < mText.size() && mText[mPos + 1] == '/') {
                const size_t end = mText.find('\n', mPos);
                mPos = end == std::string::npos ? mText.size() : end + 1;
            } else {
                break;
            }
        }
        return true;
    }

    // With '/' and ':' included, a word such as a//b is read whole: comments are recognised only
    // where SkipSpace runs, not inside a word.
    static bool IsWordCharacter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    static int HexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Exactly four digits are needed, each shifting the value by four bits: 20AC builds 0x2, 0x20,
    // 0x20A, 0x20AC. At the end of the text Peek gives NUL, which is no digit, so a short escape
    // fails.
    bool ReadHex4(uint32_t& value, std::string& error) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexValue(Peek());
            if (digit < 0)
                return Fail("bad \\U escape", error);
            value = (value << 4) | static_cast<uint32_t>(digit);
            ++mPos;
        }
        return true;
    }

    bool ReadString(std::string& out, std::string& error) {
        if (Peek() != '"') {
            const size_t start = mPos;
            while (mPos < mText.size() && IsWordCharacter(mText[mPos]))
                ++mPos;
            // An unquoted string needs at least one character, whereas a quoted one may be empty.
            if (mPos == start)
                return Fail("string expected", error);
            out.assign(mText, start, mPos - start);
            return true;
        }
        ++mPos;
        for (;;) {
            if (mPos >= mText.size())
                return Fail("unterminated string", error);
            const char c = mText[mPos++];
            if (c == '"')
                return true;
            // Everything but a quote or backslash is taken as it is, raw line breaks included.
            if (c != '\\') {
                out += c;
                continue;
            }
            if (mPos >= mText.size())
                return Fail("unterminated string", error);
            const char e = mText[mPos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case 'U':
            case 'u': {
                uint32_t value;
                if (!ReadHex4(value, error))
                    return false;
                // A high surrogate needs a second escape for its partner: \UD83D\UDE00 becomes the
                // single character U+1F600. If the second is not a low surrogate, the position
                // goes back so that it is read again by itself.
                if (value >= 0xD800 && value < 0xDC00 && Peek() == '\\' && mPos + 1 < mText.size() &&
                    (mText[mPos + 1] == 'U' || mText[mPos + 1] == 'u')) {
                    const size_t back = mPos;
                    mPos += 2;
                    uint32_t low;
                    if (ReadHex4(low, error) && low >= 0xDC00 && low < 0xE000) {
                        value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        mPos = back;
                        value = 0xFFFD;
                    }
                } else if (value >= 0xD800 && value < 0xE000) {
                    value = 0xFFFD;
                }
                AppendUTF8(out, value);
                break;
            }
            default:
                // Takes up to three octal digits: \101 runs 1, 8, 65 and gives 'A'. The number is
                // a code point rather than a raw byte, so \351 is U+00E9 and takes two bytes.
                if (e >= '0' && e <= '7') {
                    uint32_t value = static_cast<uint32_t>(e - '0');
                    for (int i = 0; i < 2 && Peek() >= '0' && Peek() <= '7'; ++i)
                        value = value * 8 + static_cast<uint32_t>(mText[mPos++] - '0');
                    AppendUTF8(out, value);
                } else {
                    // \" \\ and any other escaped character stand for themselves.
                    out += e;
                }
                break;
            }
        }
    }

    // A reference, so the text must outlive the parser.
    const std::string& mText;
    size_t mPos = 0;
};

} // namespace

bool ParseStringsTable(const char* data, size_t size, std::map<std::string, std::string>& table, std::string& error) {
    table.clear();
    error.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::string text;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text = FromUTF16(bytes + 2, size - 2, false);
    } else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        text = FromUTF16(bytes + 2, size - 2, true);
    } else if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        text.assign(data + 3, size - 3);
    } else {
        // Without a mark the bytes are taken as UTF-8 unchecked, so malformed sequences pass into
        // keys and values unchanged.
        text.assign(data, size);
    }
    // Parsed aside, so that entries read before an error never reach the caller's table.
    std::map<std::string, std::string> parsed;
    Parser parser(text);
    if (!parser.Run(parsed, error))
        return false;
    table = std::move(parsed);
    return true;
}

} // namespace KRN::internal
