/*
 * Gathers the built-in commands of a script into one ordered list and defines the three plainest
 * of them here, those that include a file, set a variable and print a text. The other commands
 * come from factory functions, and the list joins their results without taking references. Once a
 * command is registered, Execute reads its checked arguments and passes the work to the parser it
 * is bound to.
 */
#include "cmdparser/VXCommandParserBuiltIns.h"

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserBlockCommands.h"
#include "cmdparser/VXCommandParserScriptCommands.h"
#include "files/VXStream.h"

// The built-in vocabulary every script has. Each command is bound to the parser itself as its state and
// checks its own switches.

namespace nVXCommandParser {

namespace {

class cIncludeCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* path = arguments->NonSwitchArguments(1);
        // The file goes to the same parser object, so it works on that parser's state and not on a
        // separate copy.
        mState->ParseFile(path[0], cIBaseParser::kResolveRelative);
    }
    const char* Name() const override { return "include"; }
    const char* Description(tCommandHelpType) const override { return "*Includes the given file"; }
};

class cSetCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* values = arguments->NonSwitchArguments(2);
        mState->SetVariableNoSubst(values[0], values[1]);
    }
    const char* Name() const override { return "set"; }
    const char* Description(tCommandHelpType) const override { return "*Set the value of a variable"; }
};

class cTraceCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* text = arguments->NonSwitchArguments(1);
        // Without an output stream the text is dropped silently, but the arguments have been
        // checked by then.
        if (cIVXOStream* stream = mState->OutputStream()) {
            stream->SetKJCharStr(text[0]);
            stream->SetKJCharStr("\n");
        }
    }
    const char* Name() const override { return "trace"; }
    const char* Description(tCommandHelpType) const override { return "*Output the given string"; }
};

} // namespace

// The raw pointers own nothing. A caller that takes a command has to hold a reference to it, and
// one that gives it up unused can call Release, which deletes an object whose count is still 0.
std::vector<cICommand*> CreateBuiltInCommands() {
    std::vector<cICommand*> commands = {new cIncludeCommand()};
    // Copies only the pointers, so the temporary vector can go while its commands live on.
    auto append = [&commands](const std::vector<cICommand*>& more) {
        commands.insert(commands.end(), more.begin(), more.end());
    };
    append(CreateIncludeCommands());
    commands.push_back(CreateEndCommand());
    append(CreateControlCommands());
    commands.push_back(new cSetCommand());
    append(CreateTypedSetCommands());
    commands.push_back(CreateNamespaceCommand());
    commands.push_back(CreatePurgeCommand());
    append(CreateConditionalAndMacroCommands());
    append(CreateDiagnosticCommands());
    commands.push_back(new cTraceCommand());
    append(CreateLogAndAliasCommands());
    return commands;
}

} // namespace nVXCommandParser
