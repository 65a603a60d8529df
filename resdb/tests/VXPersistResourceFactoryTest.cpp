/*
 * Tests the base resource factory through a small derived one that stores a single number.
 * Creating from a record makes an object, gives it the record's key, and fills it through
 * SerialRead; if a step fails, the object must be destroyed again. The derived factory counts
 * creations, destructions and calls, and the tests compare those counters to see which path the
 * base class took. Resources write to a counter inside their factory, so the factory has to
 * outlive them.
 */
#include "resdb/VXPersistResourceFactory.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace {

using Key = cVXPersistResourceKey;

// A resource with one number, stored as one 32-bit field.
class cNumberResource : public cVXPersistResource {
public:
    // The counter is borrowed and written in the destructor, so it must still exist when the last
    // reference goes.
    explicit cNumberResource(int* destroyed) : mDestroyed(destroyed) {}
    ~cNumberResource() override { ++*mDestroyed; }

    uint32_t mValue = 0;

private:
    int* mDestroyed;
};

// Overrides the creation and serial hooks of the base class and counts how often each is reached.
// The counters are public so that the tests can read them directly.
class cNumberFactory : public cVXPersistResourceFactory {
public:
    // The counter is optional. Tests that do not watch the factory's own destruction leave it
    // null, and the destructor checks for that.
    explicit cNumberFactory(int* destroyed = nullptr) : mFactoryDestroyed(destroyed) {}
    ~cNumberFactory() override {
        if (mFactoryDestroyed != nullptr) {
            ++*mFactoryDestroyed;
        }
    }

    using cVXPersistResourceFactory::CreateInstance;

    // Counts the call and hands it on unchanged. The using-declaration above is needed because
    // these overrides would otherwise hide the base overload that takes a record.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override {
        ++mFiveArgumentCalls;
        return cVXPersistResourceFactory::CreateInstance(type, iid, out, creationNumber, outer);
    }
    bool CreateInstance(uint32_t, uint32_t iid, void** out) override {
        ++mCreated;
        // The local smart pointer holds one reference during the query. If the interface is
        // granted, the caller's reference keeps the object alive after return; if it is refused,
        // the object dies here and mDestroyed rises.
        cKJAutoRefCount<cIVXPersistResource> resource(new cNumberResource(&mDestroyed));
        return resource->QueryInterface(iid, out);
    }
    bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override {
        ++mSerialCalls;
        // The cast is unchecked, so this factory must be given only the resources it makes itself.
        // The result is that of the field read, so a record that is too short makes the whole read
        // fail.
        return record->GetFieldUint32(static_cast<cNumberResource*>(resource)->mValue);
    }
    bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override {
        ++mSerialCalls;
        return record->SetFieldUint32(static_cast<cNumberResource*>(resource)->mValue);
    }

    int mCreated = 0;
    int mDestroyed = 0;
    int mFiveArgumentCalls = 0;
    int mSerialCalls = 0;

private:
    int* mFactoryDestroyed;
};

// A record that is not a serial record.
class cPlainRecord : public cVXPersistDBRecord {
public:
    cPlainRecord() : cVXPersistDBRecord(nullptr) {}
    // Each data call reports failure, so a Read or Write that used this record directly could not
    // succeed by chance.
    bool GetFieldVoid(void*, uint32_t) override { return false; }
    bool SetFieldVoid(const void*, uint32_t) override { return false; }
    uint32_t GetSize() override { return 0; }
    bool SetSize(uint32_t) override { return false; }
    uint32_t GetPosition() override { return 0; }
    bool SeekAbsolute(uint32_t) override { return false; }
    bool SeekRelative(int32_t) override { return false; }
};

// Builds a record with the given key and content, owned by the returned smart pointer.
cKJAutoRefCount<cVXMemoryRecord> MakeRecord(const Key& key, std::vector<uint8_t> bytes) {
    return cKJAutoRefCount<cVXMemoryRecord>(new cVXMemoryRecord(key, nullptr, std::move(bytes)));
}

// Supplies a fresh factory per test, with its counters at 0.
class VXPersistResourceFactory : public ::testing::Test {
protected:
    VXPersistResourceFactory() : mFactory(new cNumberFactory()) {}
    cKJAutoRefCount<cNumberFactory> mFactory;
};

TEST_F(VXPersistResourceFactory, CreatesFromARecordWithTheRecordKeyAndContent) {
    // The four bytes are one 32-bit field with the low byte first: 0x2A, 0, 0, 0 reads as 42.
    auto record = MakeRecord(Key(7, 8, 9, 1), {0x2A, 0, 0, 0});
    // A raw pointer keeps the count plain to see: the one reference is the caller's, and the
    // Release below must destroy the object.
    cIVXPersistResource* resource = nullptr;
    ASSERT_TRUE(mFactory->CreateInstance(record->AsIVXPersistDBRecord(), cIVXPersistResource::kIID,
                                         reinterpret_cast<void**>(&resource)));
    EXPECT_EQ(resource->GetKey(), Key(7, 8, 9, 1));
    EXPECT_EQ(static_cast<cNumberResource*>(resource)->mValue, 42u);
    EXPECT_EQ(resource->GetRefCount(), 1u);
    // No creation number or outer object was passed, so the five-argument form must be skipped.
    EXPECT_EQ(mFactory->mFiveArgumentCalls, 0);
    EXPECT_EQ(resource->Release(), 0u);
    EXPECT_EQ(mFactory->mDestroyed, 1);
}

