/*
 * Writes a preference dictionary as XML text and encodes base64. WritePreferences adds the header
 * and the closing tag around AppendDictionary, which alternates with AppendValue to descend
 * through nested containers. They all append to one string and pass the nesting level along, which
 * sets both the indentation and the depth limit. A false result travels straight up, and the
 * caller's text is replaced only when the whole document is done.
 */
#include "host/internal/VXPreferencesFormat.h"

#include <string>

#include "host/VXUtf8.h"

namespace vx::host::internal {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), and only the characters
// XML 1.0 allows in a document.
bool IsXmlText(std::string_view text) {
    size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<uint8_t>(text[index]);
        if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
            return false;
        uint32_t codePoint = 0;
        const size_t length = DecodeUtf8(text.data() + index, text.size() - index, codePoint);
        // The decoder reports a malformed sequence as length 0; U+FFFE and U+FFFF are valid UTF-8
        // but not allowed in XML.
        if (length == 0 || codePoint == 0xFFFE || codePoint == 0xFFFF)
            return false;
        index += length;
    }
    return true;
}

// Quotation marks stay as they are because the result is used only between tags, not in
// attributes. Escaping '>' also keeps "]]>" from appearing, which XML forbids in text.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            // A literal carriage return would come back as a line feed.
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
}

// Chooses the form by content: "a<b" as a string becomes <string>a&lt;b</string>, while the single
// byte 0x01 becomes <string encoding="base64">AQ==</string>.
void AppendText(std::string& out, const char* element, std::string_view text) {
    out += '<';
    out += element;
    if (IsXmlText(text)) {
        out += '>';
        AppendEscaped(out, text);
    } else {
        out += " encoding=\"base64\">";
        out += EncodeBase64(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    out += "</";
    out += element;
    out += ">\n";
}

void AppendIndent(std::string& out, size_t depth) {
    out.append(depth, '\t');
}

bool AppendValue(std::string& out, const PreferenceValue& value, size_t depth);

// depth is this dictionary's own level, 1 for the outermost, and also the number of tabs before
// its entries. It must be at least 1, as the closing tag uses depth - 1. The caller has already
// indented the opening tag.
bool AppendDictionary(std::string& out, const PreferenceValue::Dictionary& values, size_t depth) {
    if (depth > Preferences::kMaxDepth)
        return false;
    out += "<dict>\n";
    for (const auto& [name, value] : values) {
        AppendIndent(out, depth);
        AppendText(out, "key", name);
        AppendIndent(out, depth);
        if (!AppendValue(out, value, depth))
            return false;
    }
    AppendIndent(out, depth - 1);
    out += "</dict>\n";
    return true;
}

// depth is the level of the container that holds the value, so a nested container is at depth + 1.
// An array in the outermost dictionary has its elements indented by two tabs and its closing tag
// by one.
bool AppendValue(std::string& out, const PreferenceValue& value, size_t depth) {
    switch (value.GetType()) {
    case PreferenceValue::Type::kDictionary:
        return AppendDictionary(out, *value.AsDictionary(), depth + 1);
    case PreferenceValue::Type::kBoolean:
        out += *value.AsBoolean() ? "<true/>\n" : "<false/>\n";
        return true;
    case PreferenceValue::Type::kInteger:
        out += "<integer>" + std::to_string(*value.AsInteger()) + "</integer>\n";
        return true;
    case PreferenceValue::Type::kString:
        AppendText(out, "string", *value.AsString());
        return true;
    case PreferenceValue::Type::kData: {
        const PreferenceValue::Data& data = *value.AsData();
        out += "<data>" + EncodeBase64(data.data(), data.size()) + "</data>\n";
        return true;
    }
    case PreferenceValue::Type::kArray:
        if (depth + 1 > Preferences::kMaxDepth)
            return false;
        out += "<array>\n";
        for (const PreferenceValue& element : *value.AsArray()) {
            AppendIndent(out, depth + 1);
            if (!AppendValue(out, element, depth + 1))
                return false;
        }
        AppendIndent(out, depth);
        out += "</array>\n";
        return true;
    }
    return false;
}

} // namespace

std::string EncodeBase64(const uint8_t* bytes, size_t length) {
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes give 6 / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const size_t left = length - i;
        // Bytes past the end count as zero bits, and '=' replaces the digits they would fill: the
        // single byte 1 gives "AQ==".
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{bytes[i + 2]} : 0);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

bool WritePreferences(const PreferenceValue::Dictionary& values, std::string& text) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences version=\"1\">\n";
    if (!AppendDictionary(out, values, 1))
        return false;
    out += "</preferences>\n";
    text = std::move(out);
    return true;
}

} // namespace vx::host::internal
