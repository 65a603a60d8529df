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
// the count returns to 0. Not thread-aware.
class cBaseParser : public cIBaseParser, public cParserIsState {
public:
    static constexpr uint32_t kCLSID = 0xEAAAD987;
    // Nested ParseCommand calls (includes, macro expansions, evaluated lines) deeper than this fail with a
    // cError instead of exhausting the stack.
    static constexpr int32_t kMaxNestingDepth = 64;

    // One entry of the conditional stack.
    struct cConditionalBlockState {
        int32_t mPopCount = 0;
        bool mActive = true;
        bool mElseSeen = false;
    };
    // A macro definition (recorded by "define"; the macro language is not part of this parser yet).
    struct cMacroDefinition;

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
    // empty.
    bool ExtractLine(const char* text, cIVXString& out);
    // The stream that trace texts go to (never null after Init).
    cIVXOStream* OutputStream() const { return mOutput; }
    cIVXOStream* TraceStream() const { return mTraceStream; }
    void SetIgnoreErrors(bool ignore) { mIgnoreErrors = ignore; }
    int32_t BlockCommentDepth() const { return mBlockCommentDepth; }

    // The six trace switches.
    enum tTrace { kTraceScope, kTraceVarAssignment, kTraceVarLookup, kTraceConditionals, kTraceDefinitions,
                  kTraceInstantiations, kTraceCount };
    void SetTrace(tTrace which, bool on) { mTrace[which] = on; }

private:
    struct cLineBuffer {
        cKJString mLine;
        cArguments mArguments;
    };
    class cLineBufferLease;

    void Write(const char* text) const;
    void RegisterBuiltIns();
    tExpressionValue EvaluateScalar(const char* text);
    // Throws unless a name given to an including command stays inside the folder of the including script.
    static void CheckIncludedName(const char* name);
    cVariableScope* FindVariableScope(cVariableScope* scope, const char* name, const char*& lastPart) const;

    uint32_t mRefCount = 0;
    bool mInitialised = false;
    cKJAutoRefCount<cIVXOStream> mOutput;
    cKJAutoRefCount<cIVXOStream> mTraceStream;
    cKJAutoRefCount<cIParserSource> mSource;
    cExpression mExpression;
    bool mCaseSensitive = false;
    cCommandTable mCommands;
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
    size_t mInstantiationDepth = 0;
    std::vector<uint32_t> mNamespacePathLengths;
    std::string mNamespacePath;
    std::vector<cVariableScope*> mScopeStack;
    std::vector<cKJAutoRefCount<cICommand>> mRegisteredCommands;
    std::vector<cKJAutoRefCount<cIExpressionFunction>> mRegisteredFunctions;
    std::string mLastError;
    bool mErrorReported = false;
    std::vector<std::unique_ptr<cLineBuffer>> mFreeLineBuffers;
    std::vector<std::unique_ptr<cLineBuffer>> mLineBuffersInUse;
};

} // namespace nVXCommandParser

cIVXUnknown* VXCOM_nVXCommandParser_CreatecBaseParser();
uint32_t VXCOM_nVXCommandParser_cBaseParserCLSID();
