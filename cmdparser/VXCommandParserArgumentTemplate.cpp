/*
 * Turns a printf-like call into a table of typed arguments and options, then fills the caller's
 * variables from command texts by that table. ConstructSpec reads the variable arguments, and
 * ReadTemplate turns a template text into cArgInfo records holding raw destination pointers, so
 * those variables must outlive later parses. Parse walks the texts, hands options to ParseOption
 * and converts values through Convert, which passes list values on to ConvertElement. The help
 * functions build their text from the same records. mMessage is shared between both uses: it holds
 * the outcome of the last parse, or the help text once that was requested.
 */
#include "cmdparser/VXCommandParserArgumentTemplate.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserIBaseParser.h"
#include "cmdparser/VXCommandParserNames.h"
#include "shell/Win32RunTime.h"
#include "text/KJNumberText.h"

namespace nVXCommandParser {

namespace {

// Specification messages are formatted into at most this many bytes.
constexpr size_t kMessageCapacity = 1024;

struct tKindName {
    const char* mTemplateName;
    tArgType mKind;
};

// Several spellings may map to one kind. ArgTypeFromName searches this table before the
// enumeration types, so an enumeration that shares a name with an entry here cannot be reached.
constexpr tKindName kTemplateNames[] = {
    {"bool", kArgBool},          {"%b", kArgBool},           {"int", kArgInt},         {"%d", kArgInt},
    {"float", kArgFloat},        {"%f", kArgFloat},          {"%g", kArgFloat},        {"double", kArgDouble},
    {"cstr", kArgCString},       {"cstring", kArgCString},   {"%s", kArgCString},      {"string", kArgString},
    {"vector2", kArgVector2},    {"vector3", kArgVector3},   {"vector4", kArgVector4}, {"colorRGB", kArgColorRGB},
    {"colorRGBA", kArgColorRGBA}, {"colorARGB", kArgColorARGB},
};

// Indexed directly by kind from kArgInvalid (0) to kArgColorARGB (12), so the order and the count
// of 13 must follow the tArgType enum. A kind added before kArgFirstEnum needs an entry here too.
constexpr const char* kHelpNames[] = {"invalid", "bool",    "int",     "float",   "double", "string", "string",
                                      "vector2", "vector3", "vector4", "rgb",     "rgba",   "rgba"};

// The letter test keeps negative numbers usable as values: "-5" is a value, "-x" an option. An
// empty text is fine, since the second character is read only after a '-'.
bool IsOptionText(const char* text) {
    return text[0] == '-' && IsLetter(text[1]);
}

// A final newline does not produce an extra empty line, but empty lines in between are kept:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty()) {
        return lines;
    }
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (start == text.size()) {
            break;
        }
    }
    return lines;
}

// The list arrives as void*, so T must be exactly the element type of the caller's vector. Callers
// therefore name T explicitly where the value has another type, as with const char* text going
// into a std::string list.
template <class T> void Append(void* list, const T& value) {
    if (list != nullptr) {
        static_cast<std::vector<T>*>(list)->push_back(value);
    }
}

template <size_t N, class Vector> std::array<float, N> ToArray(const Vector& vector) {
    std::array<float, N> result{};
    for (size_t i = 0; i < N; ++i) {
        result[i] = vector[static_cast<int>(i)];
    }
    return result;
}

// Copies through a plain float array, so nothing is assumed about the memory layout of the vector
// class. The destination must have room for N floats.
template <size_t N, class Vector> void Store(void* destination, const Vector& vector) {
    if (destination != nullptr) {
        auto values = ToArray<N>(vector);
        std::memcpy(destination, values.data(), sizeof(float) * N);
    }
}

} // namespace

// cParseEnum

bool cLessEnumValuePair::operator()(const std::pair<std::string, int32_t>& a,
                                    const std::pair<std::string, int32_t>& b) const {
    // Length decides first, so "on" sorts before "off" although 'f' is less than 'n'.
    if (a.first.size() != b.first.size()) {
        return a.first.size() < b.first.size();
    }
    // Names of equal length are compared from the last byte: "bbc" comes before "abd" because 'c'
    // is less than 'd'. The unsigned casts give the same order whether or not char is signed on
    // the platform.
    for (size_t i = a.first.size(); i-- > 0;) {
        if (a.first[i] != b.first[i]) {
            return static_cast<unsigned char>(a.first[i]) < static_cast<unsigned char>(b.first[i]);
        }
    }
    // Equal names must compare as not less; std::stable_sort and std::lower_bound both depend on
    // this.
    return false;
}

