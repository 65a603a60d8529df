/*
 * Adds console commands and expression functions to a command parser and carries out what they do.
 * The public Register functions test the parser for null, then hand it newly allocated commands;
 * the parser later calls Execute on a command, or operator() on a function, with the user's input.
 * The help command works the other way round, walking the parser's command list and reading each
 * entry's name and description. The graphics queries share one base class that parses a capability
 * name, picks a device and returns its enumeration. Log setup must finish before the log commands
 * are registered, since they receive the configuration's state.
 */
#include "family/config/QVCheatCommands.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserCommand.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserExpression.h"
#include "cmdparser/VXLogConfig.h"
#include "family/common/QVAppCommon.h"
#include "files/KJPathFunctions.h"
#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "system/KJStd.h"
#include "system/KJVersion.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

using nVXCommandParser::cExpression;
using nVXCommandParser::cIArguments;
using nVXCommandParser::cIBaseParser;
using nVXCommandParser::cICommand;
using nVXCommandParser::tCommandHelpType;

constexpr int32_t kLevelAlways = 4;
constexpr uint32_t kLogFolder = 0x4D4896BA;
constexpr uint32_t kVerticalSyncFlag = 1;

// Returns a temporary that lives until the end of the logging statement that uses it. __LINE__
// expands here, so messages from different commands carry the same position and are told apart by
// the tag passed to LogSprintf.
cKJStd Log() {
    return cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__);
}

class cRunCheat : public nVXCommandParser::cCommand {
public:
    // Index 0 is the command's own name, so a count of 2 means exactly one path was given. With
    // any other count the command does nothing and logs nothing.
    void Execute(cIArguments* arguments) override {
        if (arguments->NumArguments() == 2) {
            mParser->ParseFile((*arguments)[1], 0);
        }
    }
    const char* Name() const override { return "run"; }
    const char* Description(tCommandHelpType) const override {
        return "*[absolutePath] Execute all cheats, line by line, in the specified file.";
    }
};

// Lists commands by name, optionally narrowed by one wildcard pattern. It works in three passes:
// collect the visible matches, sort them, then log each with a description whose length depends on
// the switches and the number of matches.
class cHelpCheat : public nVXCommandParser::cCommand {
public:
    void Execute(cIArguments* arguments) override {
        int32_t count = 0;
        const char* const* values = arguments->NonSwitchArguments(count, 0, 1);
        // A null pattern stands for "match everything" in the loop below.
        const char* pattern = count == 1 ? values[0] : nullptr;
        const bool all = arguments->SwitchNoArguments("all");
        const bool html = arguments->SwitchNoArguments("html");
        std::vector<cICommand*> taken;
        const int32_t total = mParser->NumCommands();
        for (int32_t i = 0; i < total; ++i) {
            cICommand* command = mParser->Command(i);
            const char* name = command != nullptr ? command->Name() : nullptr;
            // Nameless entries must be dropped here, because the matching, the sort and the log
            // line all use the name without testing it again.
            if (name == nullptr) {
                continue;
            }
            // A leading '*' in the brief text hides a command from help, even when it is asked for
            // by exact name. "help run" therefore logs nothing, as run's description starts with
            // '*'. A null brief text does not hide the command.
            const char* brief = command->Description(nVXCommandParser::kHelpBrief);
            if (brief != nullptr && brief[0] == '*') {
                continue;
            }
            if (pattern == nullptr || WildcardMatch(name, pattern, false)) {
                taken.push_back(command);
            }
        }
        if (taken.empty()) {
            return;
        }
        // Brief text suits a list; a lone match or -all gets the longer text. For example, "help
        // vs*" matching only vsync asks for plain text, while two matches stay brief. The html
        // test comes last so that it overrides both.
        tCommandHelpType type = nVXCommandParser::kHelpBrief;
        if (all || taken.size() == 1) {
            type = nVXCommandParser::kHelpPlainText;
        }
        if (html) {
            type = nVXCommandParser::kHelpHTML;
        }
        // Sorting ignores case, and being stable it keeps names that differ only in case in the
        // parser's own order.
        std::stable_sort(taken.begin(), taken.end(), [](const cICommand* a, const cICommand* b) {
            return strcasecmp(a->Name(), b->Name()) < 0;
        });
        for (const cICommand* command : taken) {
            // A command may return null for a type it has no text for, as help itself does for
            // HTML, so the log line needs a substitute. Names are padded to 20 columns, not cut:
            // "vsync" is followed by 15 spaces before the colon.
            const char* description = command->Description(type);
            Log().LogSprintf("QVCheatSystem", kLevelAlways, "%-20s: %s\n", command->Name(),
                             description != nullptr ? description : "no description");
        }
    }
    const char* Name() const override { return "help"; }
    const char* Description(tCommandHelpType type) const override {
        switch (type) {
        case nVXCommandParser::kHelpBrief:
            return "[wildcard] [-all]  Logs this help output.";
        case nVXCommandParser::kHelpPlainText:
            return "help [<nameOrPattern:string>]\n   Return help for all cheats, or all cheats matching the "
                   "given "
                   "pattern, or the\n   cheat with the given name. Options:\n   -all\n      Include the base "
                   "parser commands as well as cheats.";
        default:
            return nullptr;
        }
    }
    bool HandlesAllArguments() const override { return true; }
};

