/*
 * Runs developer command lines through one parser that is also a system service, and feeds it from
 * start-up files. A line reaches ParseCommand, which cleans the command word and hands the line to
 * the base parser; errors come back as exceptions, which ParseCheat turns into a log entry and a
 * false result. The testing-cheat helpers and LoadCheatFiles look the service up at each call and
 * do nothing without it. LoadLoggingFiles works on the separate parser of the global log
 * configuration instead.
 */
#include "family/config/QVCheatSystem.h"

#include <cctype>
#include <cstring>

#include "cmdparser/VXLogConfig.h"
#include "family/common/QVAppCommon.h"
#include "family/config/QVCheatCommands.h"
#include "family/config/QVPropertyCommands.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXExceptionBase.h"
#include "system/KJStd.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

// Ids that QV::Dir turns into paths: the first two stand for files, the last two for folders.
constexpr uint32_t kGlobalStartupFile = 0x8BD04049;
constexpr uint32_t kUserStartupFile = 0x4BD040BC;
constexpr uint32_t kConfigFolder = 0xCC9F7591;
constexpr uint32_t kLogFolder = 0x4D4896BA;
constexpr const char* kGroup = "QVCheatSystem";
constexpr int32_t kLevelError = 2;

using tCheatSystemPtr = cKJSysServPtr<cIQVCheatSystem, cIQVCheatSystem::kIID, cIQVCheatSystem::kServiceID>;
using tPropertySetPtr =
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>;

cKJStd Log() {
    return cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__);
}

// The property is read anew at each call, so a change counts from the next registration or
// removal. Without the property set, or when the lookup fails, the answer is false.
bool TestingCheatsEnabled() {
    const tPropertySetPtr properties;
    if (!properties) {
        return false;
    }
    AnyBoolean enabled(false);
    return properties->Value(ibasic_string<char>("testingCheatsEnabled"), &enabled) && enabled.Get();
}

// An empty path counts as a failure, so callers may rely on at least one character;
// LoadLoggingFiles needs that for its path.back().
bool RegisteredPath(uint32_t id, cKJString& path) {
    return QV::Dir(id, &path, true, false) && path.c_str()[0] != '\0';
}

} // namespace

bool cIQVCheatSystem::cCheatCommand::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != nVXCommandParser::cICommand::kIID)) {
        return false;
    }
    *out = static_cast<nVXCommandParser::cICommand*>(this);
    // The reference belongs to the caller, who must release it. On a false return the output
    // pointer is left untouched.
    AddRef();
    return true;
}

uint32_t cIQVCheatSystem::cCheatCommand::AddRef() {
    return ++mRefCount;
}

