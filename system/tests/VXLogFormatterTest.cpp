#include "system/VXLogFormatter.h"

#include <gtest/gtest.h>

#include <string>

#include "system/KJMemoryReport.h"
#include "system/VXLogRecord.h"
#include "system/VXLogTimestamp.h"
#include "system/tests/VXLogTestSupport.h"

namespace {

using nVXLog::cVXLogFormatterPresets;
using nVXLog::cVXLogFormatterText;
using nVXLog::cVXLogRecord;

// 2004/05/06 13:14:15 UTC.
constexpr int32_t kBaseTime = 1083849255;

class VXLogFormatter : public ::testing::Test {
protected:
    void SetUp() override {
        mTimestamp.Start(kBaseTime, true);
        mFormatter.SetPresetTable(&mPresets);
        mFormatter.SetTimestamp(&mTimestamp);
    }

    std::string Format(const char* tokens, const cVXLogRecord& record) {
        // The preset must be in the table before it is selected, since SetPreset returns false for
        // an unknown name. Reusing one name and selecting it again lets each call replace the
        // tokens of the last.
        mPresets.Set("Test", tokens);
        EXPECT_TRUE(mFormatter.SetPreset(7, "Test"));
        return mFormatter.FormatRecord(record).ToChar();
    }

    // Elapsed times count from the stopwatch reading at the start.
    int32_t Elapsed(int32_t sinceStart) const { return mTimestamp.GetBaseElapsed() + sinceStart; }

