/*
 * Lets scripts store typed values in one property set and read them back inside expressions. A
 * setting command takes a key and a value, turns the value text into the Any type of its kind and
 * passes both to SetValue; the matching function reads a key at the cursor, fetches the value into
 * the same Any type and returns it as a single float. The listing commands walk the set and write
 * to the parser's stream. Every command and function object holds the same raw set pointer, given
 * at registration. Numbers travel as floats both ways, so whole numbers above 16777216 may be
 * rounded.
 */
#include "family/config/QVPropertyCommands.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserCommand.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserExpression.h"
#include "files/KJPathFunctions.h"
#include "files/VXStream.h"
#include "framework/KJSysServPtr.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

using nVXCommandParser::cExpression;
using nVXCommandParser::cIArguments;
using nVXCommandParser::tCommandHelpType;
using tKey = ibasic_string<char>;

// Truncation toward zero into the unsigned range; NaN, which has no integer value, stores 0.
uint32_t ToUint32(float value) {
    // Negative results must be caught before the cast, because converting a float that does not
    // fit the target integer type is undefined in C++. A value of -5 gives 0.
    if (std::isnan(value) || value <= 0.0f) {
        return 0;
    }
    // The bound is 2^32, which a float holds exactly, while 4294967295 would itself round up to
    // it. The largest float below the bound is 4294967040, so whatever passes this test fits.
    if (value >= 4294967296.0f) {
        return 4294967295u;
    }
    // The cast drops the fraction: 3.9 becomes 3.
    return static_cast<uint32_t>(value);
}

