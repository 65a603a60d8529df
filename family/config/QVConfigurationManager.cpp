/*
 * Works out which options and property values suit the graphics devices of the machine by running
 * a rules script against each one, and publishes the results in the global property set. Run
 * drives the sequence: it gathers a state per device, finds the remembered device, runs the
 * script, turns the chosen settings into properties and writes a log. The command classes write
 * into the state that ParseConfigFile gives the parser. Script errors travel as cError up to Run,
 * which logs them and goes on with the next device. Init has to fetch the global set before the
 * copy, save and set operations have any effect.
 */
#include "family/config/QVConfigurationManager.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserExpression.h"
#include "family/common/QVAppCommon.h"
#include "family/config/QVCheatCommands.h"
#include "family/config/QVPropertyCommands.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "shell/KRNStringFile.h"
#include "system/KJCmdLine.h"
#include "system/KJDate.h"
#include "system/KJStd.h"
#include "text/KJNumberText.h"
#include "text/VXPropertyManager.h"

namespace {

using nVXCommandParser::cError;
using nVXCommandParser::cExpression;
using nVXCommandParser::cIArguments;
using nVXCommandParser::cIBaseParser;

// A symbolic link to a regular file counts, since stat follows links; a folder, an empty path or a
// failing stat gives false.
bool IsFile(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Script functions answer with an expression value, so a plain number is wrapped as a value of one
// element.
tExpressionValue Number(float value) {
    tExpressionValue result;
    result.mElements[0] = value;
    result.mCount = 1;
    return result;
}

// Truncation toward zero; NaN, which has no integer, stores 0; values past the range saturate.
uint32_t TruncateUnsigned(float value) {
    // Negative input ends here as well: -0.5 and -7 both give 0, because converting a negative
    // whole number to unsigned would be undefined.
    if (std::isnan(value) || value <= 0.0f) {
        return 0;
    }
    // 4294967296 is 2^32, the first value past the range. The largest float below it is
    // 4294967040, so whatever reaches the cast fits.
    return value >= 4294967296.0f ? UINT32_MAX : static_cast<uint32_t>(value);
}

int32_t TruncateSigned(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The lower limit is itself an int32_t and may be included. The upper limit, 2147483648, is
    // not one, so the test below has to catch it with >= before the cast.
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return value >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(value);
}

// The base of the commands of this script: every one handles all of its arguments.
class cQVConfigCommandBase : public nVXCommandParser::cCommandT<cQVConfigParserState> {
public:
    bool HandlesAllArguments() const override { return true; }
};

// The common base of the property commands of option blocks: the setting they add to.
class cQVConfigCommand : public cQVConfigCommandBase {
protected:
    // Resolves the indices that the `option` and `setting` commands left in the state. It throws
    // when no option is open, when no setting was chosen yet (-1) or when the index lies past the
    // list. The reference points into the settings list and holds only until that list grows.
    cQVPropertySet& CurrentSetting() {
        cQVOption* option = mState->CurrentOption();
        if (option == nullptr || mState->mCurrentSetting < 0 ||
            static_cast<size_t>(mState->mCurrentSetting) >= option->mSettings.size()) {
            nVXCommandParser::ThrowFormatted("no setting command specified");
        }
        return option->mSettings[static_cast<size_t>(mState->mCurrentSetting)];
    }
};

class cOptionSettingCommand : public cQVConfigCommandBase {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(1);
        const uint32_t index = mParser->ParseUintExpression(values[0]);
        cQVOption* option = mState->CurrentOption();
        if (option == nullptr) {
            nVXCommandParser::ThrowFormatted("no option block");
        }
        // The list grows to the index: a bound keeps a stray number from claiming memory without end.
        if (index > cQVConfigurationManager::kMaxSettingIndex) {
            nVXCommandParser::ThrowFormatted("setting index too large");
        }
        mState->mCurrentSetting = static_cast<int32_t>(index);
        // The list only grows. In an empty list `setting 3` makes entries 0 to 3; a following
        // `setting 1` goes back to entry 1 and leaves the others as they are.
        if (option->mSettings.size() < index + 1) {
            option->mSettings.resize(index + 1);
        }
    }
    const char* Name() const override { return "setting"; }
};

class cOptionBoolPropertyCommand : public cQVConfigCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        // Resolved before the value is parsed, so a property outside a setting is reported as the
        // missing setting and not as a bad value. Entries are appended, so a name given twice
        // leaves two entries in script order.
        cQVPropertySet& setting = CurrentSetting();
        setting.mBools.emplace_back(values[0], mParser->ParseBoolExpression(values[1]));
    }
    const char* Name() const override { return "boolProp"; }
};

class cOptionUintPropertyCommand : public cQVConfigCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        cQVPropertySet& setting = CurrentSetting();
        // The value is evaluated as a float and then cut: 2.9 is stored as 2 and -1 as 0. Whole
        // numbers above 16777216 keep only float precision.
        setting.mUints.emplace_back(values[0], TruncateUnsigned(mParser->ParseFloatExpression(values[1])));
    }
    const char* Name() const override { return "uintProp"; }
};

// Behaves exactly like `uintProp` and fills the same unsigned list, so a negative value becomes 0
// here as well; `sintProp` is the command that keeps a sign.
class cOptionIntPropertyCommand : public cOptionUintPropertyCommand {
public:
    const char* Name() const override { return "intProp"; }
};

class cOptionSintPropertyCommand : public cQVConfigCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        cQVPropertySet& setting = CurrentSetting();
        // Cut toward zero with the sign kept, so -3.7 is stored as -3.
        setting.mSints.emplace_back(values[0], TruncateSigned(mParser->ParseFloatExpression(values[1])));
    }
    const char* Name() const override { return "sintProp"; }
};