cParseEnum::cParseEnum(const cEnumParseInfo* table) {
    for (const cEnumParseInfo* entry = table; entry != nullptr && entry->mName != nullptr; ++entry) {
        mEntries.emplace_back(entry->mName, entry->mValue);
    }
    // The stable sort keeps duplicate names in table order and lower_bound finds the first of
    // them, so with {"a", 1}, {"a", 2} the name "a" gives 1.
    std::stable_sort(mEntries.begin(), mEntries.end(), cLessEnumValuePair());
}

// Binary search with the comparison used for sorting. Matching is case-sensitive, unlike that of
// type and option names, and value is left untouched when the name is not found. The text needs no
// terminator within or after its length bytes.
bool cParseEnum::ParseEnumSuccess(const char* text, uint32_t length, int32_t& value) const {
    std::pair<std::string, int32_t> key(std::string(text, length), 0);
    auto found = std::lower_bound(mEntries.begin(), mEntries.end(), key, cLessEnumValuePair());
    if (found == mEntries.end() || found->first != key.first) {
        return false;
    }
    value = found->second;
    return true;
}

bool cParseEnum::ParseEnumSuccess(const char* text, int32_t& value) const {
    return ParseEnumSuccess(text, static_cast<uint32_t>(std::strlen(text)), value);
}

int32_t cParseEnum::ParseEnum(const char* text, uint32_t length) const {
    int32_t value = 0;
    if (!ParseEnumSuccess(text, length, value)) {
        // The precision limits the output to length bytes, because the text may continue past the
        // name or lack a terminator there.
        throw cError("Unknown enum '%.*s'", int(length), text);
    }
    return value;
}

int32_t cParseEnum::ParseEnum(const char* text) const {
    return ParseEnum(text, static_cast<uint32_t>(std::strlen(text)));
}

// cArgumentSpec

cArgumentSpec::cArgumentSpec(bool acceptsHelp) : mAcceptsHelp(acceptsHelp), mMessage("no error") {}

// Longer messages are cut to 1023 characters and a terminator. A formatting failure leaves an
// empty message instead of an undefined buffer.
void cArgumentSpec::SetMessage(const char* format, ...) {
    char buffer[kMessageCapacity];
    va_list arguments;
    va_start(arguments, format);
    if (std::vsnprintf(buffer, sizeof(buffer), format, arguments) < 0) {
        buffer[0] = '\0';
    }
    va_end(arguments);
    mMessage = buffer;
}

// The entry texts alone determine how many further arguments are read and with which types, so the
// call must match them exactly and end with a null pointer. Reading stops at the first bad
// template, and entries accepted before it stay in the specification.
int32_t cArgumentSpec::ConstructSpec(const char* brief, ...) {
    mBrief = brief != nullptr ? brief : "";
    mDescription.clear();
    mArguments.clear();
    mOptions.clear();
    mEnums.clear();
    mMessage = "no error";
    va_list arguments;
    va_start(arguments, brief);
    int32_t result = kOK;
    for (;;) {
        const char* entry = va_arg(arguments, const char*);
        if (entry == nullptr) {
            break;
        }
        if (entry[0] == ':') {
            const auto* table = va_arg(arguments, const cEnumParseInfo*);
            // An enumeration has to be declared before the templates that use it, because
            // ReadTemplate resolves type names at once. The table pointer is kept for the help
            // text, so the table must outlive this object.
            mEnums.emplace_back(entry + 1, table);
            continue;
        }
        result = ReadTemplate(entry, &arguments);
        if (result != kOK) {
            break;
        }
    }
    va_end(arguments);
    return result;
}

