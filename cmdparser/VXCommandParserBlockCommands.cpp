/*
 * Runs the script commands that open and close blocks, choose which lines take effect, and record
 * and replay macros. The commands share their state through the parser: a stack of conditional
 * entries whose bottom entry is a base that stays, the open blocks and meta blocks, and the table
 * of definitions. While a meta block is open, its MetaParse decides for a line whether the parser
 * goes on to run it or the line is consumed. A switched-off branch still lets the conditional
 * words through, which keeps nesting in step. Recorded macros are expanded through one shared
 * helper, from a single line or from a counted loop.
 */
#include "cmdparser/VXCommandParserBlockCommands.h"

#include <charconv>
#include <cstring>
#include <string>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"
#include "files/VXStream.h"
#include "text/KJString.h"

// The built-in commands of blocks, conditionals and macros: "end", "namespace", "if", "elseif", "else",
// "endif", "define", "enddef", "undefine", "create", "arrayCreate", and the function "definitionExists".

namespace nVXCommandParser {

namespace {

using tEntry = cBaseParser::cConditionalBlockState;

// The text is dropped when the parser has no output stream, so callers need no check of their own.
void Write(cBaseParser* parser, const std::string& text) {
    if (cIVXOStream* stream = parser->OutputStream()) {
        stream->SetKJCharStr(text.c_str());
    }
}

// Commands that take nothing after their name.
void OnlyTheName(cIArguments* arguments) {
    // The count includes the command's own name at index 0, so a bare command gives 1.
    if (arguments->NumArguments() != 1) {
        throw cError("Wrong number of arguments");
    }
}

// Tokens come as pointer and length, not as terminated words. Comparing the lengths first keeps
// memcmp within both strings and keeps "else" from matching the start of "elseif". A null token
// matches nothing.
bool IsToken(const char* token, uint32_t length, const char* word) {
    return token != nullptr && length == std::strlen(word) && std::memcmp(token, word, length) == 0;
}

// A conditional trace line, indented by three blanks per level.
void TraceConditional(cBaseParser* parser, int32_t levels, const std::string& text) {
    if (!parser->Tracing(cBaseParser::kTraceConditionals)) {
        return;
    }
    std::string line;
    // A level of zero or less gives no indentation.
    for (int32_t i = 0; i < levels; ++i) {
        line += "   ";
    }
    Write(parser, line + text);
}

const char* Flag(bool active) {
    return active ? "true" : "false";
}

// Counts the base entry too, so 1 means that no conditional is open. Callers subtract 2 while
// their own entry is on the stack and 1 once it is gone, which puts an outermost "if" (depth 2)
// and its "endif" (depth 1) both at level 0.
int32_t Depth(cBaseParser* parser) {
    return static_cast<int32_t>(parser->ConditionalStack().size());
}

class cEndCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        OnlyTheName(arguments);
        cIBlockCommand* block = mState->PopBlock();
        if (block == nullptr) {
            throw cError("Not inside a block");
        }
        // The block has already left the parser's stack when its closing hook runs.
        block->OnEndBlock();
    }
    const char* Name() const override { return "end"; }
    const char* Description(tCommandHelpType) const override { return "*End a block"; }
};