class cOptionFloatPropertyCommand : public cQVConfigCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        cQVPropertySet& setting = CurrentSetting();
        setting.mFloats.emplace_back(values[0], mParser->ParseFloatExpression(values[1]));
    }
    const char* Name() const override { return "floatProp"; }
};

// An `option` block appends one option to the state. The commands registered below then fill it,
// finding their place through mCurrentOption and mCurrentSetting rather than through a pointer of
// their own.
class cOptionBlockCommand : public nVXCommandParser::cBlockCommandT<cQVConfigParserState> {
    using tBase = nVXCommandParser::cBlockCommandT<cQVConfigParserState>;

public:
    void OnRegister(cIBaseParser* parser, nVXCommandParser::cState* state) override {
        tBase::OnRegister(parser, state);
        RegisterCommand(new cOptionSettingCommand());
        RegisterCommand(new cOptionBoolPropertyCommand());
        RegisterCommand(new cOptionIntPropertyCommand());
        RegisterCommand(new cOptionSintPropertyCommand());
        RegisterCommand(new cOptionUintPropertyCommand());
        RegisterCommand(new cOptionFloatPropertyCommand());
    }
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(1);
        mParser->StartBlock(this);
        cQVOption option;
        option.mName.FromChar(values[0]);
        mState->mOptions.push_back(std::move(option));
        // An index is kept instead of a pointer because a later push_back may move the options in
        // memory. The setting goes back to -1, so a property written before the block's first
        // `setting` is refused by CurrentSetting.
        mState->mCurrentOption = static_cast<int32_t>(mState->mOptions.size() - 1);
        mState->mCurrentSetting = -1;
    }
    // After the block no option is current, so a stray `setting` or property command cannot change
    // the option just finished.
    void OnEndBlock() override { mState->mCurrentOption = -1; }
    bool HandlesAllArguments() const override { return true; }
    const char* Name() const override { return "option"; }
};

// Marks the card found under `name` and tells the script.
void FoundCard(cIBaseParser* parser, cQVConfigParserState& state, const char* name) {
    state.mCardFound = true;
    state.mCardName.FromChar(name);
    // DefineVariables set these two variables before the script ran, from what was known then;
    // they are renewed here so that the rest of the script sees the match.
    parser->SetVariable("isCardFound", "1");
    parser->SetVariable("cardName", state.mCardName.ToChar());
}

// Takes effect only while mMatchedVendor is set, that is, inside a vendor block whose id matched.
// A matching line replaces the card name even if one was already set, so a later line with the
// same id wins.
class cCardCommand : public cQVConfigCommandBase {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        if (!mState->mMatchedVendor.empty() && KJConvertToUint32A(values[0]) == mState->mDeviceID) {
            FoundCard(mParser, *mState, values[1]);
        }
    }
    const char* Name() const override { return "card"; }
};

class cVendorCommand : public nVXCommandParser::cBlockCommandT<cQVConfigParserState> {
    using tBase = nVXCommandParser::cBlockCommandT<cQVConfigParserState>;

public:
    void OnRegister(cIBaseParser* parser, nVXCommandParser::cState* state) override {
        tBase::OnRegister(parser, state);
        RegisterCommand(new cCardCommand());
    }
    void Execute(cIArguments* arguments) override {
        int32_t count = 0;
        // At least two arguments are required: the vendor's name in values[0], followed by one or
        // more vendor ids.
        const char* const* values = arguments->NonSwitchArguments(count, 2, INT32_MAX);
        // 1. to 3.
        mParser->StartBlock(this);
        // Cleared before the early return. Once a card has been found, the `card` lines of later
        // vendor blocks therefore see no matched vendor and change nothing.
        mState->mMatchedVendor.clear();
        if (mState->mCardFound) {
            return;
        }
        // 4.: every id is tried, the loop does not stop at a match.
        for (int32_t i = 1; i < count; ++i) {
            if (KJConvertToUint32A(values[i]) != mState->mVendorID) {
                continue;
            }
            mState->mMatchedVendor.FromChar(values[0]);
            mState->mCardVendor.FromChar(values[0]);
            mParser->SetVariable("cardVendor", values[0]);
            // For these two vendors the vendor id alone counts as a find, with a general card
            // name. A `card` line in the same block that has the device id can still put the exact
            // name in its place. Other vendors need such a line to be found at all.
            if (mState->mMatchedVendor == "ATI") {
                mState->mCardFound = true;
                mState->mCardName.FromChar("Radeon 9600 (RV350)");
            } else if (mState->mMatchedVendor == "NVIDIA") {
                mState->mCardFound = true;
                mState->mCardName.FromChar("GeForceFX 5200 Ultra");
            }
            if (mState->mCardFound) {
                FoundCard(mParser, *mState, mState->mCardName.ToChar());
            }
        }
    }
    bool HandlesAllArguments() const override { return true; }
    const char* Name() const override { return "vendor"; }
};

class cCompareDriverBuildCommand : public nVXCommandParser::cFunctionT<cQVConfigParserState> {
public:
    tExpressionValue operator()(const char** cursor, const cExpression&) const override {
        cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
        // The argument is taken as raw text up to the closing parenthesis and is not evaluated as
        // an expression; blanks and tabs at both ends are trimmed off before it is read.
        const char* end = std::strchr(*cursor, ')');
        if (end == nullptr) {
            cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
        }
        const char* begin = *cursor;
        while (begin < end && (*begin == ' ' || *begin == '\t')) {
            ++begin;
        }
        const char* last = end;
        while (last > begin && (last[-1] == ' ' || last[-1] == '\t')) {
            --last;
        }
        const std::string text(begin, static_cast<size_t>(last - begin));
        *cursor = end + 1;
        int32_t given[4];
        int32_t driver[4];
        // Both the script's text and the device's driver version have to be readable as four
        // numbers. If either is not, the error ends the script for this device.
        if (!QVReadDriverBuild(text.c_str(), given) || !QVReadDriverBuild(mState->mDriverVersion.ToChar(), driver)) {
            nVXCommandParser::ThrowFormatted("invalid driver format - must be of form 6.1.2.4520");
        }
        for (int i = 0; i < 4; ++i) {
            if (given[i] != driver[i]) {
                return Number(given[i] < driver[i] ? -1.0f : 1.0f);
            }
        }
        return Number(0.0f);
    }
    const char* Name() const override { return "compareDriverBuild"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Compare a driver build string (ex. 6.1.4.5420) to the driver build.  Returns -1 if string less, "
               "0 if equal, 1 if greater.";
    }
};

