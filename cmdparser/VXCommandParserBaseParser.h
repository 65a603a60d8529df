#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserCommand.h"
#include "cmdparser/VXCommandParserExpression.h"
#include "cmdparser/VXCommandParserIBaseParser.h"
#include "cmdparser/VXCommandParserVariableScope.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJRefCount.h"
#include "text/KJString.h"

class cIVXOStream;

namespace nVXCommandParser {

// The parser as a state: its built-in commands are bound to it.
class cParserIsState : public cState {
public:
    static constexpr uint32_t kStateTypeID = 0x8BA83ACB;
    cParserIsState() : cState(kStateTypeID) {}
};

// The command-script interpreter (class id 0xEAAAD987). Created with a count of 0; Release destroys it when
// the count returns to 0. Not thread-aware. The interface is a virtual base, so that a parser interface that
// extends it (the material parser's) shares this implementation.
class cBaseParser : public virtual cIBaseParser, public cParserIsState {
public:
    static constexpr uint32_t kCLSID = 0xEAAAD987;
    // Nested ParseCommand calls (includes, macro expansions, evaluated lines) deeper than this fail with a
    // cError instead of exhausting the stack. That error, and an include of a file that is already being
    // parsed, end the whole parse: neither ignore errors nor ParseFiles goes on after them.
    static constexpr int32_t kMaxNestingDepth = 64;

    // One entry of the conditional stack.
    struct cConditionalBlockState {
        int32_t mPopCount = 0;
        bool mActive = true;
        bool mElseSeen = false;
    };
    // A macro recorded by "define" ... "enddef": its lines as written (comments removed, nothing
    // substituted), each followed by a zero byte.
    struct cMacroDefinition : public cKJRefCount {
        struct cMacroLine {
            int32_t mLineNumber = 0;
            // The conditional depth, relative to the expansion, at which the line last took effect;
            // kUnknownLevel before its first expansion.
            int32_t mConditionalLevel = kUnknownLevel;
        };
        static constexpr int32_t kUnknownLevel = -1000;