class cGameVersionCheat : public nVXCommandParser::cCommand {
public:
    // Takes no arguments. The configuration word is fixed text in the call; the name, version and
    // debug parts are read from cKJVersion each time the command runs.
    void Execute(cIArguments*) override {
        cKJVersion version;
        cKJString name;
        cKJString number;
        cKJString debug;
        version.GetModuleName(name);
        version.GetModuleVersion(number);
        version.GetModuleDebugVersion(debug);
        Log().LogSprintf("GameVersion", kLevelAlways, "%s v%s [%s Configuration %s]\n", name.c_str(),
                         number.c_str(), "ReleaseSRT", debug.c_str());
    }
    const char* Name() const override { return "gameVersion"; }
    const char* Description(tCommandHelpType) const override { return "*Outputs the version of the Game."; }
};

class cVSyncCheat : public cIQVCheatSystem::cCheatCommand {
public:
    // The value is read from values[0] without a count test, so this depends on the request for
    // one argument above it. Only the vertical sync bit is passed as the mask, with the parsed
    // boolean as its new state.
    void Execute(cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        const char* const* values = arguments->NonSwitchArguments(1);
        const bool on = CheatSystemParser()->ParseBoolExpression(values[0]);
        nKJGraphic4::CurrentDeviceSetConfigFlags(kVerticalSyncFlag, on);
    }
    const char* Name() const override { return "vsync"; }
    const char* Description() const override {
        return "[on|off] Enables/disables vertical sync - can improve performance, but will sometimes cause "
               "visual "
               "artifacts if off";
    }
};

class cCheckForPatchCheat : public cIQVCheatSystem::cCheatCommand {
public:
    void Execute(cIArguments* arguments) override {
        bool enable = false;
        // -on is tested first, so it wins if both switches are given. With neither, the throw
        // leaves before the property is touched, so the false default is stored only for an
        // explicit -off.
        if (arguments->SwitchNoArguments("on")) {
            enable = true;
        } else if (!arguments->SwitchNoArguments("off")) {
            nVXCommandParser::ThrowFormatted("options: -on|-off\n");
        }
        // The manager's own set, so that watchers of the key hear of the change.
        const cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID,
                            cVXPropertyManager::kServiceID>
            properties;
        // If the property service cannot be obtained, the command ends without a change or a
        // message.
        if (properties) {
            properties->SetValue(ibasic_string<char>("checkForPatch"), AnyBoolean(enable));
        }
    }
    const char* Name() const override { return "autoPatch"; }
    const char* Description() const override {
        return "[-on|-off] enable or disable checking for available patches via content browser\n";
    }
};

// Maps the names accepted in an expression to the numbers passed to IntCap. The table is handed on
// as a bare pointer with no length, so the null-named entry must stay last. Zero is a real
// capability number in the boolean table, so only the null name can mark the end.
const nVXCommandParser::cEnumParseInfo kIntegerCaps[] = {
    {"maxVertexProgramVersionMajorHW", 4},
    {"maxVertexProgramVersionMinorHW", 5},
    {"maxPixelProgramVersionMajor", 8},
    {"maxPixelProgramVersionMinor", 9},
    {"numSimultaneousRTs", 1},
    {"maxSimultaneousTextures", 3},
    {nullptr, 0},
};

const nVXCommandParser::cEnumParseInfo kBooleanCaps[] = {
    {"hasFixedFunctionVPHW", 0},
    {"hasProgrammableVPHW", 2},
    {"hasUByte4VertexType", 4},
    {"hasCubeMapSupport", 6},
    {nullptr, 0},
};

// A capability of the bound device, or of the current one when none is bound.
class cDeviceCapFunction : public nVXCommandParser::cExpressionFunction {
public:
    // Keeps the device as a plain pointer and takes no reference to it, so a bound device must
    // outlive this function object. Null is allowed and means the device is looked up at each
    // evaluation.
    cDeviceCapFunction(nVXGraphic4::cIDevice* device, const nVXCommandParser::cEnumParseInfo* names)
        : mDevice(device), mNames(names) {}

protected:
    // The capability number named in "(name)" and the device's enumeration to ask.
    nVXGraphic4::cIDeviceEnum* Read(const char** cursor, const cExpression& expression,
                                    uint32_t& capability) const {
        // These steps advance the caller's cursor past "(name)", so evaluation of the rest of the
        // expression resumes after the closing bracket.
        cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
        const nVXCommandParser::cSubString token = expression.EvalToken(cursor);
        cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
        capability = static_cast<uint32_t>(mNames.ParseEnum(token.mText, token.mLength));
        nVXGraphic4::cIDevice* device = mDevice != nullptr ? mDevice : nKJGraphic4::CurrentDevice();
        nVXGraphic4::cIDeviceEnum* enumeration = device != nullptr ? device->AsIDeviceEnum() : nullptr;
        // Callers use the returned pointer without testing it, so they depend on this throw to
        // stop evaluation when there is no device or it offers no enumeration.
        if (enumeration == nullptr) {
            nVXCommandParser::ThrowFormatted("no graphics device");
        }
        return enumeration;
    }
    // Wraps a scalar as an expression value: one element, with the count set to 1 to match.
    static tExpressionValue Number(float value) {
        tExpressionValue result;
        result.mElements[0] = value;
        result.mCount = 1;
        return result;
    }

private:
    nVXGraphic4::cIDevice* mDevice;
    nVXCommandParser::cParseEnum mNames;
};