// Truncation toward zero, saturating at both ends of the signed range; NaN stores 0.
int32_t ToSint32(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // -2^31 is exact as a float and equals INT32_MIN, so including it in the test changes no
    // result.
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    // INT32_MAX has no exact float and would round to 2147483648, one past the range, hence the
    // comparison with >=. The next lower float, 2147483520, still converts.
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

// The part every property command shares: the set, held without a reference.
class cPropertyCommand : public nVXCommandParser::cCommand {
public:
    explicit cPropertyCommand(cIVXPropertySetString* properties) : mProperties(properties) {}

protected:
    cIVXPropertySetString* mProperties;
};

// The key and value of a setting command, or null when there is no set (the count is checked first).
const char* const* KeyAndValue(cIArguments* arguments, cIVXPropertySetString* properties) {
    const char* const* values = arguments->NonSwitchArguments(2);
    return properties != nullptr ? values : nullptr;
}

class cBoolPropCommand : public cPropertyCommand {
public:
    using cPropertyCommand::cPropertyCommand;
    void Execute(cIArguments* arguments) override {
        if (const char* const* values = KeyAndValue(arguments, mProperties)) {
            // The value text is evaluated as a boolean expression, so it need not be a plain
            // literal.
            mProperties->SetValue(tKey(values[0]), AnyBoolean(mParser->ParseBoolExpression(values[1])));
        }
    }
    const char* Name() const override { return "boolProp"; }
    const char* Description(tCommandHelpType) const override { return "*<name:string> <value:bool>"; }
};

class cUintPropCommand : public cPropertyCommand {
public:
    using cPropertyCommand::cPropertyCommand;
    void Execute(cIArguments* arguments) override {
        if (const char* const* values = KeyAndValue(arguments, mProperties)) {
            // The expression is evaluated as a float before it is narrowed: 3.9 stores 3, -5
            // stores 0, and 16777217 arrives as 16777216 because a float keeps 24 significant
            // bits.
            mProperties->SetValue(tKey(values[0]),
                                  AnyUint32(ToUint32(mParser->ParseFloatExpression(values[1]))));
        }
    }
    const char* Name() const override { return "uintProp"; }
    const char* Description(tCommandHelpType) const override { return "*<name:string> <value:uint>"; }
};

// Another name for "uintProp": only Name differs, so the value is stored as an AnyUint32 and a
// negative result becomes 0. Negative numbers need "sintProp".
class cIntPropCommand : public cUintPropCommand {
public:
    using cUintPropCommand::cUintPropCommand;
    const char* Name() const override { return "intProp"; }
};

class cSintPropCommand : public cPropertyCommand {
public:
    using cPropertyCommand::cPropertyCommand;
    void Execute(cIArguments* arguments) override {
        if (const char* const* values = KeyAndValue(arguments, mProperties)) {
            // Stored as AnySint32, a different type from what "intProp" and "uintProp" store. A
            // result of -3.9 is kept as -3.
            mProperties->SetValue(tKey(values[0]),
                                  AnySint32(ToSint32(mParser->ParseFloatExpression(values[1]))));
        }
    }
    const char* Name() const override { return "sintProp"; }
    const char* Description(tCommandHelpType) const override { return "*<name:string> <value:sint>"; }
};

class cFloatPropCommand : public cPropertyCommand {
public:
    using cPropertyCommand::cPropertyCommand;
    void Execute(cIArguments* arguments) override {
        if (const char* const* values = KeyAndValue(arguments, mProperties)) {
            // The float goes in as evaluated, with none of the clamping or NaN handling of the
            // integer commands.
            mProperties->SetValue(tKey(values[0]), AnyFloat32(mParser->ParseFloatExpression(values[1])));
        }
    }
    const char* Name() const override { return "floatProp"; }
    const char* Description(tCommandHelpType) const override { return "*<name:string> <value:float>"; }
};

class cStringPropCommand : public cPropertyCommand {
public:
    using cPropertyCommand::cPropertyCommand;
    void Execute(cIArguments* arguments) override {
        if (const char* const* values = KeyAndValue(arguments, mProperties)) {
            // The argument is stored as text and never evaluated, so "1+2" stays those three
            // characters.
            mProperties->SetValue(tKey(values[0]), AnyString(values[1]));
        }
    }
    const char* Name() const override { return "stringProp"; }
    const char* Description(tCommandHelpType) const override { return "*<name:string> <value:string>"; }
};

// Writes the text as given; the caller adds the newline. The stream is reached through
// cBaseParser, so with a null parser, another parser class or no stream the line is dropped
// without an error.
void WriteLine(nVXCommandParser::cIBaseParser* parser, const std::string& line) {
    auto* base = dynamic_cast<nVXCommandParser::cBaseParser*>(parser);
    if (cIVXOStream* stream = base != nullptr ? base->OutputStream() : nullptr) {
        stream->SetKJCharStr(line.c_str());
    }
}

// The kinds "listProps" can be narrowed to.
constexpr uint32_t kInts = 1;
// Each kind is a separate bit, so several switches can be combined: "-ints" with "-bools" gives 1
// | 4 = 5.
constexpr uint32_t kFloats = 2;
constexpr uint32_t kBools = 4;
constexpr uint32_t kStrings = 8;
// No switch selects this bit, so values of other types are listed only when no kind switch is
// given.
constexpr uint32_t kOther = 16;

// Returns exactly one bit for a value. Signed and unsigned integers share kInts, so "-ints" lists
// both.
uint32_t KindOf(const cIVXAny& value) {
    switch (value.TypeID()) {
    case AnyUint32::kTypeID:
    case AnySint32::kTypeID:
        return kInts;
    case AnyFloat32::kTypeID:
        return kFloats;
    case AnyBoolean::kTypeID:
        return kBools;
    case AnyString::kTypeID:
        return kStrings;
    default:
        return kOther;
    }
}

// Formats a value for the listing. Each static_cast relies on the type id matched by its case, so
// a new case must pair the id with its own class. The buffer has room to spare: the longest
// outputs are about a dozen characters, such as "-2147483648" or "-3.40282e+38".
std::string ValueText(const cIVXAny& value) {
    char text[32];
    switch (value.TypeID()) {
    case AnyUint32::kTypeID:
        std::snprintf(text, sizeof(text), "%u", static_cast<const AnyUint32&>(value).Get());
        return text;
    case AnySint32::kTypeID:
        std::snprintf(text, sizeof(text), "%d", static_cast<const AnySint32&>(value).Get());
        return text;
    case AnyFloat32::kTypeID:
        // %g keeps six significant digits, so the listing may be shorter than the stored value:
        // 16777216 is shown as 1.67772e+07. The cast to double is the type a variadic call passes
        // anyway.
        std::snprintf(text, sizeof(text), "%g",
                      static_cast<double>(static_cast<const AnyFloat32&>(value).Get()));
        return text;
    case AnyBoolean::kTypeID:
        return static_cast<const AnyBoolean&>(value).Get() ? "true" : "false";
    case AnyString::kTypeID:
        return static_cast<const AnyString&>(value).String().ToChar();
    default:
        // A type without a case above shows its type name in parentheses in place of a value.
        return std::string("(") + value.TypeString() + ")";
    }
}

class cListPropsCommand : public cPropertyCommand {
public:
    using cPropertyCommand::cPropertyCommand;
    void Execute(cIArguments* arguments) override {
        int32_t count = 0;
        // Accepts no argument or one. values[0] is read only when count is 1, and a null pattern
        // means that no key is filtered out by name.
        const char* const* values = arguments->NonSwitchArguments(count, 0, 1);
        const char* pattern = count == 1 ? values[0] : nullptr;
        // Zero means no kind filter, not an empty selection, so a call without switches lists
        // every type.
        uint32_t kinds = 0;
        kinds |= arguments->SwitchNoArguments("ints") ? kInts : 0;
        kinds |= arguments->SwitchNoArguments("floats") ? kFloats : 0;
        kinds |= arguments->SwitchNoArguments("bools") ? kBools : 0;
        kinds |= arguments->SwitchNoArguments("strings") ? kStrings : 0;
        // Tested after the arguments have been read, so the argument count is examined even when
        // there is no set.
        if (mProperties == nullptr) {
            return;
        }
        tKey key;
        const cIVXAny* value = nullptr;
        for (bool more = mProperties->FirstKeyAndValue(&key, &value); more;
             more = mProperties->NextKeyAndValue(&key, &value)) {
            if (pattern != nullptr && !WildcardMatch(key.c_str(), pattern, false)) {
                continue;
            }
            // With "-ints -bools" kinds is 5: a float has bit 2, and 2 & 5 is 0, so it is skipped;
            // an unsigned value has bit 1 and is kept.
            if (kinds != 0 && (KindOf(*value) & kinds) == 0) {
                continue;
            }
            // A key "speed" holding the float 1.5 is written as "speed = 1.5".
            WriteLine(mParser, std::string(key.c_str()) + " = " + ValueText(*value) + "\n");
        }
    }
    const char* Name() const override { return "listProps"; }
    const char* Description(tCommandHelpType) const override {
        return "*[<wildcard pattern:string>] [-ints][-floats][-bools][-strings] List all or some subset of "
               "properties.";
    }
};

class cListPropNamesCommand : public cPropertyCommand {
public:
    using cPropertyCommand::cPropertyCommand;
    // The arguments are ignored, so a pattern or kind switch does not narrow this list.
    void Execute(cIArguments*) override {
        if (mProperties == nullptr) {
            return;
        }
        tKey key;
        // The walk hands back a value with each key; it is not used here.
        const cIVXAny* value = nullptr;
        for (bool more = mProperties->FirstKeyAndValue(&key, &value); more;
             more = mProperties->NextKeyAndValue(&key, &value)) {
            WriteLine(mParser, std::string(key.c_str()) + "\n");
        }
    }
    const char* Name() const override { return "listPropNames"; }
    const char* Description(tCommandHelpType) const override { return "*List all the property string keys."; }
};

constexpr const char* kReadHelp = "*<name:string>  returns value of named property";

// The part every property function shares: reading "(key)" after the name.
class cPropertyFunction : public nVXCommandParser::cExpressionFunction {
public:
    explicit cPropertyFunction(cIVXPropertySetString* properties) : mProperties(properties) {}
    const char* Description(tCommandHelpType) const override { return kReadHelp; }

protected:
    // Consumes the parenthesised key and moves the caller's cursor along as it goes. For "(speed)"
    // it returns the key "speed".
    tKey ReadKey(const char** cursor, const cExpression& expression) const {
        if (mProperties == nullptr) {
            // The functions use mProperties right after this returns, so the error call must leave
            // by an exception.
            nVXCommandParser::ThrowFormatted("no property set");
        }
        cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
        const nVXCommandParser::cSubString token = expression.EvalToken(cursor);
        cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
        // The token is a pointer with a length, so the key is built from exactly that many
        // characters and not up to a terminator.
        return tKey(token.mText, token.mLength);
    }
    // Reads the key's value into `value`, raising the function's errors.
    void Read(const char** cursor, const cExpression& expression, cIVXAny& value, const char* kind) const {
        const tKey key = ReadKey(cursor, expression);
        // Asking for presence first separates the two errors: a missing key is reported here, and
        // a failed fetch of an existing key is reported below as a wrong type.
        if (!mProperties->HasValue(key)) {
            nVXCommandParser::ThrowFormatted("no such property '%s'", key.c_str());
        }
        // The type of `value` decides what is asked of the set. `kind` brings its own article,
        // giving messages such as "not a bool property 'speed'".
        if (!mProperties->Value(key, &value)) {
            nVXCommandParser::ThrowFormatted("not %s property '%s'", kind, key.c_str());
        }
    }
    // Wraps one float as a result of one element; the other elements are not filled in here.
    static tExpressionValue Number(float value) {
        tExpressionValue result;
        result.mElements[0] = value;
        result.mCount = 1;
        return result;
    }

    cIVXPropertySetString* mProperties;
};

class cBoolPropFunction : public cPropertyFunction {
public:
    using cPropertyFunction::cPropertyFunction;
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        AnyBoolean value;
        Read(cursor, expression, value, "a bool");
        // Expression results are floats, so true is returned as 1 and false as 0.
        return Number(value.Get() ? 1.0f : 0.0f);
    }
    const char* Name() const override { return "boolProp"; }
};

