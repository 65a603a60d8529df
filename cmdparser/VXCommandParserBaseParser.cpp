/*
 * Holds the state of the script interpreter and governs its lifetime, its registered commands and
 * functions, and the clean-up between parses and after errors. Init resets the state and registers
 * the built-ins; Shutdown undoes this, after which Init may run again. Registration keeps a
 * counted reference in a list and makes the name known to the command table or the expression
 * evaluator. CommandLookup resolves a name through the open blocks before it turns to that table.
 * The scope and conditional stacks keep a bottom entry throughout, which the clearing methods rely
 * on.
 */
#include "cmdparser/VXCommandParserBaseParser.h"

#include <algorithm>
#include <cstring>

#include "cmdparser/VXCommandParserBlockCommands.h"
#include "cmdparser/VXCommandParserBuiltIns.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserFileSource.h"
#include "cmdparser/VXCommandParserScriptCommands.h"
#include "files/KJTextODSStream.h"
#include "files/VXStream.h"
#include "shell/Win32RunTime.h"

namespace nVXCommandParser {

cBaseParser::cBaseParser() {
    mSource = new cFileSource();
    // The root scope is a member and is never unlocked; the clearing loops therefore stop above
    // index 0.
    mScopeStack.push_back(&mRootScope);
    mConditionalStack.emplace_back();
}

cBaseParser::~cBaseParser() {
    // Inside a destructor this call reaches this class's Shutdown, not an override in a derived
    // class.
    if (mInitialised) {
        Shutdown();
    }
}

bool cBaseParser::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIBaseParser::kIID)) {
        return false;
    }
    *out = static_cast<cIBaseParser*>(this);
    // The caller receives a counted reference and has to release it. On failure neither the count
    // nor the output pointer is touched.
    AddRef();
    return true;
}

uint32_t cBaseParser::AddRef() {
    return ++mRefCount;
}

uint32_t cBaseParser::Release() {
    // Both 0 and 1 destroy the object, so a Release without any earlier AddRef deletes it as well.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cBaseParser::Init(bool caseSensitive) {
    if (mInitialised) {
        return false;
    }
    mInitialised = true;
    ResetParserState();
    // Must be set before the built-ins are registered, because RegisterCommand builds its table
    // keys by this rule.
    mCaseSensitive = caseSensitive;
    // A stream given before Init is kept; the default is only made when there is none.
    if (!mOutput) {
        SetStream(nullptr);
    }
    RegisterBuiltIns();
    return true;
}

void cBaseParser::RegisterBuiltIns() {
    for (cICommand* command : CreateBuiltInCommands()) {
        RegisterCommand(command);
    }
    for (cIExpressionFunction* function : CreateBuiltInFunctions()) {
        RegisterFunction(function);
    }
}

bool cBaseParser::Shutdown() {
    if (!mInitialised) {
        return false;
    }
    // The table goes before the name heap, since the keys of a parser that ignores case are cloned
    // into that heap.
    mCommands.clear();
    ++mCommandGeneration;
    mCommandNames.Clear();
    // Empties the block and meta stacks, which hold uncounted command pointers, before the
    // commands are released below.
    ClearParserState();
    mOutput = nullptr;
    // The evaluator must never reach a released function.
    mExpression.ResetFunctions();
    mRegisteredCommands.clear();
    mRegisteredFunctions.clear();
    mInitialised = false;
    return true;
}

void cBaseParser::SetMinMaxVersion(int32_t minimum, int32_t maximum) {
    mMinimumVersion = minimum;
    mMaximumVersion = maximum;
    mVersionLimitsSet = true;
}

void cBaseParser::SetState(cState* state) {
    // Affects later registrations only; null makes the parser itself the state again. The pointer
    // is not counted.
    mRegistrationState = state;
}