class cQueryIntegerDeviceCapFunction : public cDeviceCapFunction {
public:
    explicit cQueryIntegerDeviceCapFunction(nVXGraphic4::cIDevice* device)
        : cDeviceCapFunction(device, kIntegerCaps) {}
    // For "(numSimultaneousRTs)", Read yields capability 1, IntCap(1) is asked, and the integer is
    // converted to float because expression values hold floats.
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        uint32_t capability = 0;
        nVXGraphic4::cIDeviceEnum* enumeration = Read(cursor, expression, capability);
        return Number(static_cast<float>(enumeration->IntCap(capability)));
    }
    const char* Name() const override { return "queryIntegerGraphicsDeviceCap"; }
};

class cQueryBooleanDeviceCapFunction : public cDeviceCapFunction {
public:
    explicit cQueryBooleanDeviceCapFunction(nVXGraphic4::cIDevice* device)
        : cDeviceCapFunction(device, kBooleanCaps) {}
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        uint32_t capability = 0;
        nVXGraphic4::cIDeviceEnum* enumeration = Read(cursor, expression, capability);
        // Expression values are numeric, so true becomes 1 and false 0, which lets the result be
        // used in arithmetic.
        return Number(enumeration->BoolCap(capability) ? 1.0f : 0.0f);
    }
    const char* Name() const override { return "queryBooleanGraphicsDeviceCap"; }
};

// Registers one placeholder command per name. The names passed in are string literals, so their
// pointers stay valid for the whole run.
void RegisterStubs(cIBaseParser* parser, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        parser->RegisterCommand(new cCommandStub(name));
    }
}

} // namespace

void RegisterCommonCommands(cIBaseParser* parser) {
    if (parser == nullptr) {
        return;
    }
    parser->RegisterCommand(new cRunCheat());
    parser->RegisterCommand(new cHelpCheat());
    parser->RegisterCommand(new cGameVersionCheat());
    RegisterStubs(parser, {"assertResponse", "argSpecTest", "PLTextCvt"});
}

void RegisterPerfCommands(cIBaseParser* parser) {
    if (parser == nullptr) {
        return;
    }
    RegisterStubs(parser,
                  {"metricsReset", "metricsReport", "metricsReportHtml", "perfWin", "perfLog", "perfLogPeaks",
                   "perfLogStats", "perfCollect", "perfReset", "perfScopeAutoDisable", "perfLogLongFrames",
                   "perfScopeDisable", "perfScopeEnable", "perfScopeVTuneDisable", "perfScopeVTuneEnable"});
}

void RegisterCommonSceneGraphCommands(cIBaseParser*) {}

void RegisterCommonGraphic4Commands(cIBaseParser* parser) {
    if (parser == nullptr) {
        return;
    }
    parser->RegisterCommand(new cVSyncCheat());
    // The null device makes the capability functions follow whichever device is current when an
    // expression is evaluated, not the one present at registration.
    RegisterCommonGraphic4CapCommands(parser, nullptr);
}

void RegisterCommonGraphic4CapCommands(cIBaseParser* parser, nVXGraphic4::cIDevice* device) {
    if (parser == nullptr) {
        return;
    }
    parser->RegisterFunction(new cQueryIntegerDeviceCapFunction(device));
    parser->RegisterFunction(new cQueryBooleanDeviceCapFunction(device));
}

// Works on the global log configuration itself through a reference, so the new output directory
// applies beyond this parser.
void RegisterLogCommands(cIBaseParser* parser) {
    if (parser == nullptr) {
        return;
    }
    nVXLog::cVXLogConfig& config = nVXLog::cVXLogConfig::Global();
    cKJString folder;
    QV::Dir(kLogFolder, &folder, true, false);
    config.SetOutputDirectory(folder.c_str());
    // The directory must be set before this update, and the update must precede registration, so
    // that the commands are given the state that reflects the new folder.
    config.UpdateState();
    nVXLog::cVXLogConfig::RegisterCommands(parser, config.State());
}

// Returns a new command that the caller must register or delete; none of the Register functions
// here adds it.
cIQVCheatSystem::cCheatCommand* QVCreateCheckForPatchCheat() {
    return new cCheckForPatchCheat();
}
