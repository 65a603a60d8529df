/*
 * Checks that one string resource object serves both a resource and a string interface over a
 * single reference count, and that its factory stores the text as one length-prefixed field. The
 * factory tests run on records held in memory: text is written to one record, the raw bytes are
 * compared with the expected layout, and a second record made from those bytes is read back.
 * Failing reads and writes must leave the resource, the record position and the record size as
 * they were.
 */
#include "resdb/KJStringResource.h"
#include "resdb/KJStringResourceFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistBinaryResource.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace {

using Key = cVXPersistResourceKey;
using Bytes = std::vector<uint8_t>;

// The length comes from Strlen rather than from a terminator, so text with a NUL inside compares
// in full.
std::string TextOf(const cIVXString& text) {
    return std::string(text.Data(), text.Strlen());
}

cKJAutoRefCount<cVXMemoryRecord> MakeRecord(Bytes bytes) {
    return cKJAutoRefCount<cVXMemoryRecord>(
        new cVXMemoryRecord(Key(0x1234, 1, 2), nullptr, std::move(bytes)));
}

// Adds one to the caller's counter when destroyed, which shows the exact Release that deletes the
// object. The counter must outlive the object.
class cCountedStringResource : public cKJStringResource {
public:
    explicit cCountedStringResource(int* destroyed) : mDestroyed(destroyed) {}
    ~cCountedStringResource() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

TEST(KJStringResource, ResourceAndStringAreTwoInterfacesOfOneObject) {
    int destroyed = 0;
    // Held by a plain pointer that takes no reference, so the three successful queries below
    // account for the whole count of 3.
    auto* object = new cCountedStringResource(&destroyed);
    object->FromChar("text");
    cIVXPersistResource* resource = nullptr;
    cIVXString* string = nullptr;
    cIVXUnknown* unknown = nullptr;
    ASSERT_TRUE(object->QueryInterface(cIVXPersistResource::kIID, reinterpret_cast<void**>(&resource)));
    ASSERT_TRUE(object->QueryInterface(cIVXString::kIID, reinterpret_cast<void**>(&string)));
    ASSERT_TRUE(object->QueryInterface(cIVXUnknown::kIID, reinterpret_cast<void**>(&unknown)));
    // As two base parts of one object the interfaces have different addresses, so casting through
    // void* would mix them up; only a typed cast adjusts the pointer.
    EXPECT_NE(static_cast<void*>(resource), static_cast<void*>(string));
    EXPECT_EQ(resource, static_cast<cIVXPersistResource*>(object));
    EXPECT_EQ(string, static_cast<cIVXString*>(object));
    EXPECT_EQ(TextOf(*string), "text");
    EXPECT_EQ(resource->GetRefCount(), 3u) << "both parts share one count";
    // Starts as a non-null address, so a failed query that cleared or replaced the output would be
    // noticed.
    void* untouched = &destroyed;
    EXPECT_FALSE(string->QueryInterface(cIVXPersistBinaryResource::kIID, &untouched));
    EXPECT_EQ(untouched, &destroyed);

    // Each reference is given back through the interface it was taken on, and the shared count
    // falls 2, 1, 0. Only the last step may delete the object.
    EXPECT_EQ(unknown->Release(), 2u);
    EXPECT_EQ(string->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(resource->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

class KJStringResourceFactory : public ::testing::Test {
protected:
    KJStringResourceFactory() : mFactory(new cKJStringResourceFactory()) {}
    cKJAutoRefCount<cKJStringResourceFactory> mFactory;
};

TEST_F(KJStringResourceFactory, CreatesAnEmptyStringResourceOfAnyType) {
    EXPECT_EQ(cKJStringResourceFactory::kCLSID, 0x00436EB4u);
    cKJAutoRefCount<cIVXString> text;
    ASSERT_TRUE(mFactory->CreateInstance(0x77u, cIVXString::kIID, text.AsPPVoidParam()));
    EXPECT_EQ(text->Strlen(), 0u);
    cKJAutoRefCount<cIVXPersistResource> resource;
    ASSERT_TRUE(text->QueryInterface(cIVXPersistResource::kIID, resource.AsPPVoidParam()));
    EXPECT_EQ(resource->GetRefCount(), 2u);
}

TEST_F(KJStringResourceFactory, RoundTripsTextThroughTheStringField) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The inner NUL case passes the length 4, since the literal alone would end at the NUL. The
    // UTF-8 literal is split before its last letter because 'e' would otherwise be read as another
    // hex digit.
    const Case cases[] = {
        {"empty", ""},
        {"plain", "Hello"},
        {"inner NUL", std::string("ab\0c", 4)},
        {"UTF-8", "Gr\xC3\xBC\xC3\x9F"
                  "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cKJStringResource> source(new cKJStringResource());
        *source = c.text;
        auto record = MakeRecord({});
        ASSERT_TRUE(mFactory->Write(source, record->AsIVXPersistDBRecord()));

        // The prefix is a 32-bit byte count, low byte first. "Hello" gives 5, 0, 0, 0 and its five
        // letters; the UTF-8 case counts 7 bytes for 5 characters. One byte holds the count only
        // because these texts are shorter than 256.
        Bytes expected{static_cast<uint8_t>(c.text.size()), 0, 0, 0};
        expected.insert(expected.end(), c.text.begin(), c.text.end());
        EXPECT_EQ(record->GetBytes(), expected) << "one string field and nothing else";

        auto stored = MakeRecord(record->GetBytes());
        cKJAutoRefCount<cIVXString> copy;
        ASSERT_TRUE(
            mFactory->CreateInstance(stored->AsIVXPersistDBRecord(), cIVXString::kIID, copy.AsPPVoidParam()));
        EXPECT_EQ(TextOf(*copy), c.text);
        cKJAutoRefCount<cIVXPersistResource> resource;
        ASSERT_TRUE(copy->QueryInterface(cIVXPersistResource::kIID, resource.AsPPVoidParam()));
        // The created resource takes its key from the record it was read from, which MakeRecord
        // sets.
        EXPECT_EQ(resource->GetKey(), Key(0x1234, 1, 2));
    }
}

TEST_F(KJStringResourceFactory, EmptyStringFieldReplacesOldText) {
    cKJAutoRefCount<cKJStringResource> resource(new cKJStringResource("old text"));
    // A count of zero is a valid field, so reading it has to clear the old text rather than fail.
    auto record = MakeRecord({0, 0, 0, 0});
    ASSERT_TRUE(mFactory->Read(resource, record->AsIVXPersistDBRecord()));
    EXPECT_EQ(resource->Strlen(), 0u);
}

TEST_F(KJStringResourceFactory, FailuresReportFalseAndChangeNothing) {
    cKJAutoRefCount<cVXPersistBinaryResource> notAString(new cVXPersistBinaryResource());
    auto record = MakeRecord({2, 0, 0, 0, 'h', 'i'});
    EXPECT_FALSE(mFactory->Read(notAString, record->AsIVXPersistDBRecord()));
    // The wrong kind of resource is refused before the record is touched: nothing was read, and
    // the 6 bytes are still there after the refused write.
    EXPECT_EQ(record->GetPosition(), 0u);
    EXPECT_FALSE(mFactory->Write(notAString, record->AsIVXPersistDBRecord()));
    EXPECT_EQ(record->GetSize(), 6u);

    cKJAutoRefCount<cKJStringResource> resource(new cKJStringResource("kept"));
    // The count promises 10 bytes but 2 follow, so the read fails and the old text has to survive.
    auto truncated = MakeRecord({10, 0, 0, 0, 'h', 'i'});
    EXPECT_FALSE(mFactory->Read(resource, truncated->AsIVXPersistDBRecord()));
    EXPECT_EQ(TextOf(*resource), "kept");

    auto full = MakeRecord({});
    // The field for "kept" needs 4 count bytes and 4 of text, more than the limit allows.
    full->SetWriteLimit(3);
    EXPECT_FALSE(mFactory->Write(resource, full->AsIVXPersistDBRecord()));
}

} // namespace