class cLogSystemInfoCommand : public cQVConfigCommandBase {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(1);
        // Lines are only collected here. LogToFile writes those of all devices together, ahead of
        // the property listings.
        mState->mLogLines.emplace_back(values[0]);
    }
    const char* Name() const override { return "logSystemInfo"; }
};

class cSetOptionCommand : public cQVConfigCommandBase {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        const uint32_t setting = mParser->ParseUintExpression(values[1]);
        // A false answer from the state ends the script with an error that quotes the name, so a
        // misspelt option does not pass unnoticed.
        if (!mState->SetOptionSetting(values[0], setting)) {
            nVXCommandParser::ThrowFormatted("Unknown option: '%s'", values[0]);
        }
    }
    const char* Name() const override { return "setOption"; }
};

class cGetOptionCommand : public nVXCommandParser::cFunctionT<cQVConfigParserState> {
public:
    tExpressionValue operator()(const char** cursor, const cExpression& expression) const override {
        cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
        const nVXCommandParser::cSubString token = expression.EvalToken(cursor);
        cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
        // The token is a piece of the script's text described by pointer and length, so it is
        // copied to get the terminated string GetOptionSetting takes.
        const std::string name(token.mText, token.mLength);
        return Number(static_cast<float>(mState->GetOptionSetting(name.c_str())));
    }
    const char* Name() const override { return "getOption"; }
};

// The command line's switch value, or nothing.
bool SwitchValue(const char* name, cKJString& value) {
    cIVXFrameWork* framework = KJGetFramework();
    cKJCmdLine* commandLine = framework != nullptr ? framework->CommandLine() : nullptr;
    return commandLine != nullptr && commandLine->IsSwitchPresent(name, value, false);
}

bool SwitchPresent(const char* name) {
    cIVXFrameWork* framework = KJGetFramework();
    cKJCmdLine* commandLine = framework != nullptr ? framework->CommandLine() : nullptr;
    return commandLine != nullptr && commandLine->IsSwitchPresent(name);
}

// Sets the variables the script may test, so it has to run before the file is parsed. Each name in
// the tables is given a value even where the state has none.
void DefineVariables(cIBaseParser& parser, const cQVConfigParserState& state, int32_t oldDeviceNum) {
    // 1.
    parser.SetVariable("cardConfig", "0");
    cKJString value;
    if (SwitchValue("cardConfig", value)) {
        parser.SetVariable("cardConfig", value.ToChar());
    }
    // Tested last so that it overrides: with both switches given, cardConfig ends as 1 whatever
    // value the other switch had.
    if (SwitchPresent("softwareRendering")) {
        parser.SetVariable("cardConfig", "1");
    }
    // 2. to 5.
    parser.SetVariable("isNewDevice", state.mDeviceNumber == oldDeviceNum ? "0" : "1");
    parser.SetVariable("isCardFound", state.mCardFound ? "1" : "0");
    parser.SetVariable("cardName", state.mCardName.ToChar());
    parser.SetVariable("cardVendor", state.mCardVendor.ToChar());
    // This is a variable of the script and starts as a failure. The result that Run evaluates is
    // the device property of the same name.
    parser.SetVariable("configParserErrorCode", "1");
    // 6. to 8.
    for (uint32_t i = 0; i < cQVConfigParserState::kNumFlags; ++i) {
        parser.SetVariable(cQVConfigParserState::kFlagNames[i], (state.mFlags & (1u << i)) != 0 ? "1" : "0");
    }
    for (uint32_t i = 0; i < cQVConfigParserState::kNumNumbers; ++i) {
        char text[32];
        // A number the state does not hold is defined as 0, and a missing text below as empty, so
        // the script does not depend on how much information was gathered.
        KJFtoaGeneralEnglishA(i < state.mNumbers.size() ? state.mNumbers[i] : 0.0f, text, sizeof text, 6);
        parser.SetVariable(cQVConfigParserState::kNumberNames[i], text);
    }
    for (uint32_t i = 0; i < cQVConfigParserState::kNumTexts; ++i) {
        parser.SetVariable(cQVConfigParserState::kTextNames[i],
                           i < state.mTexts.size() ? state.mTexts[i].ToChar() : "");
    }
}

} // namespace

// Looks in two places in turn and answers with an empty string when neither has the file;
// ParseConfigFile turns that into an error.
std::string cQVConfigurationManager::FindRulesFile() {
    // The program's own copy in its data folder comes first.
    const std::string bundled = KRN::ResourcesFolder() + "/Config/" + kRulesFileName;
    if (IsFile(bundled)) {
        return bundled;
    }
    // Of several registered paths the last one that exists is taken, so a path missing from the end of the
    // list never hides one that is there.
    std::vector<cKJString> paths;
    QV::DirList(kRulesDirID, &paths, true, false);
    // Counting down with an unsigned index: the test compares first and decreases afterwards, so
    // three paths are visited as 2, 1, 0 and an empty list is skipped.
    for (size_t i = paths.size(); i-- > 0;) {
        if (IsFile(paths[i])) {
            return paths[i];
        }
    }
    return std::string();
}

