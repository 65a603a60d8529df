#pragma once

#include <cstdint>
#include <unordered_map>

#include "cmdparser/VXCommandParserExpression.h"
#include "cmdparser/VXCommandParserNames.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"

class cIVXString;

// Commands, block commands, meta commands and expression functions: the interfaces through which the parser
// calls them, the bases that implement their common parts, and the templates that bind them to a state
// object of a client's own. None of these is thread-aware.
namespace nVXCommandParser {

class cIArguments;
class cIBaseParser;

// The form of a help text.
enum tCommandHelpType : int32_t {
    kHelpBrief = 0,
    kHelpPlainText = 1,
    kHelpHTML = 2,
};

// The base of every state object commands are bound to; the id tells the kind of state.
class cState {
public:
    explicit cState(uint32_t stateTypeID) : mStateTypeID(stateTypeID) {}
    virtual ~cState() = default;
    uint32_t StateTypeID() const { return mStateTypeID; }

private:
    uint32_t mStateTypeID;
};

// The state of commands that need none.
class cNullState : public cState {
public:
    cNullState() : cState(0) {}
};

class cICommand : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xAADA39C7;

    // Once, when registered: the parser and the registration state (the parser itself when none is set).
    virtual void OnRegister(cIBaseParser* parser, cState* state) = 0;
    // Runs the command; failures are thrown as cError.
    virtual void Execute(cIArguments* arguments) = 0;
    // The name it is registered and found under; lives as long as the command.
    virtual const char* Name() const = 0;
    // The help text in that form, or null.
    virtual const char* Description(tCommandHelpType type) const = 0;
    // When true the parser checks after Execute that every switch of the line was handled.
    virtual bool HandlesAllArguments() const = 0;
    virtual int32_t GetConditionalLevelAdjustment() const = 0;
    virtual ~cICommand() = default;
};

class cIBlockCommand : public cICommand {
public:
    static constexpr uint32_t kIID = 0xCADA39CD;

    virtual void OnEndBlock() = 0;
    virtual void RegisterCommand(cICommand* command) = 0;
    // The sub-command of that name, or null.
    virtual cICommand* Command(const char* name, uint32_t length) const = 0;
};

class cIMetaCommand : public cICommand {
public:
    static constexpr uint32_t kIID = 0xCAE872F1;

    virtual void ExecuteConditionally(const char* text) = 0;
    // Sees each line while its meta block is open; false when it consumed the line.
    virtual bool MetaParse(cIVXString* line, bool active) = 0;
};

class cIExpressionFunction : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCC1D5DA0;

    virtual void OnRegister(cIBaseParser* parser, cState* state) = 0;
    virtual cFunction* AsFunctionObject() = 0;
    virtual const char* Name() const = 0;
    virtual const char* Description(tCommandHelpType type) const = 0;

protected:
    ~cIExpressionFunction() = default;
};

// The value of a command table: the command, held.
using cRegCommandInfo = cKJAutoRefCount<cICommand>;
using cCommandTable = std::unordered_map<cSubString, cRegCommandInfo, cSubStringHash>;

// Looks a name up in a command table, folding a copy first when the table is not case-sensitive (names of
// 128 bytes or more are then never found). Null when missing.
cICommand* LookupCommand(const cCommandTable& table, bool caseSensitive, const char* name, uint32_t length);

// The base of plain commands: a plain count, the parser stored by OnRegister.
class cCommand : public cICommand {
public:
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void OnRegister(cIBaseParser* parser, cState* state) override;
    const char* Description(tCommandHelpType type) const override;
    bool HandlesAllArguments() const override;
    int32_t GetConditionalLevelAdjustment() const override;

protected:
    cIBaseParser* mParser = nullptr;

private:
    uint32_t mRefCount = 0;
};

// The base of block commands: a table of sub-commands visible while the block is open.
class cBlockCommand : public cIBlockCommand {
public:
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void OnRegister(cIBaseParser* parser, cState* state) override;
    const char* Description(tCommandHelpType type) const override;
    bool HandlesAllArguments() const override;
    int32_t GetConditionalLevelAdjustment() const override;
    void OnEndBlock() override;
    void RegisterCommand(cICommand* command) override;
    cICommand* Command(const char* name, uint32_t length) const override;

protected:
    cIBaseParser* mParser = nullptr;

private:
    uint32_t mRefCount = 0;
    cState* mState = nullptr;
    cCommandTable mCommands;
    cSubStringHeap mNames;
    bool mCaseSensitive = false;
};

// The base of meta commands; the parser is reached through the bound state.
class cMetaCommand : public cIMetaCommand {
public:
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void OnRegister(cIBaseParser* parser, cState* state) override;
    const char* Description(tCommandHelpType type) const override;
    bool HandlesAllArguments() const override;
    int32_t GetConditionalLevelAdjustment() const override;

private:
    uint32_t mRefCount = 0;
};

// The base of registered expression functions: an evaluator function object that is also a counted
// interface.
class cExpressionFunction : public cFunction, public cIExpressionFunction {
public:
    virtual ~cExpressionFunction() = default;
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void OnRegister(cIBaseParser* parser, cState* state) override;
    cFunction* AsFunctionObject() override;
    const char* Description(tCommandHelpType type) const override;

private:
    uint32_t mRefCount = 0;
};

// The state-bound templates: OnRegister runs the base's and keeps the state converted to State.
template <class Base, class State> class cStateBoundT : public Base {
public:
    void OnRegister(cIBaseParser* parser, cState* state) override {
        Base::OnRegister(parser, state);
        mState = static_cast<State*>(state);
    }

protected:
    State* mState = nullptr;
};

template <class State> using cCommandT = cStateBoundT<cCommand, State>;
template <class State> using cBlockCommandT = cStateBoundT<cBlockCommand, State>;
template <class State> using cMetaCommandT = cStateBoundT<cMetaCommand, State>;
template <class State> using cFunctionT = cStateBoundT<cExpressionFunction, State>;

} // namespace nVXCommandParser
