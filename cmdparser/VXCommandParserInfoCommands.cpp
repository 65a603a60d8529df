/*
 * Supplies built-in script commands and expression functions, which the Create functions at the
 * end hand out in groups. A command's Execute checks and reads its argument list, then acts on the
 * parser through mState; several feed text or files back into that parser, so Execute can be
 * entered again before it returns. Bad input is reported by throwing cError. Expression functions
 * instead take a cursor into the expression text, move it past what they consume and return a
 * one-element value. An alias works in two stages: one command registers another, which later runs
 * the stored text.
 */
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserBlockCommands.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserScriptCommands.h"
#include "files/KJPathFunctions.h"
#include "files/VXStream.h"
#include "shell/Win32RunTime.h"
#include "system/KJStd.h"

// Includes, control, diagnostics, aliases and the built-in expression functions.

namespace nVXCommandParser {

namespace {

// Entry 0 of the list is the command's own name, so a count of 1 means that nothing followed it.
void OnlyTheName(cIArguments* arguments) {
    if (arguments->NumArguments() != 1) {
        throw cError("Wrong number of arguments");
    }
}

void Write(cBaseParser* parser, const std::string& text) {
    // Without an output stream the text is dropped silently, so callers need not test for one.
    if (cIVXOStream* stream = parser->OutputStream()) {
        stream->SetKJCharStr(text.c_str());
    }
}

class cSincludeCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* path = arguments->NonSwitchArguments(1);
        // Only a missing file is excused; errors raised while parsing an existing file still leave
        // through ParseFile.
        mState->ParseFile(path[0], cIBaseParser::kResolveRelative | cIBaseParser::kMissingIsNoError);
    }
    const char* Name() const override { return "sinclude"; }
    const char* Description(tCommandHelpType) const override {
        return "*Includes the given file, with no error if the file does not exist";
    }
};

class cWildIncludeCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        int32_t count = 0;
        // The accepted range is one or two values, so values[1] may be read only once count is
        // known to be 2, which the test below does first.
        const char* const* values = arguments->NonSwitchArguments(count, 1, 2);
        uint32_t flags = cIBaseParser::kResolveRelative;
        if (count == 2 && stricmp(values[1], "subfolders") == 0) {
            flags |= cIBaseParser::kSubfolders;
        }
        mState->ParseFiles(values[0], flags);
    }
    const char* Name() const override { return "wildInclude"; }
    const char* Description(tCommandHelpType) const override {
        return "*Includes multiple files matching names with wild cards. Use 'subfolders' option to scan "
               "subfolders.";
    }
};

class cIgnoreErrorsCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* value = arguments->NonSwitchArguments(1);
        // The value is an expression rather than a fixed word, so a script can compute it; if
        // evaluating it throws, the setting stays as it was.
        mState->SetIgnoreErrors(mState->ParseBoolExpression(value[0]));
    }
    const char* Name() const override { return "ignoreErrors"; }
    const char* Description(tCommandHelpType) const override {
        return "*Continue processing after a script error";
    }
};

// Visits every command and function for its name and brief help; the listing itself is shown nowhere.
class cListCommandsCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        OnlyTheName(arguments);
        for (int32_t i = 0; i < mState->NumCommands(); ++i) {
            cICommand* command = mState->Command(i);
            static_cast<void>(command->Name());
            static_cast<void>(command->Description(kHelpBrief));
        }
        for (const auto& function : mState->Functions()) {
            static_cast<void>(function->Name());
            static_cast<void>(function->Description(kHelpBrief));
        }
    }
    const char* Name() const override { return "list"; }
    const char* Description(tCommandHelpType) const override {
        return "*List all commands and functions registered with this parser instance";
    }
};

class cEvalCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* line = arguments->NonSwitchArguments(1);
        // The nested command runs from a private copy, so its text stays valid even if parsing it
        // changes the argument list that line points into.
        const std::string copy = line[0];
        mState->ParseCommand(copy.c_str());
    }
    const char* Name() const override { return "eval"; }
    const char* Description(tCommandHelpType) const override {
        return "*Parse the given argument as a command";
    }
};

class cAssertCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* values = arguments->NonSwitchArguments(2);
        if (!mState->ParseBoolExpression(values[0])) {
            // The message is passed as a value for %s and not as the format itself, so percent
            // signs written in a script come out unchanged.
            throw cError("Assertion failure: '%s'", values[1]);
        }
    }
    const char* Name() const override { return "assert"; }
    const char* Description(tCommandHelpType) const override {
        return "*Raise a script error if the argument does not evaluate true";
    }
};

class cDumpParserStateCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        // All three switches are asked for before anything is written, and the check for unhandled
        // ones comes last, after they have been claimed. An unknown switch is therefore reported
        // after the requested parts have been written.
        const bool variables = arguments->SwitchNoArguments("variables");
        const bool definitions = arguments->SwitchNoArguments("definitions");
        const bool scope = arguments->SwitchNoArguments("scope");
        if (variables) {
            // Walks the tree of scopes with an explicit stack instead of recursion. The root has
            // an empty path, so its variable x is written as ':x', and x in the namespace a below
            // it as ':a:x'.
            std::vector<std::pair<std::string, const cVariableScope*>> pending = {{"", &mState->RootScope()}};
            while (!pending.empty()) {
                // Taken by value on purpose: pop_back destroys the entry, and a reference to its
                // path would dangle while the variables are written.
                const auto [path, current] = pending.back();
                pending.pop_back();
                for (const auto& [name, value] : current->Variables()) {
                    Write(mState, "'" + path + ":" + std::string(name.View()) + "' = '" + value + "'\n");
                }
                for (const auto& [name, child] : current->Namespaces()) {
                    // Children are taken from the back, so the last namespace pushed is written
                    // first, with everything beneath it, before its siblings.
                    pending.emplace_back(path + ":" + std::string(name.View()), child.get());
                }
            }
        }
        if (definitions) {
            for (const auto& definition : mState->Definitions()) {
                std::string text = definition->mName + "(";
                // Each parameter gets a space in front, so m with parameters a and b is written as
                // "m( a b)".
                for (int32_t i = 0; i < definition->mParameters.NumArguments(); ++i) {
                    text += ' ';
                    text += definition->mParameters[i];
                }
                Write(mState, text + ")\n");
            }
        }
        if (scope) {
            std::string text = "'";
            text += mState->CurrentScope();
            Write(mState, text + "'\n");
        }
        arguments->CheckForUnhandledSwitches();
    }
    const char* Name() const override { return "dump"; }
    const char* Description(tCommandHelpType) const override {
        return "*Dump the internal state of this parser instance";
    }
};

class cDebugParserCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        // Pairs each switch with the trace it controls. A new trace needs a row here, since the
        // loop below asks only for these names and any other switch counts as unhandled.
        static constexpr std::pair<const char*, cBaseParser::tTrace> kFlags[] = {
            {"varAssignment", cBaseParser::kTraceVarAssignment},
            {"varLookup", cBaseParser::kTraceVarLookup},
            {"scope", cBaseParser::kTraceScope},
            {"conditionals", cBaseParser::kTraceConditionals},
            {"definitions", cBaseParser::kTraceDefinitions},
            {"instantiations", cBaseParser::kTraceInstantiations},
        };
        for (const auto& [name, flag] : kFlags) {
            // A switch that is absent gives null and leaves its trace as it was: varLookup with
            // the value 0 turns that one trace off and touches none of the others.
            if (const char* const* value = arguments->SwitchArguments(name, 1)) {
                mState->SetTrace(flag, mState->ParseBoolExpression(value[0]));
            }
        }
        arguments->CheckForUnhandledSwitches();
    }
    const char* Name() const override { return "debug"; }
    const char* Description(tCommandHelpType) const override { return "*Enable parser debugging aids"; }
};

class cShowArgumentsCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        std::string text = "arguments:\n";
        // Starts at 0 to show the name too: "showArguments a b" gives the lines "0:
        // showArguments", "1: a" and "2: b". There is no check for unhandled switches, as
        // everything in the list is meant to be shown.
        for (int32_t i = 0; i < arguments->NumArguments(); ++i) {
            text += std::to_string(static_cast<uint32_t>(i)) + ": " + (*arguments)[i] + "\n";
        }
        Write(mState, text);
    }
    const char* Name() const override { return "showArguments"; }
    const char* Description(tCommandHelpType) const override {
        return "*Output the arguments of this command";
    }
};

class cDebuggerBreakCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override { OnlyTheName(arguments); }
    const char* Name() const override { return "debuggerBreak"; }
    const char* Description(tCommandHelpType) const override { return "*Break into the debugger"; }
};

class cVersionCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* value = arguments->NonSwitchArguments(1);
        const int32_t version = mState->ParseIntExpression(value[0]);
        // Stored before the limits are checked, so the parser holds the new version even when one
        // of the errors below is thrown.
        mState->SetScriptVersion(version);
        // Both limits are inclusive and count only once they have been set. With limits 3 and 5,
        // versions 3 to 5 pass, 2 fails the first test and 6 the second.
        if (mState->VersionLimitsSet()) {
            if (version < mState->MinimumVersion()) {
                throw cError("Script version no longer supported: have %d, need at least %d", version,
                             mState->MinimumVersion());
            }
            if (version > mState->MaximumVersion()) {
                throw cError("Script version more recent than code: have %d, can only handle up to %d",
                             version, mState->MaximumVersion());
            }
        }
        arguments->CheckForUnhandledSwitches();
    }
    const char* Name() const override { return "version"; }
    const char* Description(tCommandHelpType) const override { return "*Set version of the current script"; }
};

// Maps the level words of a script to numbers for ParseEnum. The entry with a null name ends the
// table and must stay last.
constexpr cEnumParseInfo kLogLevels[] = {
    {"always", 4}, {"error", 2}, {"warning", 3}, {"info", 5}, {"debug", 6}, {nullptr, 0},
};

class cLogCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        int32_t count = 0;
        const char* const* values = arguments->NonSwitchArguments(count, 1, 3);
        // The values are read from the end: the text is always last, the level comes before it and
        // the group before that. With one value the group is "Script" and the level 4, the same
        // number as "always"; with two, only the group is defaulted.
        const char* group = count == 3 ? values[0] : "Script";
        const char* text = values[count - 1];
        const int32_t level = count == 1 ? 4 : mLevels.ParseEnum(values[count - 2]);
        if (level == 2) {
            cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__).LogSprintf(group, level, "%s\n", text);
        }
        arguments->CheckForUnhandledSwitches();
    }
    const char* Name() const override { return "log"; }
    const char* Description(tCommandHelpType) const override { return "*Output a log message"; }

private:
    cParseEnum mLevels{kLogLevels};
};

} // namespace

// What "alias" registers: a command that runs its replacement text with the line's arguments appended. It
// needs no state; the parser it was registered on runs the text.
class cAliasStubCommand : public cCommand {
public:
    cAliasStubCommand(std::string name, std::string replacement, std::string brief, std::string full)
        : mName(std::move(name)), mReplacement(std::move(replacement)), mBrief(std::move(brief)),
          mFull(std::move(full)) {}
    void Execute(cIArguments* arguments) override {
        std::string text = mReplacement;
        // Entry 0 is the alias's own name and is left out. With the replacement "print hello", the
        // line "p a b" runs "print hello a b".
        for (int32_t i = 1; i < arguments->NumArguments(); ++i) {
            text += " ";
            text += (*arguments)[i];
        }
        // The text is parsed as a complete command line, so the replacement may itself start with
        // another alias.
        mParser->ParseCommand(text.c_str());
    }
    const char* Name() const override { return mName.c_str(); }
    const char* Description(tCommandHelpType type) const override {
        // The returned pointers belong to this command's strings and are valid only as long as it
        // exists; other help types have no text and give null.
        switch (type) {
        case kHelpBrief:
            return mBrief.c_str();
        case kHelpPlainText:
            return mFull.c_str();
        default:
            return nullptr;
        }
    }

private:
    std::string mName;
    std::string mReplacement;
    std::string mBrief;
    std::string mFull;
};

namespace {

class cAliasCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        int32_t count = 0;
        const char* const* values = arguments->NonSwitchArguments(count, 2, 4);
        // The values are copied into strings of their own, because the new command outlives the
        // argument list they come from.
        const std::string name = values[0];
        const std::string replacement = values[1];
        // Help texts that were not given are made from the name and replacement: "alias ll list"
        // gets the brief help "aliased to list", and a full help whose first line is "ll
        // <arguments>".
        std::string brief = count > 2 ? std::string(values[2]) : "aliased to " + replacement;
        std::string full = count > 3
                               ? std::string(values[3])
                               : name + " <arguments>\n    Aliased to '" + replacement + " <arguments>'\n";
        mState->RegisterCommand(new cAliasStubCommand(name, replacement, std::move(brief), std::move(full)));
    }
    const char* Name() const override { return "alias"; }
    const char* Description(tCommandHelpType type) const override {
        switch (type) {
        case kHelpBrief:
            return "*[aliasName] [textToInsertForAlias] [brief help] [full help] Create a simple textual "
                   "replacement alias for a command.";
        case kHelpPlainText:
            return "alias <aliasName:string> <textToInsertForAlias:string> [<brief help:string> [<full "
                   "help:string>]]\n    Create a simple textual replacement alias for a command.\n";
        default:
            return nullptr;
        }
    }
};