class cUintPropFunction : public cPropertyFunction {
public:
    using cPropertyFunction::cPropertyFunction;
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        AnyUint32 value;
        Read(cursor, expression, value, "an int");
        // Large values round to the nearest float: 4294967295 becomes 4294967296. Fed back to the
        // "uintProp" command, that saturates to 4294967295 again.
        return Number(static_cast<float>(value.Get()));
    }
    const char* Name() const override { return "uintProp"; }
};

// Reads an AnyUint32 just as "uintProp" does, which matches the type the "intProp" command stores.
class cIntPropFunction : public cUintPropFunction {
public:
    using cUintPropFunction::cUintPropFunction;
    const char* Name() const override { return "intProp"; }
};

class cSintPropFunction : public cPropertyFunction {
public:
    using cPropertyFunction::cPropertyFunction;
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        AnySint32 value;
        Read(cursor, expression, value, "an int");
        // Magnitudes above 16777216 may be rounded here too, but the sign is kept.
        return Number(static_cast<float>(value.Get()));
    }
    const char* Name() const override { return "sintProp"; }
};

class cFloatPropFunction : public cPropertyFunction {
public:
    using cPropertyFunction::cPropertyFunction;
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        AnyFloat32 value;
        Read(cursor, expression, value, "a float");
        return Number(value.Get());
    }
    const char* Name() const override { return "floatProp"; }
};

