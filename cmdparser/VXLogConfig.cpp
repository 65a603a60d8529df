/*
 * Runs log-settings scripts against the log service. The configuration object holds a parser and a
 * state with the service pointers and the output folder, and each command turns its script
 * arguments into calls on the service found in that state. The services therefore have to be set,
 * by the setters or UpdateState, before ParseFile can have an effect. Relative names of files to
 * be written are resolved against the output folder. Errors thrown by commands travel up to
 * ParseFile, which logs them.
 */
#include "cmdparser/VXLogConfig.h"

#include <string>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserError.h"
#include "files/KJAtomicFile.h"
#include "files/KJPathFunctions.h"
#include "files/KJTextOStream.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXExceptionBase.h"
#include "system/KJStd.h"
#include "text/KJString.h"

// The log configuration: the eleven log commands and the object that runs log-settings scripts with them.

namespace nVXLog {

using nVXCommandParser::cCommandT;
using nVXCommandParser::cError;
using nVXCommandParser::cIArguments;
using nVXCommandParser::tCommandHelpType;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// True when a relative name has a ".." component.
bool ClimbsOut(const std::string& name) {
    // Cuts the name at both kinds of slash and compares whole components, so "a..b" passes.
    // "logs/../x" counts as climbing out although it would end up inside again.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) {
            ++end;
        }
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

int32_t LevelArgument(cIService* service, const char* text) {
    // -1 is the service's answer to a name it does not know. Callers use this function as an
    // argument of the service call, so an unknown level throws before the service is changed.
    const int32_t level = service->LogLevelFromString(text);
    if (level == -1) {
        throw cError("unknown log level %s", text);
    }
    return level;
}

// Keeps what is written to it, for a save that goes to disk in one piece.
class cMemoryTextStream : public cKJTextOStream {
public:
    bool SetKJCharStr(const char* text) override {
        // Null adds nothing; appending a null pointer to a std::string is not allowed.
        mText += text != nullptr ? text : "";
        return true;
    }
    bool Flush() override { return true; }
    std::string mText;
};

// A log command: the service is looked up at each run, so commands do nothing before one is known.
class cLogCommand : public cCommandT<cVXLogParserState> {
protected:
    cIService* Service() const { return mState != nullptr ? mState->mLogService : nullptr; }
    // Switches a command does not read are ignored, as log-settings files may carry ones it has no use for.
    const char* const* Positional(cIArguments* arguments, int32_t count) {
        return arguments->NonSwitchArguments(count);
    }
    // `value` keeps the caller's default when the switch is absent. The result tells an absent
    // switch from one that was given as false, which "logReporterProp" depends on.
    bool BoolOption(cIArguments* arguments, const char* name, bool& value) {
        const char* const* values = arguments->SwitchArguments(name, 1);
        if (values == nullptr) {
            return false;
        }
        value = mParser->ParseBoolExpression(values[0]);
        return true;
    }
};

class cLogFileCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        cIService* service = Service();
        if (service == nullptr) {
            return;
        }
        const char* const* values = Positional(arguments, 2);
        cIOutputBackEnd* existing = nullptr;
        // A reporter that already has this name is left alone, so running the same script twice
        // does not open its file again. The lookup hands over a reference, which is released
        // because only the existence matters here.
        if (service->GetOutputBackEnd(values[0], &existing)) {
            if (existing != nullptr) {
                existing->Release();
            }
            return;
        }
        bool timestamp = false;
        bool append = false;
        bool openOnFirstEntry = false;
        BoolOption(arguments, "timestamp", timestamp);
        BoolOption(arguments, "append", append);
        BoolOption(arguments, "openOnFirstEntry", openOnFirstEntry);
        cKJString name(values[1]);
        // The time stamp is worked into the name as the script gave it, before the output folder
        // is put in front.
        if (timestamp) {
            service->GetTimestampedFilename(name);
        }
        // This throws for a relative name with a ".." component, before any reporter is added.
        const std::string path = mState->PathInOutputDirectory(name.c_str());
        service->AddFileOutputBackEnd(values[0], path.c_str(), append, openOnFirstEntry);
    }
    const char* Name() const override { return "logFile"; }
    const char* Description(tCommandHelpType) const override {
        return "*reporterName filename [-timestampFilename bool] [-append bool] [-openOnFirstEntry bool] - "
               "Creates a log file";
    }
};

class cLogFilterCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = Positional(arguments, 1);
        // Without a service the command ends quietly, though its arguments have been read by then.
        // The other commands of this shape do the same.
        if (cIService* service = Service()) {
            service->AddFilter(values[0]);
        }
    }
    const char* Name() const override { return "logFilter"; }
    const char* Description(tCommandHelpType) const override { return "*filterName - Create New Log filter"; }
};

class cLogFilterLevelCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = Positional(arguments, 3);
        if (cIService* service = Service()) {
            service->SetFilterLevel(values[0], values[1], LevelArgument(service, values[2]));
        }
    }
    const char* Name() const override { return "logFilterLevel"; }
    const char* Description(tCommandHelpType) const override {
        return "*filterName groupString level - add a group string to the filter";
    }
};

class cLogFormatterCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = Positional(arguments, 1);
        if (cIService* service = Service()) {
            service->AddFormatter(values[0]);
        }
    }
    const char* Name() const override { return "logFormatter"; }
    const char* Description(tCommandHelpType) const override {
        return "*formatterName - create a log formatter";
    }
};

class cLogFormatterPresetCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = Positional(arguments, 3);
        if (cIService* service = Service()) {
            // The script gives formatter, preset and level, but the service takes the level
            // second, hence the order 0, 2, 1.
            service->SetFormatterPreset(values[0], LevelArgument(service, values[2]), values[1]);
        }
    }
    const char* Name() const override { return "logFormatterPreset"; }
    const char* Description(tCommandHelpType) const override {
        return "*formatterName presetName level - set the preset for a formatter level";
    }
};

class cLogPresetCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = Positional(arguments, 2);
        if (cIService* service = Service()) {
            service->AddPreset(values[0], values[1]);
        }
    }
    const char* Name() const override { return "logPreset"; }
    const char* Description(tCommandHelpType) const override {
        return "*presetName presetTokens - set the preset for a formatter level";
    }
};

class cLogServiceLevelCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = Positional(arguments, 1);
        if (cIService* service = Service()) {
            // An unknown level throws here and the global level stays as it was.
            service->SetServiceLevel(LevelArgument(service, values[0]));
        }
    }
    const char* Name() const override { return "logServiceLevel"; }
    const char* Description(tCommandHelpType) const override {
        return "*level - global logging level, defaults to all, affects all reporters";
    }
};

class cLogReporterLevelCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = Positional(arguments, 3);
        if (cIService* service = Service()) {
            // The same shape as "logFilterLevel", except that the first argument names a reporter
            // rather than a filter.
            service->SetReporterLevel(values[0], values[1], LevelArgument(service, values[2]));
        }
    }
    const char* Name() const override { return "logReporterLevel"; }
    const char* Description(tCommandHelpType) const override {
        return "*reporterName groupString level - add a group string to filter of a reporter";
    }
};

class cLogReporterPropCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        bool enabled = false;
        // The switches are all read and evaluated before the service is touched, so an expression
        // that throws leaves the reporter with its old settings rather than half of the new ones.
        const bool enabledGiven = BoolOption(arguments, "enabled", enabled);
        const char* const* filter = arguments->SwitchArguments("filter", 1);
        const char* const* formatter = arguments->SwitchArguments("formatter", 1);
        const char* const* flushText = arguments->SwitchArguments("flush", 1);
        // The 0 is only a starting value; the service gets an interval only when "-flush" was
        // given.
        int32_t flush = 0;
        if (flushText != nullptr) {
            flush = mParser->ParseIntExpression(flushText[0]);
        }
        bool synch = false;
        const bool synchGiven = BoolOption(arguments, "synch", synch);
        const char* const* name = Positional(arguments, 1);
        cIService* service = Service();
        if (service == nullptr) {
            return;
        }
        // Switching off comes first and switching on comes last, so the reporter does not run with
        // a mix of old and new settings. With "-enabled true -flush 5" the interval is set and
        // only then is the reporter enabled; with "-enabled false" it is disabled before the
        // interval changes.
        if (enabledGiven && !enabled) {
            service->SetReporterEnabled(name[0], false);
        }
        if (filter != nullptr) {
            service->SetReporterFilter(name[0], filter[0]);
        }
        if (formatter != nullptr) {
            service->SetReporterFormatter(name[0], formatter[0]);
        }
        if (flushText != nullptr) {
            service->SetReporterFlush(name[0], flush);
        }
        if (synchGiven) {
            service->SetReporterSynch(name[0], synch);
        }
        if (enabledGiven && enabled) {
            service->SetReporterEnabled(name[0], true);
        }
    }
    const char* Name() const override { return "logReporterProp"; }
    const char* Description(tCommandHelpType) const override {
        return "*reporterName [-enabled bool] [-filter name] [-formatter name] [-flush interval] [-synch bool]- "
               "set reporter props";
    }
};

class cLogSettingsCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = Positional(arguments, 1);
        cIService* service = Service();
        if (service == nullptr) {
            return;
        }
        const std::string path = mState->PathInOutputDirectory(values[0]);
        // The configuration is first gathered in memory, so a failure in WriteConfig is known
        // before the file is begun.
        cKJAutoRefCount<cMemoryTextStream> text(new cMemoryTextStream());
        const bool written = service->WriteConfig(*text);
        cKJAtomicFile save{cKJString(path.c_str())};
        // The tests run from left to right and stop at the first failure: Begin is not called when
        // the text is incomplete, and Commit is reached only after the whole text was written.
        if (!written || !save.Begin() || !save.Write(text->mText.data(), text->mText.size()) ||
            !save.Commit()) {
            throw cError("cannot write the log settings %s", path.c_str());
        }
    }
    const char* Name() const override { return "logSettings"; }
    const char* Description(tCommandHelpType) const override {
        return "*filename - dump a list of the log configuration to the file.";
    }
};