void cBaseParser::RegisterCommand(cICommand* command) {
    if (command == nullptr) {
        return;
    }
    // Holds a reference across the whole registration, so that a command arriving with no other
    // owner is not destroyed midway.
    cKJAutoRefCount<cICommand> held(command);
    cSubString key(command->Name());
    if (!mCaseSensitive) {
        // The key is cloned before it is altered, so the command's own name keeps its spelling.
        key = mCommandNames.Clone(key);
        MakeCaseInsensitiveName(key);
    }
    mCommands[key] = command;
    // Tells callers that remember CommandLookup results to look the name up again.
    ++mCommandGeneration;
    mRegisteredCommands.push_back(held);
    command->OnRegister(this, mRegistrationState != nullptr ? mRegistrationState : this);
}

bool cBaseParser::UnregisterCommand(const char* name) {
    // Searches the table only, so commands offered by open blocks cannot be removed here. The name
    // must not be null.
    cICommand* command = LookupCommand(mCommands, mCaseSensitive, name, static_cast<uint32_t>(std::strlen(name)));
    if (command == nullptr) {
        return false;
    }
    auto registered = std::find_if(mRegisteredCommands.begin(), mRegisteredCommands.end(),
                                   [command](const cKJAutoRefCount<cICommand>& held) { return held == command; });
    if (registered == mRegisteredCommands.end()) {
        return false;
    }
    // Keep the command alive until both places have let it go.
    cKJAutoRefCount<cICommand> keep(command);
    // Looks for the entry by its command, as the stored key may differ in case from the given
    // name. The loop must stop after the erase, which invalidates the iterator.
    for (auto entry = mCommands.begin(); entry != mCommands.end(); ++entry) {
        if (entry->second == command) {
            mCommands.erase(entry);
            ++mCommandGeneration;
            break;
        }
    }
    mRegisteredCommands.erase(registered);
    return true;
}

bool cBaseParser::UnregisterCommand(cICommand* command) {
    return command != nullptr && UnregisterCommand(command->Name());
}

void cBaseParser::RegisterFunction(cIExpressionFunction* function) {
    if (function == nullptr) {
        return;
    }
    cKJAutoRefCount<cIExpressionFunction> held(function);
    function->OnRegister(this, mRegistrationState != nullptr ? mRegistrationState : this);
    mRegisteredFunctions.push_back(held);
    mExpression.AddFunction(function->Name(), function->AsFunctionObject());
}

void cBaseParser::ResetParserState() {
    ClearParserState();
}

// Returns script state to its starting point, including variables, macros, traces and the last
// error. Registered commands and functions, the streams, the source and the version limits stay.
void cBaseParser::ClearParserState() {
    mBlockCommentDepth = 0;
    mMetaStack.clear();
    mBlockStack.clear();
    mConditionalStack.resize(1);
    mConditionalStack[0] = cConditionalBlockState();
    // Runs from the innermost scope down to index 1: with three scopes it unlocks 2, then 1. The
    // root is reset only after that.
    for (size_t i = mScopeStack.size(); i-- > 1;) {
        mScopeStack[i]->Unlock();
    }
    mScopeStack.resize(1);
    mRootScope.Reset(true);
    mNamespacePath.clear();
    mNamespacePathLengths.clear();
    mInstantiations.clear();
    mDefinitions.clear();
    mRecording = nullptr;
    mLastError.clear();
    mErrorReported = false;
    mParseAborted = false;
    mIgnoreErrors = false;
    mFilePath.clear();
    mLineNumber = 0;
    for (bool& trace : mTrace) {
        trace = false;
    }
    mScriptVersion = -1;
}

// Closes what a failed line left open, but keeps root variables, finished macros, the last error
// and the file position, unlike ClearParserState.
void cBaseParser::OnErrorClearParserTempState() {
    mMetaStack.clear();
    mBlockStack.clear();
    mConditionalStack.resize(1);
    mRecording = nullptr;
    mNamespacePath.clear();
    mNamespacePathLengths.clear();
    for (size_t i = mScopeStack.size(); i-- > 1;) {
        mScopeStack[i]->Unlock();
    }
    mScopeStack.resize(1);
    mBlockCommentDepth = 0;
}

