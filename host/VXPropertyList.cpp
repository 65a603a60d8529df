/*
 * Builds a PreferenceValue dictionary from XML property list text while expat parses it.
 * ReadPropertyListFile loads a whole file and passes it to ParsePropertyList, which hands expat a
 * ListReader as user data. Opening tags push frames, text fills the top frame, and closing tags
 * pop a frame and add its finished value to the parent. The first failure is kept with its line
 * number and stops the parser; callbacks after that change nothing.
 */
#include "host/VXPropertyList.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <expat.h>

namespace vx::host {

namespace {

// The stack holds the open elements inside plist, outermost last to close. For a dict with key "a"
// and true, the key frame is popped into the dict frame's key, then the popped true is stored
// under "a" by Add, which clears the key for the next pair.
class ListReader {
public:
    explicit ListReader(XML_Parser parser) : mParser(parser) {}

    void Start(const char* name) {
        // expat may still report the end of an empty element after XML_StopParser, so the handlers
        // check for a failure themselves.
        if (!mFailure.empty())
            return;
        const std::string_view element = name;
        if (!mSeenRoot) {
            if (element != "plist")
                return Stop("the document is not a property list (<" + std::string(element) + ">)");
            mSeenRoot = true;
            return;
        }
        // Keys and scalars count as levels too: 511 open containers still admit a string as the
        // 512th, and nothing may open inside it. The bound also limits the recursion when the
        // finished tree is copied or destroyed.
        if (mStack.size() >= Preferences::kMaxDepth)
            return Stop("values nest too deeply");
        // A dictionary frame without a key accepts nothing but a key. Once it has one, the table
        // below applies, which lacks key, so two keys in a row fail as an unknown element.
        if (!mStack.empty() && mStack.back().kind == Kind::kDictionary && !mStack.back().key) {
            if (element != "key")
                return Stop("<" + std::string(element) + "> where a <key> belongs");
            mStack.emplace_back(Kind::kKey);
            return;
        }
        static const struct {
            const char* name;
            Kind kind;
        } kElements[] = {{"dict", Kind::kDictionary}, {"array", Kind::kArray}, {"string", Kind::kString},
                         {"integer", Kind::kInteger}, {"real", Kind::kString}, {"date", Kind::kString},
                         {"true", Kind::kTrue},       {"false", Kind::kFalse}};
        for (const auto& known : kElements) {
            if (element == known.name) {
                Frame frame(known.kind);
                if (known.kind == Kind::kArray)
                    frame.value = PreferenceValue::MakeArray({});
                mStack.push_back(std::move(frame));
                return;
            }
        }
        Stop("unknown element <" + std::string(element) + ">");
    }

