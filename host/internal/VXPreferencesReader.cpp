/*
 * Turns the XML text of a preference store into a dictionary, and decodes base64. ParsePreferences
 * hands the whole text to expat, whose callbacks forward to a Reader; the Reader keeps a stack
 * with one Frame for each open element. Start checks that an element may stand where it does and
 * pushes its frame, Text gathers characters, and End pops the frame, converts it and gives the
 * value to the frame below through AddValue. The first error is kept with its line and stops the
 * parser, and the caller's dictionary is assigned only after a parse without errors.
 */
#include "host/internal/VXPreferencesFormat.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <expat.h>

namespace vx::host::internal {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsBlank(std::string_view text) {
    for (char c : text) {
        if (!IsSpace(c))
            return false;
    }
    return true;
}

// Gives the six-bit value of a base64 digit, or -1 for any other character. That includes '=',
// which the caller must handle first.
int DecodeDigit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Trims white space at both ends and then requires the number to use up the rest: " -12 " gives
// -12, while "12a", "+5" and "2147483648" fail and leave value untouched.
bool ParseInteger(std::string_view text, int32_t& value) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return false;
    int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

// One open element. Containers collect their values; text elements collect their characters.
struct Frame {
    enum class Kind { kDocument, kDictionary, kArray, kKey, kString, kInteger, kData, kTrue, kFalse };
    explicit Frame(Kind frameKind) : kind(frameKind) {}
    Kind kind;
    bool base64 = false;
    std::string text;
    PreferenceValue value;
    // The key whose value is still to come, in a dictionary frame. While it is unset, the next
    // element must be a <key>.
    std::optional<std::string> pendingKey;
    // Used by the document frame: set once its <dict> has closed, so that a second one is refused
    // and a missing one is noticed.
    bool hasDictionary = false;
};

class Reader {
public:
    explicit Reader(XML_Parser parser) : mParser(parser) {}

    void Start(const char* name, const char** attributes);
    void End();
    void Text(const char* text, int length);
    void RefuseDoctype() { Stop("document type declarations are not allowed"); }

    // The failure text doubles as the error flag, so a message must never be empty; Stop's "line"
    // prefix ensures that.
    bool Failed() const { return !mFailure.empty(); }
    const std::string& Failure() const { return mFailure; }
    // Moves the values out, so it is meant to be called once, after a successful parse.
    PreferenceValue::Dictionary TakeValues() { return std::move(mValues); }

private:
    void Stop(std::string text);
    bool ReadAttributes(const char* name, const char** attributes, bool allowsEncoding, bool isDocument,
                        bool& base64);
    void StartValue(const char* name, const char** attributes);
    void AddValue(PreferenceValue value);
    bool FinishText(Frame& frame, std::string& bytes);

