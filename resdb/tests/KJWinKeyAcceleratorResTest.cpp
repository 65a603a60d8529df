/*
 * Feeds accelerator text to the resource through in-memory records and compares the resulting
 * table of key codes and messages. A line names a key with its modifiers, then an equals sign, a
 * message type and up to three data values. Later tests take the resource through its factory and
 * let it register its table with a recording accelerator, which shows the order of the calls.
 */
#include "resdb/KJWinKeyAcceleratorRes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "text/KJString.h"

namespace {

using Table = std::map<uint32_t, cVXMessage>;

cVXMessage Message(uint32_t type, uint32_t data1 = 0, uint32_t data2 = 0, uint32_t data3 = 0) {
    cVXMessage message;
    message.mType = type;
    message.mData1 = data1;
    message.mData2 = data2;
    message.mData3 = data3;
    return message;
}

// Returns a copy of the table, because the resource is released on return. The read is checked
// with EXPECT since ASSERT cannot be used in a function that returns a value.
Table Parse(const std::string& text) {
    cKJAutoRefCount<cVXMemoryRecord> record(
        new cVXMemoryRecord(std::vector<uint8_t>(text.begin(), text.end())));
    cKJAutoRefCount<cKJWinKeyAcceleratorRes> resource(new cKJWinKeyAcceleratorRes());
    EXPECT_TRUE(resource->SerialRead(record));
    return resource->GetTable();
}

struct LineCase {
    const char* line;
    Table expected;
};

TEST(KJWinKeyAcceleratorRes, LinesEnterTheirKeyCodesAndMessages) {
    // The key sits in the low bits, with 0x10000 added for shift, 0x20000 for control, 0x40000 for
    // alt and 0x10000000 for "up". So "control s" is 0x20000 + 0x53 = 0x20053. Without another
    // known key a modifier word becomes the key itself: "control shift" is key 17 with the shift
    // bit. "up" alone is the arrow key 38, and a later "down" cancels it as a flag. In the data,
    // -1 wraps to 0xFFFFFFFF, 010 is octal 8, "junk" is skipped and a fourth number is dropped. A
    // decimal message type such as 16 enters nothing.
    const LineCase cases[] = {
        {"control s = 0x00000010", {{0x20053, Message(0x10)}}},
        {"= = 0x20 1 2 3", {{187, Message(0x20, 1, 2, 3)}}},
        {"shift = 0x5", {{16, Message(5)}}},
        {"control shift = 0x5", {{17 + 0x10000, Message(5)}}},
        {"a up = 0x5", {{0x41 + 0x10000000, Message(5)}}},
        {"a up down = 0x5", {{0x41, Message(5)}}},
        {"up = 0x5", {{38, Message(5)}}},
        {"numpad5 = 0x5", {{101, Message(5)}}},
        {"f12 = 0x5", {{123, Message(5)}}},
        {"backspace = 0x5", {{8, Message(5)}}},
        {"escape = 0x5", {{27, Message(5)}}},
        {"numpad* = 0x5", {{106, Message(5)}}},
        {"1 = 0x5", {{49, Message(5)}}},
        {"0x70 = 0x5", {{0x70, Message(5)}}},
        {"  Control ALT Delete\t= 0x7 -1 010 junk 0x9 4 \"comment 5",
         {{46 + 0x60000, Message(7, 0xFFFFFFFF, 8, 9)}}},
        {"control = 0x7", {{17, Message(7)}}},
        {"; control s = 0x1", {}},
        {"// control s = 0x1", {}},
        {"control s = 16", {}},
        {"control s 0x10", {}},
        {"nothingness = 0x10", {}},
        {"control nothingness = 0x10", {{17, Message(0x10)}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Whole tables are compared, so an extra entry fails as surely as a missing one.
        EXPECT_EQ(Parse(c.line), c.expected);
    }
}

TEST(KJWinKeyAcceleratorRes, AllEntersTheEightModifierCombinations) {
    const Table table = Parse("all f1 = 0x3");
    std::vector<uint32_t> codes;
    for (const auto& entry : table) {
        codes.push_back(entry.first);
        EXPECT_EQ(entry.second, Message(3));
    }
    // Three modifier bits give eight codes on top of f1, which is 112 or 0x70. The map iterates in
    // ascending key order, so the list needs no sorting.
    EXPECT_EQ(codes,
              (std::vector<uint32_t>{112, 0x10070, 0x20070, 0x30070, 0x40070, 0x50070, 0x60070, 0x70070}));
}

TEST(KJWinKeyAcceleratorRes, RecordOfManyLinesKeepsTheFirstEntryOfAKey) {
    // Mixes all three line endings, blank lines and a comment. "b" and "B" are the same key, and
    // the earlier message 1 stands against the later 2.
    const Table table = Parse("\r\n\r\nb = 0x1\r\n; skipped\nB = 0x2\rc = 0x3");
    EXPECT_EQ(table, (Table{{'B', Message(1)}, {'C', Message(3)}}));
}

// Notes each registration instead of acting on it. The reference count methods do nothing because
// the test keeps the object on the stack.
class cRecordingAccelerator : public cIVXWinKeyAccelerator {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool RegisterAccelerator(uint32_t, uint32_t) override { return false; }
    bool RegisterAccelerator(uint32_t keyCode, const cVXMessage& message) override {
        mCalls.emplace_back(keyCode, message.mType);
        // Refusing each entry shows that RegisterResources carries on to the next one and still
        // reports success.
        return false;
    }
    bool UnregisterAccelerator(uint32_t) override { return false; }
    bool IsAcceleratorPresent(uint32_t, bool, bool) override { return false; }
    bool TestForAccelerator(const cVXMessage&, uint32_t&) override { return false; }
    bool TestForAccelerator(const cVXMessage&, cVXMessage&) override { return false; }
    bool TestForAccelerator(uint32_t, uint32_t, bool, uint32_t&) override { return false; }
    bool TestForAccelerator(uint32_t, uint32_t, bool, cVXMessage&) override { return false; }
    uint32_t GetKeysForAccelerator(uint32_t, uint32_t*, uint32_t&) override { return 0; }
    bool ProcessAccelerator(const cVXMessage&) override { return false; }
    std::vector<std::pair<uint32_t, uint32_t>> mCalls;
};

TEST(KJWinKeyAcceleratorRes, RegistersEntriesInAscendingKeyCodeAndRefusesWriting) {
    const std::string text = "z = 0x1\nshift a = 0x2\na = 0x3";
    cKJAutoRefCount<cVXMemoryRecord> record(
        new cVXMemoryRecord(std::vector<uint8_t>(text.begin(), text.end())));
    cKJAutoRefCount<cVXWinKeyAcceleratorResFactory> factory(new cVXWinKeyAcceleratorResFactory());
    cKJAutoRefCount<cIVXPersistResource> resource;
    // Set to a non-null address first, so the check below proves that a refused type clears the
    // output.
    void* none = &resource;
    EXPECT_FALSE(factory->CreateInstance(0x1234, cIVXPersistResource::kIID, &none));
    EXPECT_EQ(none, nullptr);
    ASSERT_TRUE(factory->CreateInstance(cKJWinKeyAcceleratorRes::kType, cIVXPersistResource::kIID,
                                        resource.AsPPVoidParam()));
    ASSERT_TRUE(factory->SerialRead(resource, record));
    EXPECT_FALSE(factory->SerialWrite(resource, record));

    cKJAutoRefCount<cIVXWinKeyAcceleratorRes> accelerators;
    ASSERT_TRUE(resource->QueryInterface(cIVXWinKeyAcceleratorRes::kIID, accelerators.AsPPVoidParam()));
    cRecordingAccelerator target;
    EXPECT_TRUE(accelerators->RegisterResources(&target));
    // The text lists z, shift a, a, but the calls follow the key codes: 0x41, 0x5A, then 0x10041,
    // where the shift bit puts the entry last.
    EXPECT_EQ(target.mCalls, (std::vector<std::pair<uint32_t, uint32_t>>{{'A', 3}, {'Z', 1}, {0x10041, 2}}));
    cKJString tag;
    // The downcast holds because the factory made this object as a cKJWinKeyAcceleratorRes; the
    // interface pointer alone does not offer the tag.
    EXPECT_TRUE(static_cast<cKJWinKeyAcceleratorRes*>(accelerators.operator->())->DebugClassTag(tag));
    EXPECT_EQ(std::string(tag), "cKJWinKeyAcceleratorRes");
}

TEST(KJWinKeyAcceleratorRes, EmptyRecordReadsAsAnEmptyTable) {
    EXPECT_TRUE(Parse("").empty());
    // Line breaks alone are a successful read without entries, not an error.
    EXPECT_TRUE(Parse("\r\n\n\r").empty());
}

} // namespace