// Each executed "if" opens one meta block and pushes one entry. "elseif" and "else" work inside
// that same meta block until "endif" closes it.
class cIfCommand : public cMetaCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        mState->StartMetaBlock(this);
        std::vector<tEntry>& stack = mState->ConditionalStack();
        tEntry entry;
        entry.mPopCount = 1;
        entry.mActive = false;
        // The condition is evaluated only when the enclosing entry is active. In a skipped region
        // an inactive entry is pushed all the same, so that the matching "endif" has an entry of
        // its own to remove.
        if (stack.back().mActive) {
            const char* const* condition = arguments->NonSwitchArguments(1);
            entry.mActive = mState->ParseBoolExpression(condition[0]);
        }
        stack.push_back(entry);
        TraceConditional(mState, Depth(mState) - 2, std::string("if {") + Flag(entry.mActive) + "}\n");
    }
    void ExecuteConditionally(const char*) override { mState->StartMetaBlock(this); }
    // Returning true lets the line run. In an inactive branch only the conditional words get that
    // answer; other lines are consumed, though a skipped meta command still gets the chance to
    // open its own meta block.
    bool MetaParse(cIVXString* line, bool active) override {
        if (active) {
            return true;
        }
        uint32_t length = 0;
        const char* token = FirstToken(length, line->ToChar());
        if (token == nullptr || length == 0) {
            return false;
        }
        // A nested "if" has to run even here: it pushes an inactive entry, and the next "endif"
        // then removes that entry instead of the outer one.
        if (IsToken(token, length, "if") || IsToken(token, length, "elseif") ||
            IsToken(token, length, "else") || IsToken(token, length, "endif")) {
            return true;
        }
        // A skipped "define" must open its meta block so that its own MetaParse can take the lines
        // up to "enddef", even an "endif" that belongs to the macro's body.
        if (cICommand* command = mState->CommandLookup(token, length)) {
            cIMetaCommand* meta = nullptr;
            if (command->QueryInterface(cIMetaCommand::kIID, reinterpret_cast<void**>(&meta)) &&
                meta != nullptr) {
                meta->ExecuteConditionally(token + length);
                // Gives back the reference that QueryInterface added.
                meta->Release();
            }
        }
        return false;
    }
    const char* Name() const override { return "if"; }
    const char* Description(tCommandHelpType) const override { return "*Start a conditional block"; }
};

// Acts as an "else" with an "if" nested in it, but without a new meta block. Take a false "if", a
// true "elseif" and an "endif": the first entry (pop count 1) turns active, a second active entry
// with pop count 2 goes on top, and "endif" removes both, from three entries down to the base.
class cElseIfCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        std::vector<tEntry>& stack = mState->ConditionalStack();
        // Entry 0 is the base, so fewer than two entries means that no "if" is open.
        if (stack.size() < 2) {
            throw cError("elseif without matching if/elseif");
        }
        if (stack.back().mElseSeen) {
            throw cError("elseif following else");
        }
        // The top entry is inverted only if the one below it is active. After a true "if", the
        // first "elseif" turns that entry off and pushes an inactive one; a second "elseif" finds
        // the switched-off entry below and leaves the top inactive. So at most one branch of a
        // chain runs, and none in a skipped region.
        if (stack[stack.size() - 2].mActive) {
            stack.back().mActive = !stack.back().mActive;
        }
        TraceConditional(mState, Depth(mState) - 2,
                         std::string("else {") + Flag(stack.back().mActive) + "}\n");
        tEntry entry;
        entry.mPopCount = stack.back().mPopCount + 1;
        entry.mActive = false;
        // Once a branch was taken, the conditions of later clauses are not evaluated.
        if (stack.back().mActive) {
            const char* const* condition = arguments->NonSwitchArguments(1);
            entry.mActive = mState->ParseBoolExpression(condition[0]);
        }
        stack.push_back(entry);
        TraceConditional(mState, Depth(mState) - 2, std::string("if {") + Flag(entry.mActive) + "}\n");
    }
    int32_t GetConditionalLevelAdjustment() const override { return -1; }
    const char* Name() const override { return "elseif"; }
    const char* Description(tCommandHelpType) const override { return "*Elseif clause of conditional block"; }
};

class cElseCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        OnlyTheName(arguments);
        std::vector<tEntry>& stack = mState->ConditionalStack();
        if (stack.size() < 2) {
            throw cError("else without matching if/elseif");
        }
        if (stack.back().mElseSeen) {
            throw cError("else following else");
        }
        // The same rule as in "elseif", but no entry is added, so the pop count stays as it was.
        if (stack[stack.size() - 2].mActive) {
            stack.back().mActive = !stack.back().mActive;
        }
        // Set in skipped regions as well, so a second "else" or a late "elseif" is rejected there
        // too.
        stack.back().mElseSeen = true;
        TraceConditional(mState, Depth(mState) - 2,
                         std::string("else {") + Flag(stack.back().mActive) + "}\n");
    }
    int32_t GetConditionalLevelAdjustment() const override { return -1; }
    const char* Name() const override { return "else"; }
    const char* Description(tCommandHelpType) const override { return "*Else clause of conditional block"; }
};

class cEndIfCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        OnlyTheName(arguments);
        std::vector<tEntry>& stack = mState->ConditionalStack();
        if (stack.size() < 2) {
            throw cError("endif without matching if/elseif");
        }
        // One call is enough however many "elseif" clauses came before, because only the "if"
        // opened a meta block.
        mState->EndMetaBlock();
        // Never below the base entry, whatever a client did to the stack.
        size_t remove = static_cast<size_t>(stack.back().mPopCount);
        if (remove > stack.size() - 1) {
            remove = stack.size() - 1;
        }
        // After "if" and two "elseif" clauses the top entry has pop count 3, so four entries
        // shrink to the base alone.
        stack.resize(stack.size() - remove);
        TraceConditional(mState, Depth(mState) - 1, "endif\n");
    }
    int32_t GetConditionalLevelAdjustment() const override {
        // Gives the number of entries that Execute will remove, so it has to be asked before the
        // "endif" runs. The state is null until the command is registered.
        return mState != nullptr ? -mState->ConditionalStack().back().mPopCount : 0;
    }
    const char* Name() const override { return "endif"; }
    const char* Description(tCommandHelpType) const override { return "*End conditional block"; }
};

// Execute opens the meta block and starts the definition, MetaParse then feeds it the following
// lines without letting them run, and "enddef" closes both.
class cDefineCommand : public cMetaCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        if (mState->Expanding()) {
            throw cError("Nested definition");
        }
        const char* const* values = arguments->NonSwitchArguments(2);
        // A name must be undefined before it can be defined again. This check and the one for a
        // running expansion come before StartMetaBlock, so a refused "define" leaves no meta block
        // open.
        if (mState->FindDefinition(values[0]) != nullptr) {
            throw cError("Redefinition");
        }
        mState->StartMetaBlock(this);
        if (mState->Tracing(cBaseParser::kTraceDefinitions)) {
            Write(mState, std::string((*arguments)[0]) + " " + values[0] + "(" + values[1] + ")\n");
        }
        mState->BeginDefinition(values[0], values[1]);
    }
    void ExecuteConditionally(const char*) override { mState->StartMetaBlock(this); }
    bool MetaParse(cIVXString* line, bool active) override {
        uint32_t length = 0;
        const char* token = FirstToken(length, line->ToChar());
        // No nesting is counted: the first line that starts with "enddef" ends the recording,
        // whatever came before it.
        if (IsToken(token, length, "enddef")) {
            // An active "enddef" is passed on to its command, which needs the recording still open
            // in order to finish it. In a skipped definition nothing was recorded, so the meta
            // block is closed here and the line is consumed.
            if (active) {
                return true;
            }
            mState->EndMetaBlock();
            return false;
        }
        // Lines of a skipped definition and lines without a token are consumed but not recorded.
        if (!active || token == nullptr || length == 0) {
            return false;
        }
        mState->RecordDefinitionLine(line->ToChar());
        if (mState->Tracing(cBaseParser::kTraceDefinitions)) {
            Write(mState, std::string("   ") + line->ToChar() + "\n");
        }
        return false;
    }
    const char* Name() const override { return "define"; }
    const char* Description(tCommandHelpType) const override { return "*Start a macro definition block"; }
};

class cEndDefCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        OnlyTheName(arguments);
        // Tested before EndMetaBlock, which could otherwise close a meta block that belongs to
        // another command, such as an open "if".
        if (mState->RecordingDefinition() == nullptr) {
            throw cError("enddef without matching define");
        }
        mState->EndMetaBlock();
        mState->EndDefinition();
        if (mState->Tracing(cBaseParser::kTraceDefinitions)) {
            Write(mState, "enddef\n");
        }
    }
    const char* Name() const override { return "enddef"; }
    const char* Description(tCommandHelpType) const override { return "*End a macro definition block"; }
};

class cUndefineCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        // The switch has to be asked for before CheckForUnhandledSwitches, which would otherwise
        // count it as unhandled.
        const bool silent = arguments->SwitchNoArguments("silent");
        arguments->CheckForUnhandledSwitches();
        // Create hands the stored definition to ExpandDefinition by reference, so nothing may be
        // removed while an expansion runs.
        if (mState->Expanding()) {
            throw cError("Inside definition");
        }
        const char* const* name = arguments->NonSwitchArguments(1);
        if (mState->FindDefinition(name[0]) == nullptr) {
            // The switch forgives only a missing name; other switches and use during an expansion
            // still throw.
            if (silent) {
                return;
            }
            throw cError("Unknown definition %s", name[0]);
        }
        if (mState->Tracing(cBaseParser::kTraceDefinitions)) {
            Write(mState, std::string((*arguments)[0]) + " " + name[0] + "\n");
        }
        mState->RemoveDefinition(name[0]);
    }
    const char* Name() const override { return "undefine"; }
    const char* Description(tCommandHelpType) const override {
        return "*Undefine a previously defined macro";
    }
};

// The work of "create" once its line is split: the command name as written, the macro's name and the text
// of its actual arguments.
void Create(cBaseParser* parser, const char* commandName, const char* name, const char* arguments) {
    cBaseParser::cMacroDefinition* definition = parser->FindDefinition(name);
    if (definition == nullptr) {
        throw cError("Unknown definition: '%s'", name);
    }
    if (parser->Tracing(cBaseParser::kTraceInstantiations)) {
        Write(parser, std::string(commandName) + " " + name + "(" + arguments + ")\n");
    }
    // The actual arguments go on as one unsplit text, such as "2 5" for two values.
    parser->ExpandDefinition(*definition, arguments);
}

class cCreateCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* values = arguments->NonSwitchArguments(2);
        Create(mState, (*arguments)[0], values[0], values[1]);
    }
    const char* Name() const override { return "create"; }
    const char* Description(tCommandHelpType) const override { return "*Instantiate the given definition"; }
    // Lets "arrayCreate" tell its own parser's "create" from one bound to another parser.
    cBaseParser* Parser() const { return mState; }
};

// A name that "create name(i n)" passes through comment removal, substitution and splitting unchanged.
bool IsPlainName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        // The ranges are spelled out so that the answer does not depend on the locale. A blank,
        // bracket or other sign sends the name through the full parse instead.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

// Repeats "create" with a running index: a count of 3 gives the argument texts "0 3", "1 3" and "2
// 3". Both the direct and the parsed way are meant to have the same effect, so a change to one has
// to be matched in the other.
class cArrayCreateCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* values = arguments->NonSwitchArguments(2);
        // The copy keeps the name independent of the arguments object while the expanded macros
        // run further commands; the line record points into it for the whole loop.
        const std::string name = values[0];
        const int32_t count = mState->ParseIntExpression(values[1]);
        // Zero is allowed and creates nothing. The definition is then not looked up either, so an
        // unknown name goes unreported.
        if (count < 0) {
            throw cError("Negative count %d", count);
        }
        const bool plain = IsPlainName(name);
        sLine line{name.c_str(), 0, count, {}};
        // The command "create" names, looked up again when commands or blocks change.
        cCreateCommand* builtIn = nullptr;
        uint32_t generation = 0;
        bool known = false;
        for (int32_t i = 0; i < count; ++i) {
            // Each line "create name(i count)" runs as the parser would run it. When nothing could change
            // it on its way (a plain name, no block comment or meta command open) and "create" is this
            // parser's own, the line is not built and split: the command's work runs directly.
            line.index = i;
            // The lookup is made on the first pass, after the command generation has changed, and
            // on each pass while a block is open, since a block can bring sub-commands of its own.
            // A result found inside a block is not kept for later passes.
            if (!known || mState->BlockOpen() || generation != mState->CommandGeneration()) {
                // The cast gives null both for a missing command and for a "create" of another
                // type; either case falls through to the full parse.
                auto* found = dynamic_cast<cCreateCommand*>(mState->CommandLookup("create", 6));
                builtIn = found != nullptr && found->Parser() == mState ? found : nullptr;
                generation = mState->CommandGeneration();
                known = !mState->BlockOpen();
            }
            // Tested on each pass, because an expanded macro may itself change the comment or meta
            // block state.
            if (builtIn != nullptr && plain && mState->BlockCommentDepth() == 0 && !mState->MetaBlockOpen()) {
                // Neither number is negative, so each has at most 10 digits, and with the blank
                // and the terminator the text needs at most 22 of the 32 bytes. The terminator is
                // written by hand because to_chars adds none. Index 2 of 5 gives "2 5".
                char* end = std::to_chars(line.arguments, line.arguments + 12, i).ptr;
                *end++ = ' ';
                *std::to_chars(end, end + 12, count).ptr = '\0';
                line.parser = mState;
                mState->RunPreparedCommand(builtIn, &sLine::Run, &sLine::Text, &line);
                continue;
            }
            // Here the parser finds whatever "create" means at this point, and reports it if there
            // is no such command or definition.
            mState->ParseCommand(sLine::Text(&line).c_str());
        }
    }
    const char* Name() const override { return "arrayCreate"; }
    const char* Description(tCommandHelpType) const override {
        return "*Instantiate the named definition a given number of times";
    }