        std::string mName;
        cArguments mParameters;
        std::vector<char> mText;
        std::vector<cMacroLine> mLines;
        std::string mFilePath;
        // Line of the "define" command; 0 when the definition did not come from a file.
        int32_t mDefineLine = 0;
    };
    // The order of the sorted definitions: shorter names first; among names of one length the bytes decide,
    // compared from the last towards the first.
    struct cLessMacroDefString {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    cBaseParser();
    ~cBaseParser() override;
    cBaseParser(const cBaseParser&) = delete;
    cBaseParser& operator=(const cBaseParser&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init(bool caseSensitive) override;
    bool Shutdown() override;
    void SetMinMaxVersion(int32_t minimum, int32_t maximum) override;
    void SetState(cState* state) override;
    void RegisterCommand(cICommand* command) override;
    bool UnregisterCommand(cICommand* command) override;
    bool UnregisterCommand(const char* name) override;
    void RegisterFunction(cIExpressionFunction* function) override;
    void ResetParserState() override;
    void ClearParserState() override;
    void OnErrorClearParserTempState() override;
    void CommitParserState() override;
    void ParseFile(const char* path, uint32_t flags) override;
    void ParseFiles(const char* pattern, uint32_t flags) override;
    void ParseFileRaw(char* text, uint32_t length, const char* name) override;
    void ParseCommand(const char* line) override;
    void StartBlock(cIBlockCommand* command) override;
    void StartMetaBlock(cIMetaCommand* command) override;
    void EndMetaBlock() override;
    void SetVariable(const char* name, const char* value) override;
    void PushNamespace(const char* name) override;
    void PopNamespace() override;
    void PurgeNamespace(const char* name) override;
    cExpression* Expression() override;
    void SetStream(cIVXOStream* stream) override;
    void SetTraceStream(cIVXOStream* stream) override;
    void SetSource(cIParserSource* source) override;
    const char* Variable(const char* name) override;
    const char* CurrentScope() const override;
    void SubstituteVariables(cIVXString* text, bool parenthesise) override;
    bool ParseBoolExpression(const char* text) override;
    float ParseFloatExpression(const char* text) override;
    int32_t ParseIntExpression(const char* text) override;
    uint32_t ParseUintExpression(const char* text) override;
    nVXNumerics::cVector2f ParseVector2Expression(const char* text, int32_t minimumCount) override;
    nVXNumerics::cVector3f ParseVector3Expression(const char* text, int32_t minimumCount) override;
    nVXNumerics::cVector4f ParseVector4Expression(const char* text, int32_t minimumCount) override;
    nVXNumerics::cVector4f ParseRGBAExpression(const char* text) override;
    nVXNumerics::cVector4f ParseRGBAExpressionAsARGB(const char* text) override;
    nVXNumerics::cVector3f ParseRGBExpression(const char* text) override;
    int32_t NumCommands() const override;
    cICommand* Command(int32_t index) const override;
    bool IsInitialized() const override;
    bool IsCaseSensitive() const override;
    const char* LastErrorString() const override;
    int32_t Version() const override;
    const char* ParseFilePathName() const override;
    int32_t ParseFileLineNumber() const override;
    bool DefinitionExists(const char* name) const override;
    bool CommandExists(const char* name) const override;
    cIParserSource* Source() const override;
    void SetVariableNoSubst(const char* name, const char* value) override;

    // The command a line's first word names: open blocks first (innermost outward), then the table.
    cICommand* CommandLookup(const char* name, uint32_t length) const;
    // Removes comments and outer white space from a line and appends the rest; true when `out` is not
    // empty. A '#' inside double quotes is text, so a quoted argument (a log preset, say) may hold one.
    bool ExtractLine(const char* text, cIVXString& out);
    // The stream that trace texts go to (never null after Init).
    cIVXOStream* OutputStream() const { return mOutput; }
    cIVXOStream* TraceStream() const { return mTraceStream; }
    void SetIgnoreErrors(bool ignore) { mIgnoreErrors = ignore; }
    void SetScriptVersion(int32_t version) { mScriptVersion = version; }
    bool VersionLimitsSet() const { return mVersionLimitsSet; }
    int32_t MinimumVersion() const { return mMinimumVersion; }
    int32_t MaximumVersion() const { return mMaximumVersion; }
    const cVariableScope& RootScope() const { return mRootScope; }
    const std::vector<cKJAutoRefCount<cIExpressionFunction>>& Functions() const {
        return mRegisteredFunctions;
    }
    int32_t BlockCommentDepth() const { return mBlockCommentDepth; }

    // The six trace switches.
    enum tTrace { kTraceScope, kTraceVarAssignment, kTraceVarLookup, kTraceConditionals, kTraceDefinitions,
                  kTraceInstantiations, kTraceCount };
    void SetTrace(tTrace which, bool on) { mTrace[which] = on; }
    bool Tracing(tTrace which) const { return mTrace[which]; }

    // Blocks, conditionals and macros, as the built-in commands drive them.
    std::vector<cConditionalBlockState>& ConditionalStack() { return mConditionalStack; }
    // Pops the innermost block command; null when no block is open.
    cIBlockCommand* PopBlock();
    bool Expanding() const { return !mInstantiations.empty(); }
    // The definition of exactly that name, or null.
    cMacroDefinition* FindDefinition(const char* name) const;
    const std::vector<cKJAutoRefCount<cMacroDefinition>>& Definitions() const { return mDefinitions; }
    // Starts recording a macro at the current file and line, dropping any earlier unfinished one.
    void BeginDefinition(const char* name, const char* parameters);
    cMacroDefinition* RecordingDefinition() const { return mRecording; }
    void RecordDefinitionLine(const char* text);
    // Stores the recorded definition at its sorted place.
    void EndDefinition();
    void RemoveDefinition(const char* name);
    // Runs the macro's lines with the actual arguments (split from the text).
    void ExpandDefinition(cMacroDefinition& definition, const char* arguments);
    // Replaces "&name" and "&{name}" by the innermost expansion's actual arguments.
    void SubstituteParameters(cIVXString& line) const;

    // Runs `work` as ParseCommand runs `command` for a line that it would take as it is (no comment, no "$",
    // no meta command open) and that has no switches: the same nesting limit and conditional level, and on
    // a failure the same clean-up and "in command" context, naming the line that `lineText` gives. For
    // callers that would otherwise build such a line only to have it split again.
    using tPreparedWork = void (*)(void* context);
    using tPreparedLine = std::string (*)(void* context);
    void RunPreparedCommand(cICommand* command, tPreparedWork work, tPreparedLine lineText, void* context);
    bool MetaBlockOpen() const { return !mMetaStack.empty(); }
    bool BlockOpen() const { return !mBlockStack.empty(); }
    // Changes whenever a command is registered or unregistered: with no block open, CommandLookup gives
    // the same answers while it stays the same.
    uint32_t CommandGeneration() const { return mCommandGeneration; }

private:
    struct cLineBuffer {
        cKJString mLine;
        cArguments mArguments;
    };
    class cLineBufferLease;

    void Write(const char* text) const;
    // ParseCommand's failure path: clears what the command left open and throws the message in the
    // context of the line.
    [[noreturn]] void ThrowInCommand(const std::string& message, const char* line, bool unknownType);
    // Substitutes the line's parameters into `out` (replacing it); false, leaving `out` alone, when the
    // line has no "&".
    bool SubstituteParametersInto(const char* line, std::string& out) const;
    void RegisterBuiltIns();
    tExpressionValue EvaluateScalar(const char* text);
    // Throws unless a name given to an including command stays inside the folder of the including script.
    static void CheckIncludedName(const char* name);
    // Whether a text of that name is being parsed now, at any level of includes.
    bool IsBeingParsed(const char* path) const;
    // Marks the parse as ended and throws the message as a cError.
    [[noreturn]] void AbortParse(const std::string& message);
    cVariableScope* FindVariableScope(cVariableScope* scope, const char* name, const char*& lastPart) const;

    uint32_t mRefCount = 0;
    bool mInitialised = false;
    cKJAutoRefCount<cIVXOStream> mOutput;
    cKJAutoRefCount<cIVXOStream> mTraceStream;
    cKJAutoRefCount<cIParserSource> mSource;
    cExpression mExpression;
    bool mCaseSensitive = false;
    cCommandTable mCommands;
    uint32_t mCommandGeneration = 0;
    cSubStringHeap mCommandNames;
    bool mVersionLimitsSet = false;
    int32_t mMinimumVersion = -1;
    int32_t mMaximumVersion = -1;
    cState* mRegistrationState = nullptr;
    cVariableScope mRootScope;
    std::string mFilePath;
    int32_t mLineNumber = 0;
    int32_t mConditionalLevel = -1;
    bool mIgnoreErrors = false;
    bool mTrace[kTraceCount] = {};
    int32_t mScriptVersion = -1;
    int32_t mBlockCommentDepth = 0;
    std::vector<cIMetaCommand*> mMetaStack;
    std::vector<cIBlockCommand*> mBlockStack;
    std::vector<cConditionalBlockState> mConditionalStack;
    struct cInstantiation {
        cKJAutoRefCount<cMacroDefinition> mDefinition;
        cArguments mArguments;
    };
    std::vector<cInstantiation> mInstantiations;
    // Argument lists of finished expansions, kept for the next ones so that splitting allocates nothing.
    std::vector<cArguments> mSpareArguments;
    // The substitution buffer of a finished expansion, kept for the next one.
    std::string mSpareText;
    std::vector<cKJAutoRefCount<cMacroDefinition>> mDefinitions;
    cKJAutoRefCount<cMacroDefinition> mRecording;
    // Set by an expansion for the one ParseCommand call that runs a recorded line.
    bool mNextLineIsMacroLine = false;
    std::vector<uint32_t> mNamespacePathLengths;
    std::string mNamespacePath;
    std::vector<cVariableScope*> mScopeStack;
    std::vector<cKJAutoRefCount<cICommand>> mRegisteredCommands;
    std::vector<cKJAutoRefCount<cIExpressionFunction>> mRegisteredFunctions;
    std::string mLastError;
    bool mErrorReported = false;
    // The names of the texts being parsed, outermost first, and the identities (device, inode) of those
    // of them that ParseFile read from disk.
    std::vector<std::string> mParseStack;
    std::vector<std::pair<uint64_t, uint64_t>> mFileIdentities;
    // Set by an error that ends the whole parse, until the next outermost parse begins.
    bool mParseAborted = false;
    std::vector<std::unique_ptr<cLineBuffer>> mFreeLineBuffers;
    std::vector<std::unique_ptr<cLineBuffer>> mLineBuffersInUse;
};

} // namespace nVXCommandParser

cIVXUnknown* VXCOM_nVXCommandParser_CreatecBaseParser();
uint32_t VXCOM_nVXCommandParser_cBaseParserCLSID();