// Runs the script once for one device. What the commands find out stays in `state`, while the
// parser lives only for this call. Failures leave as cError, both those raised here and those
// raised inside the script.
void cQVConfigurationManager::ParseConfigFile(cQVConfigParserState& state) {
    // 1.
    const std::string path = FindRulesFile();
    if (path.empty()) {
        nVXCommandParser::ThrowFormatted("configuration script could not be found");
    }
    // 2.
    cKJAutoRefCount<cIBaseParser> parser;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(nVXCommandParser::cBaseParser::kCLSID, cIBaseParser::kIID, parser.AsPPVoidParam()) ||
        parser == nullptr) {
        nVXCommandParser::ThrowFormatted("the command parser could not be created");
    }
    parser->Init(true);
    // The state is set ahead of the registrations because the commands take it as an argument of
    // OnRegister and work on it from then on.
    parser->SetState(&state);
    try {
        // 3.
        parser->RegisterCommand(new cOptionBlockCommand());
        parser->RegisterCommand(new cVendorCommand());
        parser->RegisterFunction(new cCompareDriverBuildCommand());
        parser->RegisterCommand(new cLogSystemInfoCommand());
        parser->RegisterCommand(new cSetOptionCommand());
        parser->RegisterFunction(new cGetOptionCommand());
        QVRegisterPropertyCommands(parser, &state.mDeviceProperties);
        RegisterCommonGraphic4CapCommands(parser, state.mDevice);
        // 4. and 5.
        DefineVariables(*parser, state, mOldDeviceNum);
        parser->ParseFile(path.c_str(), 0);
    } catch (const cError& error) {
        // 6.
        const std::string message = error.Message();
        parser->Shutdown();
        nVXCommandParser::ThrowFormatted("%s", message.c_str());
    }
    parser->Shutdown();
}

namespace {

using tKey = ibasic_string<char>;
using tGraphicSystemPtr =
    cKJSysServPtr<nVXGraphic4::cIGraphicSystem, nVXGraphic4::cIGraphicSystem::kIID,
                  nVXGraphic4::cIGraphicSystem::kServiceID>;

constexpr const char* kLogGroup = "ConfigurationManager";
constexpr int32_t kLogLevel = 2;

// Changes the letters A to Z only, whatever the locale, which is enough for comparing switch
// values such as "ON" with "on". Null gives an empty string.
std::string Lowered(const char* text) {
    std::string result(text != nullptr ? text : "");
    for (char& c : result) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return result;
}

// The positions of every ";" of `text`.
std::vector<size_t> Separators(const std::string& text) {
    std::vector<size_t> positions;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ';') {
            positions.push_back(i);
        }
    }
    return positions;
}

// A leading decimal number; false when the text does not start with one or it is out of range.
bool LeadingNumber(const std::string& text, long long& number) {
    // The first character must be a digit, which refuses the signs and leading blanks strtoll
    // would accept. Text after the number is ignored: "12;abc" gives 12.
    if (text.empty() || !(text[0] >= '0' && text[0] <= '9')) {
        return false;
    }
    // strtoll reports a number out of range through errno but does not reset it on success, so an
    // old value has to be cleared first.
    errno = 0;
    number = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

// A file name that stays inside its folder: separators and leading dots become "_".
std::string SafeFileName(const std::string& name) {
    std::string result = name;
    for (char& c : result) {
        c = (c == '/' || c == '\\') ? '_' : c;
    }
    // The second pass stops at the first character that is not a dot. "../pc" is ".._pc" after the
    // first pass and "___pc" after this one, while the dot in "a.b" stays.
    for (char& c : result) {
        if (c != '.') {
            break;
        }
        c = '_';
    }
    return result;
}

} // namespace

cQVConfigurationManager::~cQVConfigurationManager() {
    if (mGlobal != nullptr) {
        mGlobal->Release();
    }
    if (mDefaults != nullptr) {
        mDefaults->Release();
    }
}

bool cQVConfigurationManager::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIQVConfigurationManager::kIID) {
        *out = static_cast<cIQVConfigurationManager*>(this);
        AddRef();
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

uint32_t cQVConfigurationManager::AddRef() {
    return cKJUnknown::AddRef();
}

uint32_t cQVConfigurationManager::Release() {
    return cKJUnknown::Release();
}

bool cQVConfigurationManager::Init() {
    // Lets go of the set from an earlier Init, so that calling it again does not keep a reference
    // too many.
    if (mGlobal != nullptr) {
        mGlobal->Release();
        mGlobal = nullptr;
    }
    cIVXFrameWork* framework = KJGetFramework();
    void* global = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cVXPropertyManager::kServiceID, cIVXPropertySetString::kIID, &global) ||
        global == nullptr) {
        return false;
    }
    // The service was asked for by this interface's id, so the untyped pointer can be cast back to
    // it. The reference belongs to this object until Shutdown, the next Init or the destructor
    // releases it.
    mGlobal = static_cast<cIVXPropertySetString*>(global);
    return true;
}

// Empties the device table along with the global set. The property defaults and the log path stay,
// so GetFtpInfo can still name a log that was written earlier.
bool cQVConfigurationManager::Shutdown() {
    if (mGlobal != nullptr) {
        mGlobal->Release();
        mGlobal = nullptr;
    }
    mDevices.clear();
    return true;
}