    // The formatter is given pointers to the two members above it. Declared last, it is destroyed
    // first, while both still exist.
    cVXLogFormatterPresets mPresets;
    nVXLog::cVXLogTimestamp mTimestamp;
    cVXLogFormatterText mFormatter;
};

TEST_F(VXLogFormatter, TokensExpandFromTheRecord) {
    cVXLogRecord record;
    // 1 h 2 min 3 s 4 ms of CPU time, 42 ms after the start.
    record.SetRecordInfo(2, "VXPersist", "first\nsecond\n", 1, 12, Elapsed(3723004 + 42), 3723004, 17, 7,
                         "Foo.cpp", 99);
    record.SetElapsedReportingTime(61001);
    struct Case {
        const char* tokens;
        const char* text;
    };
    // The elapsed 3723046 ms are 1 h 2 min 3 s 46 ms, so %t gives 13:14:15 plus that,
    // 14:16:18:046. %M drops the final newline, while %N turns each newline into a space. An
    // unknown token, or a lone percent sign or backslash at the end, gives nothing; an unknown
    // escape keeps just its letter.
    const Case kCases[] = {
        {"%r", "12"},
        {"%D", "2004/05/06"},
        {"%t", "14:16:18:046"},
        {"%e", "01:02:03:046"},
        {"%c", "01:02:03:004"},
        {"%p", "00:01:01:001"},
        {"%f", "7"},
        {"%C", "17"},
        {"%L", "ERROR"},
        {"%G", "VXPersist"},
        {"%F", "Foo.cpp(99)"},
        {"%M", "first\nsecond"},
        {"%N", "first second "},
        {"%%", "%"},
        {"%R", ""},
        {"%x", ""},
        {"100%", "100"},
        {"end\\", "end"},
        {"a\\tb\\nc\\q", "a\tb\ncq"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tokens);
        EXPECT_EQ(Format(c.tokens, record), c.text);
    }
}

TEST_F(VXLogFormatter, FileTokenIsEmptyWithoutFile) {
    cVXLogRecord record;
    // A line number is given but no file name, so the missing name alone empties the token.
    record.SetRecordInfo(2, "G", "m", 1, 1, 0, 0, 0, 0, nullptr, 5);
    EXPECT_EQ(Format("[%F]", record), "[]");
}

TEST_F(VXLogFormatter, DebugFormatGivesTheDocumentedLines) {
    mPresets.Set("DebugFormat", "#%r %t %f %L %G\n%F\n%M\n");
    ASSERT_TRUE(mFormatter.SetPreset(2, "DebugFormat"));
    cVXLogRecord record;
    record.SetRecordInfo(2, "VXPersist", "Cannot open\n", 1, 12, Elapsed(42), 0, 0, 7, "Foo.cpp", 99);
    // The message ends in a newline and the preset adds another after %M, yet one comes out,
    // because %M drops the message's own.
    EXPECT_EQ(std::string(mFormatter.FormatRecord(record).ToChar()),
              "#12 13:14:15:042 7 ERROR VXPersist\nFoo.cpp(99)\nCannot open\n");
    // WARNING has no format of its own yet.
    record.SetRecordInfo(3, "VXPersist", "x", 1, 13, Elapsed(42), 0, 0, 7, "Foo.cpp", 99);
    EXPECT_EQ(std::string(mFormatter.FormatRecord(record).ToChar()), "");
}

TEST_F(VXLogFormatter, AllAndNoneSetEverySlot) {
    mPresets.Set("MessageOnly", "%M\n");
    mPresets.Set("NoPreset", "");
    // Level 7 fills the slots 2 to 6 in one call, and level 0 further down does the same.
    ASSERT_TRUE(mFormatter.SetPreset(7, "MessageOnly"));
    for (int32_t level = 2; level <= 6; ++level) {
        SCOPED_TRACE(level);
        cVXLogRecord record;
        record.SetRecordInfo(level, "G", "hello", 1, 1, 0, 0, 0, 0, nullptr, 0);
        EXPECT_EQ(std::string(mFormatter.FormatRecord(record).ToChar()), "hello\n");
    }
    // Level 1 has no slot, so it formats to nothing even after a preset was set for all levels.
    cVXLogRecord other;
    other.SetRecordInfo(1, "G", "hello", 1, 1, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(std::string(mFormatter.FormatRecord(other).ToChar()), "");

    // An empty preset is still a known name: selecting it succeeds and silences the levels,
    // whereas the unknown name at the end is refused.
    ASSERT_TRUE(mFormatter.SetPreset(0, "NoPreset"));
    for (int32_t level = 2; level <= 6; ++level) {
        cVXLogRecord record;
        record.SetRecordInfo(level, "G", "hello", 1, 1, 0, 0, 0, 0, nullptr, 0);
        EXPECT_EQ(std::string(mFormatter.FormatRecord(record).ToChar()), "");
    }
    EXPECT_FALSE(mFormatter.SetPreset(7, "Missing"));
}

TEST_F(VXLogFormatter, WriteConfigListsPresetPerLevelAndQuotesPresets) {
    mPresets.Set("OldDebug", "%L: %G\n%M\n");
    mPresets.Set("NoPreset", "");
    mFormatter.SetName("Main");
    // Fill all slots first, then replace slot 5; in the other order this call would overwrite the
    // INFO preset.
    mFormatter.SetPreset(0, "NoPreset");
    mFormatter.SetPreset(5, "OldDebug");
    vx::testing::LogCaptureStream stream;
    // The stream lives on the stack, so a reference is held to keep a balanced AddRef and Release
    // during the call from bringing the count to zero.
    stream.AddRef();
    EXPECT_TRUE(mFormatter.WriteConfig(stream));
    // Levels are listed downwards, from DEBUG (6) to ERROR (2).
    EXPECT_EQ(stream.mText, "logFormatter Main\n"
                            "logFormatterPreset Main NoPreset DEBUG\n"
                            "logFormatterPreset Main OldDebug INFO\n"
                            "logFormatterPreset Main NoPreset ALWAYS\n"
                            "logFormatterPreset Main NoPreset WARNING\n"
                            "logFormatterPreset Main NoPreset ERROR\n");
    std::string quoted;
    cVXLogFormatterPresets::FormatPreset("a\tb\\c\n", quoted);
    EXPECT_EQ(quoted, "\"a\\tb\\c\\n\"");
}

TEST(VXLogDuration, WritesHoursMinutesSecondsMilliseconds) {
    struct Case {
        int32_t milliseconds;
        const char* text;
    };
    // Hours wrap after a day: 25 h and 5 ms are written as 01:00:00:005.
    const Case kCases[] = {
        {0, "00:00:00:000"}, {3723004, "01:02:03:004"}, {25 * 3600000 + 5, "01:00:00:005"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        char text[nVXLog::cVXLogTimestamp::kTextCapacity];
        nVXLog::FormatDuration(c.milliseconds, text);
        EXPECT_STREQ(text, c.text);
    }
}

} // namespace

TEST_F(VXLogFormatter, CallStackTokenComesFromTheMemoryReport) {
    cVXLogRecord record;
    record.SetRecordInfo(2, "G", "m", 1, 1, 0, 0, 0, 0, nullptr, 5);
    EXPECT_EQ(Format("[%R]", record), "[]");
    {
        // The token has text only while a report object exists, so the scope matters: the check
        // after it expects an empty token again. A size above 2 means more than the two brackets.
        cKJMemoryReport report;
        const std::string text = Format("[%R]", record);
        EXPECT_GT(text.size(), 2u) << "the stack of this test is listed";
    }
    EXPECT_EQ(Format("[%R]", record), "[]");
}