uint32_t cIQVCheatSystem::cCheatCommand::Release() {
    // The test for 0 comes before the decrement: a command that nobody referenced is destroyed by
    // a single Release, where decrementing first would wrap the unsigned count to 4294967295 and
    // leak it.
    if (mRefCount == 0 || --mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

void cIQVCheatSystem::cCheatCommand::OnRegister(nVXCommandParser::cIBaseParser* parser,
                                                nVXCommandParser::cState*) {
    // Kept as a plain pointer without a reference, so it is good only while the parser lives.
    mParser = parser;
}

const char* cIQVCheatSystem::cCheatCommand::Description(nVXCommandParser::tCommandHelpType) const {
    return Description();
}

cQVCheatSystem::cQVCheatSystem() : cKJSystemService(cIQVCheatSystem::kServiceID, kPriority, kPriority) {}

cQVCheatSystem::~cQVCheatSystem() = default;

bool cQVCheatSystem::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIQVCheatSystem::kIID && out != nullptr) {
        *out = static_cast<cIQVCheatSystem*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// AddRef and Release reach this class through more than one base. Sending them all to the
// service's counter makes references taken through either interface keep the same object alive.
uint32_t cQVCheatSystem::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cQVCheatSystem::Release() {
    return cKJSystemService::Release();
}

bool cQVCheatSystem::Init() {
    return cBaseParser::Init(false);
}

bool cQVCheatSystem::Shutdown() {
    return cBaseParser::Shutdown();
}

void cQVCheatSystem::ParseCommand(const char* line) {
    if (line == nullptr) {
        cBaseParser::ParseCommand(line);
        return;
    }
    // A nested line (an included file, say) may arrive while an outer one is still running, so the
    // buffer is a local copy whenever it is in use.
    const char* space = std::strchr(line, ' ');
    // The length of the command word alone, so underscores in arguments survive. For "game_Version
    // a_b" the length is 12 and the parser receives "gameVersion a_b".
    const size_t end = space != nullptr ? static_cast<size_t>(space - line) : std::strlen(line);
    // A command word without an underscore needs no copy, and the caller's buffer goes straight
    // through.
    if (std::memchr(line, '_', end) == nullptr) {
        cBaseParser::ParseCommand(line);
        return;
    }
    std::string copy;
    copy.reserve(std::strlen(line));
    for (size_t i = 0; i < end; ++i) {
        if (line[i] != '_') {
            copy += line[i];
        }
    }
    // The rest starts at the space, or at the terminator when there is no space, in which case
    // nothing is added.
    copy += line + end;
    cBaseParser::ParseCommand(copy.c_str());
}

nVXCommandParser::cIBaseParser* cQVCheatSystem::AsParser() {
    return this;
}

void cQVCheatSystem::RegisterCheat(nVXCommandParser::cICommand* command) {
    RegisterCommand(command);
}

bool cQVCheatSystem::UnregisterCheat(nVXCommandParser::cICommand* command) {
    return UnregisterCommand(command);
}

bool cQVCheatSystem::UnregisterCheat(const char* name) {
    return UnregisterCommand(name);
}

bool cQVCheatSystem::ParseCheat(const char* line) {
    try {
        // Only cIVXExceptionBase is turned into a false result; other exceptions pass on to the
        // caller.
        ParseCommand(line);
    } catch (const cIVXExceptionBase& error) {
        Log().LogSprintf(kGroup, kLevelError, "ERROR IN CHEAT: %s\n with command %s\n", error.What(),
                         line != nullptr ? line : "");
        return false;
    }
    return true;
}

// Matches are added behind whatever the vector already holds, in the parser's index order. A null
// or empty prefix matches every visible command that has a name.
bool cQVCheatSystem::MatchingCheats(const char* prefix, std::vector<const char*>* names) {
    if (names == nullptr) {
        return false;
    }
    std::string lowered = prefix != nullptr ? prefix : "";
    for (char& c : lowered) {
        // The detour through unsigned char is required: std::tolower is undefined for negative
        // values, which a plain char can hold for non-ASCII text.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const int32_t count = NumCommands();
    for (int32_t i = 0; i < count; ++i) {
        nVXCommandParser::cICommand* command = Command(i);
        const char* name = command != nullptr ? command->Name() : nullptr;
        if (name == nullptr) {
            continue;
        }
        const char* brief = command->Description(nVXCommandParser::kHelpBrief);
        // A leading '*' marks a hidden command. A null description does not hide one.
        if (brief != nullptr && brief[0] == '*') {
            continue;
        }
        // Only the whole prefix counts as a match. "GAME" is lowered to "game" and matches
        // "gameVersion" with j at 4, while a command named "gam" stops at 3 and is left out.
        size_t j = 0;
        while (j < lowered.size() && name[j] != '\0' &&
               std::tolower(static_cast<unsigned char>(name[j])) == static_cast<unsigned char>(lowered[j])) {
            ++j;
        }
        if (j == lowered.size()) {
            names->push_back(name);
        }
    }
    return true;
}

cIVXUnknown* VXCOM_CreatecQVCheatSystem() {
    // The object has several bases, so the cast fixes which one the returned pointer addresses. It
    // carries no reference yet; the receiver has to take one.
    return static_cast<cIQVCheatSystem*>(new cQVCheatSystem());
}

uint32_t VXCOM_cQVCheatSystemCLSID() {
    return cQVCheatSystem::kCLSID;
}

void QVRegisterTestingCheat(nVXCommandParser::cICommand* command) {
    if (command == nullptr || !TestingCheatsEnabled()) {
        return;
    }
    if (const tCheatSystemPtr cheats; cheats) {
        cheats->RegisterCheat(command);
    }
}

void QVUnregisterTestingCheat(const char* name) {
    // The property is tested again here, so a command registered while it was true stays
    // registered if it has since become false.
    if (name == nullptr || !TestingCheatsEnabled()) {
        return;
    }
    if (const tCheatSystemPtr cheats; cheats) {
        cheats->UnregisterCheat(name);
    }
}

void LoadCheatFiles() {
    // The global file runs first, so commands in the user's file have the last word on a setting
    // both change.
    for (uint32_t id : {kGlobalStartupFile, kUserStartupFile}) {
        cKJString path;
        if (!RegisteredPath(id, path)) {
            continue;
        }
        const tCheatSystemPtr cheats;
        // Without the service no file can run, so this leaves the function, while a missing path
        // or file only moves on to the next id.
        if (!cheats) {
            return;
        }
        nVXCommandParser::cIBaseParser* parser = cheats->AsParser();
        nVXCommandParser::cIParserSource* source = parser->Source();
        if (source == nullptr || !source->Exists(path.c_str())) {
            continue;
        }
        // The try block sits inside the loop so that an error in the global file does not keep the
        // user's file from running.
        try {
            parser->ParseFile(path.c_str(), 0);
        } catch (const cIVXExceptionBase& error) {
            Log().LogSprintf(kGroup, kLevelError, "%s", error.What());
        }
    }
}

void LoadLoggingFiles() {
    cKJString folder;
    if (!RegisteredPath(kConfigFolder, folder)) {
        return;
    }
    nVXLog::cVXLogConfig& config = nVXLog::cVXLogConfig::Global();
    for (const char* name : {"LogSettings.cheat", "UserLogSettings.cheat"}) {
        std::string path = folder.c_str();
        // A separator is added only when the folder lacks one: "Config" gives
        // "Config/LogSettings.cheat", and "Config/" gives the same.
        if (path.back() != '/' && path.back() != '\\') {
            path += '/';
        }
        path += name;
        nVXCommandParser::cIParserSource* source = config.Parser()->Source();
        if (source == nullptr || !source->Exists(path.c_str())) {
            continue;
        }
        cKJString logFolder;
        QV::Dir(kLogFolder, &logFolder, true, false);
        // The folder is set before the file is parsed, so that its commands already find the right
        // output directory. When neither file exists, the configuration is left as it was.
        config.SetOutputDirectory(logFolder.c_str());
        config.UpdateState();
        config.ParseFile(path.c_str());
    }
}

void RegisterBasicCommands(nVXCommandParser::cIBaseParser* parser) {
    if (parser == nullptr) {
        return;
    }
    RegisterCommonCommands(parser);
    RegisterPerfCommands(parser);
    QVRegisterPropertyCommands(parser);
    RegisterLogCommands(parser);
    RegisterCommonSceneGraphCommands(parser);
    RegisterCommonGraphic4Commands(parser);
}
