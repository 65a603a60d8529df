/*
 * Checks event keys, the plain key list and the event channel, each in an editable and, for keys
 * and channels, a read-only form. The list keeps keys in the order they were inserted, while the
 * channel keeps them in time order and adds searches by time, type and field. Read-only keys and
 * channels are views over packed records plus separate texts, and they ignore changes. Key and
 * Record build the two forms of input, and Ticks reduces a container to its times so that order
 * can be compared in one step. Stored data is tested by writing a block or object and reading it
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim/resources/VXEventChannel.h"
#include "anim/resources/VXEventKey.h"
#include "anim/resources/tests/BlockTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;

cKJAutoRefCount<cIEventKey> Key(float ticks, uint32_t type = 0, const char* text = "") {
    cKJAutoRefCount<cIEventKey> key(new cEventKey());
    key->SetTicks(ticks);
    key->SetType(type);
    key->SetString(text);
    return key;
}

// Reads through the list interface only, so the same helper serves the list, the channel and the
// read-only proxy.
std::vector<float> Ticks(const cIEventKeyList& list) {
    std::vector<float> ticks;
    for (uint32_t i = 0; i < list.NumEventKeys(); ++i) {
        ticks.push_back(list.EventKey(i)->Ticks());
    }
    return ticks;
}

// A 14-byte read-only record in host order.
std::vector<uint8_t> Record(uint16_t ticks, uint16_t type, uint16_t length) {
    // Ticks, type and length take two bytes each from offsets 4, 6 and 8, and the remaining bytes
    // stay 0. The text is not part of the record; tests hand it over separately.
    std::vector<uint8_t> record(cEventKeyConst::kRecordSize, 0);
    std::memcpy(record.data() + 4, &ticks, 2);
    std::memcpy(record.data() + 6, &type, 2);
    std::memcpy(record.data() + 8, &length, 2);
    return record;
}

class EventKeys : public animtest::AnimFixture {};

// Setting a field on an empty text adds a line with a newline before and after it. Field names are
// matched without regard to case, and a null string is stored as an empty one.
TEST_F(EventKeys, EditableKeyFieldsAndClone) {
    cKJAutoRefCount<cIEventKey> key = Key(10.0f, 7);
    key->SetField("volume", "3");
    EXPECT_STREQ(key->String(), "\nvolume=3\n");
    cKJString value("stale");
    key->GetField("VOLUME", value);
    EXPECT_STREQ(value.ToChar(), "3");
    // The string still holds "3" from the lookup before. A missing field must clear the output and
    // not leave the old value in place.
    key->GetField("pitch", value);
    EXPECT_STREQ(value.ToChar(), "");
    key->SetString(nullptr);
    EXPECT_STREQ(key->String(), "");

    key->SetString("a=1");
    cKJAutoRefCount<cIEventKey> clone(key->Clone());
    // The holder's reference is the only one: a second AddRef/Release pair would reach 1 again.
    EXPECT_EQ(clone->AddRef(), 2u);
    EXPECT_EQ(clone->Release(), 1u);
    EXPECT_FLOAT_EQ(clone->Ticks(), 10.0f);
    EXPECT_EQ(clone->Type(), 7u);
    EXPECT_STREQ(clone->String(), "a=1");
    EXPECT_NE(clone.operator->(), key.operator->());
}

// The two 16-bit fields widen differently. Ticks are unsigned, so 65535 becomes 65535.0, while the
// type is sign-extended, so 0x8001 becomes 0xFFFF8001 and 5 stays 5.
TEST_F(EventKeys, ReadOnlyKeyWidensItsRecord) {
    const char* text = "side=left";
    struct Case {
        uint16_t ticks;
        uint16_t type;
        float expectTicks;
        uint32_t expectType;
    };
    const Case cases[] = {{65535, 0xFFFF, 65535.0f, 0xFFFFFFFFu}, {100, 0x8001, 100.0f, 0xFFFF8001u}, {0, 5, 0.0f, 5u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        // 9 is the length of "side=left".
        const std::vector<uint8_t> record = Record(c.ticks, c.type, 9);
        cEventKeyConst key(record.data(), text);
        EXPECT_EQ(key.Ticks(), c.expectTicks);
        EXPECT_EQ(key.Type(), c.expectType);
        // The key is a local, so AddRef and Release do not count and both answer 1.
        EXPECT_EQ(key.AddRef(), 1u);
        EXPECT_EQ(key.Release(), 1u);
        // The setters must have no effect, since the key is a view of the record. The ticks and
        // the "side" field are read again below to show it.
        key.SetTicks(1.0f);
        key.SetType(1);
        key.SetString("x");
        key.SetField("side", "right");
        EXPECT_EQ(key.Ticks(), c.expectTicks);
        cKJString value;
        key.GetField("SIDE", value);
        EXPECT_STREQ(value.ToChar(), "left");

        cIEventKey* clone = key.Clone();
        EXPECT_EQ(clone->Type(), c.expectType);
        EXPECT_EQ(clone->Ticks(), c.expectTicks);
        EXPECT_STREQ(clone->String(), text);
        // Handed over with one reference: this Release destroys it.
        EXPECT_EQ(clone->Release(), 0u);
    }
}

// Keys are found by identity and not by content: the twin has the same ticks as b but is not in
// the list, so it is not found. The start index is inclusive, and a start at the list's size gives
// -1.
TEST_F(EventKeys, ListIdentitySearchAndRemoval) {
    cKJAutoRefCount<cEventKeyList> list(new cEventKeyList());
    cKJAutoRefCount<cIEventKey> a = Key(1), b = Key(2), c = Key(3);
    list->AddEventKey(a);
    list->AddEventKey(b);
    list->AddEventKey(c);
    cKJAutoRefCount<cIEventKey> twin = Key(2);
    EXPECT_EQ(list->IndexOfEventKey(b, 0), 1);
    EXPECT_EQ(list->IndexOfEventKey(b, 2), -1);
    EXPECT_EQ(list->IndexOfEventKey(twin, 0), -1);
    EXPECT_EQ(list->IndexOfEventKey(a, 3), -1);
    // Position 3 equals the size and so appends, giving 1, 2, 3, 2. Position 0 then puts the same
    // key in front, which shows that one key may appear twice.
    list->InsertEventKeyList(twin, 3);
    list->InsertEventKeyList(twin, 0);
    EXPECT_EQ(Ticks(*list), (std::vector<float>{2, 1, 2, 3, 2}));
    // This leaves 1, 2, 3, 2, and the tail removal that follows leaves 1, 2.
    list->RemoveEventKey(0);
    list->RemoveTailEventKeys(2);
    EXPECT_EQ(Ticks(*list), (std::vector<float>{1, 2}));
    list->RemoveAllEventKeys();
    EXPECT_EQ(list->NumEventKeys(), 0u);
}

TEST_F(EventKeys, ListBlockAppendsAndSkipsNullEntries) {
    // Count 3: a key, a null entry, a key; the count governs how many entries are read.
    const std::vector<uint8_t> bytes = animtest::WriteBlock([](cIVXPersistWriter* writer) {
        cKJAutoRefCount<cIEventKey> first = Key(30, 1, "a=1"), second = Key(10, 2);
        // The block consists of the type info, the count and the entries. The number after them
        // does not belong to the list; it reveals whether the reader stopped exactly behind the
        // third entry.
        return writer->WriteTypeInfo({animtest::TypeName("cEventKeyList"), cEventKeyList::kCLSID, 1}) &&
               writer->SWriteUint32(3) && writer->SWriteObject(first) && writer->SWriteObject(nullptr) &&
               writer->SWriteObject(second) && writer->SWriteUint32(0xABCD);
    });
    cKJAutoRefCount<cEventKeyList> list(new cEventKeyList());
    // Keys that are present before the read must survive it. The new ones follow them in stored
    // order, 30 before 10, because a plain list does not sort.
    list->AddEventKey(Key(100));
    list->AddEventKey(Key(200));
    uint32_t after = 0;
    EXPECT_TRUE(animtest::ReadBlock(bytes, [&](cIVXPersistReader* reader) {
        const bool read = list->ReadFrom(reader);
        // Read inside the callback, while the reader still stands right behind the list.
        after = reader->SReadUint32();
        return read;
    }));
    EXPECT_EQ(after, 0xABCDu);
    EXPECT_EQ(Ticks(*list), (std::vector<float>{100, 200, 30, 10}));
    EXPECT_STREQ(list->EventKey(2)->String(), "a=1");
    EXPECT_EQ(list->EventKey(3)->Type(), 2u);
}

// The count promises over four billion entries, but only two follow. The read has to fail at the
// end of the data and still keep the two keys it got, so the count alone cannot be used to size
// memory.
TEST_F(EventKeys, ListBlockWithAHugeCountStopsAtTheEndOfTheData) {
    const std::vector<uint8_t> bytes = animtest::WriteBlock([](cIVXPersistWriter* writer) {
        cKJAutoRefCount<cIEventKey> first = Key(5), second = Key(6);
        return writer->WriteTypeInfo({animtest::TypeName("cEventKeyList"), cEventKeyList::kCLSID, 1}) &&
               writer->SWriteUint32(0xFFFFFFFFu) && writer->SWriteObject(first) && writer->SWriteObject(second);
    });
    cKJAutoRefCount<cEventKeyList> list(new cEventKeyList());
    EXPECT_FALSE(animtest::ReadBlock(bytes, [&](cIVXPersistReader* reader) { return list->ReadFrom(reader); }));
    EXPECT_EQ(Ticks(*list), (std::vector<float>{5, 6}));
}

TEST_F(EventKeys, ListRoundTripKeepsKeysInListOrder) {
    cKJAutoRefCount<cEventKeyList> list(new cEventKeyList());
    // The times run backwards, the type has all bits set and the text ends in a newline. Sorting,
    // narrowing or trimming during the round trip would show up in the checks below.
    list->AddEventKey(Key(300, 0xFFFFFFFFu, "x=1\n"));
    list->AddEventKey(Key(100, 4));
    cKJAutoRefCount<cIEventKeyList> back = RoundTrip<cIEventKeyList>(list);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Ticks(*back), (std::vector<float>{300, 100}));
    EXPECT_EQ(back->EventKey(0u)->Type(), 0xFFFFFFFFu);
    EXPECT_STREQ(back->EventKey(0u)->String(), "x=1\n");
}

class EventChannels : public animtest::AnimFixture {
protected:
    // AddEventKey places keys by time, so indices match the argument list only when it is
    // ascending, as it is for the callers here.
    cKJAutoRefCount<cEventChannel> Channel(std::vector<float> ticks) {
        cKJAutoRefCount<cEventChannel> channel(new cEventChannel());
        for (float t : ticks) {
            channel->AddEventKey(Key(t));
        }
        return channel;
    }
};

// The time searches return the number of keys when nothing matches, not -1 like the other
// searches. With times 100, 200, 200, 300, a search for times greater than 200 gives 3, and one
// that accepts equal times gives 1. The start index is a lower bound on the result, so a search
// above 50 from index 2 gives 2. On an empty channel even a start of 5 yields 0.
TEST_F(EventChannels, TimeSearches) {
    cKJAutoRefCount<cEventChannel> channel = Channel({100, 200, 200, 300});
    cKJAutoRefCount<cEventChannel> empty = Channel({});
    struct Case {
        const cIEventChannel* channel;
        bool orEqual;
        float ticks;
        uint32_t start;
        uint32_t index;
    };
    const Case cases[] = {
        {channel, false, 200, 0, 3}, {channel, true, 200, 0, 1}, {channel, false, 300, 0, 4},
        {channel, true, 300, 0, 3},  {channel, true, 301, 0, 4}, {channel, false, 50, 2, 2},
        {channel, true, 100, 3, 3},  {empty, false, 0, 0, 0},    {empty, true, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orEqual << " " << c.ticks << " from " << c.start);
        EXPECT_EQ(c.orEqual ? c.channel->IndexOfEventKeyGreaterThanOrEqualToTime(c.ticks, c.start)
                            : c.channel->IndexOfEventKeyGreaterThanTime(c.ticks, c.start),
                  c.index);
    }
}

// A new key goes behind existing keys of the same time. Adding 200 to 100, 200, 300 puts it at
// index 2, and adding 300 puts it at the end.
TEST_F(EventChannels, AddingKeepsTimeOrder) {
    struct Case {
        float ticks;
        uint32_t position;
    };
    const Case cases[] = {{200, 2}, {50, 0}, {300, 3}, {350, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        cKJAutoRefCount<cEventChannel> channel = Channel({100, 200, 300});
        cKJAutoRefCount<cIEventKey> key = Key(c.ticks);
        channel->AddEventKey(key);
        // The lookup is by identity, so the older key with the same time cannot be mistaken for
        // the new one.
        EXPECT_EQ(channel->IndexOfEventKey(key, 0), static_cast<int32_t>(c.position));
    }
}

TEST_F(EventChannels, BlockReadsBackInTimeOrder) {
    cKJAutoRefCount<cEventChannel> unordered(new cEventChannel());
    for (float t : {300.0f, 100.0f, 200.0f}) {
        // The keys go in as 300, 100, 200 through the push call instead of AddEventKey. After the
        // round trip they must be in ascending order, which the time searches rely on.
        unordered->PushEventKeyList(Key(t));
    }
    cKJAutoRefCount<cIEventChannel> back = RoundTrip<cIEventChannel>(static_cast<cIEventChannel*>(unordered.operator->()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Ticks(*back), (std::vector<float>{100, 200, 300}));
    // The channel is its own referent; it has no owner yet.
    EXPECT_EQ(back->AsIVXPersistSerializableReferent()->Resource(), nullptr);
    EXPECT_EQ(back->AnimResource(), nullptr);
}

// The start index is inclusive in both directions. A backward search from beyond the end begins at
// the last key, so a start of 10 finds index 3, while a forward search from 4 finds nothing. A
// start of -1 gives -1 either way. Values are compared without regard to case, and a missing field
// counts as empty text or as 0: "other=5" therefore matches an empty "side" and a "count" of 0.
TEST_F(EventChannels, TypeAndFieldSearches) {
    cKJAutoRefCount<cEventChannel> channel(new cEventChannel());
    channel->AddEventKey(Key(0, 1, "side=left\ncount=2"));
    channel->AddEventKey(Key(10, 2, "side=LEFT"));
    channel->AddEventKey(Key(20, 1, "count=0"));
    channel->AddEventKey(Key(30, 1, "other=5"));
    cKJAutoRefCount<cEventChannel> empty(new cEventChannel());
    // An empty channel has no last key to begin from, so the backward search must give -1 as well.
    EXPECT_EQ(empty->IndexOfEventKeyByType(1, 0, false), -1);
    EXPECT_EQ(empty->IndexOfEventKeyByType(1, 0, true), -1);
    struct Case {
        int kind;  // 0 type, 1 text field, 2 integer field
        uint32_t type;
        const char* value;
        int32_t integer;
        int32_t start;
        bool backward;
        int32_t index;
    };
    const Case cases[] = {
        {0, 1, nullptr, 0, 10, true, 3}, {0, 1, nullptr, 0, 1, false, 2}, {0, 2, nullptr, 0, 1, true, 1},
        {0, 3, nullptr, 0, 0, false, -1}, {0, 1, nullptr, 0, -1, true, -1}, {0, 1, nullptr, 0, -1, false, -1},
        {0, 1, nullptr, 0, 4, false, -1},
        {1, 1, "LEFT", 0, 0, false, 0},  {1, 2, "left", 0, 0, false, 1}, {1, 1, "left", 0, 1, false, -1},
        {1, 1, "", 0, 3, true, 3},
        {2, 1, nullptr, 0, 0, false, 2}, {2, 1, nullptr, 2, 0, false, 0}, {2, 1, nullptr, 0, 10, true, 3},
        {2, 2, nullptr, 0, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " type " << c.type << " from " << c.start << " back " << c.backward);
        int32_t index = 0;
        if (c.kind == 0) {
            index = channel->IndexOfEventKeyByType(c.type, c.start, c.backward);
        } else if (c.kind == 1) {
            index = channel->IndexOfEventKeyByTypeAndFieldValue(c.type, "side", c.value, c.start, c.backward);
        } else {
            index = channel->IndexOfEventKeyByTypeAndIntegerField(c.type, "count", c.integer, c.start, c.backward);
        }
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(EventChannels, InterfacesAndOwner) {
    cKJAutoRefCount<cEventChannel> channel = Channel({1});
    for (uint32_t iid : {cIVXUnknown::kIID, cIVXPersistSerializable2::kIID, cIEventKeyList::kIID, cIEventChannel::kIID,
                         cIVXPersistSerializableReferent::kIID}) {
        SCOPED_TRACE(iid);
        cIVXUnknown* out = nullptr;
        ASSERT_TRUE(channel->QueryInterface(iid, reinterpret_cast<void**>(&out)));
        // The reference is given back through whichever interface was returned. An answer of 1
        // each time shows that the interfaces share one count and that only the holder's reference
        // is left.
        EXPECT_EQ(out->Release(), 1u);
    }
    void* none = nullptr;
    EXPECT_FALSE(channel->QueryInterface(cIEventKey::kIID, &none));
    auto* owner = reinterpret_cast<cIAnimResource*>(channel.operator->());
    channel->SetAnimResource(owner);
    EXPECT_EQ(channel->AnimResource(), owner);
    channel->SetAnimResource(nullptr);
    // Clearing the owner must also be visible through the referent interface, which reports the
    // same resource.
    EXPECT_EQ(channel->AsIVXPersistSerializableReferent()->Resource(), nullptr);
}

// The proxy offers the channel's searches over packed records, with the same results as the
// editable channel. It never changes, so the adding and removing calls are accepted but have no
// effect.
TEST_F(EventChannels, ConstProxyViewsRecordsAndIgnoresChanges) {
    std::vector<uint8_t> records;
    for (auto [ticks, type] : {std::pair<uint16_t, uint16_t>{100, 1}, {200, 0xFFFF}, {200, 1}, {300, 1}}) {
        // The stored length is 0 although some texts are not empty, and the field searches below
        // still find their values in the texts.
        const std::vector<uint8_t> record = Record(ticks, type, 0);
        records.insert(records.end(), record.begin(), record.end());
    }
    const char* texts[] = {"side=left", "", "count=4", "side=right"};
    cEventChannelConstProxy proxy;
    // One count covers both arrays: record i belongs to text i, so they must have the same number
    // of entries in the same order.
    proxy.Bind(records.data(), 4, texts);
    EXPECT_EQ(Ticks(proxy), (std::vector<float>{100, 200, 200, 300}));
    cKJAutoRefCount<cIEventKey> extra = Key(50);
    proxy.AddEventKey(extra);
    proxy.RemoveEventKey(0);
    proxy.RemoveTailEventKeys(1);
    proxy.RemoveAllEventKeys();
    EXPECT_EQ(proxy.NumEventKeys(), 4u);
    EXPECT_EQ(proxy.IndexOfEventKeyGreaterThanTime(200, 0), 3u);
    EXPECT_EQ(proxy.IndexOfEventKeyGreaterThanOrEqualToTime(200, 0), 1u);
    // The record stores 0xFFFF, but the search compares the sign-extended type, so the caller has
    // to pass 0xFFFFFFFF.
    EXPECT_EQ(proxy.IndexOfEventKeyByType(0xFFFFFFFFu, 0, false), 1);
    EXPECT_EQ(proxy.IndexOfEventKeyByTypeAndFieldValue(1, "SIDE", "Right", 10, true), 3);
    EXPECT_EQ(proxy.IndexOfEventKeyByTypeAndIntegerField(1, "count", 4, 0, false), 2);
    // Searching by identity works only because the proxy returns the same key object each time the
    // same index is asked for.
    EXPECT_EQ(proxy.IndexOfEventKey(proxy.EventKey(2u), 0), 2);
    EXPECT_EQ(proxy.IndexOfEventKey(proxy.EventKey(2u), 3), -1);
    EXPECT_EQ(proxy.IndexOfEventKey(extra, 0), -1);
    EXPECT_EQ(proxy.AddRef(), 1u);
    EXPECT_EQ(proxy.Release(), 1u);
    // Unlike the editable channel, which is its own referent, the proxy has none, and it reports
    // no resource either.
    EXPECT_EQ(proxy.AsIVXPersistSerializableReferent(), nullptr);
    EXPECT_EQ(proxy.AnimResource(), nullptr);
    void* out = nullptr;
    EXPECT_TRUE(proxy.QueryInterface(cIEventChannel::kIID, &out));
    EXPECT_EQ(out, static_cast<cIEventChannel*>(&proxy));
}

} // namespace
