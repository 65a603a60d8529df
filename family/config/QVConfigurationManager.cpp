#include "family/config/QVConfigurationManager.h"

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstring>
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
#include "framework/VXFrameWork.h"
#include "shell/KRNStringFile.h"
#include "system/KJCmdLine.h"
#include "text/KJNumberText.h"

namespace {

using nVXCommandParser::cError;
using nVXCommandParser::cExpression;
using nVXCommandParser::cIArguments;
using nVXCommandParser::cIBaseParser;

bool IsFile(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

tExpressionValue Number(float value) {
    tExpressionValue result;
    result.mElements[0] = value;
    result.mCount = 1;
    return result;
}

// Truncation toward zero; NaN, which has no integer, stores 0; values past the range saturate.
uint32_t TruncateUnsigned(float value) {
    if (std::isnan(value) || value <= 0.0f) {
        return 0;
    }
    return value >= 4294967296.0f ? UINT32_MAX : static_cast<uint32_t>(value);
}

int32_t TruncateSigned(float value) {
    if (std::isnan(value)) {
        return 0;
    }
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
        setting.mUints.emplace_back(values[0], TruncateUnsigned(mParser->ParseFloatExpression(values[1])));
    }
    const char* Name() const override { return "uintProp"; }
};

class cOptionIntPropertyCommand : public cOptionUintPropertyCommand {
public:
    const char* Name() const override { return "intProp"; }
};

class cOptionSintPropertyCommand : public cQVConfigCommand {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        cQVPropertySet& setting = CurrentSetting();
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
        mState->mCurrentOption = static_cast<int32_t>(mState->mOptions.size() - 1);
        mState->mCurrentSetting = -1;
    }
    void OnEndBlock() override { mState->mCurrentOption = -1; }
    bool HandlesAllArguments() const override { return true; }
    const char* Name() const override { return "option"; }
};

// Marks the card found under `name` and tells the script.
void FoundCard(cIBaseParser* parser, cQVConfigParserState& state, const char* name) {
    state.mCardFound = true;
    state.mCardName.FromChar(name);
    parser->SetVariable("isCardFound", "1");
    parser->SetVariable("cardName", state.mCardName.ToChar());
}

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
        const char* const* values = arguments->NonSwitchArguments(count, 2, INT32_MAX);
        // 1. to 3.
        mParser->StartBlock(this);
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
        mState->mLogLines.emplace_back(values[0]);
    }
    const char* Name() const override { return "logSystemInfo"; }
};

class cSetOptionCommand : public cQVConfigCommandBase {
public:
    void Execute(cIArguments* arguments) override {
        const char* const* values = arguments->NonSwitchArguments(2);
        const uint32_t setting = mParser->ParseUintExpression(values[1]);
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

void DefineVariables(cIBaseParser& parser, const cQVConfigParserState& state, int32_t oldDeviceNum) {
    // 1.
    parser.SetVariable("cardConfig", "0");
    cKJString value;
    if (SwitchValue("cardConfig", value)) {
        parser.SetVariable("cardConfig", value.ToChar());
    }
    if (SwitchPresent("softwareRendering")) {
        parser.SetVariable("cardConfig", "1");
    }
    // 2. to 5.
    parser.SetVariable("isNewDevice", state.mDeviceNumber == oldDeviceNum ? "0" : "1");
    parser.SetVariable("isCardFound", state.mCardFound ? "1" : "0");
    parser.SetVariable("cardName", state.mCardName.ToChar());
    parser.SetVariable("cardVendor", state.mCardVendor.ToChar());
    parser.SetVariable("configParserErrorCode", "1");
    // 6. to 8.
    for (uint32_t i = 0; i < cQVConfigParserState::kNumFlags; ++i) {
        parser.SetVariable(cQVConfigParserState::kFlagNames[i], (state.mFlags & (1u << i)) != 0 ? "1" : "0");
    }
    for (uint32_t i = 0; i < cQVConfigParserState::kNumNumbers; ++i) {
        char text[32];
        KJFtoaGeneralEnglishA(i < state.mNumbers.size() ? state.mNumbers[i] : 0.0f, text, sizeof text, 6);
        parser.SetVariable(cQVConfigParserState::kNumberNames[i], text);
    }
    for (uint32_t i = 0; i < cQVConfigParserState::kNumTexts; ++i) {
        parser.SetVariable(cQVConfigParserState::kTextNames[i],
                           i < state.mTexts.size() ? state.mTexts[i].ToChar() : "");
    }
}

} // namespace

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
    for (size_t i = paths.size(); i-- > 0;) {
        if (IsFile(paths[i])) {
            return paths[i];
        }
    }
    return std::string();
}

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