TEST_F(VXPersistResourceFactory, FailedCreationFromARecordLeavesNoResource) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t iid;
    };
    // The first record has 2 of the 4 bytes the field needs, so reading fails. The second has
    // enough bytes, but the interface is unknown. Creation therefore breaks off at two different
    // points.
    const Case cases[] = {
        {"read fails", {1, 2}, cIVXPersistResource::kIID},
        {"interface refused", {1, 2, 3, 4}, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = MakeRecord(Key(1, 1, 1), c.bytes);
        void* untouched = &mFactory;
        EXPECT_FALSE(mFactory->CreateInstance(record->AsIVXPersistDBRecord(), c.iid, &untouched));
        EXPECT_EQ(untouched, &mFactory);
        // The factory is shared by the cases and its counts add up, so they are compared with each
        // other: whatever was created must have been destroyed again.
        EXPECT_EQ(mFactory->mDestroyed, mFactory->mCreated);
    }
    // A null record is refused as well, and the out pointer keeps its value.
    void* untouched = &mFactory;
    EXPECT_FALSE(
        mFactory->CreateInstance(static_cast<cIVXPersistDBRecord*>(nullptr), cIVXUnknown::kIID, &untouched));
    EXPECT_EQ(untouched, &mFactory);
}

TEST_F(VXPersistResourceFactory, CreationNumberOrOuterObjectSelectsTheFiveArgumentForm) {
    struct Case {
        const char* name;
        uint32_t creationNumber;
        bool withOuter;
        int fiveArgumentCalls;
    };
    // One of the two conditions is enough. 0 with no outer object stays with the short form, while
    // 5 alone or an outer object alone makes exactly one five-argument call.
    const Case cases[] = {
        {"neither", 0, false, 0},
        {"creation number", 5, false, 1},
        {"outer object", 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new factory per case starts the call counter at 0. It is declared before the resource,
        // so it is destroyed after it, as the resource's destructor writes to the factory's
        // counter.
        cKJAutoRefCount<cNumberFactory> factory(new cNumberFactory());
        auto record = MakeRecord(Key(1, 1, 1), {0, 0, 0, 0});
        // The record merely serves as some non-null object here.
        cIVXUnknown* outer = c.withOuter ? record->AsIVXPersistDBRecord() : nullptr;
        cKJAutoRefCount<cIVXPersistResource> resource;
        EXPECT_TRUE(factory->CreateInstance(record->AsIVXPersistDBRecord(), cIVXPersistResource::kIID,
                                            resource.AsPPVoidParam(), c.creationNumber, outer));
        EXPECT_EQ(factory->mFiveArgumentCalls, c.fiveArgumentCalls);
    }
}

TEST_F(VXPersistResourceFactory, ReadAndWriteGoThroughTheSerialRecordOnly) {
    int destroyed = 0;
    cKJAutoRefCount<cNumberResource> resource(new cNumberResource(&destroyed));
    resource->mValue = 0x01020304;
    cKJAutoRefCount<cPlainRecord> plain(new cPlainRecord());
    // The plain record offers no serial interface, so both calls must fail before a serial hook is
    // reached. The counter staying at 0 proves it.
    EXPECT_FALSE(mFactory->Write(resource, plain));
    EXPECT_FALSE(mFactory->Read(resource, plain));
    EXPECT_EQ(mFactory->mSerialCalls, 0);

    auto record = MakeRecord(Key(1, 1, 1), {});
    ASSERT_TRUE(mFactory->Write(resource, record->AsIVXPersistDBRecord()));
    // 0x01020304 is stored low byte first, giving 4, 3, 2, 1.
    EXPECT_EQ(record->GetBytes(), (std::vector<uint8_t>{4, 3, 2, 1}));
    // Writing left the position behind the field, so go back before reading. Clearing the value
    // ensures that the number seen afterwards came from the record.
    ASSERT_TRUE(record->SeekAbsolute(0));
    resource->mValue = 0;
    ASSERT_TRUE(mFactory->Read(resource, record->AsIVXPersistDBRecord()));
    EXPECT_EQ(resource->mValue, 0x01020304u);
}

TEST(VXPersistResourceFactoryRefs, AnswersItsInterfaceAndDiesOnTheLastRelease) {
    int destroyed = 0;
    // Starts with a count of 0. The refused query adds nothing and the two granted ones add one
    // each, so the releases return 1 and then 0.
    auto* factory = new cNumberFactory(&destroyed);
    void* out = nullptr;
    EXPECT_FALSE(factory->QueryInterface(cIVXPersistResource::kIID, &out));
    ASSERT_TRUE(factory->QueryInterface(cIVXPersistResourceFactory::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXPersistResourceFactory*>(factory));
    // This overwrites out, but the reference from the previous query still counts and is released
    // below through the factory pointer.
    ASSERT_TRUE(factory->QueryInterface(cIVXUnknown::kIID, &out));
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