// Takes the variable arguments in text order: for an option marked '^' its presence bit, then for
// each argument a destination and, if marked '^', a bit, and finally the description. The list is
// passed by pointer so that ConstructSpec continues behind what was consumed here.
int32_t cArgumentSpec::ReadTemplate(const char* text, va_list* arguments) {
    std::vector<std::string> tokens;
    uint32_t length = 0;
    for (const char* token = FirstToken(length, text); token != nullptr; token = FirstToken(length, token + length)) {
        tokens.emplace_back(token, length);
    }
    bool isOption = !tokens.empty() && IsOptionText(tokens[0].c_str());
    cOptionsSpec option;
    std::vector<cArgInfo> list;
    size_t first = 0;
    if (isOption) {
        option.mName = tokens[0].substr(1);
        // For "-speed^" the name becomes "speed" and the next variable argument is its presence
        // bit.
        if (!option.mName.empty() && option.mName.back() == '^') {
            option.mName.pop_back();
            option.mPresenceBit = va_arg(*arguments, int);
        }
        first = 1;
    }
    int depth = 0;
    bool unbalanced = false;
    bool misplacedEllipsis = false;
    for (size_t i = first; i < tokens.size(); ++i) {
        std::string token = tokens[i];
        // The ellipsis takes no variable argument. It must be a token of its own at the very end,
        // so brackets close before it, as in "[<n:int>] ...".
        if (token == "...") {
            if (list.empty() || i + 1 != tokens.size()) {
                misplacedEllipsis = true;
            } else {
                list.back().mType |= kArgRepeated;
            }
            continue;
        }
        cArgInfo info;
        size_t opened = 0;
        // The marks are peeled from the outside in. "[<size:int>^]" loses "[", then "]", then "^",
        // then the angle brackets, leaving "size:int", which is split into name and type. List
        // types need the angle brackets: in a bare "v:int[]" the last "]" would count as a closing
        // bracket and make the template unbalanced.
        while (opened < token.size() && token[opened] == '[') {
            ++opened;
        }
        token.erase(0, opened);
        size_t closed = 0;
        while (!token.empty() && token.back() == ']') {
            token.pop_back();
            ++closed;
        }
        bool presence = !token.empty() && token.back() == '^';
        if (presence) {
            token.pop_back();
        }
        depth += static_cast<int>(opened);
        // Only the argument directly behind an opening bracket is optional. In "[<x:int> <y:int>]"
        // x may be left out, but y stays required, so once x is given y must follow.
        info.mRequired = opened == 0;
        if (token.size() >= 2 && token.front() == '<' && token.back() == '>') {
            token = token.substr(1, token.size() - 2);
        }
        std::string typeName = token;
        size_t colon = token.find(':');
        if (colon != std::string::npos) {
            info.mName = token.substr(0, colon);
            typeName = token.substr(colon + 1);
        }
        // An unknown type name is not reported here; it is stored as kArgInvalid and makes Convert
        // fail when a value for it arrives.
        info.mType = ArgTypeFromName(typeName.c_str());
        info.mDestination = va_arg(*arguments, void*);
        if (presence) {
            info.mPresenceBit = va_arg(*arguments, int);
        }
        list.push_back(info);
        depth -= static_cast<int>(closed);
        // Checked after each token, because a final depth of 0 is not enough: "<a:int>] [<b:int>"
        // ends at 0 but passes through -1.
        if (depth < 0) {
            unbalanced = true;
        }
    }
    // Read for positional templates as well, so a caller without a description still has to pass
    // null or "". Otherwise the next template text would be taken as the description.
    const char* description = va_arg(*arguments, const char*);
    if (depth != 0 || unbalanced) {
        return kUnbalancedBrackets;
    }
    if (misplacedEllipsis) {
        return kMisplacedEllipsis;
    }
    if (isOption) {
        option.mArguments = std::move(list);
        option.mDescription = description != nullptr ? description : "";
        mOptions.push_back(std::move(option));
    } else {
        // Positional templates add up: a second one continues the argument list of the first, and
        // its description starts on a new line.
        mArguments.insert(mArguments.end(), list.begin(), list.end());
        if (description != nullptr && *description != '\0') {
            if (!mDescription.empty() && mDescription.back() != '\n') {
                mDescription += "\n";
            }
            mDescription += description;
        }
    }
    return kOK;
}

