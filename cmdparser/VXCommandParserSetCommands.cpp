/*
 * Implements the script commands that store a checked or converted value in a variable, and the
 * one that purges a namespace. A typed command takes its name and value from the non-switch
 * arguments, has the parser evaluate the value, turns the result into text and hands that to
 * SetVariableNoSubst. The store comes last, so a value that is refused or does not fit leaves the
 * variable as it was. Number text is built by the two helpers at the top, which report a lack of
 * room instead of cutting the text short.
 */
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserScriptCommands.h"

// The typed members of the set family: each converts its value and stores the text unchanged.

namespace nVXCommandParser {

namespace {

// Writes the value as "%g" does with six significant digits and '.' as the point, whatever the locale, with
// its terminating zero; false when it does not fit in `size` bytes.
bool FormatGeneral(float value, char* buffer, int size) {
    // One byte is kept for the terminating zero, so without this test the end passed below would
    // lie before the buffer.
    if (size < 1) {
        return false;
    }
    // Six significant digits turn 0.5 into "0.5" and 1234567 into "1.23457e+06".
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + size - 1, static_cast<double>(value), std::chars_format::general, 6);
    if (result.ec != std::errc()) {
        return false;
    }
    *result.ptr = '\0';
    return true;
}

// Writes `format` into `buffer`, each "%" and the character after it replaced by the next value (general
// notation, six digits). False when a character or number does not fit with its terminating zero.
bool FormatValues(char* buffer, int size, const char* format, const float* values) {
    // `used` is the next free byte and stays below `size`, which leaves room for the final zero.
    // With "(%g,%g)" and the values 1 and 2.5 the result is "(1,2.5)".
    int used = 0;
    int next = 0;
    for (const char* c = format; *c != '\0'; ++c) {
        if (*c == '%') {
            // A '%' with nothing after it ends the text and is itself dropped.
            if (c[1] == '\0') {
                break;
            }
            ++c;
            // `values` is read without a bound, so the caller must supply one value for each '%'
            // pair in the format.
            if (!FormatGeneral(values[next++], buffer + used, size - used)) {
                return false;
            }
            // FormatGeneral does not return a length, so step to its zero, which the next
            // character then overwrites.
            while (buffer[used] != '\0') {
                ++used;
            }
            continue;
        }
        if (used + 1 >= size) {
            return false;
        }
        buffer[used++] = *c;
    }
    buffer[used] = '\0';
    return true;
}

// Shared by the typed commands that take just a name and a value and read no switches; "sete"
// needs a third argument and does this itself.
const char* const* NameAndValue(cIArguments* arguments) {
    arguments->CheckForUnhandledSwitches();
    return arguments->NonSwitchArguments(2);
}

// Stores the value only when it equals one of the names listed in the third argument.
class cSetECommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* values = arguments->NonSwitchArguments(3);
        cArguments allowed;
        // The list is split by an argument object of its own. `names` comes from that object, so
        // it has to live until the comparison loop is done.
        allowed.SplitIntoArguments(values[2], false, mState->IsCaseSensitive());
        int32_t count = 0;
        const char* const* names = allowed.NonSwitchArguments(count, 1, INT_MAX);
        bool known = false;
        for (int32_t i = 0; i < count && !known; ++i) {
            // With the names "slow" and "fast", the value "fast" matches at i = 1 and ends the
            // loop. This comparison is exact even when the parser ignores case.
            known = std::string(names[i]) == values[1];
        }
        if (!known) {
            throw cError("Unknown enum");
        }
        mState->SetVariableNoSubst(values[0], values[1]);
    }
    const char* Name() const override { return "sete"; }
    const char* Description(tCommandHelpType) const override {
        return "*Sets a variable with a value restricted to a set of enumerations";
    }
};

class cSetBCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = NameAndValue(arguments);
        // The variable holds "1" or "0", never the wording of the expression.
        mState->SetVariableNoSubst(values[0], mState->ParseBoolExpression(values[1]) ? "1" : "0");
    }
    const char* Name() const override { return "setb"; }
    const char* Description(tCommandHelpType) const override {
        return "*Sets a variable with a boolean value";
    }
};

class cSetICommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = NameAndValue(arguments);
        // The evaluated number is stored in decimal, not the expression. The string is a named
        // local because its c_str() is used in the next statement.
        const std::string text = std::to_string(mState->ParseIntExpression(values[1]));
        mState->SetVariableNoSubst(values[0], text.c_str());
    }
    const char* Name() const override { return "seti"; }
    const char* Description(tCommandHelpType) const override {
        return "*Sets a variable with an integer value";
    }
};

class cSetFCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = NameAndValue(arguments);
        // A float with six digits takes at most 12 characters, as in "-1.17549e-38", so 32 bytes
        // leave ample room.
        char text[32];
        if (!FormatGeneral(mState->ParseFloatExpression(values[1]), text, sizeof(text))) {
            throw cError("INTERNAL BUFFER OVERFLOW");
        }
        mState->SetVariableNoSubst(values[0], text);
    }
    const char* Name() const override { return "setf"; }
    const char* Description(tCommandHelpType) const override {
        return "*Sets a variable with a floating point value";
    }
};

// "setc" and the vector commands: the value's elements formatted into a buffer of a fixed size.
template <int Size>
void StoreFormatted(cBaseParser* parser, const char* name, const char* format, const float* elements) {
    // The sizes used below cover the worst case of 12 characters a number. Four numbers, five
    // punctuation marks and the zero need 54 of 85 bytes; three numbers need 41 of 65; two need 28
    // of 44. A longer format needs a new sum.
    char text[Size];
    if (!FormatValues(text, Size, format, elements)) {
        throw cError("INTERNAL BUFFER OVERFLOW");
    }
    parser->SetVariableNoSubst(name, text);
}

class cSetCCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = NameAndValue(arguments);
        const nVXNumerics::cVector4f colour = mState->ParseRGBAExpression(values[1]);
        // Four elements are stored whichever colour form was given. They are copied into a plain
        // array because the formatter walks through them by index.
        const float elements[4] = {colour[0], colour[1], colour[2], colour[3]};
        StoreFormatted<85>(mState, values[0], "(%g,%g,%g,%g)", elements);
    }
    const char* Name() const override { return "setc"; }
    const char* Description(tCommandHelpType) const override {
        return "*Sets a variable with a RGB or ARGB color value";
    }
};

class cSetV2Command : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = NameAndValue(arguments);
        const nVXNumerics::cVector2f vector = mState->ParseVector2Expression(values[1], 1);
        // The array must have as many elements as the format has "%g"; 1 and 0.5 give "(1,0.5)".
        const float elements[2] = {vector[0], vector[1]};
        StoreFormatted<44>(mState, values[0], "(%g,%g)", elements);
    }
    const char* Name() const override { return "setv2"; }
    const char* Description(tCommandHelpType) const override {
        return "*Sets a variable with a 2 element sequence value";
    }
};

class cSetV3Command : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = NameAndValue(arguments);
        const nVXNumerics::cVector3f vector = mState->ParseVector3Expression(values[1], 1);
        const float elements[3] = {vector[0], vector[1], vector[2]};
        StoreFormatted<65>(mState, values[0], "(%g,%g,%g)", elements);
    }
    const char* Name() const override { return "setv3"; }
    const char* Description(tCommandHelpType) const override {
        return "*Sets a variable with a 3 element sequence value";
    }
};

class cSetV4Command : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = NameAndValue(arguments);
        const nVXNumerics::cVector4f vector = mState->ParseVector4Expression(values[1], 1);
        const float elements[4] = {vector[0], vector[1], vector[2], vector[3]};
        StoreFormatted<85>(mState, values[0], "(%g,%g,%g,%g)", elements);
    }
    const char* Name() const override { return "setv4"; }
    const char* Description(tCommandHelpType) const override {
        return "*Sets a variable with a 4 element sequence value";
    }
};

class cPurgeCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* path = arguments->NonSwitchArguments(1);
        const std::string scope = path[0];
        // The scope must end in a colon with at least one character before it: "a:" passes, while
        // ":" and "a:b" are refused. The colon is passed on with the name.
        if (scope.size() < 2 || scope.back() != ':') {
            throw cError("Bad scope '%s' specified", path[0]);
        }
        mState->PurgeNamespace(path[0]);
    }
    const char* Name() const override { return "purge"; }
    const char* Description(tCommandHelpType) const override {
        return "*Purge variable definitions from the given namespace scope";
    }
};

} // namespace

// The objects are returned as bare pointers from new, and the vector does not free them. Keep the
// order in step with the list in the header, as it is the registration order.
std::vector<cICommand*> CreateTypedSetCommands() {
    return {new cSetECommand(), new cSetBCommand(),  new cSetICommand(),  new cSetFCommand(),
            new cSetCCommand(), new cSetV2Command(), new cSetV3Command(), new cSetV4Command()};
}

cICommand* CreatePurgeCommand() {
    return new cPurgeCommand();
}

} // namespace nVXCommandParser