// Rebuilds everything from the beginning, in an order that matters: the states need their keys
// before the remembered device can be looked up, and that lookup has to be done before the scripts
// run, because they are told whether their device is new.
void cQVConfigurationManager::Run() {
    // 1.
    Shutdown();
    // The table was emptied just before, so running again does not list the devices twice. Without
    // the property service it stays empty.
    if (!Init()) {
        return;
    }
    // 2.
    {
        const tGraphicSystemPtr graphics;
        const int32_t count = graphics ? graphics->NumDevices() : 0;
        for (int32_t i = 0; i < count; ++i) {
            nVXGraphic4::cIDevice* device = graphics->Device(i);
            if (device == nullptr) {
                continue;
            }
            auto state = std::make_unique<cQVConfigParserState>();
            state->mDevice = device;
            state->mDeviceNumber = i;
            // The first state gets null and the later ones get the first state. Its address stays
            // the same while the table grows, because the table holds pointers to the states.
            state->GatherInformation(static_cast<uint32_t>(i), *device,
                                     mDevices.empty() ? nullptr : mDevices.front().get());
            state->ClearState();
            state->SetKey();
            mDevices.push_back(std::move(state));
            device->Shutdown();
        }
    }
    // 3.
    LookupOldDeviceNum(*mGlobal);
    // 4.
    for (size_t j = 0; j < mDevices.size(); ++j) {
        cQVConfigParserState& state = *mDevices[j];
        bool stopped = false;
        try {
            ParseConfigFile(state);
        } catch (const cError& error) {
            stopped = true;
            cKJStd(cKJStd::kLogMessageType, "QVConfigurationManager", 588)
                .LogSprintf(kLogGroup, kLogLevel, "Problem parsing config file for device num: %d, %s\n",
                            static_cast<int32_t>(j), error.Message().c_str());
        }
        // A script that stopped at an error has not run through, whatever code it set before the error.
        AnyUint32 code(1);
        // The property is the script's own verdict. When the script did not set it, the state
        // keeps the error code it already had.
        if (!stopped && state.mDeviceProperties.Value(tKey("configParserErrorCode"), &code)) {
            state.mErrorCode = code.Get();
        }
        if (state.mErrorCode != 0) {
            cKJStd(cKJStd::kLogMessageType, "QVConfigurationManager", 600).LogSprintf(kLogGroup, kLogLevel, "Problem parsing config file");
        } else {
            // What the script chose becomes the default. This must happen before the remembered
            // settings are read further down, otherwise GetOptionDefault would answer with the
            // user's choice.
            for (cQVOption& option : state.mOptions) {
                option.mDefaultSetting = option.mCurrentSetting;
            }
            // False converts the current settings; CopyDefaultOptionProperties passes true to
            // convert the default ones.
            state.ConvertOptionSettingsToProps(false);
            if (nVXGraphic4::cIDeviceEnum* enumeration = state.mDevice->AsIDeviceEnum()) {
                if (cIVXPropertySet* own = enumeration->DevicePropertySet()) {
                    state.SetDeviceProps(*own);
                }
            }
        }
        state.mDevice->Shutdown();
    }
    // 5.
    if (mOldDeviceNum != -1 && IsValidDevice(mOldDeviceNum)) {
        cQVConfigParserState& old = *mDevices[static_cast<size_t>(mOldDeviceNum)];
        const tKey key("activeDeviceUseSoftwareRasterizer");
        AnyBoolean fromDevice(true);
        old.mDeviceProperties.Value(key, &fromDevice);
        AnyBoolean fromGlobal(true);
        // The saved flag must exist and agree with the device's. If false was saved and the device
        // says true, the remembered settings are left alone and the script's choice stands. A
        // device without the flag counts as true.
        if (mGlobal->Value(key, &fromGlobal) && fromGlobal.Get() == fromDevice.Get()) {
            old.ReadOldOptionSettings(*mGlobal);
            // Converted a second time, because the properties made after the script still reflect
            // the settings before the remembered ones were read.
            old.ConvertOptionSettingsToProps(false);
        }
    }
    // 6.
    LogToFile();
}

bool cQVConfigurationManager::IsValidDevice(long device) const {
    // A number outside the table is no device rather than a read past its end.
    return device >= 0 && static_cast<size_t>(device) < mDevices.size() &&
           mDevices[static_cast<size_t>(device)]->mErrorCode == 0;
}

// Publishes the current settings of one device in the global set. A number outside the table, or a
// missing global set, does nothing.
void cQVConfigurationManager::CopyCurrentOptionProperties(long device) const {
    if (device < 0 || static_cast<size_t>(device) >= mDevices.size() || mGlobal == nullptr) {
        return;
    }
    // The table holds pointers, so this const method can still change the state behind one, as the
    // conversion below does.
    cQVConfigParserState& state = *mDevices[static_cast<size_t>(device)];
    // A device whose script failed skips the conversion and its device properties; its option
    // properties are written all the same.
    if (IsValidDevice(device)) {
        state.ConvertOptionSettingsToProps(false);
        state.SetDeviceProps(*mGlobal);
    }
    state.SetOptionProps(*mGlobal);
}

void cQVConfigurationManager::CopyDefaultOptionProperties(long device) const {
    if (device < 0 || static_cast<size_t>(device) >= mDevices.size() || mGlobal == nullptr) {
        return;
    }
    cQVConfigParserState& state = *mDevices[static_cast<size_t>(device)];
    if (IsValidDevice(device)) {
        // Converts the default settings instead of the current ones. Unlike
        // CopyCurrentOptionProperties, this method writes no device properties.
        state.ConvertOptionSettingsToProps(true);
    }
    state.SetOptionProps(*mGlobal);
}

