/*
 * Exercises a reference-counted byte buffer resource and the factory that copies it to and from
 * in-memory records. The first tests drive the resource alone: buffer size, the shared count
 * behind its two interfaces, and creation through the registry functions. The fixture tests then
 * send bytes through the factory's Write and Read, where the record's position decides what is
 * read, and check that a refused call leaves its arguments as they were. Reference counts are
 * asserted as exact numbers, so an extra or missing AddRef fails a test.
 */
#include "resdb/VXPersistBinaryResource.h"
#include "resdb/VXPersistBinaryResourceFactory.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace {

using Key = cVXPersistResourceKey;
using Bytes = std::vector<uint8_t>;

// Copies the bytes into a vector so that whole contents compare with ==. An emptied resource has a
// null pointer, which is mapped to an empty vector.
Bytes DataOf(cIVXPersistBinaryResource* resource) {
    const uint8_t* data = resource->GetData();
    return data == nullptr ? Bytes() : Bytes(data, data + resource->GetDataLength());
}

// The raw record goes straight into the smart pointer that owns it, so a test that stops at a
// failed ASSERT still releases it.
cKJAutoRefCount<cVXMemoryRecord> MakeRecord(const Key& key, Bytes bytes) {
    return cKJAutoRefCount<cVXMemoryRecord>(new cVXMemoryRecord(key, nullptr, std::move(bytes)));
}