// Wraps a number as an expression value of one element; the functions below use it for truth
// values too, as 1 or 0.
tExpressionValue Scalar(float value) {
    tExpressionValue result;
    result.mElements[0] = value;
    result.mCount = 1;
    return result;
}

// "varExists" and "commandExists": a name of letters and digits in parentheses.
template <bool Command> class cNameExistsFunction : public cFunctionT<cBaseParser> {
public:
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        // The cursor belongs to the caller's evaluation. Each step moves it on, so after the
        // closing parenthesis it stands where the rest of the expression continues.
        cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
        const cSubString token = expression.EvalToken(cursor);
        cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
        // The token is a view that need not end in a zero byte, whereas the lookups below take C
        // strings, hence the copy.
        const std::string name(token.View());
        const bool found =
            Command ? mState->CommandExists(name.c_str()) : mState->Variable(name.c_str()) != nullptr;
        return Scalar(found ? 1.0f : 0.0f);
    }
    const char* Name() const override { return Command ? "commandExists" : "varExists"; }
    const char* Description(tCommandHelpType) const override {
        return Command ? "*Returns true if the given command exists"
                       : "*Returns true if the given variable exists (has a value)";
    }
};

template <bool Maximum> class cVersionLimitFunction : public cFunctionT<cBaseParser> {
public:
    tExpressionValue operator()(const char** cursor, const cExpression&) const override {
        // Takes no arguments, but both parentheses must still be consumed, or evaluation would
        // resume in front of them.
        cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
        cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
        // Expression values are floats, which hold whole numbers exactly only up to 16777216;
        // versions above that may be rounded.
        return Scalar(static_cast<float>(Maximum ? mState->MaximumVersion() : mState->MinimumVersion()));
    }
    const char* Name() const override { return Maximum ? "maxVersion" : "minVersion"; }
    const char* Description(tCommandHelpType) const override {
        return Maximum ? "*Returns the maximum script version the parser will accept."
                       : "*Returns the minimum script version the parser will accept.";
    }
};

class cMatchFunction : public cFunctionT<cBaseParser> {
public:
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
        // Copied at once, so that the text stays intact whatever evaluating the second string does
        // to the storage behind the first view. The order in a script is text first, then pattern.
        const std::string text(expression.EvalString(cursor).View());
        cExpression::DiscardWhiteSpaceAndChar(cursor, ',');
        const std::string pattern(expression.EvalString(cursor).View());
        cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
        return Scalar(WildcardMatch(text.c_str(), pattern.c_str(), false) ? 1.0f : 0.0f);
    }
    const char* Name() const override { return "match"; }
    const char* Description(tCommandHelpType) const override { return "*Returns true on a wildcard match."; }
};

} // namespace

// Like the other Create functions below, makes new objects on every call. They are tied to one
// parser by mState, so a set must not be shared between parsers.
std::vector<cICommand*> CreateIncludeCommands() {
    return {new cSincludeCommand(), new cWildIncludeCommand()};
}

std::vector<cICommand*> CreateControlCommands() {
    return {new cIgnoreErrorsCommand(), new cListCommandsCommand(), new cEvalCommand(), new cAssertCommand()};
}

std::vector<cICommand*> CreateDiagnosticCommands() {
    return {new cDumpParserStateCommand(), new cDebugParserCommand(), new cShowArgumentsCommand(),
            new cDebuggerBreakCommand(), new cVersionCommand()};
}

std::vector<cICommand*> CreateLogAndAliasCommands() {
    return {new cLogCommand(), new cAliasCommand()};
}

// The bool template argument selects the function: false gives varExists and minVersion, true
// gives commandExists and maxVersion.
std::vector<cIExpressionFunction*> CreateBuiltInFunctions() {
    return {new cNameExistsFunction<false>(),  CreateDefinitionExistsFunction(),
            new cNameExistsFunction<true>(),   new cVersionLimitFunction<false>(),
            new cVersionLimitFunction<true>(), new cMatchFunction()};
}

} // namespace nVXCommandParser