void cArgumentSpec::Parse(cIArguments* arguments, cIBaseParser* parser) {
    int32_t count = 0;
    const char* const* texts = nullptr;
    arguments->AsArgV(count, texts);
    // A help request is a nonzero result too, so it throws as well, with the help text as the
    // error's message.
    if (Parse(count, texts, parser) != kOK) {
        throw cError::FromText(mMessage);
    }
}

void cArgumentSpec::MarkPresent(int32_t bit) {
    // The default bit -1 means that presence is not tracked. The range check also keeps the shift
    // defined, since shifting a 32-bit value by 32 or more is not.
    if (bit >= 0 && bit < 32) {
        mPresenceMask |= 1u << bit;
    }
}

int32_t cArgumentSpec::Parse(int32_t count, const char* const* texts, cIBaseParser* parser) {
    mMessage = "no error";
    mPresenceMask = 0;
    // Ends the life of the split texts of the previous parse, so const char* elements stored in
    // lists by that parse must not be used after this.
    mElementTexts.clear();
    size_t positional = 0;
    int32_t index = 1;
    while (index < count) {
        const char* text = texts[index];
        if (IsOptionText(text)) {
            int32_t result = ParseOption(count, texts, index, parser);
            // The help text replaces the message, and kHelp then leaves through the check below.
            // Values converted before the help option have already been stored.
            if (result == kHelp) {
                CreateHelpString(texts[0], mMessage, kHelpPlainText);
            }
            if (result != kOK) {
                return result;
            }
            // ParseOption has already moved index past the option and the values it took.
            continue;
        }
        if (positional >= mArguments.size()) {
            SetMessage("Too many default arguments (expecting at most %d)\n", int(mArguments.size()));
            return kTooManyArguments;
        }
        int32_t result = Convert(mArguments[positional], text, parser);
        if (result != kOK) {
            return result;
        }
        ++positional;
        ++index;
    }
    // Testing the first unfilled argument is enough. With "<a:int> [<b:int> <c:int>]" one value is
    // accepted, since b is optional; two values fail, since c is required after b; three are
    // accepted.
    if (positional < mArguments.size() && mArguments[positional].mRequired) {
        mMessage = "Not enough arguments";
        return kNotEnoughArguments;
    }
    return kOK;
}

int32_t cArgumentSpec::ParseOption(int32_t count, const char* const* texts, int32_t& index, cIBaseParser* parser) {
    const char* name = texts[index] + 1;
    // Tested before the declared options, so while help is accepted a declared option named "h" or
    // "help" is never reached. Without it both names go through the normal lookup.
    if (mAcceptsHelp && (stricmp(name, "help") == 0 || stricmp(name, "h") == 0)) {
        return kHelp;
    }
    auto option = std::find_if(mOptions.begin(), mOptions.end(),
                               [name](const cOptionsSpec& spec) { return stricmp(spec.mName.c_str(), name) == 0; });
    if (option == mOptions.end()) {
        SetMessage("Unknown option '%s'", name);
        return kUnknownOption;
    }
    // Set before the values are read, so the bit records that the option was given even if its
    // values then fail to convert.
    MarkPresent(option->mPresenceBit);
    ++index;
    size_t taken = 0;
    int32_t result = kOK;
    // Values end at the next option text, so a value that starts with '-' and a letter cannot be
    // given here, while "-5" can.
    while (taken < option->mArguments.size() && index < count && !IsOptionText(texts[index])) {
        const cArgInfo& info = option->mArguments[taken];
        // Compared with the whole constant because kArgRepeated contains the kArgArray bit: a
        // plain list gives 0x4000 here, not 0xC000. The loop takes the texts up to the next
        // option, including ones meant as positional arguments. At least one text is available at
        // this point, so the argument counts as filled.
        if ((info.mType & kArgRepeated) == kArgRepeated && taken + 1 == option->mArguments.size()) {
            while (index < count && !IsOptionText(texts[index]) && result == kOK) {
                result = Convert(info, texts[index], parser);
                ++index;
            }
            ++taken;
            break;
        }
        result = Convert(info, texts[index], parser);
        if (result != kOK) {
            break;
        }
        ++index;
        ++taken;
    }
    if (result == kOK && taken < option->mArguments.size() && option->mArguments[taken].mRequired) {
        int needed = 0;
        // Counts just the unbroken run of required arguments, since an optional one after it may
        // end the list. With two required values and none given the message asks for at least 2
        // more.
        for (size_t i = taken; i < option->mArguments.size() && option->mArguments[i].mRequired; ++i) {
            ++needed;
        }
        SetMessage("Not enough arguments: expecting at least %d more", needed);
        result = kNotEnoughArguments;
    }
    if (result != kOK) {
        mMessage += " in -";
        mMessage += option->mName;
    }
    return result;
}

