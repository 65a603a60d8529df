#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserCommand.h"
#include "framework/KJSystemService.h"

// The developer command line: one case-insensitive command parser that is also a system service. Typed
// lines, start-up cheat files and lines handed over by code all run through it. Main thread only.
class cIQVCheatSystem : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4A490E00;
    static constexpr uint32_t kServiceID = 0x2A4915EA;

    // The base of commands that belong to the cheat system. It starts with a plain count of 0: the parser
    // adds its reference on registration, a creator that keeps the command adds its own.
    class cCheatCommand : public nVXCommandParser::cICommand {
    public:
        cCheatCommand() = default;
        cCheatCommand(const cCheatCommand&) = delete;
        cCheatCommand& operator=(const cCheatCommand&) = delete;

        // Answers 1 and the command interface id with the command itself.
        bool QueryInterface(uint32_t iid, void** out) override;
        uint32_t AddRef() override;
        // Destroys the command when the count reaches 0.
        uint32_t Release() override;
        // Keeps the parser; the state is not used.
        void OnRegister(nVXCommandParser::cIBaseParser* parser, nVXCommandParser::cState* state) override;
        // Description() for every help type.
        const char* Description(nVXCommandParser::tCommandHelpType type) const override;
        bool HandlesAllArguments() const override { return false; }
        int32_t GetConditionalLevelAdjustment() const override { return 0; }
        ~cCheatCommand() override = default;
        // The command's help text, or null.
        virtual const char* Description() const { return nullptr; }
        // The parser that registered the command (null before), through which it reads its expressions.
        nVXCommandParser::cIBaseParser* CheatSystemParser() const { return mParser; }

    private:
        nVXCommandParser::cIBaseParser* mParser = nullptr;
        uint32_t mRefCount = 0;
    };

    // The parser, without a reference.
    virtual nVXCommandParser::cIBaseParser* AsParser() = 0;
    virtual void RegisterCheat(nVXCommandParser::cICommand* command) = 0;
    virtual bool UnregisterCheat(nVXCommandParser::cICommand* command) = 0;
    virtual bool UnregisterCheat(const char* name) = 0;
    // Runs one line: true when it ran, false when the parser raised an error (which is logged to
    // "QVCheatSystem" with the line).
    virtual bool ParseCheat(const char* line) = 0;
    // Appends the names of the visible commands that begin with the prefix (without regard to case). The
    // pointers are the commands' own names, valid while they stay registered. False for a null vector.
    virtual bool MatchingCheats(const char* prefix, std::vector<const char*>* names) = 0;

protected:
    ~cIQVCheatSystem() = default;
};

// A command registered by name only: it runs without error and without effect, and its description
// "*(unavailable)" hides it from listings and completion.
class cCommandStub : public nVXCommandParser::cCommand {
public:
    explicit cCommandStub(const char* name) : mName(name != nullptr ? name : "") {}
    void Execute(nVXCommandParser::cIArguments*) override {}
    const char* Name() const override { return mName.c_str(); }
    const char* Description(nVXCommandParser::tCommandHelpType) const override { return "*(unavailable)"; }

private:
    std::string mName;
};

// The cheat system service (class id 0x2A490DDA; init and tick priority 4000000; it does not tick).
// Created with a count of 0. QueryInterface answers cIQVCheatSystem::kIID with the cheat-system interface;
// every other id goes to the system-service base, whose count is the one object's count.
class cQVCheatSystem : public nVXCommandParser::cBaseParser, public cKJSystemService, public cIQVCheatSystem {
public:
    static constexpr uint32_t kCLSID = 0x2A490DDA;
    static constexpr int32_t kPriority = 4000000;

    cQVCheatSystem();
    ~cQVCheatSystem() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // The service's start: the parser without case sensitivity, with its built-in commands.
    bool Init() override;
    using nVXCommandParser::cBaseParser::Init;
    // Shuts the parser down.
    bool Shutdown() override;
    // Removes every '_' before the line's first space (all of them when it has none), then runs the line.
    // Lines of files parsed by this parser come here too.
    void ParseCommand(const char* line) override;

    nVXCommandParser::cIBaseParser* AsParser() override;
    void RegisterCheat(nVXCommandParser::cICommand* command) override;
    bool UnregisterCheat(nVXCommandParser::cICommand* command) override;
    bool UnregisterCheat(const char* name) override;
    bool ParseCheat(const char* line) override;
    bool MatchingCheats(const char* prefix, std::vector<const char*>* names) override;
};

cIVXUnknown* VXCOM_CreatecQVCheatSystem();
uint32_t VXCOM_cQVCheatSystemCLSID();

// Registers the command with the cheat system only when the property "testingCheatsEnabled" holds true at
// the moment of the call; otherwise nothing happens and the caller keeps its reference.
void QVRegisterTestingCheat(nVXCommandParser::cICommand* command);
// Removes the named command under the same condition.
void QVUnregisterTestingCheat(const char* name);
// Runs "globalStartup.cheat", then "userStartup.cheat", through the cheat system. A missing file is
// skipped; an error ends its file (it is logged) and the next file still runs.
void LoadCheatFiles();
// Runs "LogSettings.cheat", then "UserLogSettings.cheat", of the game's configuration folder through the
// global log configuration, with log files going to the log folder. Missing files are skipped.
void LoadLoggingFiles();
// The start-up command sets, in order: the common, performance, property, log, scene-graph and graphics
// commands.
void RegisterBasicCommands(nVXCommandParser::cIBaseParser* parser);
