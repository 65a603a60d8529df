#include "framework/KJMessage2Standard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2NetStandard.h"
#include "framework/VXMessage.h"
#include "framework/tests/VXMessageTestSupport.h"
#include "testing/VXRefBalance.h"
#include "text/KJString.h"

using vx::testing::CurrentRefs;

namespace {

using Held = cKJAutoRefCount<cIVXMessage2Standard>;

uint8_t FlagsOf(const Held& message) {
    return static_cast<cKJMessage2Standard*>(message.operator->())->GetHasFlags();
}

Held NewMessage(uint32_t type = 0) {
    Held message(new cKJMessage2Standard());
    message->SetType(type);
    return message;
}

// Notes its own destruction in a shared list, to see the order in which a message lets its parts go.
class cNamedObject : public cKJUnknown {
public:
    cNamedObject(std::string name, std::vector<std::string>* ended) : mName(std::move(name)), mEnded(ended) {}
    ~cNamedObject() override { mEnded->push_back(mName); }

private:
    std::string mName;
    std::vector<std::string>* mEnded;
};

class cNamedExtra : public vx::testing::cTestExtra {
public:
    explicit cNamedExtra(std::vector<std::string>* ended) : mEnded(ended) {}
    ~cNamedExtra() override { mEnded->push_back("extra"); }

private:
    std::vector<std::string>* mEnded;
};

class cNamedString : public cKJString {
public:
    explicit cNamedString(std::vector<std::string>* ended) : cKJString("text"), mEnded(ended) {}
    ~cNamedString() override { mEnded->push_back("string"); }

private:
    std::vector<std::string>* mEnded;
};

} // namespace

TEST(cVXMessage, EqualOnlyWhenAllFourWordsAre) {
    const cVXMessage message{7, 1, 2, 3};
    EXPECT_EQ(message, (cVXMessage{7, 1, 2, 3}));
    EXPECT_NE(message, (cVXMessage{7, 1, 2, 4}));
    EXPECT_NE(message, (cVXMessage{8, 1, 2, 3}));
}

TEST(cKJMessage2Standard, TypeSetsItsFlagOnlyWhenNotZero) {
    Held message = NewMessage();
    EXPECT_EQ(message->GetType(), 0u);
    EXPECT_EQ(FlagsOf(message), 0);
    message->SetType(7);
    EXPECT_EQ(FlagsOf(message), cKJMessage2Standard::kHasType);
    message->SetType(0);
    EXPECT_EQ(FlagsOf(message), 0);
}

TEST(cKJMessage2Standard, ComparesByTypeAloneAsUnsignedNumbers) {
    Held seven = NewMessage(7);
    Held otherSeven = NewMessage(7);
    seven->SetData1(1);
    otherSeven->SetData1(2);
    otherSeven->SetString(new cKJString("different"));
    EXPECT_TRUE(*seven == *otherSeven);

    Held high = NewMessage(0x80000000);
    Held one = NewMessage(1);
    EXPECT_FALSE(*high < *one);
    EXPECT_TRUE(*one < *high);
    EXPECT_FALSE(*seven < *otherSeven);
}

TEST(cKJMessage2Standard, DataWordsAreFlaggedWhenSetAndHoldPointers) {
    Held message = NewMessage(1);
    message->SetData1(0);
    EXPECT_TRUE(message->GetHasData1());
    EXPECT_EQ(message->GetVoid1(), nullptr);
    EXPECT_FALSE(message->GetHasData2());

    // A pointer keeps every bit of its address; the data and void views read the same word.
    int anchor = 0;
    message->SetVoid2(&anchor);
    EXPECT_EQ(message->GetVoid2(), &anchor);
    EXPECT_EQ(message->GetData2(), reinterpret_cast<uintptr_t>(&anchor));
    message->SetData3(0xFFFFFFFFu);
    message->SetData4(9);
    EXPECT_EQ(message->GetData3(), 0xFFFFFFFFu);
    EXPECT_EQ(message->GetData4(), 9u);
    EXPECT_EQ(FlagsOf(message), 0x1F);
}

TEST(cKJMessage2Standard, HoldsOneReferenceToItsStringAndInterface) {
    Held message = NewMessage(1);
    cKJAutoRefCount<cKJString> first(new cKJString("first"));
    cKJAutoRefCount<cKJString> second(new cKJString("second"));

    message->SetString(first);
    EXPECT_EQ(CurrentRefs(first.operator->()), 2u);
    message->SetString(first);
    EXPECT_EQ(CurrentRefs(first.operator->()), 2u) << "setting the held string again changes nothing";
    message->SetString(second);
    EXPECT_EQ(CurrentRefs(first.operator->()), 1u);
    EXPECT_EQ(CurrentRefs(second.operator->()), 2u);

    cIVXString* text = nullptr;
    ASSERT_TRUE(message->GetString(cIVXString::kIID, reinterpret_cast<void**>(&text)));
    EXPECT_STREQ(text->ToChar(), "second");
    text->Release();
    void* untouched = &untouched;
    EXPECT_FALSE(message->GetString(0x12345678, &untouched));
    EXPECT_EQ(untouched, &untouched);

    message->SetString(nullptr);
    EXPECT_FALSE(message->GetHasString());
    EXPECT_EQ(CurrentRefs(second.operator->()), 1u);
    EXPECT_FALSE(message->GetString(cIVXString::kIID, &untouched));

    cKJAutoRefCount<cIVXUnknown> object(new cKJUnknown());
    message->SetIVXUnknown(object);
    EXPECT_TRUE(message->GetHasIVXUnknown());
    EXPECT_EQ(message->GetIVXUnknown(), object.operator->());
    EXPECT_EQ(CurrentRefs(object.operator->()), 2u) << "GetIVXUnknown adds no reference";
}