// Stores what LookupOldDeviceNum reads on a later run. The device is recognised by its address;
// one that is not in the table leaves the per-device values alone, but the list of devices is
// still written.
void cQVConfigurationManager::SaveOldDevice(nVXGraphic4::cIDevice& device) {
    if (mGlobal == nullptr) {
        return;
    }
    for (const auto& state : mDevices) {
        if (state->mDevice != &device) {
            continue;
        }
        state->SaveOldDevice(*mGlobal);
        // True is what gets saved when the device offers no property set or does not hold the
        // flag.
        AnyBoolean software(true);
        if (nVXGraphic4::cIDeviceEnum* enumeration = device.AsIDeviceEnum()) {
            if (cIVXPropertySet* own = enumeration->DevicePropertySet()) {
                own->Value(tKey("activeDeviceUseSoftwareRasterizer"), &software);
            }
        }
        mGlobal->SetValue(tKey("activeDeviceUseSoftwareRasterizer"), AnyBoolean(software.Get()));
        break;
    }
    // The list is the device count followed by the keys, each closed by a semicolon: two devices
    // with keys A and B give "2;A;B;". A key may contain semicolons itself, so RememberedKey works
    // out the fields per key from the count.
    std::string list = std::to_string(mDevices.size()) + ";";
    for (const auto& state : mDevices) {
        list += std::string(state->GetKey()) + ";";
    }
    mGlobal->SetValue(tKey("activeDeviceList"), AnyString(list.c_str()));
}

// Cuts the key of the device numbered `active` out of a list written by SaveOldDevice. False means
// the list or the number cannot be used; `key` is empty then.
bool cQVConfigurationManager::RememberedKey(const std::string& list, long long active, std::string& key) {
    key.clear();
    // 3.: the values come from the user's saved properties, so a device count past the bound or a number
    // outside the list is no match rather than a product past the range.
    long long count = 0;
    if (!LeadingNumber(list, count) || count == 0 || count > static_cast<long long>(kMaxRememberedDevices) ||
        active < 0 || active >= count) {
        return false;
    }
    // 4.
    const std::vector<size_t> separators = Separators(list);
    // Take "2;0;CardA;1;CardB;" with active 1. There are five separators, so (5 - 1) / 2 gives 2
    // fields per key, first is 3 and last is 5. The text between the third and the fifth separator
    // is "1;CardB".
    const long long fields = separators.empty() ? 0 : static_cast<long long>(separators.size() - 1) / count;
    const long long first = fields * active + 1;
    const long long last = fields * (active + 1) + 1;
    // A list with a usable count but too few fields, such as "2;", has 0 fields per key. The
    // answer is then true with an empty key, and the caller goes on to its weaker matches.
    if (fields > 0 && static_cast<size_t>(last) <= separators.size()) {
        const size_t begin = separators[static_cast<size_t>(first - 1)] + 1;
        key = list.substr(begin, separators[static_cast<size_t>(last - 1)] - begin);
    }
    return true;
}

std::string cQVConfigurationManager::LogFileName(const std::string& computerName) {
    // A computer named PC1 gives "PC1-config-log.txt". The name is cleaned because it becomes part
    // of a path.
    return SafeFileName(computerName) + "-config-log.txt";
}

// Finds the device that corresponds best to the remembered one. The attempts go from strict to
// loose: the same full key, the same number with the same card name, the same card name at another
// number, and finally the number alone. When all of them fail, mOldDeviceNum stays -1.
void cQVConfigurationManager::LookupOldDeviceNum(cIVXPropertySetString& global) {
    // 1. and 2.
    mOldDeviceNum = -1;
    AnySint32 active(0);
    AnyString listValue;
    // Both properties are needed. mOldDeviceFound records only that they were stored; it remains
    // true when no present device matches them.
    mOldDeviceFound = global.Value(tKey("activeDeviceNum"), &active) && global.Value(tKey("activeDeviceList"), &listValue);
    if (!mOldDeviceFound) {
        return;
    }
    std::string key;
    if (!RememberedKey(listValue.String().ToChar(), active.Get(), key)) {
        return;
    }
    // 5.
    for (const auto& state : mDevices) {
        if (std::string(state->GetKey()) == key) {
            mOldDeviceNum = state->mDeviceNumber;
            return;
        }
    }
    // 6.
    const size_t firstSeparator = key.find(';');
    const std::string numberText = key.substr(0, firstSeparator);
    std::string name;
    if (firstSeparator != std::string::npos) {
        const size_t end = key.find(';', firstSeparator + 1);
        name = key.substr(firstSeparator + 1, end == std::string::npos ? std::string::npos : end - firstSeparator - 1);
    }
    // The table's size is one past its last position, so a number that cannot be read counts as
    // outside the table and the attempts by number are skipped.
    long long remembered = static_cast<long long>(mDevices.size());
    long long parsed = 0;
    if (LeadingNumber(numberText, parsed)) {
        remembered = parsed;
    }
    const bool inTable = remembered >= 0 && remembered < static_cast<long long>(mDevices.size());
    // A state with too few texts answers with an empty name instead of being read past its end.
    auto cardName = [this](size_t i) {
        const cQVConfigParserState& state = *mDevices[i];
        return state.mTexts.size() > cQVConfigParserState::kCardNameText
                   ? std::string(state.mTexts[cQVConfigParserState::kCardNameText])
                   : std::string();
    };
    // 7.
    if (inTable && cardName(static_cast<size_t>(remembered)) == name) {
        mOldDeviceNum = static_cast<int32_t>(remembered);
        return;
    }
    // 8.
    for (size_t i = 0; i < mDevices.size(); ++i) {
        if (cardName(i) == name) {
            mOldDeviceNum = static_cast<int32_t>(i);
            return;
        }
    }
    // 9.
    if (inTable) {
        mOldDeviceNum = static_cast<int32_t>(remembered);
    }
}