    XML_Parser mParser;
    std::vector<Frame> mStack;
    // Counts the open <dict> and <array> elements; the outermost <dict> is level 1.
    size_t mDepth = 0;
    std::string mFailure;
    PreferenceValue::Dictionary mValues;
};

// Keeps the first message only. XML_FALSE makes the stop final, but expat may still deliver a
// callback afterwards, such as the end of an empty element, which is why Start, Text and End
// return early once Failed is true.
void Reader::Stop(std::string text) {
    if (Failed())
        return;
    mFailure = "line " + std::to_string(XML_GetCurrentLineNumber(mParser)) + ": " + text;
    XML_StopParser(mParser, XML_FALSE);
}

bool Reader::ReadAttributes(const char* name, const char** attributes, bool allowsEncoding, bool isDocument,
                            bool& base64) {
    base64 = false;
    // expat passes names and values alternately in one array that ends with a null name.
    for (size_t i = 0; attributes[i]; i += 2) {
        const std::string_view attribute = attributes[i];
        const std::string_view value = attributes[i + 1];
        if (allowsEncoding && attribute == "encoding" && value == "base64") {
            // A version of "1" is accepted with nothing to record. A missing version attribute
            // passes as well, since only attributes that are present are looked at.
            base64 = true;
        } else if (isDocument && attribute == "version" && value == "1") {
        } else {
            Stop("unexpected attribute " + std::string(attribute) + "=\"" + std::string(value) + "\" on <" +
                 name + ">");
            return false;
        }
    }
    return true;
}

void Reader::Start(const char* name, const char** attributes) {
    if (Failed())
        return;
    const std::string_view element = name;
    bool base64 = false;
    if (mStack.empty()) {
        if (element != "preferences")
            return Stop("the document is not a preferences document (<" + std::string(element) + ">)");
        if (ReadAttributes(name, attributes, false, true, base64))
            mStack.emplace_back(Frame::Kind::kDocument);
        return;
    }
    Frame& parent = mStack.back();
    switch (parent.kind) {
    case Frame::Kind::kDocument:
        if (element != "dict" || parent.hasDictionary)
            return Stop("<preferences> holds one <dict> and nothing else");
        return StartValue(name, attributes);
    case Frame::Kind::kDictionary:
        // The pending key decides what may come next: without one only <key> is allowed, with one
        // any value element is.
        if (!parent.pendingKey) {
            if (element != "key")
                return Stop("<" + std::string(element) + "> where a <key> belongs");
            if (ReadAttributes(name, attributes, true, false, base64)) {
                mStack.emplace_back(Frame::Kind::kKey);
                // Adding a frame can move the whole stack and leave parent dangling, so the new
                // frame is reached through mStack.back().
                mStack.back().base64 = base64;
            }
            return;
        }
        return StartValue(name, attributes);
    case Frame::Kind::kArray:
        return StartValue(name, attributes);
    default:
        return Stop("<" + std::string(element) + "> inside a text element");
    }
}

// Looks the element up among the value elements and pushes its frame. Only <string> may carry the
// encoding attribute here; <data> is base64 in any case.
void Reader::StartValue(const char* name, const char** attributes) {
    static const struct {
        const char* name;
        Frame::Kind kind;
    } kElements[] = {{"dict", Frame::Kind::kDictionary}, {"array", Frame::Kind::kArray},
                     {"string", Frame::Kind::kString},   {"integer", Frame::Kind::kInteger},
                     {"data", Frame::Kind::kData},       {"true", Frame::Kind::kTrue},
                     {"false", Frame::Kind::kFalse}};
    for (const auto& known : kElements) {
        if (std::strcmp(known.name, name) != 0)
            continue;
        bool base64 = false;
        if (!ReadAttributes(name, attributes, known.kind == Frame::Kind::kString, false, base64))
            return;
        Frame frame(known.kind);
        frame.base64 = base64;
        if (known.kind == Frame::Kind::kDictionary || known.kind == Frame::Kind::kArray) {
            // The level is raised on opening and lowered again in End, so the limit applies to
            // nesting and not to the number of containers.
            if (++mDepth > Preferences::kMaxDepth)
                return Stop("values nest deeper than " + std::to_string(Preferences::kMaxDepth) + " levels");
            // A dictionary frame keeps its default value, which End and AddValue use as a
            // dictionary; an array has to be set up.
            if (known.kind == Frame::Kind::kArray)
                frame.value = PreferenceValue::MakeArray({});
        }
        mStack.push_back(std::move(frame));
        return;
    }
    Stop("unknown element <" + std::string(name) + ">");
}

void Reader::Text(const char* text, int length) {
    if (Failed() || mStack.empty())
        return;
    Frame& frame = mStack.back();
    const std::string_view part(text, static_cast<size_t>(length));
    switch (frame.kind) {
    case Frame::Kind::kKey:
    case Frame::Kind::kString:
    case Frame::Kind::kInteger:
    case Frame::Kind::kData:
        // expat may split one run of characters over several calls, so the text is gathered here
        // and interpreted only in End.
        frame.text.append(part);
        return;
    default:
        // Indentation between elements arrives as text too, so white space is let through in
        // containers and in <true/> or <false/>.
        if (!IsBlank(part))
            Stop("text outside a value");
    }
}

// Yields the bytes of a key or string, decoded if the element was marked base64. On false Stop has
// already been called, so the caller just returns.
bool Reader::FinishText(Frame& frame, std::string& bytes) {
    if (!frame.base64) {
        bytes = std::move(frame.text);
        return true;
    }
    std::vector<uint8_t> decoded;
    if (!DecodeBase64(frame.text, decoded)) {
        Stop("bad base64 text");
        return false;
    }
    bytes.assign(decoded.begin(), decoded.end());
    return true;
}

// Expects the finished frame to be popped already, so that the top of the stack is the container
// receiving the value.
void Reader::AddValue(PreferenceValue value) {
    Frame& parent = mStack.back();
    if (parent.kind == Frame::Kind::kDocument) {
        // Start admits only <dict> below the document, so the value is a dictionary here.
        mValues = std::move(*value.AsDictionary());
        parent.hasDictionary = true;
    } else if (parent.kind == Frame::Kind::kArray) {
        parent.value.AsArray()->push_back(std::move(value));
    } else {
        // End has refused duplicate keys before this point, so emplace does insert.
        parent.value.AsDictionary()->emplace(std::move(*parent.pendingKey), std::move(value));
        // Moving the string out leaves the optional set; without the reset the next <key> would be
        // taken for a value.
        parent.pendingKey.reset();
    }
}

void Reader::End() {
    if (Failed())
        return;
    // The frame is moved out before the pop destroys it; from here on mStack.back() is the parent.
    Frame frame = std::move(mStack.back());
    mStack.pop_back();
    std::string bytes;
    switch (frame.kind) {
    case Frame::Kind::kDocument:
        if (!frame.hasDictionary)
            Stop("<preferences> holds no <dict>");
        return;
    case Frame::Kind::kKey: {
        if (!FinishText(frame, bytes))
            return;
        const PreferenceValue::Dictionary& siblings = *mStack.back().value.AsDictionary();
        // Keys are compared after decoding, so a plain "Name" and a base64 "TmFtZQ==" count as the
        // same key.
        if (siblings.count(bytes) != 0)
            return Stop("the key \"" + bytes + "\" appears twice");
        mStack.back().pendingKey = std::move(bytes);
        return;
    }
    case Frame::Kind::kDictionary:
        // A key read last, with no value after it, is still pending when the dictionary closes.
        if (frame.pendingKey)
            return Stop("the key \"" + *frame.pendingKey + "\" has no value");
        --mDepth;
        return AddValue(std::move(frame.value));
    case Frame::Kind::kArray:
        --mDepth;
        return AddValue(std::move(frame.value));
    case Frame::Kind::kString:
        if (FinishText(frame, bytes))
            AddValue(PreferenceValue::MakeString(std::move(bytes)));
        return;
    case Frame::Kind::kInteger: {
        int32_t number = 0;
        if (!ParseInteger(frame.text, number))
            return Stop("\"" + frame.text + "\" is not a 32-bit integer");
        return AddValue(PreferenceValue::MakeInteger(number));
    }
    case Frame::Kind::kData: {
        std::vector<uint8_t> data;
        if (!DecodeBase64(frame.text, data))
            return Stop("bad base64 data");
        return AddValue(PreferenceValue::MakeData(std::move(data)));
    }
    case Frame::Kind::kTrue:
    case Frame::Kind::kFalse:
        return AddValue(PreferenceValue::MakeBoolean(frame.kind == Frame::Kind::kTrue));
    }
}

// The context is the Reader registered with XML_SetUserData; this and the next three functions
// only pass expat's calls on to it.
void XMLCALL OnStart(void* context, const XML_Char* name, const XML_Char** attributes) {
    static_cast<Reader*>(context)->Start(name, attributes);
}

void XMLCALL OnEnd(void* context, const XML_Char*) {
    static_cast<Reader*>(context)->End();
}

void XMLCALL OnText(void* context, const XML_Char* text, int length) {
    static_cast<Reader*>(context)->Text(text, length);
}

void XMLCALL OnDoctype(void* context, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<Reader*>(context)->RefuseDoctype();
}

} // namespace

