#include "cmdparser/VXCommandParserCommand.h"

#include <gtest/gtest.h>

#include <string>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserCOMDirector.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "framework/KJAutoRefCount.h"

namespace {

using namespace nVXCommandParser;

TEST(VXCommandParserError, VerifyFormatsOnceAndCutsLongMessages) {
    try {
        Verify(false, "value %d", 5);
        FAIL() << "Verify(false) must throw";
    } catch (const cError& error) {
        EXPECT_STREQ(error.What(), "value 5");
    }
    try {
        Verify(false, "%s", "100% %d sure");
        FAIL();
    } catch (const cIVXExceptionBase& error) {
        EXPECT_STREQ(error.What(), "100% %d sure") << "a formatted text is never formatted again";
    }
    EXPECT_NO_THROW(Verify(true, "unused"));
    const char* const names[] = {"a", nullptr};
    EXPECT_NO_THROW(Verify(names, "unused"));
    EXPECT_THROW(Verify(static_cast<const char* const*>(nullptr), "no table"), cError);
    cKJAutoRefCount<cICommand> empty;
    EXPECT_THROW(Verify(empty, "no command"), cError);

    std::string longText(3000, 'x');
    EXPECT_EQ(std::string(cError("%s", longText.c_str()).What()), longText.substr(0, 2047));
    EXPECT_EQ(cError::FromText(longText).Message().size(), 2047u);
}

class cNamedCommand : public cCommand {
public:
    explicit cNamedCommand(const char* name, int* executed = nullptr) : mName(name), mExecuted(executed) {}
    void Execute(cIArguments*) override {
        if (mExecuted != nullptr) {
            ++*mExecuted;
        }
    }
    const char* Name() const override { return mName; }

private:
    const char* mName;
    int* mExecuted;
};

class cBlock : public cBlockCommand {
public:
    void Execute(cIArguments*) override {}
    const char* Name() const override { return "block"; }
};

TEST(VXCommandParserCommand, BlockSubCommandsFoldOnlyWhenNotCaseSensitive) {
    for (bool caseSensitive : {false, true}) {
        SCOPED_TRACE(caseSensitive ? "case-sensitive" : "folding");
        cKJAutoRefCount<cBaseParser> parser(new cBaseParser());
        ASSERT_TRUE(parser->Init(caseSensitive));
        cKJAutoRefCount<cBlock> block(new cBlock());
        block->OnRegister(parser, parser);
        cNamedCommand* first = new cNamedCommand("Sub");
        cNamedCommand* second = new cNamedCommand("SUB");
        block->RegisterCommand(first);
        block->RegisterCommand(second);
        if (caseSensitive) {
            EXPECT_EQ(block->Command("Sub", 3), first);
            EXPECT_EQ(block->Command("SUB", 3), second);
            EXPECT_EQ(block->Command("sub", 3), nullptr);
        } else {
            EXPECT_EQ(block->Command("sub", 3), second) << "the second replaces the first";
        }
        std::string longName(128, 'a');
        EXPECT_EQ(block->Command(longName.c_str(), 128), nullptr);
    }
}

class cTestState : public cState {
public:
    cTestState() : cState(0x1234) {}
};

class cStateCommand : public cCommandT<cTestState> {
public:
    void Execute(cIArguments*) override {}
    const char* Name() const override { return "stateful"; }
    cTestState* State() const { return mState; }
};

class cParserStateCommand : public cCommandT<cBaseParser> {
public:
    void Execute(cIArguments*) override {}
    const char* Name() const override { return "parserState"; }
    cBaseParser* State() const { return mState; }
};

TEST(VXCommandParserCommand, RegistrationHandsTheStateOrTheParserItself) {
    cKJAutoRefCount<cBaseParser> parser(new cBaseParser());
    ASSERT_TRUE(parser->Init(false));
    auto* own = new cParserStateCommand();
    parser->RegisterCommand(own);
    EXPECT_EQ(own->State(), static_cast<cBaseParser*>(parser));

    cTestState state;
    parser->SetState(&state);
    auto* bound = new cStateCommand();
    parser->RegisterCommand(bound);
    EXPECT_EQ(bound->State(), &state);
    EXPECT_EQ(state.StateTypeID(), 0x1234u);
    EXPECT_EQ(static_cast<cParserIsState*>(parser)->StateTypeID(), 0x8BA83ACBu);
}

TEST(VXCommandParserCommand, QueryInterfaceAnswersEachBaseItsIds) {
    cKJAutoRefCount<cNamedCommand> command(new cNamedCommand("x"));
    void* out = nullptr;
    EXPECT_TRUE(command->QueryInterface(cICommand::kIID, &out));
    static_cast<cICommand*>(out)->Release();
    EXPECT_FALSE(command->QueryInterface(cIBlockCommand::kIID, &out));
    cKJAutoRefCount<cBlock> block(new cBlock());
    EXPECT_TRUE(block->QueryInterface(cIBlockCommand::kIID, &out));
    static_cast<cIBlockCommand*>(out)->Release();
    EXPECT_EQ(command->Description(kHelpPlainText), nullptr);
    EXPECT_FALSE(command->HandlesAllArguments());
    EXPECT_EQ(command->GetConditionalLevelAdjustment(), 0);
}

TEST(VXCommandParserCommand, DirectorMakesBothClassesCreatable) {
    cDllCOMDirector* director = GetVXCommandParserCOMDllDirector();
    EXPECT_EQ(director->GetDirectorID(), 0x69CFC8F9u);
    void* out = nullptr;
    ASSERT_TRUE(director->GetClassObject(0xEAAAD987, cIBaseParser::kIID, &out));
    auto* parser = static_cast<cIBaseParser*>(out);
    EXPECT_TRUE(parser->Init(false));
    EXPECT_EQ(parser->Release(), 0u);
    ASSERT_TRUE(director->GetClassObject(0x5CF9459A, cIFileParser::kIID, &out));
    EXPECT_EQ(static_cast<cIFileParser*>(out)->Release(), 0u);
}

} // namespace
