#pragma once

#include <cstdint>
#include <string>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserCommand.h"
#include "framework/KJAutoRefCount.h"
#include "system/VXLog.h"

namespace nVXLog {

// A service that makes reporter windows. No part of the system provides one; the log configuration uses it
// when one is registered.
class cILogWindowService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xEB6B6192;
    static constexpr uint32_t kServiceID = 0x0B6B619A;

    // A new reporter (one reference for the caller) showing records in a window named `name`; null when
    // none can be made.
    virtual cIOutputBackEnd* CreateReporterWindow(const char* name) = 0;

protected:
    ~cILogWindowService() = default;
};

// The state the log commands share.
class cVXLogParserState : public nVXCommandParser::cState {
public:
    static constexpr uint32_t kStateTag = 0x2D4A3F03;

    cVXLogParserState() : nVXCommandParser::cState(kStateTag) {}

    cIService* mLogService = nullptr;                // not counted
    cILogWindowService* mLogWindowService = nullptr; // not counted, may be null
    std::string mOutputDirectory;

    // `name` inside the output folder unless it is a full path. Throws the parser's error when a relative
    // name would climb out of the folder.
    std::string PathInOutputDirectory(const char* name) const;
};

// Configures the log service from log-settings scripts.
class cVXLogConfig {
public:
    cVXLogConfig();
    ~cVXLogConfig();
    cVXLogConfig(const cVXLogConfig&) = delete;
    // The process-wide configuration, made on the first call; the log-settings files and the log commands
    // of the cheat system share it.
    static cVXLogConfig& Global();
    cVXLogConfig& operator=(const cVXLogConfig&) = delete;

    // The folder for relative file names of logFile and logSettings; a separator is put between the folder
    // and the name when the folder does not end with one.
    void SetOutputDirectory(const char* path);
    void SetLogService(cIService* service);
    void SetLogWindowService(cILogWindowService* service);
    // Fetches both services from the framework (either may be missing) and keeps plain pointers.
    void UpdateState();
    // Runs a script; a parser error that escapes is logged to "QVCheatSystem" at ERROR.
    void ParseFile(const char* path);

    nVXCommandParser::cBaseParser* Parser() const { return mParser; }
    cVXLogParserState* State() const { return mState; }

    // Registers the eleven log commands, bound to `state`, on `parser`.
    static void RegisterCommands(nVXCommandParser::cIBaseParser* parser, cVXLogParserState* state);

private:
    cKJAutoRefCount<nVXCommandParser::cBaseParser> mParser;
    cVXLogParserState* mState = nullptr;
};

} // namespace nVXLog