// Makes destruction visible: the destructor adds one to an int owned by the test. That int must
// outlive the object.
class cCountedBinaryResource : public cVXPersistBinaryResource {
public:
    explicit cCountedBinaryResource(int* destroyed) : mDestroyed(destroyed) {}
    ~cCountedBinaryResource() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

TEST(VXPersistBinaryResource, BufferGrowsToTheExactLengthAndNeverShrinksWhileSet) {
    cKJAutoRefCount<cVXPersistBinaryResource> resource(new cVXPersistBinaryResource());
    const Bytes twenty{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

    // The first allocation is exactly as long as the data, 10 bytes, with no rounding up.
    ASSERT_TRUE(resource->SetData(twenty.data(), 10));
    EXPECT_EQ(resource->GetDataCapacity(), 10u);
    const uint8_t* buffer = resource->GetData();

    // 4 bytes fit in the capacity of 10, so the same buffer is reused. Only the length drops,
    // which is why the pointer and the capacity are compared with the earlier values.
    ASSERT_TRUE(resource->SetData(twenty.data() + 10, 4));
    EXPECT_EQ(resource->GetData(), buffer);
    EXPECT_EQ(resource->GetDataCapacity(), 10u);
    EXPECT_EQ(DataOf(resource), (Bytes{11, 12, 13, 14}));

    // 20 exceeds the capacity of 10, so the buffer grows, again to the exact length.
    ASSERT_TRUE(resource->SetData(twenty.data(), 20));
    EXPECT_EQ(resource->GetDataCapacity(), 20u);
    EXPECT_EQ(DataOf(resource), twenty);

    // The bytes may come from the resource's own buffer.
    ASSERT_TRUE(resource->SetData(resource->GetData() + 2, 5));
    // The source covers offsets 2 to 6 and the destination offsets 0 to 4. They overlap, so the
    // copy has to cope with that, and the buffer must not be freed before it has been read.
    EXPECT_EQ(DataOf(resource), (Bytes{3, 4, 5, 6, 7}));

    struct Case {
        const char* name;
        const void* bytes;
        uint32_t length;
    };
    // Either a null pointer or a length of 0 is enough to empty the resource. The other argument
    // is valid in each case, so the two conditions are tested apart.
    const Case emptyingCases[] = {{"null bytes", nullptr, 5}, {"length 0", twenty.data(), 0}};
    for (const Case& c : emptyingCases) {
        SCOPED_TRACE(c.name);
        // Refill first, so that each case starts with a buffer that has to be given up.
        ASSERT_TRUE(resource->SetData(twenty.data(), 3));
        ASSERT_TRUE(resource->SetData(c.bytes, c.length));
        EXPECT_EQ(resource->GetData(), nullptr);
        EXPECT_EQ(resource->GetDataLength(), 0u);
        EXPECT_EQ(resource->GetDataCapacity(), 0u);
    }
}

TEST(VXPersistBinaryResource, BothInterfacesAreOneObjectDestroyedOnce) {
    int destroyed = 0;
    // A new object starts with a count of 0. Each successful QueryInterface below adds one
    // reference, and those two are the ones released at the end.
    auto* resource = new cCountedBinaryResource(&destroyed);
    cIVXPersistBinaryResource* binary = nullptr;
    cIVXPersistResource* base = nullptr;
    ASSERT_TRUE(resource->QueryInterface(cIVXPersistBinaryResource::kIID, reinterpret_cast<void**>(&binary)));
    ASSERT_TRUE(resource->QueryInterface(cIVXPersistResource::kIID, reinterpret_cast<void**>(&base)));
    // The two interfaces sit at different addresses inside one object. A void pointer from
    // QueryInterface must therefore be cast back to exactly the interface that was asked for.
    EXPECT_NE(static_cast<void*>(binary), static_cast<void*>(base));
    EXPECT_EQ(base->GetRefCount(), 2u);
    // A known non-null value shows that a refused query does not even write null to the out
    // pointer.
    void* untouched = &destroyed;
    EXPECT_FALSE(binary->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &destroyed);
    // Releasing through one interface lowers the count that the other one sees: 2 to 1 here, then
    // 1 to 0 through base, which destroys the object.
    EXPECT_EQ(binary->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(base->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(VXPersistBinaryResource, RegistryPairMakesAnEmptyResource) {
    EXPECT_EQ(VXCOM_cVXPersistBinaryResourceCLSID(), 0x4C56F767u);
    // The returned pointer carries no reference of its own. The two queries below bring the count
    // to 2, and the two smart pointers destroy the object when they go out of scope.
    cIVXUnknown* made = VXCOM_CreatecVXPersistBinaryResource();
    ASSERT_NE(made, nullptr);
    cKJAutoRefCount<cIVXPersistBinaryResource> binary;
    ASSERT_TRUE(made->QueryInterface(cIVXPersistBinaryResource::kIID, binary.AsPPVoidParam()));
    EXPECT_EQ(binary->GetData(), nullptr);
    EXPECT_EQ(binary->GetDataLength(), 0u);
    cKJAutoRefCount<cIVXPersistResource> resource;
    ASSERT_TRUE(made->QueryInterface(cIVXPersistResource::kIID, resource.AsPPVoidParam()));
    EXPECT_EQ(resource->GetRefCount(), 2u);
}

// Gives each test its own factory, held by a smart pointer for the length of the test.
class VXPersistBinaryResourceFactory : public ::testing::Test {
protected:
    VXPersistBinaryResourceFactory() : mFactory(new cVXPersistBinaryResourceFactory()) {}

    // Creates a resource from the record, reading from the record's current position. A failure is
    // recorded with EXPECT and does not stop the test, so the result may be null and callers
    // should check it before use.
    cKJAutoRefCount<cIVXPersistBinaryResource> ReadFrom(cVXMemoryRecord* record) {
        cKJAutoRefCount<cIVXPersistBinaryResource> resource;
        EXPECT_TRUE(mFactory->CreateInstance(record->AsIVXPersistDBRecord(), cIVXPersistBinaryResource::kIID,
                                             resource.AsPPVoidParam()));
        return resource;
    }

    cKJAutoRefCount<cVXPersistBinaryResourceFactory> mFactory;
};

TEST_F(VXPersistBinaryResourceFactory, CreatesAResourceOfAnyTypeWithOneReference) {
    cKJAutoRefCount<cIVXPersistResource> resource;
    // The type number is an arbitrary one: this factory makes the same kind of resource for
    // whatever type it is given.
    ASSERT_TRUE(mFactory->CreateInstance(0x12345678u, cIVXPersistResource::kIID, resource.AsPPVoidParam()));
    // The one reference belongs to the out pointer. The factory must drop any reference it used
    // while creating.
    EXPECT_EQ(resource->GetRefCount(), 1u);
    void* untouched = &resource;
    EXPECT_FALSE(mFactory->CreateInstance(1u, 0x12345678u, &untouched));
    EXPECT_EQ(untouched, &resource);
}

TEST_F(VXPersistBinaryResourceFactory, RoundTripsBytesThroughARecord) {
    // Zero bytes at the start and in the middle show that the data is handled by length and not as
    // text.
    const Bytes bytes{0x00, 0xFF, 0x10, 0x44, 0x00, 0x7E};
    cKJAutoRefCount<cVXPersistBinaryResource> source(new cVXPersistBinaryResource());
    ASSERT_TRUE(source->SetData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    auto record = MakeRecord(Key(3, 4, 5, 6), {});
    ASSERT_TRUE(mFactory->Write(source, record->AsIVXPersistDBRecord()));
    EXPECT_EQ(record->GetBytes(), bytes);

    // Writing moved the position to the end. Without going back to 0 the read would find no bytes
    // left.
    ASSERT_TRUE(record->SeekAbsolute(0));
    auto copy = ReadFrom(record);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DataOf(copy), bytes);
    cKJAutoRefCount<cIVXPersistResource> asResource;
    ASSERT_TRUE(copy->QueryInterface(cIVXPersistResource::kIID, asResource.AsPPVoidParam()));
    // The source resource was given no key, so this one can only come from the record.
    EXPECT_EQ(asResource->GetKey(), Key(3, 4, 5, 6));
}

TEST_F(VXPersistBinaryResourceFactory, EmptyRecordGivesAnEmptyResourceThatWritesNothing) {
    cKJAutoRefCount<cVXPersistBinaryResource> resource(new cVXPersistBinaryResource());
    // Old content makes the test meaningful: reading an empty record must clear the resource, not
    // just leave it alone.
    const uint8_t old[] = {9, 9, 9};
    ASSERT_TRUE(resource->SetData(old, 3));
    auto empty = MakeRecord(Key(1, 1, 1), {});
    ASSERT_TRUE(mFactory->Read(resource, empty->AsIVXPersistDBRecord()));
    EXPECT_EQ(resource->GetData(), nullptr);
    EXPECT_EQ(resource->GetDataLength(), 0u);

    auto target = MakeRecord(Key(1, 1, 1), {});
    // With nothing to store, Write still succeeds under a limit of 0, and the record keeps its
    // size of 0.
    target->SetWriteLimit(0);
    EXPECT_TRUE(mFactory->Write(resource, target->AsIVXPersistDBRecord()));
    EXPECT_EQ(target->GetSize(), 0u);
}

// A resource that is only a resource, not a binary one.
class cPlainResource : public cVXPersistResource {};

TEST_F(VXPersistBinaryResourceFactory, FailuresLeaveRecordAndResourceAsTheyWere) {
    auto record = MakeRecord(Key(1, 1, 1), {1, 2, 3, 4});
    // This object does not offer the binary interface, so both directions must refuse it before
    // they touch the record's position or bytes.
    cKJAutoRefCount<cIVXPersistResource> plain(new cPlainResource());
    EXPECT_FALSE(mFactory->Read(plain, record->AsIVXPersistDBRecord()));
    EXPECT_EQ(record->GetPosition(), 0u) << "the record is left unread";
    EXPECT_FALSE(mFactory->Write(plain, record->AsIVXPersistDBRecord()));
    EXPECT_EQ(record->GetBytes(), (Bytes{1, 2, 3, 4}));

    cKJAutoRefCount<cVXPersistBinaryResource> resource(new cVXPersistBinaryResource());
    const uint8_t kept[] = {7, 7};
    ASSERT_TRUE(resource->SetData(kept, 2));
    // The read asks for the full record size, 4 bytes, but from position 1 only 3 remain. It must
    // fail before the old content 7, 7 is replaced.
    ASSERT_TRUE(record->SeekAbsolute(1));
    EXPECT_FALSE(mFactory->Read(resource, record->AsIVXPersistDBRecord()))
        << "fewer bytes than the size remain";
    EXPECT_EQ(DataOf(resource), (Bytes{7, 7}));

    auto full = MakeRecord(Key(1, 1, 1), {});
    // The resource holds 2 bytes and the record accepts 1, so the failed write has to be reported
    // to the caller.
    full->SetWriteLimit(1);
    EXPECT_FALSE(mFactory->Write(resource, full->AsIVXPersistDBRecord()));

    // The field-by-field serial calls are refused by this factory; its data moves through Read and
    // Write alone.
    cKJAutoRefCount<cVXMemoryRecord> serial(new cVXMemoryRecord());
    EXPECT_FALSE(mFactory->SerialRead(resource, serial));
    EXPECT_FALSE(mFactory->SerialWrite(resource, serial));
}

} // namespace