// Looks among the options of the startup device, so it answers null while that number is outside
// the table. With needSettings an option without settings is passed over and the search goes on to
// a later one of the same name. The pointer is valid only as long as the device table is.
const cQVOption* cQVConfigurationManager::FirstOption(const char* name, bool needSettings) const {
    if (mStartupDeviceNum < 0 || static_cast<size_t>(mStartupDeviceNum) >= mDevices.size() || name == nullptr) {
        return nullptr;
    }
    for (const cQVOption& option : mDevices[static_cast<size_t>(mStartupDeviceNum)]->mOptions) {
        if (option.mName == name && (!needSettings || !option.mSettings.empty())) {
            return &option;
        }
    }
    return nullptr;
}

// Chooses a setting by hand for the startup device. Every option of that name is changed, not just
// the first, and a bad name or number leaves everything as it was.
void cQVConfigurationManager::SetOption(const char* name, int setting) {
    if (mStartupDeviceNum < 0 || static_cast<size_t>(mStartupDeviceNum) >= mDevices.size() || name == nullptr ||
        setting < 0 || mGlobal == nullptr) {
        return;
    }
    cQVConfigParserState& state = *mDevices[static_cast<size_t>(mStartupDeviceNum)];
    for (cQVOption& option : state.mOptions) {
        // The setting has to exist: number 3 needs a list of at least four.
        if (option.mName != name || option.mSettings.size() <= static_cast<size_t>(setting)) {
            continue;
        }
        option.mCurrentSetting = static_cast<uint32_t>(setting);
        // The choice is stored under "option" plus the name, so an option called Shadows uses
        // "optionShadows". It goes into the global set and the device's properties; after that the
        // setting's own properties are applied to the global set.
        const tKey key(std::string("option") + name);
        mGlobal->SetValue(key, AnyUint32(static_cast<uint32_t>(setting)));
        state.mDeviceProperties.SetValue(key, AnyUint32(static_cast<uint32_t>(setting)));
        option.mSettings[static_cast<size_t>(setting)].Apply(*mGlobal);
    }
}

void cQVConfigurationManager::GetOption(const char* name, int& setting) {
    const cQVOption* option = FirstOption(name, true);
    // An unknown option also gives 0, so the caller cannot tell it from an option whose setting is
    // 0.
    setting = option != nullptr ? static_cast<int>(option->mCurrentSetting) : 0;
}

void cQVConfigurationManager::GetOptionDefault(const char* name, int& setting) {
    const cQVOption* option = FirstOption(name, true);
    setting = option != nullptr ? static_cast<int>(option->mDefaultSetting) : 0;
}

bool cQVConfigurationManager::GetOptionProperty(const char* name, const char* property, cIVXAny* value) {
    const cQVOption* option = FirstOption(name, false);
    // Options without settings were not filtered out above, so the range check here also keeps an
    // empty list from being read.
    if (option == nullptr || property == nullptr || value == nullptr ||
        option->mCurrentSetting >= option->mSettings.size()) {
        return false;
    }
    // The current setting is applied to a temporary set and the property looked up there. This
    // answers what the setting would give without touching the global set.
    cVXPropertySetString properties;
    option->mSettings[option->mCurrentSetting].Apply(properties);
    return properties.Value(tKey(property), value);
}

// Holds one reference on the set. The new one is referenced before the old one is released, and
// null simply drops the old one.
void cQVConfigurationManager::SetAllPropertyDefaults(cIVXPropertySetString* defaults) {
    if (defaults == mDefaults) {
        return;
    }
    if (defaults != nullptr) {
        defaults->AddRef();
    }
    if (mDefaults != nullptr) {
        mDefaults->Release();
    }
    mDefaults = defaults;
}

void cQVConfigurationManager::GetPropertyDefault(const char* name, cIVXAny& value) {
    // Without a set of defaults or without a name, `value` keeps what the caller put in it.
    if (mDefaults != nullptr && name != nullptr) {
        mDefaults->Value(tKey(name), &value);
    }
}

void cQVConfigurationManager::WriteLine(const char* text) {
    // Does nothing while no file is open, so LogToFile can go on writing without testing whether
    // Open succeeded. The text must not be null, since its length is measured.
    if (mLogFile.IsOpen()) {
        mLogFile.WriteLine(text, static_cast<uint32_t>(std::strlen(text)));
    }
}

void cQVConfigurationManager::LogToFile() {
    // 1. to 3.
    cKJString value;
    // A card configuration forced on the command line suppresses the log, and so does writeLog
    // with "off" in any letter case. Both leave before the log path is touched.
    if (SwitchValue("cardConfig", value) && !value.empty()) {
        return;
    }
    if (SwitchValue("writeLog", value) && !value.empty() && Lowered(value.ToChar()) == "off") {
        return;
    }
    if (mDevices.empty()) {
        return;
    }
    // 4.
    cKJString folder;
    QV::Dir(kLogDirID, &folder, true, false);
    const cQVConfigParserState& first = *mDevices[0];
    const std::string computer = first.mTexts.size() > cQVConfigParserState::kComputerNameText
                                     ? std::string(first.mTexts[cQVConfigParserState::kComputerNameText])
                                     : std::string();
    // The path is kept after the file is closed: GetFtpInfo hands it out later and takes an empty
    // path to mean that there is no log.
    mLogPath.FromChar((std::string(folder) + LogFileName(computer)).c_str());
    mLogFile.Close();
    mLogFile.SetPath(mLogPath);
    mLogFile.Open(2, 1, 1);
    // 5.
    cKJString date;
    cKJDate().DateString(date, 0);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the local structure given to it instead of the static one localtime shares between its
    // callers.
    localtime_r(&now, &local);
    mLine.Sprintf("Log generated on %s, %02d:%02d", date.ToChar(), local.tm_hour, local.tm_min);
    WriteLine(mLine.ToChar());
    WriteLine("");
    for (const auto& state : mDevices) {
        // These are the lines the script gathered through `logSystemInfo`, written in table order
        // without a heading per device.
        for (const cKJString& line : state->mLogLines) {
            WriteLine(line.ToChar());
        }
    }
    WriteLine("");
    WriteLine("Global properties");
    WriteLine("-----------------");
    if (mGlobal != nullptr) {
        LogProperties(*mGlobal);
    } else {
        WriteLine("");
    }
    WriteLine("");
    for (const auto& state : mDevices) {
        mLine.Sprintf("Device %d", state->mDeviceNumber);
        WriteLine(mLine.ToChar());
        WriteLine("--------");
        WriteLine("");
        LogDevice(*state);
    }
    mLogFile.Close();
}

