#include "framework/KJMessage2NetStandard.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/tests/VXMessageTestSupport.h"
#include "text/KJString.h"

using vx::testing::Bytes;
using vx::testing::cMessageIStream;
using vx::testing::cMessageOStream;
using vx::testing::cTestExtra;

namespace {

// python3 -c "import struct; b=struct.pack('<BIII', 0x13, 0x1234, 5, 9);
//             print(', '.join('0x%02X' % x for x in b))"
const Bytes kTwoWords = {0x13, 0x34, 0x12, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00};

// Type 0xCAFE0001, data words 1, 0xDEADBEEF, 3 and 4, a cTestExtra holding 0x01020304, the string "hi":
// python3 -c "import struct; b=struct.pack('<BIIIIII', 0x7F, 0xCAFE0001, 1, 0xDEADBEEF, 3, 0x7E57E001,
//             0x01020304) + struct.pack('<B2s', 2, b'hi') + struct.pack('<I', 4);
//             print(', '.join('0x%02X' % x for x in b))"
const Bytes kEverything = {0x7F, 0x01, 0x00, 0xFE, 0xCA, 0x01, 0x00, 0x00, 0x00, 0xEF, 0xBE,
                           0xAD, 0xDE, 0x03, 0x00, 0x00, 0x00, 0x01, 0xE0, 0x57, 0x7E, 0x04,
                           0x03, 0x02, 0x01, 0x02, 0x68, 0x69, 0x04, 0x00, 0x00, 0x00};

Bytes With(Bytes bytes, size_t index, uint8_t value) {
    bytes[index] = value;
    return bytes;
}

Bytes Cut(const Bytes& bytes, size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

class cKJMessage2NetStandardStream : public ::testing::Test {
protected:
    void SetUp() override {
        vx::testing::AddMessageDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        ASSERT_EQ(VXCOM(), &mFramework.COM());
    }
    void TearDown() override { EXPECT_EQ(cTestExtra::Live(), 0); }

    static cKJAutoRefCount<cKJMessage2NetStandard> NewMessage() {
        return cKJAutoRefCount<cKJMessage2NetStandard>(new cKJMessage2NetStandard());
    }

    static Bytes Written(const cKJMessage2NetStandard& message) {
        cMessageOStream stream;
        EXPECT_TRUE(message.Write(stream));
        return stream.mBytes;
    }

    vx::testing::FakeFrameWork mFramework;
};

} // namespace

TEST_F(cKJMessage2NetStandardStream, WritesTheFieldsInTheirOrder) {
    auto twoWords = NewMessage();
    twoWords->SetType(0x1234);
    twoWords->SetData1(5);
    twoWords->SetData4(9);
    EXPECT_EQ(Written(*twoWords), kTwoWords);

    auto everything = NewMessage();
    everything->SetType(0xCAFE0001);
    everything->SetData1(1);
    everything->SetData2(0xDEADBEEF);
    everything->SetData3(3);
    everything->SetData4(4);
    everything->SetString(new cKJString("hi"));
    everything->SetExtra(new cTestExtra(0x01020304));
    EXPECT_EQ(Written(*everything), kEverything);

    // The interface flag goes out as held, but the interface itself never does.
    everything->SetIVXUnknown(new cKJUnknown());
    EXPECT_EQ(Written(*everything), With(kEverything, 0, 0xFF));
}

TEST_F(cKJMessage2NetStandardStream, ReadsBackWhatWasWritten) {
    auto twoWords = NewMessage();
    cMessageIStream twoWordsStream(kTwoWords);
    ASSERT_TRUE(twoWords->Read(twoWordsStream));
    EXPECT_EQ(twoWords->GetHasFlags(), 0x13);
    EXPECT_EQ(twoWords->GetType(), 0x1234u);
    EXPECT_EQ(twoWords->GetData1(), 5u);
    EXPECT_EQ(twoWords->GetData4(), 9u);
    EXPECT_EQ(twoWordsStream.mPosition, kTwoWords.size());

    auto everything = NewMessage();
    cMessageIStream everythingStream(kEverything);
    ASSERT_TRUE(everything->Read(everythingStream));
    EXPECT_EQ(everything->GetData2(), 0xDEADBEEFu);
    EXPECT_EQ(everything->GetData3(), 3u);
    EXPECT_EQ(everything->GetData4(), 4u);
    cKJAutoRefCount<cIVXString> text;
    ASSERT_TRUE(everything->GetString(cIVXString::kIID, text.AsPPVoidParam()));
    EXPECT_STREQ(text->ToChar(), "hi");
    cKJAutoRefCount<cIVXSerializable> extra;
    ASSERT_TRUE(everything->GetExtra(cIVXSerializable::kIID, extra.AsPPVoidParam()));
    EXPECT_EQ(extra->GetVXCLSID(), cTestExtra::kCLSID);
    EXPECT_EQ(static_cast<cTestExtra*>(extra.operator->())->mValue, 0x01020304u);
    EXPECT_EQ(Written(*everything), kEverything);
}

TEST_F(cKJMessage2NetStandardStream, AnInterfaceFlagFromAPeerClaimsNoInterface) {
    auto message = NewMessage();
    cMessageIStream stream(With(kTwoWords, 0, 0x93));
    ASSERT_TRUE(message->Read(stream));
    EXPECT_FALSE(message->GetHasIVXUnknown());
    EXPECT_EQ(message->GetIVXUnknown(), nullptr);
    EXPECT_EQ(message->GetHasFlags(), 0x13);
}

TEST_F(cKJMessage2NetStandardStream, RefusesBadBytesAndStaysAsItWas) {
    // The string of kEverything starts at byte 25, data word 4 at byte 28.
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case kCases[] = {
        {"empty", {}},
        {"no type", Cut(kTwoWords, 3)},
        {"data word 1 cut short", Cut(kTwoWords, 7)},
        {"data word 4 missing", Cut(kTwoWords, 9)},
        {"extra cut short", Cut(kEverything, 23)},
        {"string cut short", Cut(kEverything, 26)},
        {"type flag without a type", {0x01, 0x00, 0x00, 0x00, 0x00}},
        {"a type without its flag", {0x00, 0x07, 0x00, 0x00, 0x00}},
        {"extra of class 0", {0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"extra of an unregistered class",
         {0x21, 0x01, 0x00, 0x00, 0x00, 0x02, 0xE0, 0x57, 0x7E, 0, 0, 0, 0}},
        {"extra of an unknown class", {0x21, 0x01, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto message = NewMessage();
        message->SetType(0x55);
        message->SetData2(77);
        message->SetString(new cKJString("kept"));
        cMessageIStream stream(c.bytes);
        EXPECT_FALSE(message->Read(stream));
        EXPECT_EQ(message->GetType(), 0x55u);
        EXPECT_EQ(message->GetHasFlags(), cKJMessage2Standard::kHasType | cKJMessage2Standard::kHasData2 |
                                              cKJMessage2Standard::kHasString);
        EXPECT_EQ(message->GetData2(), 77u);
        cKJAutoRefCount<cIVXString> text;
        ASSERT_TRUE(message->GetString(cIVXString::kIID, text.AsPPVoidParam()));
        EXPECT_STREQ(text->ToChar(), "kept");
    }
}

TEST_F(cKJMessage2NetStandardStream, ExtrasNestOnlySoDeep) {
    cKJMessage2NetStandard::RegisterExtraClass(cKJMessage2NetStandard::kCLSID);
    // Each level is a network message carrying the one inside it as its extra.
    auto Nested = [](int depth) {
        cKJAutoRefCount<cKJMessage2NetStandard> outer(new cKJMessage2NetStandard());
        outer->SetType(1);
        for (int level = 1; level < depth; ++level) {
            cKJAutoRefCount<cKJMessage2NetStandard> next(new cKJMessage2NetStandard());
            next->SetType(static_cast<uint32_t>(level + 1));
            next->SetExtra(static_cast<cIVXSerializable*>(outer.operator->()));
            outer = next;
        }
        cMessageOStream stream;
        EXPECT_TRUE(outer->Write(stream));
        return stream.mBytes;
    };
    struct Case {
        int depth;
        bool read;
    };
    for (const Case& c : {Case{3, true}, Case{9, true}, Case{10, false}, Case{40, false}}) {
        SCOPED_TRACE(c.depth);
        cKJAutoRefCount<cKJMessage2NetStandard> message(new cKJMessage2NetStandard());
        cMessageIStream stream(Nested(c.depth));
        EXPECT_EQ(message->Read(stream), c.read);
    }
}

TEST_F(cKJMessage2NetStandardStream, WriteReportsAStreamThatRefuses) {
    auto message = NewMessage();
    message->SetType(3);
    cMessageOStream stream;
    stream.mRefuseWrites = true;
    EXPECT_FALSE(message->Write(stream));
}
