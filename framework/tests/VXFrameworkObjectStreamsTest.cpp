#include "framework/VXFrameworkObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "files/KJNullStream.h"
#include "framework/KJUnknown.h"
#include "testing/VXRefBalance.h"
#include "text/KJEnvironment.h"

namespace {

// Restores the debug-level variable the framework writes.
class ScopedDebugLevelVariable {
public:
    ScopedDebugLevelVariable() {
        if (const char* value = std::getenv(kName)) {
            mSaved = value;
        }
    }
    ~ScopedDebugLevelVariable() { KJSetEnvironmentVariable(kName, mSaved ? mSaved->c_str() : nullptr); }

    static std::string Read() {
        char buffer[32] = {};
        return KJGetEnvironmentVariable(kName, buffer, sizeof(buffer)) > 0 ? buffer : "";
    }

    static constexpr const char* kName = "VXFRAMEWORK_DEBUG_LEVEL";

private:
    std::optional<std::string> mSaved;
};

// An object that is no stream at all.
class cNotAStream : public cKJUnknown {};

} // namespace

TEST(cVXFrameworkStreams, UnsetSlotsGiveStreamsThatDiscardOrHaveNoData) {
    cVXFramework framework;
    cIVXOStream* out = framework.StdOut();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(framework.StdOut(), out);
    EXPECT_NE(framework.StdErr(), out);
    EXPECT_TRUE(out->SetUint32(1));
    EXPECT_FALSE(out->GetError());
    cIVXIStream* in = framework.StdIn();
    ASSERT_NE(in, nullptr);
    uint8_t byte = 0x5A;
    EXPECT_FALSE(in->GetUint8(byte));
    EXPECT_EQ(byte, 0x5A);
}

TEST(cVXFrameworkStreams, GetStreamAsksTheSlotsStream) {
    cVXFramework framework;
    struct Case {
        const char* name;
        uint32_t index;
        uint32_t iid;
        bool nullOut;
        bool result;
    };
    const Case kCases[] = {
        {"output as output", 0, cIVXOStream::kIID, false, true},
        {"error as base", 1, cIVXUnknown::kIID, false, true},
        {"input as input", 2, cIVXIStream::kIID, false, true},
        {"input as output", 2, cIVXOStream::kIID, false, false},
        {"index 3", 3, cIVXOStream::kIID, false, false},
        {"null out", 0, cIVXOStream::kIID, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        void* stream = nullptr;
        EXPECT_EQ(framework.GetStream(c.index, c.iid, c.nullOut ? nullptr : &stream), c.result);
        if (c.result) {
            ASSERT_NE(stream, nullptr);
            static_cast<cIVXUnknown*>(stream)->Release();
        } else {
            EXPECT_EQ(stream, nullptr);
        }
    }
}

TEST(cVXFrameworkStreams, SetStreamReplacesAndEmptiesSlots) {
    cVXFramework framework;
    cKJAutoRefCount<cIVXOStream> mine(new cKJNullOStream());
    cKJAutoRefCount<cIVXIStream> input(new cKJNullIStream());
    cKJAutoRefCount<cNotAStream> other(new cNotAStream());

    EXPECT_TRUE(framework.SetStream(0, mine));
    EXPECT_EQ(framework.StdOut(), mine);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXOStream*>(mine)), 2u);
    // Emptied, the slot gets a stream of its own on the next look; the old one is let go.
    EXPECT_TRUE(framework.SetStream(0, nullptr));
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXOStream*>(mine)), 1u);
    EXPECT_NE(framework.StdOut(), mine);

    EXPECT_TRUE(framework.SetStream(1, mine));
    EXPECT_EQ(framework.StdErr(), mine);
    EXPECT_FALSE(framework.SetStream(1, other));
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXOStream*>(mine)), 1u);
    EXPECT_NE(framework.StdErr(), nullptr);
    EXPECT_NE(framework.StdErr(), mine);

    EXPECT_TRUE(framework.SetStream(2, input));
    EXPECT_EQ(framework.StdIn(), input);
    EXPECT_FALSE(framework.SetStream(2, mine));
    EXPECT_NE(framework.StdIn(), input);
    EXPECT_FALSE(framework.SetStream(3, mine));
}

TEST(cVXFrameworkStreams, DebugLevelIsStoredAndWrittenToTheEnvironment) {
    ScopedDebugLevelVariable restore;
    cVXFramework framework;
    EXPECT_EQ(framework.GetDebugLevel(), 2);
    struct Case {
        int32_t level;
        const char* text;
    };
    for (const Case& c : {Case{-1, "-1"}, Case{0, "0"}, Case{15, "15"}}) {
        SCOPED_TRACE(c.text);
        framework.SetDebugLevel(c.level);
        EXPECT_EQ(framework.GetDebugLevel(), c.level);
        EXPECT_EQ(ScopedDebugLevelVariable::Read(), c.text);
    }
    // The framework keeps its own level; the variable is for code that cannot reach the framework.
    KJSetEnvironmentVariable(ScopedDebugLevelVariable::kName, "1");
    EXPECT_EQ(framework.GetDebugLevel(), 15);
}

TEST(cVXFrameworkStreams, DebugStreamIsNullUntilSet) {
    cVXFramework framework;
    EXPECT_EQ(framework.DefaultDebugStream(), nullptr);
    auto* stream = reinterpret_cast<cIVXDebugStream*>(&framework);
    framework.SetDebugStream(stream);
    EXPECT_EQ(framework.GetDebugStream(), stream);
    EXPECT_EQ(framework.DefaultDebugStream(), stream);
    EXPECT_EQ(framework.DebugStream(), stream);
}