// Destinations are untyped, so the declared kind alone selects the cast and the size of the write;
// a variable of another type would be overwritten wrongly. A null destination still has its text
// converted, so errors are reported for it too.
int32_t cArgumentSpec::Convert(const cArgInfo& info, const char* text, cIBaseParser* parser) {
    MarkPresent(info.mPresenceBit);
    tArgType kind = info.mType & kArgKindMask;
    if ((info.mType & kArgArray) != 0) {
        if (kind == kArgInvalid || kind >= kArgFirstEnum) {
            SetMessage("Unknown vector arg type %d", int(kind));
            return kBadArgumentType;
        }
        // A std::list does not move its elements when it grows, so texts split for earlier values
        // keep their addresses.
        cArguments& elements = mElementTexts.emplace_back();
        // One text can add several elements, also for a repeated argument. Elements are appended
        // to the caller's vector, which is not cleared first, so a second parse adds to the
        // results of the first.
        elements.SplitIntoArguments(text, false, false);
        for (int32_t i = 0; i < elements.NumArguments(); ++i) {
            ConvertElement(kind, info.mDestination, elements[i], parser);
        }
        return kOK;
    }
    void* destination = info.mDestination;
    switch (kind) {
    case kArgBool: {
        bool value = parser != nullptr ? parser->ParseBoolExpression(text) : KJAtoi64A(text) != 0;
        if (destination != nullptr) {
            *static_cast<bool*>(destination) = value;
        }
        return kOK;
    }
    case kArgInt: {
        int32_t value = parser != nullptr ? parser->ParseIntExpression(text) : static_cast<int32_t>(KJAtoi64A(text));
        if (destination != nullptr) {
            *static_cast<int32_t*>(destination) = value;
        }
        return kOK;
    }
    case kArgFloat:
    case kArgDouble: {
        float value = parser != nullptr ? parser->ParseFloatExpression(text) : static_cast<float>(KJAtofA(text));
        if (destination != nullptr) {
            if (kind == kArgFloat) {
                *static_cast<float*>(destination) = value;
            } else {
                *static_cast<double*>(destination) = value;
            }
        }
        return kOK;
    }
    case kArgCString:
        // Stores the pointer and not a copy, so the value is valid only as long as the caller's
        // argument text.
        if (destination != nullptr) {
            *static_cast<const char**>(destination) = text;
        }
        return kOK;
    case kArgString:
        if (destination != nullptr) {
            *static_cast<std::string*>(destination) = text;
        }
        return kOK;
    case kArgVector2:
    case kArgVector3:
    case kArgVector4:
    case kArgColorRGB:
    case kArgColorRGBA:
    case kArgColorARGB:
        // These need expressions; without a parser nothing is stored.
        if (parser == nullptr) {
            // This still counts as success and the presence bit is already set, so a set bit does
            // not prove that the destination was written.
            return kOK;
        }
        switch (kind) {
        case kArgVector2: Store<2>(destination, parser->ParseVector2Expression(text, 1)); break;
        case kArgVector3: Store<3>(destination, parser->ParseVector3Expression(text, 1)); break;
        case kArgVector4: Store<4>(destination, parser->ParseVector4Expression(text, 1)); break;
        case kArgColorRGB: Store<3>(destination, parser->ParseRGBExpression(text)); break;
        case kArgColorRGBA: Store<4>(destination, parser->ParseRGBAExpression(text)); break;
        default: Store<4>(destination, parser->ParseRGBAExpressionAsARGB(text)); break;
        }
        return kOK;
    default:
        break;
    }
    // The lower bound must be tested first, because the subtraction is unsigned and would wrap for
    // smaller kinds. The second declared enumeration has kind 14 and so uses index 1.
    if (kind >= kArgFirstEnum && kind - kArgFirstEnum < mEnums.size()) {
        const cEnumSpec& spec = mEnums[kind - kArgFirstEnum];
        int32_t value = 0;
        if (!spec.mParser.ParseEnumSuccess(text, value)) {
            SetMessage("Unknown enum '%s' of type %s", text, spec.mTypeName.c_str());
            return kUnknownEnumValue;
        }
        if (destination != nullptr) {
            *static_cast<int32_t*>(destination) = value;
        }
        return kOK;
    }
    SetMessage("Unknown arg type %d", int(kind));
    return kBadArgumentType;
}