// Gathers four six-bit digits into 24 bits and emits up to three bytes: "AAEC" gives 0, 1, 2 and
// "AQ==" gives the single byte 1. Empty text succeeds with no bytes.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    uint32_t group = 0;
    // Padding signs are counted here as well, so a complete text always ends on a multiple of
    // four.
    size_t digits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (IsSpace(c))
            continue;
        if (c == '=') {
            // Padding only completes the last group, after at least two digits.
            if (digits % 4 < 2)
                return false;
            ++padding;
            ++digits;
            // Shifting in zero bits keeps the real digits at the top of the group, where the first
            // byte is taken from bits 16 to 23.
            group <<= 6;
        } else {
            const int digit = DecodeDigit(c);
            // A digit after padding is refused, so nothing can follow a padded group.
            if (digit < 0 || padding > 0)
                return false;
            group = (group << 6) | static_cast<uint32_t>(digit);
            ++digits;
        }
        if (digits % 4 == 0) {
            out.push_back(static_cast<uint8_t>(group >> 16));
            if (padding < 2)
                out.push_back(static_cast<uint8_t>(group >> 8));
            if (padding < 1)
                out.push_back(static_cast<uint8_t>(group));
            group = 0;
        }
    }
    if (digits % 4 != 0)
        return false;
    bytes = std::move(out);
    return true;
}

bool ParsePreferences(std::string_view text, PreferenceValue::Dictionary& values, std::string& failure) {
    // XML_Parse takes the length as an int, so a longer text must be turned away before the cast.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        failure = "the file is too large";
        return false;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        failure = "out of memory";
        return false;
    }
    Reader reader(parser);
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    const XML_Status status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    bool ok = status == XML_STATUS_OK && !reader.Failed();
    if (!ok) {
        // After a stop by the Reader, expat itself would only report an aborted parse, so the
        // Reader's message goes first. Both texts are built before the parser is freed.
        failure = reader.Failed() ? reader.Failure()
                                  : "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                                        XML_ErrorString(XML_GetErrorCode(parser));
    } else {
        values = reader.TakeValues();
    }
    XML_ParserFree(parser);
    return ok;
}

} // namespace vx::host::internal
