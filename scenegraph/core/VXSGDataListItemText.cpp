/*
 * Turns data-list items into text lines and back. Writing gives each item one line, and a list's
 * line is followed at once by those of its children, one level deeper. Reading takes a line,
 * splits off keyword and name, lets ParseValue fill a tParsedValue, and changes the item only
 * after the whole value has been accepted. Nesting rests on the child count in a list's line
 * alone, as the indentation is trimmed away when read.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/VXStream.h"
#include "scenegraph/core/VXSGDataListItem.h"

// The text form of data-list items.
namespace nVXSceneGraph {

namespace {

// The index is the item type: the writer looks a keyword up by mType, and the reader takes the
// index of the matching keyword as the type. Reordering the table would change what a line means.
const char* const kKeywords[] = {"Undefined", "Bool",   "Sint32", "Float32",     "Vector2f",
                                 "Vector3f",  "String", "List",   "Quaternionf", "ByteArray"};
constexpr uint32_t kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];

// A carriage return is not blank here, so one left at the end of a line survives Trim; the number
// scans stop before it, and quoted text ends at its quote.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

void Trim(std::string& text) {
    size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) {
        ++begin;
    }
    size_t end = text.size();
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    text = text.substr(begin, end - begin);
}

// The token before the first space, with the text keeping what follows that space; without a space the
// token is empty and the text unchanged.
std::string SplitToken(std::string& text) {
    const size_t space = text.find(' ');
    if (space == std::string::npos) {
        return {};
    }
    std::string token = text.substr(0, space);
    text.erase(0, space + 1);
    return token;
}

// Leading white space is skipped and whatever follows the digits is ignored, so "12abc" gives 12.
// On failure the value stays untouched.
bool ParseInt(const std::string& text, int32_t& value) {
    int parsed = 0;
    if (std::sscanf(text.c_str(), "%d", &parsed) != 1) {
        return false;
    }
    value = parsed;
    return true;
}

// The value of one line, parsed before anything of the item changes.
struct tParsedValue {
    bool flag = false;
    int32_t integer = 0;
    float floats[4] = {};
    std::string text;
    std::vector<uint8_t> bytes;
};

bool ParseValue(uint32_t type, std::string value, tParsedValue& parsed) {
    float* f = parsed.floats;
    switch (type) {
    case cIDataListItem::kBool:
        parsed.flag = value.find("true") != std::string::npos;
        return true;
    case cIDataListItem::kSint32:
        return ParseInt(value, parsed.integer);
    case cIDataListItem::kFloat32:
        return std::sscanf(value.c_str(), "%f", &f[0]) == 1;
    case cIDataListItem::kVector2f:
        // The comma has to follow the number directly, but the space after it may be missing:
        // "1,2" gives two values, while "1 2" stops after one and is refused.
        return std::sscanf(value.c_str(), "%f, %f", &f[0], &f[1]) == 2;
    case cIDataListItem::kVector3f:
        return std::sscanf(value.c_str(), "%f, %f, %f", &f[0], &f[1], &f[2]) == 3;
    case cIDataListItem::kQuaternionf:
        return std::sscanf(value.c_str(), "%f, %f, %f, %f", &f[0], &f[1], &f[2], &f[3]) == 4;
    case cIDataListItem::kString: {
        // The text lies between the first quote and the next, so blanks inside it survive the
        // trimming of the line. In 'ab' the closing quote is at 3, and substr(1, 2) gives ab.
        // Without both quotes the text stays empty and the line is still accepted.
        if (!value.empty() && value[0] == '\'') {
            const size_t close = value.find('\'', 1);
            if (close != std::string::npos) {
                parsed.text = value.substr(1, close - 1);
            }
        }
        return true;
    }
    case cIDataListItem::kList:
        return ParseInt(value, parsed.integer) && parsed.integer >= 0;
    case cIDataListItem::kByteArray: {
        // A count of 0 is the whole value text, as no byte follows it.
        std::string countToken = SplitToken(value);
        if (countToken.empty()) {
            countToken.swap(value);
        }
        int32_t count = 0;
        // Each byte takes at least two characters of the line.
        if (!ParseInt(countToken, count) || count < 0 || static_cast<size_t>(count) > value.size()) {
            return false;
        }
        Trim(value);
        for (int32_t i = 0; i < count; ++i) {
            // The last byte takes all the remaining text, as no space need follow it. For "3 10 20
            // 30" the count token leaves "10 20 30"; the loop splits off 10 and 20 and takes 30
            // whole.
            std::string token = i + 1 < count ? SplitToken(value) : value;
            int32_t byte = 0;
            if (!ParseInt(token, byte) || byte < 0 || byte > 255) {
                return false;
            }
            parsed.bytes.push_back(static_cast<uint8_t>(byte));
            Trim(value);
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void cDataListItem::WriteTextLine(cIVXOStream* stream, int32_t depth) const {
    if (depth > 0) {
        stream->SetKJCharStr(std::string(static_cast<size_t>(depth) * 3, ' ').c_str());
    }
    stream->SetKJCharStr(mType < kKeywordCount ? kKeywords[mType] : "");
    stream->SetKJCharStr(" ");
    stream->SetVXStr(mName);
    // The reader requires a one-character token here for every type but a list, where blanks alone
    // separate name and count.
    stream->SetKJCharStr(mType == kList ? "   " : " = ");
    switch (mType) {
    case kBool:
        stream->SetKJCharStr(GetBoolValue() ? "true" : "false");
        break;
    case kSint32:
        stream->SetSint32(GetSint32Value());
        break;
    case kFloat32:
        stream->SetFloat32(GetFloat32Value());
        break;
    case kVector2f:
    case kVector3f:
    case kQuaternionf: {
        const uint32_t count = mType == kVector2f ? 2 : mType == kVector3f ? 3 : 4;
        const nVXNumerics::cQuaternionf q = GetQuaternionfValue();
        const nVXNumerics::cVector3f v3 = GetVector3fValue();
        const nVXNumerics::cVector2f v2 = GetVector2fValue();
        // The pointer leads into one of the three local copies above, so they have to outlive the
        // loop.
        const float* values = count == 4 ? q.Elements() : count == 3 ? v3.Elements() : v2.Elements();
        for (uint32_t i = 0; i < count; ++i) {
            if (i != 0) {
                stream->SetKJCharStr(", ");
            }
            stream->SetFloat32(values[i]);
        }
        break;
    }
    case kString: {
        const char* text = GetStringValue();
        stream->SetKJCharStr("'");
        stream->SetKJCharStr(text != nullptr ? text : "");
        stream->SetKJCharStr("'");
        break;
    }
    case kList:
        // The reader takes this many following items as children, so the number has to match the
        // children that WriteASCII gives a line; undefined ones get none.
        stream->SetUint32(WrittenChildCount());
        break;
    case kByteArray: {
        stream->SetUint32(mSize);
        const uint8_t* bytes = Value();
        for (uint32_t i = 0; i < mSize; ++i) {
            stream->SetKJCharStr(" ");
            stream->SetUint8(bytes[i]);
        }
        break;
    }
    default:
        break;
    }
    stream->SetKJCharStr("\r\n");
}

void cDataListItem::WriteASCII(cIVXOStream* stream, int32_t depth) const {
    if (stream == nullptr || mType == kUndefined) {
        return;
    }
    WriteTextLine(stream, depth);
    if (mType == kList) {
        for (const tChild& child : mChildren) {
            child.item->WriteASCII(stream, depth + 1);
        }
    }
}

bool cDataListItem::ReadASCII(cIVXIStream* stream) {
    return stream != nullptr && ReadTextAt(stream, 0) == tTextRead::kRead;
}

// kEnded means that no line was left, here or for a child, and it ends the enclosing lists too.
// kRefused means that the line was used up but not accepted, and an enclosing list goes on with
// its next child. In both cases this item keeps its type, name and value.
cDataListItem::tTextRead cDataListItem::ReadTextAt(cIVXIStream* stream, uint32_t depth) {
    cKJString line;
    if (!stream->GetVXStr(line)) {
        return tTextRead::kEnded;
    }
    std::string text(line.data(), line.size());
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    Trim(text);

    const std::string keyword = SplitToken(text);
    // The search starts past "Undefined", so that keyword is refused like an unknown one.
    uint32_t type = 1;
    while (type < kKeywordCount && keyword != kKeywords[type]) {
        ++type;
    }
    if (type == kKeywordCount) {
        return tTextRead::kRefused;
    }
    std::string name = SplitToken(text);
    // Names are texts: what follows a zero byte is not part of them, and a name that starts with one is
    // empty.
    name.resize(std::strlen(name.c_str()));
    if (name.empty()) {
        return tTextRead::kRefused;
    }
    if (type != kList && SplitToken(text).size() != 1) {
        return tTextRead::kRefused;
    }
    Trim(text);
    tParsedValue parsed;
    // The depth limit bounds the recursion: a list at depth kMaxDepth is refused before any of its
    // children is read.
    if (!ParseValue(type, text, parsed) || (type == kList && depth >= kMaxDepth)) {
        return tTextRead::kRefused;
    }

    if (type == kList) {
        // The children are read into a list of their own, so that a list whose lines run out leaves this
        // item as it was.
        cDataListItem staging;
        staging.AddRef();
        for (int32_t i = 0; i < parsed.integer; ++i) {
            // The child is appended before its line is read, so a refused one keeps its place in
            // the list and still counts towards the total.
            if (staging.AppendNewChild()->ReadTextAt(stream, depth + 1) == tTextRead::kEnded) {
                return tTextRead::kEnded;
            }
        }
        SetListValue();
        ReleaseChildren();
        mChildren.swap(staging.mChildren);
        SetName(name.c_str());
        return tTextRead::kRead;
    }

    switch (type) {
    case kBool:
        SetBoolValue(parsed.flag);
        break;
    case kSint32:
        SetSint32Value(parsed.integer);
        break;
    case kFloat32:
        SetFloat32Value(parsed.floats[0]);
        break;
    case kVector2f:
    case kVector3f:
    case kQuaternionf: {
        const uint32_t size = type == kVector2f ? 8 : type == kVector3f ? 12 : 16;
        std::memcpy(SetValue(type, size), parsed.floats, size);
        break;
    }
    case kString:
        SetStringValue(parsed.text.c_str());
        break;
    case kByteArray:
        SetByteArrayValue(parsed.bytes.data(), static_cast<uint32_t>(parsed.bytes.size()));
        break;
    default:
        break;
    }
    SetName(name.c_str());
    return tTextRead::kRead;
}

} // namespace nVXSceneGraph