// Convert has already refused invalid and enumeration kinds, so the outer default sees just
// vectors and colours, and the inner default is kArgColorARGB.
int32_t cArgumentSpec::ConvertElement(tArgType kind, void* list, const char* text, cIBaseParser* parser) {
    switch (kind) {
    case kArgBool: {
        bool value = parser != nullptr ? parser->ParseBoolExpression(text) : KJAtoi64A(text) != 0;
        if (list != nullptr) {
            static_cast<std::vector<bool>*>(list)->push_back(value);
        }
        break;
    }
    case kArgInt:
        Append<int32_t>(list, parser != nullptr ? parser->ParseIntExpression(text)
                                                : static_cast<int32_t>(KJAtoi64A(text)));
        break;
    case kArgFloat:
        Append<float>(list, parser != nullptr ? parser->ParseFloatExpression(text) : static_cast<float>(KJAtofA(text)));
        break;
    case kArgDouble:
        Append<double>(list, parser != nullptr ? double(parser->ParseFloatExpression(text)) : KJAtofA(text));
        break;
    case kArgCString: Append<const char*>(list, text); break;
    case kArgString: Append<std::string>(list, text); break;
    default:
        // Without a parser these elements are skipped, so the list can end up shorter than the
        // number of texts.
        if (parser == nullptr) {
            break;
        }
        switch (kind) {
        case kArgVector2: Append(list, ToArray<2>(parser->ParseVector2Expression(text, 1))); break;
        case kArgVector3: Append(list, ToArray<3>(parser->ParseVector3Expression(text, 1))); break;
        case kArgVector4: Append(list, ToArray<4>(parser->ParseVector4Expression(text, 1))); break;
        case kArgColorRGB: Append(list, ToArray<3>(parser->ParseRGBExpression(text))); break;
        case kArgColorRGBA: Append(list, ToArray<4>(parser->ParseRGBAExpression(text))); break;
        default: Append(list, ToArray<4>(parser->ParseRGBAExpressionAsARGB(text))); break;
        }
        break;
    }
    return kOK;
}

const char* cArgumentSpec::NameFromArgType(tArgType type) const {
    // One shared text until the next call.
    static std::string sName;
    tArgType kind = type & kArgKindMask;
    if (kind < kArgFirstEnum) {
        sName = kHelpNames[kind];
    } else if (kind - kArgFirstEnum < mEnums.size()) {
        sName = mEnums[kind - kArgFirstEnum].mTypeName;
    } else {
        sName = "unknown";
    }
    // Repeated arguments get no "[]", because ArgumentLine writes " ..." behind them instead.
    if ((type & kArgArray) != 0 && (type & kArgRepeated) != kArgRepeated) {
        sName += "[]";
    }
    return sName.c_str();
}

// Names are compared without regard to case. "int[]" loses its suffix and gives 0x4002, the int
// kind with the list flag; the flag is kept even when the name is unknown.
tArgType cArgumentSpec::ArgTypeFromName(const char* text) const {
    std::string name = text != nullptr ? text : "";
    tArgType flags = 0;
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "[]") == 0) {
        flags = kArgArray;
        name.resize(name.size() - 2);
    }
    for (const tKindName& entry : kTemplateNames) {
        if (stricmp(entry.mTemplateName, name.c_str()) == 0) {
            return entry.mKind | flags;
        }
    }
    for (size_t i = 0; i < mEnums.size(); ++i) {
        if (stricmp(mEnums[i].mTypeName.c_str(), name.c_str()) == 0) {
            // Kinds follow the order in which the enumerations were declared, so reordering mEnums
            // after templates were read would change the meaning of the stored types.
            return static_cast<tArgType>(kArgFirstEnum + i) | flags;
        }
    }
    return kArgInvalid | flags;
}