    void End() {
        if (!mFailure.empty() || mStack.empty())
            return;
        Frame frame = std::move(mStack.back());
        mStack.pop_back();
        switch (frame.kind) {
        case Kind::kKey:
            // Start pushes a key frame only on top of a dictionary, so a parent is still there
            // after the pop.
            mStack.back().key = std::move(frame.text);
            return;
        case Kind::kDictionary:
            if (frame.key)
                return Stop("the key \"" + *frame.key + "\" has no value");
            return Add(std::move(frame.value));
        case Kind::kArray:
            return Add(std::move(frame.value));
        case Kind::kString:
            return Add(PreferenceValue::MakeString(std::move(frame.text)));
        case Kind::kInteger: {
            errno = 0;
            char* end = nullptr;
            const long long number = std::strtoll(frame.text.c_str(), &end, 10);
            // strtoll turns empty text into 0, hence the separate test. Leftover text is refused:
            // "12" passes, "12x" and "12 " do not, though leading spaces are skipped.
            if (frame.text.empty() || *end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
                return Stop("\"" + frame.text + "\" is not a 32-bit integer");
            return Add(PreferenceValue::MakeInteger(static_cast<int32_t>(number)));
        }
        case Kind::kTrue:
        case Kind::kFalse:
            return Add(PreferenceValue::MakeBoolean(frame.kind == Kind::kTrue));
        }
    }

    void Text(const char* text, int length) {
        if (!mFailure.empty() || mStack.empty())
            return;
        Frame& frame = mStack.back();
        // expat may split one run of text over several calls, so the pieces are appended. Text
        // directly inside other elements, such as the indentation in a dict, is dropped.
        if (frame.kind == Kind::kKey || frame.kind == Kind::kString || frame.kind == Kind::kInteger)
            frame.text.append(text, static_cast<size_t>(length));
    }

    void Stop(const std::string& text) {
        if (!mFailure.empty())
            return;
        mFailure = "line " + std::to_string(XML_GetCurrentLineNumber(mParser)) + ": " + text;
        // XML_FALSE makes the stop final. XML_Parse then returns an error, but ParsePropertyList
        // reports the text kept here instead of expat's.
        XML_StopParser(mParser, XML_FALSE);
    }

    const std::string& Failure() const { return mFailure; }
    std::optional<PreferenceValue>& Root() { return mRoot; }

private:
    enum class Kind { kDictionary, kArray, kKey, kString, kInteger, kTrue, kFalse };
    struct Frame {
        explicit Frame(Kind frameKind) : kind(frameKind) {}
        Kind kind;
        PreferenceValue value;
        std::string text;
        std::optional<std::string> key;
    };

    void Add(PreferenceValue value) {
        if (mStack.empty()) {
            if (mRoot)
                return Stop("a property list holds one value");
            mRoot = std::move(value);
            return;
        }
        Frame& parent = mStack.back();
        if (parent.kind == Kind::kArray) {
            parent.value.AsArray()->push_back(std::move(value));
        } else if (parent.kind == Kind::kDictionary) {
            // A repeated key keeps its first value.
            parent.value.AsDictionary()->emplace(std::move(*parent.key), std::move(value));
            parent.key.reset();
        } else {
            // Reached when, for example, a true closes inside a string: Start lets it open, and
            // the mistake shows only here.
            Stop("a value inside a text element");
        }
    }

    XML_Parser mParser;
    bool mSeenRoot = false;
    std::vector<Frame> mStack;
    std::optional<PreferenceValue> mRoot;
    std::string mFailure;
};

void XMLCALL OnStart(void* context, const XML_Char* name, const XML_Char**) {
    static_cast<ListReader*>(context)->Start(name);
}

void XMLCALL OnEnd(void* context, const XML_Char*) {
    static_cast<ListReader*>(context)->End();
}

void XMLCALL OnText(void* context, const XML_Char* text, int length) {
    static_cast<ListReader*>(context)->Text(text, length);
}

// Runs on an entity declaration. Refusing it keeps a small document from growing huge through
// nested entities; built-in ones such as amp need no declaration and still work.
void XMLCALL OnEntity(void* context, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
    static_cast<ListReader*>(context)->Stop("entity declarations are not allowed");
}

} // namespace

bool ParsePropertyList(std::string_view text, PreferenceValue::Dictionary& root, std::string& failure) {
    if (text.size() > Preferences::kMaxFileSize) {
        failure = "the property list is too large";
        return false;
    }
    // The encoding named here overrides the one the document declares.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        failure = "out of memory";
        return false;
    }
    ListReader reader(parser);
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    XML_SetEntityDeclHandler(parser, OnEntity);
    // The size check above keeps the cast to int in range (at most 67108864). XML_TRUE marks the
    // text as complete, so a document cut short is an error.
    const XML_Status status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    bool ok = false;
    if (!reader.Failure().empty()) {
        failure = reader.Failure();
    } else if (status != XML_STATUS_OK) {
        failure = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                  XML_ErrorString(XML_GetErrorCode(parser));
    } else if (!reader.Root() || !reader.Root()->AsDictionary()) {
        failure = "the property list holds no dictionary";
    } else {
        root = std::move(*reader.Root()->AsDictionary());
        ok = true;
    }
    XML_ParserFree(parser);
    return ok;
}

bool ReadPropertyListFile(const std::string& path, PreferenceValue::Dictionary& root, std::string& failure) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        failure = "cannot open " + path;
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg gives -1 on failure. The limit is tested before the buffer is allocated.
    if (size < 0 || static_cast<uint64_t>(size) > Preferences::kMaxFileSize) {
        failure = "cannot read " + path;
        return false;
    }
    file.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.read(text.data(), size)) {
        failure = "cannot read " + path;
        return false;
    }
    return ParsePropertyList(text, root, failure);
}

} // namespace vx::host