void cBaseParser::CommitParserState() {}

void cBaseParser::StartBlock(cIBlockCommand* command) {
    mBlockStack.push_back(command);
}

void cBaseParser::StartMetaBlock(cIMetaCommand* command) {
    mMetaStack.push_back(command);
}

void cBaseParser::EndMetaBlock() {
    // Popping an empty vector is undefined, so an end without a start becomes a script error.
    if (mMetaStack.empty()) {
        throw cError("Not in a meta command parse block");
    }
    mMetaStack.pop_back();
}

cExpression* cBaseParser::Expression() {
    return &mExpression;
}

void cBaseParser::SetStream(cIVXOStream* stream) {
    mOutput = stream;
    // Null selects the default stream rather than switching output off.
    if (!mOutput) {
        mOutput = new cKJTextODSStream();
    }
}

void cBaseParser::SetTraceStream(cIVXOStream* stream) {
    mTraceStream = stream;
}

void cBaseParser::SetSource(cIParserSource* source) {
    mSource = source;
    if (!mSource) {
        mSource = new cFileSource();
    }
}

void cBaseParser::Write(const char* text) const {
    // There is no stream before Init, unless one was set, nor after Shutdown.
    if (mOutput) {
        mOutput->SetKJCharStr(text);
    }
}

int32_t cBaseParser::NumCommands() const {
    return static_cast<int32_t>(mRegisteredCommands.size());
}

// Indices follow registration order and shift down when an earlier command is unregistered. The
// returned pointer is not counted for the caller.
cICommand* cBaseParser::Command(int32_t index) const {
    if (index < 0 || index >= NumCommands()) {
        return nullptr;
    }
    return mRegisteredCommands[index];
}

bool cBaseParser::IsInitialized() const {
    return mInitialised;
}

bool cBaseParser::IsCaseSensitive() const {
    return mCaseSensitive;
}

const char* cBaseParser::LastErrorString() const {
    return mLastError.c_str();
}

int32_t cBaseParser::Version() const {
    return mScriptVersion;
}

const char* cBaseParser::ParseFilePathName() const {
    return mFilePath.empty() || mLineNumber == 0 ? nullptr : mFilePath.c_str();
}

int32_t cBaseParser::ParseFileLineNumber() const {
    return mLineNumber;
}

bool cBaseParser::DefinitionExists(const char* name) const {
    return FindDefinition(name) != nullptr;
}

// Ignores case even in a case-sensitive parser, and does not ask the open blocks; CommandLookup
// can therefore answer differently.
bool cBaseParser::CommandExists(const char* name) const {
    for (const cKJAutoRefCount<cICommand>& command : mRegisteredCommands) {
        if (stricmp(command->Name(), name) == 0) {
            return true;
        }
    }
    return false;
}

cIParserSource* cBaseParser::Source() const {
    return mSource;
}

cICommand* cBaseParser::CommandLookup(const char* name, uint32_t length) const {
    // The innermost block is at the back, so its commands hide those of outer blocks and of the
    // table. With two blocks open, index 1 is asked before 0.
    for (size_t i = mBlockStack.size(); i-- > 0;) {
        if (cICommand* command = mBlockStack[i]->Command(name, length)) {
            return command;
        }
    }
    return LookupCommand(mCommands, mCaseSensitive, name, length);
}

} // namespace nVXCommandParser

// No reference is taken for the caller, whose first AddRef raises the count from 0 to 1.
cIVXUnknown* VXCOM_nVXCommandParser_CreatecBaseParser() {
    return static_cast<nVXCommandParser::cIBaseParser*>(new nVXCommandParser::cBaseParser());
}

uint32_t VXCOM_nVXCommandParser_cBaseParserCLSID() {
    return nVXCommandParser::cBaseParser::kCLSID;
}