void cArgumentSpec::ArgumentLine(const std::vector<cArgInfo>& arguments, bool html, std::string& out) const {
    if (html) {
        out += "<i>";
    }
    int opened = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const cArgInfo& info = arguments[i];
        if (i != 0) {
            out += " ";
        }
        if (!info.mRequired) {
            out += "[";
            ++opened;
        }
        // Escaped in HTML, where a browser would otherwise take "<size:int>" for a tag and hide
        // it.
        out += html ? "&lt;" : "<";
        if (!info.mName.empty()) {
            out += info.mName;
            out += ":";
        }
        out += NameFromArgType(info.mType);
        out += html ? "&gt;" : ">";
        if ((info.mType & kArgRepeated) == kArgRepeated) {
            out += " ...";
        }
    }
    // Optional brackets are closed together at the end, which shows that a later optional value
    // needs the earlier ones: "[<a:int>] [<b:int>]" is printed as "[<a:int> [<b:int>]]".
    out.append(static_cast<size_t>(opened), ']');
    if (html) {
        out += "</i>";
    }
    out += "\n";
}

void cArgumentSpec::CreateHelpString(const char* commandName, std::string& out, tCommandHelpType type) const {
    // Cleared before commandName is read, so commandName must not point into out.
    out.clear();
    const std::string name = commandName != nullptr ? commandName : "";
    if (type == kHelpBrief) {
        out = name + ", " + mBrief;
        return;
    }
    if (type == kHelpPlainText) {
        out = name + " ";
        ArgumentLine(mArguments, false, out);
        for (const std::string& line : SplitLines(mDescription)) {
            out += "    " + line + "\n";
        }
        out += "\n    Options:\n";
        for (const cOptionsSpec& option : mOptions) {
            out += "    -" + option.mName + " ";
            ArgumentLine(option.mArguments, false, out);
            for (const std::string& line : SplitLines(option.mDescription)) {
                out += "        " + line + "\n";
            }
        }
        if (!mEnums.empty()) {
            out += "\n";
            for (const cEnumSpec& spec : mEnums) {
                out += "    " + spec.mTypeName + ":\n";
                // Walks the caller's table and not the sorted entries of mParser, so names appear
                // in the order in which they were declared.
                for (const cEnumParseInfo* entry = spec.mTable; entry != nullptr && entry->mName != nullptr; ++entry) {
                    out += std::string("    ") + "   " + entry->mName + "\n";
                }
            }
        }
        return;
    }
    // Types other than brief and plain text produce one HTML table row; the surrounding table has
    // to come from the caller. The anchor lets other parts of the page link to the command by
    // name.
    out = "<tr><td><a name=\"" + name + "\"></a><b>" + name + "</b> ";
    ArgumentLine(mArguments, true, out);
    out += "<br><blockquote><p>";
    for (const std::string& line : SplitLines(mDescription)) {
        out += line + "\n";
    }
    out += " Options:</p>";
    for (const cOptionsSpec& option : mOptions) {
        out += "<b>-" + option.mName + "</b> ";
        ArgumentLine(option.mArguments, true, out);
        out += "<br><blockquote>";
        for (const std::string& line : SplitLines(option.mDescription)) {
            out += line + "\n";
        }
        out += "</blockquote>";
    }
    if (!mEnums.empty()) {
        out += "\n<p>Types:</p>";
        out += "\n";
        for (const cEnumSpec& spec : mEnums) {
            out += "<p><b>" + spec.mTypeName + "</b></p><blockquote><i>";
            for (const cEnumParseInfo* entry = spec.mTable; entry != nullptr && entry->mName != nullptr; ++entry) {
                out += std::string(entry->mName) + "</br>\n";
            }
            out += "</i></blockquote>";
        }
    }
    out += "</blockquote></td></tr>";
}

const std::string& cArgumentSpec::HelpString(const char* commandName, tCommandHelpType type) {
    // Overwrites the message of the last parse, so read Message() first if it is still needed. The
    // returned reference changes with the next parse or help request.
    CreateHelpString(commandName, mMessage, type);
    return mMessage;
}

} // namespace nVXCommandParser