class cLogWindowCommand : public cLogCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = Positional(arguments, 1);
        cIService* service = Service();
        cILogWindowService* windows = mState != nullptr ? mState->mLogWindowService : nullptr;
        // Both services are needed. This test stands before the removal, so a reporter of that
        // name survives when no window can be made.
        if (service == nullptr || windows == nullptr) {
            return;
        }
        // Unlike "logFile", which keeps an existing reporter, this command replaces it. The old
        // one is gone even when no new window comes back.
        service->RemoveOutputBackEnd(values[0]);
        cIOutputBackEnd* reporter = windows->CreateReporterWindow(values[0]);
        if (reporter != nullptr) {
            service->AddOutputBackEnd(values[0], reporter);
            // Gives up the reference that came with the new window, after the service has been
            // handed the reporter.
            reporter->Release();
        }
    }
    const char* Name() const override { return "logWindow"; }
    const char* Description(tCommandHelpType) const override {
        return "*reporterName - Create new log reporter window";
    }
};

} // namespace

std::string cVXLogParserState::PathInOutputDirectory(const char* name) const {
    // The output folder applies to relative names only; a full path is returned as it stands.
    if (IsFullPath(name)) {
        return name;
    }
    if (ClimbsOut(name)) {
        throw cError("file name leaves the output folder: %s", name);
    }
    std::string path = mOutputDirectory;
    // The folder "logs" and the name "a.txt" give "logs/a.txt", and "logs/" gets no second slash.
    // An empty folder adds none either, since "/a.txt" would point to the root.
    if (!path.empty() && !IsSeparator(path.back())) {
        path += '/';
    }
    return path + name;
}

cVXLogConfig::cVXLogConfig() {
    // The state is made before the parser because the commands registered below work on it.
    mState = new cVXLogParserState();
    mParser = new nVXCommandParser::cBaseParser();
    mParser->Init(false);
    mParser->SetState(mState);
    RegisterCommands(mParser, mState);
}

cVXLogConfig::~cVXLogConfig() {
    // The parser goes first, as its commands refer to the state that is deleted last.
    mParser->Shutdown();
    mParser = nullptr;
    delete mState;
}

cVXLogConfig& cVXLogConfig::Global() {
    // Made on the first call and kept until the program ends; the language guarantees that only
    // one thread constructs it.
    static cVXLogConfig sConfig;
    return sConfig;
}

// Null counts as an empty folder, which leaves relative names as they are.
void cVXLogConfig::SetOutputDirectory(const char* path) { mState->mOutputDirectory = path != nullptr ? path : ""; }

// Null is accepted, and the log commands then do nothing.
void cVXLogConfig::SetLogService(cIService* service) { mState->mLogService = service; }

// Only "logWindow" reads this pointer, and it does nothing while the pointer is null.
void cVXLogConfig::SetLogWindowService(cILogWindowService* service) { mState->mLogWindowService = service; }

void cVXLogConfig::UpdateState() {
    // Looks up both services anew and replaces whatever the setters had stored.
    const cKJSysServPtr<cILogWindowService, cILogWindowService::kIID, cILogWindowService::kServiceID> windows;
    const cKJSysServPtr<cIService, cIService::kIID, cIService::kServiceID> service;
    mState->mLogWindowService = windows;
    mState->mLogService = service;
}

void cVXLogConfig::ParseFile(const char* path) {
    // An exception that gets this far ends the script and is logged, and the caller is not told.
    // Settings made by earlier commands of the script stay in force, as nothing is rolled back.
    try {
        mParser->ParseFile(path, 0);
    } catch (const cIVXExceptionBase& error) {
        cKJStd(cKJStd::kLogMessageType, "QVCheatCommon", 0).LogSprintf("QVCheatSystem", 2, "%s", error.What());
    }
}

void cVXLogConfig::RegisterCommands(nVXCommandParser::cIBaseParser* parser, cVXLogParserState* state) {
    // Works only on the parser and state passed in, so the log commands can be added to another
    // parser too. The state is set around the registrations because the commands are created
    // without one.
    parser->SetState(state);
    parser->RegisterCommand(new cLogFileCommand());
    parser->RegisterCommand(new cLogFilterCommand());
    parser->RegisterCommand(new cLogFilterLevelCommand());
    parser->RegisterCommand(new cLogFormatterCommand());
    parser->RegisterCommand(new cLogFormatterPresetCommand());
    parser->RegisterCommand(new cLogPresetCommand());
    parser->RegisterCommand(new cLogServiceLevelCommand());
    parser->RegisterCommand(new cLogReporterLevelCommand());
    parser->RegisterCommand(new cLogReporterPropCommand());
    parser->RegisterCommand(new cLogSettingsCommand());
    parser->RegisterCommand(new cLogWindowCommand());
    // Cleared again so that commands registered later on the same parser are not tied to the log
    // state.
    parser->SetState(nullptr);
}

} // namespace nVXLog