class cPropExistsFunction : public cPropertyFunction {
public:
    using cPropertyFunction::cPropertyFunction;
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        // A missing key gives 0 and no error, and the value's type plays no part. ReadKey runs
        // before the call to HasValue, so a null set raises its error first.
        return Number(mProperties->HasValue(ReadKey(cursor, expression)) ? 1.0f : 0.0f);
    }
    const char* Name() const override { return "propExists"; }
    const char* Description(tCommandHelpType) const override {
        return "<name:string>  returns true if named property exists";
    }
};

} // namespace

void QVRegisterPropertyCommands(nVXCommandParser::cIBaseParser* parser) {
    // This pointer lasts only for the call, while the commands keep the raw pointer taken from it.
    // The service must therefore stay alive as long as they do.
    const cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>
        properties;
    if (properties) {
        QVRegisterPropertyCommands(parser, properties);
    }
}

void QVRegisterPropertyCommands(nVXCommandParser::cIBaseParser* parser, cIVXPropertySetString* properties) {
    if (parser == nullptr || properties == nullptr) {
        return;
    }
    // No pointer to the new objects is kept here, so from this call on they are the parser's to
    // manage.
    parser->RegisterCommand(new cBoolPropCommand(properties));
    parser->RegisterCommand(new cIntPropCommand(properties));
    parser->RegisterCommand(new cUintPropCommand(properties));
    parser->RegisterCommand(new cSintPropCommand(properties));
    parser->RegisterCommand(new cFloatPropCommand(properties));
    parser->RegisterCommand(new cStringPropCommand(properties));
    parser->RegisterCommand(new cListPropsCommand(properties));
    parser->RegisterCommand(new cListPropNamesCommand(properties));
    // Most names appear twice, once as a command that stores and once as a function that reads.
    // The two go in through separate calls, so a new type needs a class and a registration on each
    // side.
    parser->RegisterFunction(new cBoolPropFunction(properties));
    parser->RegisterFunction(new cIntPropFunction(properties));
    parser->RegisterFunction(new cUintPropFunction(properties));
    parser->RegisterFunction(new cSintPropFunction(properties));
    parser->RegisterFunction(new cFloatPropFunction(properties));
    parser->RegisterFunction(new cPropExistsFunction(properties));
}
