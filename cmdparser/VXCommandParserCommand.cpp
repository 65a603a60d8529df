/*
 * Implements what commands and expression functions have in common: reference counting, interface
 * queries, default answers, and the sub-command table of a block. Objects start with a count of 0
 * and live from the first reference taken to the last one released. A block must be registered
 * before sub-commands are added to it, because it passes on the parser, state and case rule it
 * received then.
 */
#include "cmdparser/VXCommandParserCommand.h"

#include "cmdparser/VXCommandParserIBaseParser.h"

namespace nVXCommandParser {

namespace {

// Names to be looked up are folded in a local copy of this size, without allocation.
constexpr uint32_t kFoldBufferSize = 128;

// The caller casts to the interface first, because the address is stored through a void pointer
// and no later conversion could correct it. The added reference belongs to whoever asked.
template <class Object> bool AnswerInterface(Object* object, void** out) {
    *out = object;
    object->AddRef();
    return true;
}

} // namespace

// Folds only the name asked for, so the keys of a table that ignores case must have been folded
// when they were inserted, as RegisterCommand does.
cICommand* LookupCommand(const cCommandTable& table, bool caseSensitive, const char* name, uint32_t length) {
    cSubString key(name, length);
    char folded[kFoldBufferSize];
    if (!caseSensitive) {
        // The longest name that fits is 127 bytes.
        if (length >= kFoldBufferSize) {
            return nullptr;
        }
        std::memcpy(folded, name, length);
        MakeCaseInsensitiveName(folded, length);
        key = cSubString(folded, length);
    }
    auto found = table.find(key);
    return found == table.end() ? nullptr : static_cast<cICommand*>(found->second);
}

// cCommand

bool cCommand::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cICommand::kIID)) {
        return false;
    }
    return AnswerInterface(static_cast<cICommand*>(this), out);
}

uint32_t cCommand::AddRef() {
    return ++mRefCount;
}

uint32_t cCommand::Release() {
    // A count of 2 drops to 1, while 1 or 0 deletes the object. Taking in 0 lets a
    // never-referenced object be released and keeps the unsigned count from wrapping.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// The state is not kept here; cStateBoundT stores it after calling this.
void cCommand::OnRegister(cIBaseParser* parser, cState*) {
    mParser = parser;
}

const char* cCommand::Description(tCommandHelpType) const {
    return nullptr;
}

bool cCommand::HandlesAllArguments() const {
    return false;
}

int32_t cCommand::GetConditionalLevelAdjustment() const {
    return 0;
}

// cBlockCommand

bool cBlockCommand::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr ||
        (iid != cIVXUnknown::kIID && iid != cICommand::kIID && iid != cIBlockCommand::kIID)) {
        return false;
    }
    return AnswerInterface(static_cast<cIBlockCommand*>(this), out);
}

uint32_t cBlockCommand::AddRef() {
    return ++mRefCount;
}

uint32_t cBlockCommand::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// The case rule is read once, here, and a null parser counts as ignoring case.
void cBlockCommand::OnRegister(cIBaseParser* parser, cState* state) {
    mParser = parser;
    mState = state;
    mCaseSensitive = parser != nullptr && parser->IsCaseSensitive();
}

const char* cBlockCommand::Description(tCommandHelpType) const {
    return nullptr;
}

bool cBlockCommand::HandlesAllArguments() const {
    return false;
}

int32_t cBlockCommand::GetConditionalLevelAdjustment() const {
    return 0;
}

void cBlockCommand::OnEndBlock() {}

void cBlockCommand::RegisterCommand(cICommand* command) {
    if (command == nullptr) {
        return;
    }
    const char* name = command->Name();
    cSubString key(name);
    if (!mCaseSensitive) {
        // The clone lives in mNames, so folding it in place leaves the command's own name as
        // written.
        key = mNames.Clone(key);
        MakeCaseInsensitiveName(key);
    }
    // The table takes its reference before OnRegister runs, so a new command with count 0 is
    // already held if that call adds and releases one.
    mCommands[key] = command;
    command->OnRegister(mParser, mState);
}

cICommand* cBlockCommand::Command(const char* name, uint32_t length) const {
    return LookupCommand(mCommands, mCaseSensitive, name, length);
}

// cMetaCommand

bool cMetaCommand::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cICommand::kIID && iid != cIMetaCommand::kIID)) {
        return false;
    }
    return AnswerInterface(static_cast<cIMetaCommand*>(this), out);
}

uint32_t cMetaCommand::AddRef() {
    return ++mRefCount;
}

uint32_t cMetaCommand::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Keeps nothing: the parser is not stored, and the state-bound template saves the state.
void cMetaCommand::OnRegister(cIBaseParser*, cState*) {}

const char* cMetaCommand::Description(tCommandHelpType) const {
    return nullptr;
}

bool cMetaCommand::HandlesAllArguments() const {
    return false;
}

int32_t cMetaCommand::GetConditionalLevelAdjustment() const {
    return 0;
}

// cExpressionFunction

bool cExpressionFunction::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIExpressionFunction::kIID)) {
        return false;
    }
    // This class has two bases, so the cast picks the counted one, whose address can differ from
    // that of the cFunction part.
    return AnswerInterface(static_cast<cIExpressionFunction*>(this), out);
}

uint32_t cExpressionFunction::AddRef() {
    return ++mRefCount;
}

uint32_t cExpressionFunction::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cExpressionFunction::OnRegister(cIBaseParser*, cState*) {}

cFunction* cExpressionFunction::AsFunctionObject() {
    // No reference is added, so the result is valid only while the caller holds the function by
    // its interface.
    return this;
}

const char* cExpressionFunction::Description(tCommandHelpType) const {
    return nullptr;
}

} // namespace nVXCommandParser