void cQVConfigurationManager::LogDevice(const cQVConfigParserState& state) {
    LogOptions(state);
    WriteLine("Option properties");
    WriteLine("-----------------");
    // LogProperties takes a set it could change, because that is the type it walks through; it
    // only reads the entries, so the const is removed just for the call.
    LogProperties(const_cast<cVXPropertySetString&>(state.mOptionProperties));
    WriteLine("Device properties");
    WriteLine("-----------------");
    LogProperties(const_cast<cVXPropertySetString&>(state.mDeviceProperties));
}

void cQVConfigurationManager::LogOptions(const cQVConfigParserState& state) {
    WriteLine("Options");
    WriteLine("-------");
    for (const cQVOption& option : state.mOptions) {
        // One line per option with the current setting first and the default as a remark, for
        // example "uintProp Shadows 2 #default: 1".
        mLine.Sprintf("uintProp %s %u #default: %u", option.mName.ToChar(), option.mCurrentSetting,
                      option.mDefaultSetting);
        WriteLine(mLine.ToChar());
    }
    WriteLine("");
}

// Writes one line per property, led by a type word as the script's property commands use it, with
// an empty line at the end. Values of a type not handled below are left out without a trace in the
// log.
void cQVConfigurationManager::LogProperties(cIVXPropertySetString& properties) {
    tKey key;
    const cIVXAny* value = nullptr;
    for (bool more = properties.FirstKeyAndValue(&key, &value); more;
         more = properties.NextKeyAndValue(&key, &value)) {
        if (value == nullptr) {
            continue;
        }
        // The type id chooses the typed wrapper; the value is then copied into it, because the
        // stored one is known only through the general interface.
        const uint32_t type = value->TypeID();
        if (type == AnyBoolean::kTypeID) {
            AnyBoolean v;
            v.CopyFrom(*value);
            mLine.Sprintf("boolProp   %s %s", key.c_str(), v.Get() ? "true" : "false");
        } else if (type == AnySint32::kTypeID) {
            AnySint32 v;
            v.CopyFrom(*value);
            mLine.Sprintf("sintProp   %s %d", key.c_str(), v.Get());
        } else if (type == AnyUint32::kTypeID) {
            AnyUint32 v;
            v.CopyFrom(*value);
            mLine.Sprintf("uintProp   %s %u", key.c_str(), v.Get());
        } else if (type == AnyFloat32::kTypeID) {
            AnyFloat32 v;
            v.CopyFrom(*value);
            mLine.Sprintf("floatProp  %s %g", key.c_str(), static_cast<double>(v.Get()));
        } else if (type == AnyString::kTypeID) {
            AnyString v;
            v.CopyFrom(*value);
            mLine.Sprintf("stringProp %s %s", key.c_str(), v.String().ToChar());
        } else {
            continue;
        }
        WriteLine(mLine.ToChar());
    }
    WriteLine("");
}

// Answers whether the log should be sent and where to. The uploadLog switch set to "on" or the
// testing property asks for it, and a log path must have been set by LogToFile.
bool cQVConfigurationManager::GetFtpInfo(cIVXString& host, cIVXString& directory, cIVXString& file) {
    // 1. and 2.
    cKJString value;
    bool wanted = SwitchValue("uploadLog", value) && Lowered(value.ToChar()) == "on";
    if (!wanted) {
        // The property set is fetched afresh instead of using mGlobal, so the question can also be
        // answered before Init and after Shutdown.
        const cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>
            global;
        AnyBoolean enabled(false);
        wanted = global && global->Value(tKey("testingCheatsEnabled"), &enabled) && enabled.Get();
    }
    // 3.
    if (wanted && !mLogPath.empty()) {
        std::string hostText = kDefaultUploadHost;
        std::string directoryText = kDefaultUploadDirectory;
        if (SwitchValue("configLog", value) && !value.empty()) {
            const std::string given(value.ToChar());
            const std::string lowered = Lowered(given.c_str());
            // "off" overrules the request and returns before the outputs are written; "on" keeps
            // the default host and directory.
            if (lowered == "off") {
                return false;
            }
            if (lowered != "on") {
                // Other text is split at its first slash: "host/logs/pc" gives the host "host" and
                // the directory "logs/pc". With "host" or "host/" nothing follows the slash, so
                // the default directory stays.
                const size_t slash = given.find('/');
                hostText = given.substr(0, slash);
                if (slash != std::string::npos && slash + 1 < given.size()) {
                    directoryText = given.substr(slash + 1);
                }
            }
        }
        host.FromChar(hostText.c_str());
        directory.FromChar(directoryText.c_str());
        file.FromChar(mLogPath.ToChar());
        return true;
    }
    // 4.
    host.FromChar("");
    directory.FromChar("");
    file.FromChar("");
    return false;
}

cIVXUnknown* VXCOM_CreatecQVConfigurationManager() {
    return static_cast<cIQVConfigurationManager*>(new cQVConfigurationManager());
}

uint32_t VXCOM_cQVConfigurationManagerCLSID() {
    return cQVConfigurationManager::kCLSID;
}