TEST(cKJMessage2Standard, LetsGoOfExtraThenInterfaceThenString) {
    std::vector<std::string> ended;
    {
        Held message = NewMessage(1);
        message->SetString(new cNamedString(&ended));
        message->SetIVXUnknown(new cNamedObject("interface", &ended));
        message->SetExtra(new cNamedExtra(&ended));
        EXPECT_TRUE(message->GetHasExtra());
        EXPECT_TRUE(ended.empty());
    }
    EXPECT_EQ(ended, (std::vector<std::string>{"extra", "interface", "string"}));
}

TEST(cKJMessage2Standard, AnswersItsThreeInterfaceIds) {
    Held message = NewMessage(1);
    for (uint32_t iid : {cIVXUnknown::kIID, cIVXMessage2::kIID, cIVXMessage2Standard::kIID}) {
        SCOPED_TRACE(iid);
        void* out = nullptr;
        ASSERT_TRUE(message->QueryInterface(iid, &out));
        EXPECT_EQ(CurrentRefs(message.operator->()), 2u);
        static_cast<cIVXMessage2*>(out)->Release();
    }
    void* untouched = &untouched;
    EXPECT_FALSE(message->QueryInterface(cIVXMessage2NetStandard::kIID, &untouched));
    EXPECT_FALSE(message->QueryInterface(cIVXSerializable::kIID, &untouched));
    EXPECT_EQ(untouched, &untouched);
}

TEST(cKJMessage2Standard, CreateMakesAPlainMessageOfTheSameType) {
    struct Case {
        const char* name;
        cIVXUnknown* (*factory)();
    };
    const Case kCases[] = {
        {"standard", VXCOM_CreatecKJMessage2Standard},
        {"network", VXCOM_CreatecKJMessage2NetStandard},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Held source;
        ASSERT_TRUE(c.factory()->QueryInterface(cIVXMessage2Standard::kIID, source.AsPPVoidParam()));
        source->SetType(0x42);
        source->SetData1(5);

        Held created;
        ASSERT_TRUE(source->Create(cIVXMessage2Standard::kIID, created.AsPPVoidParam()));
        EXPECT_EQ(created->GetType(), 0x42u);
        EXPECT_FALSE(created->GetHasData1());
        EXPECT_EQ(CurrentRefs(created.operator->()), 1u);
        void* untouched = &untouched;
        EXPECT_FALSE(created->QueryInterface(cIVXMessage2NetStandard::kIID, &untouched));

        EXPECT_FALSE(source->Create(0x12345678, &untouched));
        EXPECT_EQ(untouched, &untouched);
    }
    EXPECT_EQ(VXCOM_cKJMessage2StandardCLSID(), 0x46DF45E7u);
    EXPECT_EQ(VXCOM_cKJMessage2NetStandardCLSID(), 0xFA198BB2u);
}

TEST(cKJMessage2NetStandard, AllItsInterfacesShareOneCount) {
    cKJAutoRefCount<cIVXMessage2Standard> message;
    ASSERT_TRUE(VXCOM_CreatecKJMessage2NetStandard()->QueryInterface(cIVXMessage2Standard::kIID,
                                                                     message.AsPPVoidParam()));
    cKJAutoRefCount<cIVXMessage2NetStandard> network;
    cKJAutoRefCount<cIVXSerializable> serializable;
    ASSERT_TRUE(message->QueryInterface(cIVXMessage2NetStandard::kIID, network.AsPPVoidParam()));
    ASSERT_TRUE(message->QueryInterface(cIVXSerializable::kIID, serializable.AsPPVoidParam()));
    EXPECT_EQ(CurrentRefs(message.operator->()), 3u);
    EXPECT_EQ(CurrentRefs(serializable.operator->()), 3u);

    EXPECT_EQ(network->AsIVXSerializable(), serializable.operator->());
    EXPECT_EQ(serializable->GetVXCLSID(), 0xFA198BB2u);
    EXPECT_FALSE(network->GetIsLocal());
    network->SetIsLocal(true);
    EXPECT_TRUE(network->GetIsLocal());
}