private:
    struct sLine {
        const char* name;
        int32_t index;
        int32_t count;
        char arguments[32];
        cBaseParser* parser = nullptr;

        // Passes the literal command name so that a trace reads the same as for a parsed line.
        static void Run(void* context) {
            auto* line = static_cast<sLine*>(context);
            Create(line->parser, "create", line->name, line->arguments);
        }
        // Builds the full line the record stands for: name "wall", index 2 and count 5 give
        // "create wall(2 5)". The name must not be null.
        static std::string Text(void* context) {
            const auto* line = static_cast<const sLine*>(context);
            return "create " + std::string(line->name) + "(" + std::to_string(line->index) + " " +
                   std::to_string(line->count) + ")";
        }
    };
};

// The namespace lasts as long as the block: Execute pushes it after opening the block, and "end"
// pops it again through OnEndBlock.
class cNamespaceCommand : public cBlockCommandT<cBaseParser> {
public:
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        mState->StartBlock(this);
        const char* const* name = arguments->NonSwitchArguments(1);
        mState->PushNamespace(name[0]);
    }
    void OnEndBlock() override { mState->PopNamespace(); }
    const char* Name() const override { return "namespace"; }
    const char* Description(tCommandHelpType) const override { return "*Begins a new namespace scope"; }
};

// Reads one token between brackets, moving the caller's cursor past the closing one, and answers
// with a single number, 1 or 0.
class cDefinitionExistsFunction : public cFunctionT<cBaseParser> {
public:
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
        const cSubString token = expression.EvalToken(cursor);
        cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
        // The copy supplies the terminated string that the lookup by c_str needs.
        const std::string name(token.View());
        tExpressionValue value;
        value.mElements[0] = mState->DefinitionExists(name.c_str()) ? 1.0f : 0.0f;
        value.mCount = 1;
        return value;
    }
    const char* Name() const override { return "definitionExists"; }
    const char* Description(tCommandHelpType) const override {
        return "*Returns true if the given definition exists";
    }
};

} // namespace

cICommand* CreateEndCommand() {
    return new cEndCommand();
}

cICommand* CreateNamespaceCommand() {
    return new cNamespaceCommand();
}

cIExpressionFunction* CreateDefinitionExistsFunction() {
    return new cDefinitionExistsFunction();
}

std::vector<cICommand*> CreateConditionalAndMacroCommands() {
    return {new cIfCommand(),       new cElseIfCommand(), new cElseCommand(),
            new cEndIfCommand(),    new cDefineCommand(), new cEndDefCommand(),
            new cUndefineCommand(), new cCreateCommand(), new cArrayCreateCommand()};
}

} // namespace nVXCommandParser
