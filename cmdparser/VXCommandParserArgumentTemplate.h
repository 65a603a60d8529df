#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserCommand.h"

// Declarative argument specifications: a command describes its positional arguments and options with
// template texts and typed destinations, converts its arguments through that description and builds its
// help text from it.
namespace nVXCommandParser {

class cIBaseParser;

// The low 14 bits give the kind; kArgArray marks a list of values of the kind, kArgRepeated (which
// includes kArgArray) a repeated argument ("...").
using tArgType = uint32_t;
inline constexpr tArgType kArgKindMask = 0x3FFF;
inline constexpr tArgType kArgArray = 0x4000;
inline constexpr tArgType kArgRepeated = 0xC000;
enum : tArgType {
    kArgInvalid = 0,
    kArgBool = 1,
    kArgInt = 2,
    kArgFloat = 3,
    kArgDouble = 4,
    kArgCString = 5,
    kArgString = 6,
    kArgVector2 = 7,
    kArgVector3 = 8,
    kArgVector4 = 9,
    kArgColorRGB = 10,
    kArgColorRGBA = 11,
    kArgColorARGB = 12,
    kArgFirstEnum = 13,
};

// One entry of an enumeration table; a table ends with an entry whose name is null.
struct cEnumParseInfo {
    const char* mName;
    int32_t mValue;
};

// Names of an enumeration, sorted by length and then by their bytes from the last to the first.
class cParseEnum {
public:
    explicit cParseEnum(const cEnumParseInfo* table);
    // The value, or cError "Unknown enum '%s'" naming the whole text.
    int32_t ParseEnum(const char* text) const;
    int32_t ParseEnum(const char* text, uint32_t length) const;
    bool ParseEnumSuccess(const char* text, int32_t& value) const;
    bool ParseEnumSuccess(const char* text, uint32_t length, int32_t& value) const;
    const std::vector<std::pair<std::string, int32_t>>& Entries() const { return mEntries; }

private:
    std::vector<std::pair<std::string, int32_t>> mEntries;
};

// The order of enumeration names and macro definitions: by length, then bytes from last to first.
struct cLessEnumValuePair {
    bool operator()(const std::pair<std::string, int32_t>& a, const std::pair<std::string, int32_t>& b) const;
};

struct cArgInfo {
    tArgType mType = kArgInvalid;
    std::string mName;
    void* mDestination = nullptr; // may be null: the value is read and dropped
    bool mRequired = true;
    int32_t mPresenceBit = -1;
};

struct cOptionsSpec {
    std::string mName; // without its "-"
    std::string mDescription;
    std::vector<cArgInfo> mArguments;
    int32_t mPresenceBit = -1;
};

struct cEnumSpec {
    cEnumSpec(const char* typeName, const cEnumParseInfo* table)
        : mTypeName(typeName), mParser(table), mTable(table) {}
    std::string mTypeName;
    cParseEnum mParser;
    const cEnumParseInfo* mTable;
};

// Destinations by kind: bool*, int32_t*, float*, double*, const char** (cstr, pointing into the
// arguments), std::string* (string), float[2], float[3], float[4] (vectors, colours red-green-blue[-alpha]
// or alpha-red-green-blue), int32_t* (enumerations). Lists (array or repeated arguments): std::vector<bool>,
// std::vector<int32_t>, std::vector<float>, std::vector<double>, std::vector<const char*>,
// std::vector<std::string>, std::vector<std::array<float, N>> for vectors and colours.
class cArgumentSpec {
public:
    // Results of ConstructSpec and Parse.
    enum : int32_t {
        kOK = 0,
        kUnbalancedBrackets = 1,
        kMisplacedEllipsis = 2,
        kHelp = 1,
        kNotEnoughArguments = 2,
        kTooManyArguments = 3,
        kBadArgumentType = 4,
        kUnknownOption = 5,
        kUnknownEnumValue = 6,
    };

    explicit cArgumentSpec(bool acceptsHelp);

    // The brief description, then entries until a null text: ":type" followed by a cEnumParseInfo table,
    // or a template followed by its destinations (and presence bits) and a description.
    int32_t ConstructSpec(const char* brief, ...);
    // Converts the arguments; throws cError with the message when the result is not 0.
    void Parse(cIArguments* arguments, cIBaseParser* parser);
    // The first text is the command name. Returns a result code; the message tells what went wrong.
    int32_t Parse(int32_t count, const char* const* texts, cIBaseParser* parser);

    const std::string& HelpString(const char* commandName, tCommandHelpType type);
    void CreateHelpString(const char* commandName, std::string& out, tCommandHelpType type) const;
    const char* NameFromArgType(tArgType type) const;
    tArgType ArgTypeFromName(const char* text) const;

    const std::string& Message() const { return mMessage; }

    std::string mName;
    std::string mBrief;
    std::string mDescription;
    std::vector<cArgInfo> mArguments;
    std::vector<cOptionsSpec> mOptions;
    std::vector<cEnumSpec> mEnums;
    bool mAcceptsHelp;
    // Bit n is set when an argument or option with presence bit n was given in the last parse.
    uint32_t mPresenceMask = 0;

private:
    int32_t ReadTemplate(const char* text, va_list* arguments);
    int32_t ParseOption(int32_t count, const char* const* texts, int32_t& index, cIBaseParser* parser);
    int32_t Convert(const cArgInfo& info, const char* text, cIBaseParser* parser);
    int32_t ConvertElement(tArgType kind, void* list, const char* text, cIBaseParser* parser);
    void SetMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ArgumentLine(const std::vector<cArgInfo>& arguments, bool html, std::string& out) const;
    void MarkPresent(int32_t bit);

    std::string mMessage;
    // Texts split for list conversions, kept so that cstr elements outlive the parse.
    std::list<cArguments> mElementTexts;
};

} // namespace nVXCommandParser
