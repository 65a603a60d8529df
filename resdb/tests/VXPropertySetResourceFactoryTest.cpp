/*
 * Exercises the factory that makes property-set resources with text or number keys and stores them
 * in an XML or a binary form. Sets are filled with every kind of value, written to a record, read
 * back through CreateInstance and compared by a text dump. The type in the record's key chooses
 * the form written, while reading accepts either form for the same kind of key. Other tests cover
 * refused types and records, a save that must leave a file untouched, and a factory shared by
 * threads. The fixture sets up the COM object first, as the XML form depends on it.
 */
#include "resdb/VXPropertySetResourceFactory.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistBinaryResource.h"
#include "resdb/VXPersistDBRecord.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXPropertySetResource.h"
#include "resdb/tests/VXLooseFileTestSupport.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "text/VXAny.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tTextKey = cIVXPropertySetString::tKey;

// Interface ids as plain numbers, so a changed id in an interface makes these tests fail.
constexpr uint32_t kTextSetIID = 0x4BB0D269;
constexpr uint32_t kNumberSetIID = 0xEBB10CDD;
constexpr uint32_t kSerializerIID = 0xEBE701F3;

// Turns a value into text with a tag for its kind, so that values that print alike still differ:
// unsigned 42 gives "U:42" and signed 42 gives "I:42". A kind not handled here gives "?", and two
// such values would compare as equal.
std::string Describe(const cIVXAny& value) {
    char text[64];
    if (const auto* string = dynamic_cast<const AnyString*>(&value)) {
        return std::string("S:") + string->String().ToChar();
    }
    if (const auto* members = dynamic_cast<const AnyStringSet*>(&value)) {
        // Sorted so that the result depends on the members alone and not on the order in which the
        // set yields them: a and b give "Set:a|b|" either way.
        std::vector<std::string> sorted;
        for (const auto& member : members->Members()) {
            sorted.emplace_back(member.c_str());
        }
        std::sort(sorted.begin(), sorted.end());
        std::string joined = "Set:";
        for (const auto& member : sorted) {
            joined += member + "|";
        }
        return joined;
    }
    if (const auto* number = dynamic_cast<const AnyUint32*>(&value)) {
        std::snprintf(text, sizeof(text), "U:%u", number->Get());
    } else if (const auto* signedNumber = dynamic_cast<const AnySint32*>(&value)) {
        std::snprintf(text, sizeof(text), "I:%d", signedNumber->Get());
    } else if (const auto* real = dynamic_cast<const AnyFloat32*>(&value)) {
        // Nine significant digits are enough to tell any two different floats apart, so equal text
        // means the value survived exactly.
        std::snprintf(text, sizeof(text), "F:%.9g", real->Get());
    } else if (const auto* truth = dynamic_cast<const AnyBoolean*>(&value)) {
        std::snprintf(text, sizeof(text), "B:%d", truth->Get() ? 1 : 0);
    } else {
        return "?";
    }
    return text;
}

// Every entry as "key=value;" in iteration order.
template <typename Traits> std::string Dump(cIVXPropertySetT<Traits>& set) {
    std::string dump;
    typename Traits::tKey key{};
    const cIVXAny* value = nullptr;
    // An empty set returns false from the first call and gives an empty dump. Order is part of the
    // result, so two equal sets must also iterate in the same order.
    for (bool more = set.FirstKeyAndValue(&key, &value); more; more = set.NextKeyAndValue(&key, &value)) {
        // The choice has to be made at compile time: a number key has no c_str(), so that branch
        // must not be compiled for it.
        if constexpr (std::is_integral_v<typename Traits::tKey>) {
            dump += std::to_string(key);
        } else {
            dump += key.c_str();
        }
        dump += "=" + Describe(*value) + ";";
    }
    return dump;
}

AnyStringSet Members(std::initializer_list<const char*> members) {
    AnyStringSet set;
    for (const char* member : members) {
        set.Insert(AnyStringSet::tMember(member));
    }
    return set;
}

// One value of every kind.
void Fill(cIVXPropertySetString& set) {
    // The blanks at both ends and the characters & and < test the XML form, which must escape the
    // markup and keep the blanks.
    set.SetValue(tTextKey("Name"), AnyString(" Kivo & <Co> "));
    set.SetValue(tTextKey("Age"), AnySint32(-3));
    // All 32 bits set, so a value read back as signed would turn into -1 and show in the dump.
    set.SetValue(tTextKey("count"), AnyUint32(0xFFFFFFFF));
    set.SetValue(tTextKey("Scale"), AnyFloat32(1.5f));
    set.SetValue(tTextKey("Visible"), AnyBoolean(true));
    // Two members differ only in the case of their first letter.
    set.SetValue(tTextKey("Tags"), Members({"hat", "Hat", "scarf"}));
}

void Fill(cIVXPropertySetUint32& set) {
    // Keys are added out of order and include 0 and one with the top bit set, the two edges where
    // a signed or zero-based mix-up would show.
    set.SetValue(0x80000000, AnyString("high"));
    set.SetValue(2, AnySint32(-7));
    set.SetValue(1, AnyUint32(42));
    set.SetValue(0x1234, AnyFloat32(-0.25f));
    set.SetValue(0, AnyBoolean(false));
    set.SetValue(7, Members({"a"}));
}

// A record with a key and no streams.
class cPlainRecord final : public cVXPersistDBRecord {
public:
    // Data calls on this record refuse or return 0, and it offers no stream interface of its own.
    // Only its key is of use, which lets a test give it a type the factory accepts.
    explicit cPlainRecord(const cVXPersistResourceKey& key) : cVXPersistDBRecord(key, nullptr) {}
    bool GetFieldVoid(void*, uint32_t) override { return false; }
    bool SetFieldVoid(const void*, uint32_t) override { return false; }
    uint32_t GetSize() override { return 0; }
    bool SetSize(uint32_t) override { return false; }
    uint32_t GetPosition() override { return 0; }
    bool SeekAbsolute(uint32_t) override { return false; }
    bool SeekRelative(int32_t) override { return false; }
};

// Type is the part of the key the factory looks at, so only it varies; group and instance are
// fixed.
cKJAutoRefCount<cVXMemoryRecord> MemoryRecord(uint32_t type, Bytes bytes = {}) {
    return cKJAutoRefCount<cVXMemoryRecord>(
        new cVXMemoryRecord(cVXPersistResourceKey(type, 0x10, 0x20), nullptr, std::move(bytes)));
}

bool StartsWith(const Bytes& bytes, const std::string& prefix) {
    // The size is compared first because the range below would run past the end of a shorter
    // record.
    return bytes.size() >= prefix.size() &&
           std::string(bytes.begin(), bytes.begin() + prefix.size()) == prefix;
}

// The first four bytes of each binary form, one for text keys and one for number keys. The first
// string also matches the opening bytes of the hand-made binary records further down.
const std::string kTextMagic("\xE0\x50\xE7\xCB", 4);
const std::string kNumberMagic("\x62\x48\xEA\x2B", 4);

// The COM object makes the XML parser and the XML buffer writer that the XML form needs.
class VXPropertySetFactory : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture is built anew for each test but the director is global, so a local static
        // makes the registration happen once per process. It has to come before RealInit below.
        static const bool sRegistered = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
            return true;
        }();
        (void)sRegistered;
        ASSERT_TRUE(mFramework.COM().RealInit());
    }

    // Makes an empty resource of the given type. EXPECT does not stop on failure, so the caller
    // may be handed an empty pointer after the failure has been reported.
    cKJAutoRefCount<cIVXPersistResource> Create(uint32_t type) {
        cKJAutoRefCount<cIVXPersistResource> resource;
        EXPECT_TRUE(
            mFactory->CreateInstance(type, cIVXPersistResource::kIID, resource.AsPPVoidParam(), 0, nullptr));
        return resource;
    }
    // Set and iid must belong together: the pointer is filled through a void**, so the compiler
    // cannot notice a mismatch.
    template <typename Set> cKJAutoRefCount<Set> SetOf(cIVXPersistResource* resource, uint32_t iid) {
        cKJAutoRefCount<Set> set;
        EXPECT_TRUE(resource->QueryInterface(iid, set.AsPPVoidParam()));
        return set;
    }

    // Declared before mFactory, so it is built first and destroyed last, and the factory is
    // released while the framework still exists.
    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cIVXPersistResourceFactory> mFactory{new cVXPropertySetFactory()};
};

TEST_F(VXPropertySetFactory, AnswersTheFactoryInterface) {
    void* out = nullptr;
    ASSERT_TRUE(mFactory->QueryInterface(0xA56B8F17, &out));
    EXPECT_EQ(out, static_cast<cIVXPersistResourceFactory*>(mFactory));
    // A successful query adds a reference that a raw pointer does not give back, so each one is
    // released by hand. The refused query further down adds none.
    static_cast<cIVXUnknown*>(out)->Release();
    ASSERT_TRUE(mFactory->QueryInterface(1, &out));
    static_cast<cIVXUnknown*>(out)->Release();
    EXPECT_FALSE(mFactory->QueryInterface(0x456B8F1D, &out));
    EXPECT_EQ(VXCOM_cVXPropertySetFactoryCLSID(), 0xEBFEEC33u);

    // What a director registers under the class id: a new factory with count 0, adopted by its first holder.
    cIVXUnknown* made = VXCOM_CreatecVXPropertySetFactory();
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    ASSERT_TRUE(made->QueryInterface(0xA56B8F17, factory.AsPPVoidParam()));
    cKJAutoRefCount<cIVXPropertySetString> set;
    // Creating a set shows that the factory made by the free function really works, beyond
    // answering for its interface.
    EXPECT_TRUE(factory->CreateInstance(0xEBFEE33F, kTextSetIID, set.AsPPVoidParam(), 0, nullptr));
}

TEST_F(VXPropertySetFactory, CreatesResourcesOfTheFourTypesOnly) {
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t iid;
        // Whether the factory is expected to make the object. Type and interface must fit
        // together: a known type asked for the other key kind's interface is refused too.
        bool made;
    };
    const Case kCases[] = {
        {"text XML as text set", 0xEBFEE33F, kTextSetIID, true},
        {"text binary as text set", 0xEBFEE342, kTextSetIID, true},
        {"number XML as number set", 0xEBFEE345, kNumberSetIID, true},
        {"number binary as number set", 0xEBFEE349, kNumberSetIID, true},
        {"text binary as resource", 0xEBFEE342, cIVXPersistResource::kIID, true},
        {"number binary as serializer", 0xEBFEE349, kSerializerIID, true},
        {"number XML as text set", 0xEBFEE345, kTextSetIID, false},
        {"text XML as number set", 0xEBFEE33F, kNumberSetIID, false},
        {"between two types", 0xEBFEE33F + 1, kTextSetIID, false},
        {"below the first", 0xEBFEE33E, cIVXPersistResource::kIID, false},
        {"no type", 0, cIVXUnknown::kIID, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // out points here before the call, so a refusal that wrote anything to it, even null,
        // would be noticed.
        int sentinel = 0;
        void* out = &sentinel;
        ASSERT_EQ(mFactory->CreateInstance(c.type, c.iid, &out, 7, nullptr), c.made);
        if (!c.made) {
            // A refused interface destroys the new resource; the leak check would report it.
            EXPECT_EQ(out, &sentinel);
            continue;
        }
        cKJAutoRefCount<cIVXUnknown> object(static_cast<cIVXUnknown*>(out));
        // CreateInstance returned one reference and the holder above took a second, so the first
        // is given up. The query below adds one again, which makes the 2 expected from
        // GetRefCount.
        object->Release();
        cKJAutoRefCount<cIVXPersistResource> resource;
        ASSERT_TRUE(object->QueryInterface(cIVXPersistResource::kIID, resource.AsPPVoidParam()));
        EXPECT_EQ(resource->GetType(), c.type);
        EXPECT_EQ(resource->GetRefCount(), 2u) << "the caller's reference and this one";
        void* serializer = nullptr;
        ASSERT_TRUE(object->QueryInterface(kSerializerIID, &serializer));
        static_cast<cIVXUnknown*>(serializer)->Release();
    }
    // Type and interface are valid here, so the null output pointer is the only reason for the
    // refusal.
    EXPECT_FALSE(mFactory->CreateInstance(0xEBFEE342, kTextSetIID, nullptr, 0, nullptr));
}

TEST_F(VXPropertySetFactory, NewResourcesAreEmpty) {
    cKJAutoRefCount<cIVXPersistResource> resource = Create(0xEBFEE342);
    EXPECT_EQ(SetOf<cIVXPropertySetString>(resource, kTextSetIID)->NumValues(), 0u);
    // The type is filled in from the start, while group and instance stay 0 until the resource is
    // given a place.
    EXPECT_EQ(resource->GetKey(), cVXPersistResourceKey(0xEBFEE342, 0, 0));
}

// A set stored as a resource through a segment reads back equal, whatever type of its key kind the
// record is read under; the record type, not the resource's, chooses the form written.
TEST_F(VXPropertySetFactory, StoredSetsReadBackEqualThroughASegment) {
    struct Case {
        const char* name;
        uint32_t resourceType;
        uint32_t writeType;
        uint32_t readType;
        // A reference and not a copy, so the strings must outlive the table: xml is declared
        // before it and the two magics live for the whole program.
        const std::string& prefix;
    };
    const std::string xml = "<?xml";
    const Case kCases[] = {
        {"text XML", 0xEBFEE33F, 0xEBFEE33F, 0xEBFEE33F, xml},
        {"text XML read under binary", 0xEBFEE342, 0xEBFEE33F, 0xEBFEE342, xml},
        {"text binary", 0xEBFEE342, 0xEBFEE342, 0xEBFEE342, kTextMagic},
        {"text binary read under XML", 0xEBFEE33F, 0xEBFEE342, 0xEBFEE33F, kTextMagic},
        {"number XML", 0xEBFEE345, 0xEBFEE345, 0xEBFEE345, xml},
        {"number XML read under binary", 0xEBFEE349, 0xEBFEE345, 0xEBFEE349, xml},
        {"number binary", 0xEBFEE349, 0xEBFEE349, 0xEBFEE349, kNumberMagic},
        {"number binary read under XML", 0xEBFEE345, 0xEBFEE349, 0xEBFEE345, kNumberMagic},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Key kind follows from the type: two types have text keys and the other two number keys.
        // It decides the interface and the overload of Fill and Dump used below.
        const bool textKeys = c.resourceType == 0xEBFEE33F || c.resourceType == 0xEBFEE342;
        const uint32_t setIID = textKeys ? kTextSetIID : kNumberSetIID;
        cKJAutoRefCount<cIVXPersistResource> resource = Create(c.resourceType);
        std::string written;
        if (textKeys) {
            auto set = SetOf<cIVXPropertySetString>(resource, setIID);
            Fill(*set);
            // The dump is taken before the set is stored and is the yardstick for the set read
            // back.
            written = Dump(*set);
        } else {
            auto set = SetOf<cIVXPropertySetUint32>(resource, setIID);
            Fill(*set);
            written = Dump(*set);
        }

        cKJAutoRefCount<cVXMemorySegment> segment(new cVXMemorySegment());
        // Built from writeType, which differs from the resource's own type in half of the cases.
        // The prefix check further down shows that this key decided the form.
        const cVXPersistResourceKey writeKey(c.writeType, 1, 2);
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        ASSERT_TRUE(segment->CreateNewRecord(writeKey, record.AsPPTypeParam()));
        ASSERT_TRUE(mFactory->Write(resource, record));
        ASSERT_TRUE(record->Close());
        Bytes stored;
        ASSERT_TRUE(segment->GetRecordBytes(writeKey, stored));
        EXPECT_TRUE(StartsWith(stored, c.prefix));

        const cVXPersistResourceKey readKey(c.readType, 3, 4);
        // The same bytes are filed again under another type, group and instance. The reader must
        // therefore recognise the form from the content, since the key may name the other one.
        segment->PutRecord(readKey, stored);
        ASSERT_TRUE(segment->OpenRecord(readKey, record.AsPPTypeParam(), 1));
        cKJAutoRefCount<cIVXPersistResource> readBack;
        // This overload takes a record and creates and reads the resource in one call.
        ASSERT_TRUE(mFactory->CreateInstance(record, cIVXPersistResource::kIID, readBack.AsPPVoidParam(), 0,
                                             nullptr));
        EXPECT_TRUE(record->Close());
        // The key has to come from the record that was read, not from the one first written, which
        // had group 1 and instance 2.
        EXPECT_EQ(readBack->GetKey(), readKey);
        if (textKeys) {
            EXPECT_EQ(Dump(*SetOf<cIVXPropertySetString>(readBack, setIID)), written);
        } else {
            EXPECT_EQ(Dump(*SetOf<cIVXPropertySetUint32>(readBack, setIID)), written);
        }
        // Each record opened or created in this round has been closed, so none may be left open in
        // the segment.
        EXPECT_EQ(segment->GetOpenRecordCount(), 0);
    }
}

// Saving an emptied set replaces what the record held before, in both forms.
TEST_F(VXPropertySetFactory, AnEmptiedSetRewritesTheRecord) {
    for (uint32_t type : {0xEBFEE33Fu, 0xEBFEE342u}) {
        SCOPED_TRACE(type);
        cKJAutoRefCount<cIVXPersistResource> resource = Create(type);
        auto set = SetOf<cIVXPropertySetString>(resource, kTextSetIID);
        Fill(*set);
        cKJAutoRefCount<cVXMemoryRecord> record = MemoryRecord(type);
        ASSERT_TRUE(mFactory->Write(resource, record->AsIVXPersistDBRecord()));
        set->ClearAll();
        // The first write has moved the position forward; without going back to the start, the
        // second would not replace the first.
        ASSERT_TRUE(record->SeekAbsolute(0));
        ASSERT_TRUE(mFactory->Write(resource, record->AsIVXPersistDBRecord()));

        // The bytes are copied into a fresh record, so the read does not depend on the position
        // left by the writes. An emptied set takes less room than the filled one, and nothing of
        // the old entries may be read.
        cKJAutoRefCount<cVXMemoryRecord> copy = MemoryRecord(type, record->GetBytes());
        cKJAutoRefCount<cIVXPropertySetString> readBack;
        ASSERT_TRUE(mFactory->CreateInstance(copy->AsIVXPersistDBRecord(), kTextSetIID,
                                             readBack.AsPPVoidParam(), 0, nullptr));
        EXPECT_EQ(readBack->NumValues(), 0u);
    }
}

TEST_F(VXPropertySetFactory, ReadAndWriteRefuseWhatTheyCannotServe) {
    cKJAutoRefCount<cIVXPersistResource> textResource = Create(0xEBFEE342);
    Fill(*SetOf<cIVXPropertySetString>(textResource, kTextSetIID));
    cKJAutoRefCount<cIVXPersistResource> binaryResource(new cVXPersistBinaryResource());
    // Its type is one the factory serves, so the missing streams are what makes the calls fail.
    cKJAutoRefCount<cIVXPersistDBRecord> plainRecord(
        new cPlainRecord(cVXPersistResourceKey(0xEBFEE342, 0, 0)));
    cKJAutoRefCount<cVXMemoryRecord> otherType = MemoryRecord(0x12345678);
    cKJAutoRefCount<cVXMemoryRecord> numberType = MemoryRecord(0xEBFEE349);

    struct Case {
        const char* name;
        cIVXPersistResource* resource;
        cIVXPersistDBRecord* record;
    };
    const Case kCases[] = {
        {"record without streams", textResource, plainRecord},
        {"record of another type", textResource, otherType->AsIVXPersistDBRecord()},
        {"record of the other key kind", textResource, numberType->AsIVXPersistDBRecord()},
        {"not a property-set resource", binaryResource, numberType->AsIVXPersistDBRecord()},
        {"no resource", nullptr, numberType->AsIVXPersistDBRecord()},
        {"no record", textResource, nullptr},
    };
    // Write and Read get the same pairs, and null for either argument has to come back as false.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(mFactory->Write(c.resource, c.record));
        EXPECT_FALSE(mFactory->Read(c.resource, c.record));
    }
    // A refusal must come before anything is written, so both records are still empty after all
    // the attempts.
    EXPECT_TRUE(otherType->GetBytes().empty());
    EXPECT_TRUE(numberType->GetBytes().empty());
}

// Covers damaged content, content of the wrong key kind and an unserved type. Creating from a
// record must give nothing at all in these cases, rather than an empty or half-filled set.
TEST_F(VXPropertySetFactory, ARecordThatCannotBeReadLeavesNoResource) {
    struct Case {
        const char* name;
        uint32_t type;
        Bytes bytes;
    };
    const Case kCases[] = {
        {"binary of version 3", 0xEBFEE342, {0xE0, 0x50, 0xE7, 0xCB, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"binary cut short", 0xEBFEE342, {0xE0, 0x50, 0xE7, 0xCB, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00}},
        {"number reader given text keys",
         0xEBFEE349,
         {0xE0, 0x50, 0xE7, 0xCB, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"not XML", 0xEBFEE33F, {'<', 'a', '>'}},
        {"empty record", 0xEBFEE345, {}},
        {"unknown type", 0xEBFEE340, {0xE0, 0x50, 0xE7, 0xCB, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    // The unserved type carries the same bytes as the case with text keys, so there it is the type
    // and not the content that is refused.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cVXMemoryRecord> record = MemoryRecord(c.type, c.bytes);
        int sentinel = 0;
        void* out = &sentinel;
        EXPECT_FALSE(mFactory->CreateInstance(record->AsIVXPersistDBRecord(), cIVXPersistResource::kIID, &out,
                                              0, nullptr));
        // A resource made before the read failed must not reach the caller.
        EXPECT_EQ(out, &sentinel);
    }
}

// Two keys that are not UTF-8 would read back from the XML form as one key: a set holding both is not
// saved in that form, and the file it would replace keeps its bytes. The binary form keeps both keys.
TEST_F(VXPropertySetFactory, KeysTheXmlFormWouldMergeLeaveTheSavedFileAsItWas) {
    constexpr uint32_t kXmlType = 0xEBFEE33F;
    constexpr uint32_t kBinaryType = 0xEBFEE342;
    vx::testing::TempDir dir;
    // A valid document for a set without entries, so a save that went through would visibly change
    // it.
    const std::string stored = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cVXPropertySetString/>";
    // The name is the instance in eight hexadecimal digits plus the extension of the type:
    // instance 0x2A with "xml" gives 0000002a.xml. The save below is therefore aimed at this very
    // file.
    vx::testing::WriteHostFile(dir / "0000002a.xml", stored);
    cKJAutoRefCount<cVXDBSegmentDirectoryFiles> folder(new cVXDBSegmentDirectoryFiles());
    folder->Init();
    folder->SetPath(cKJString(dir.Path()));
    // The segment id equals the group in the keys used below, 0x55.
    folder->SetSegmentID(0x55);
    folder->AddExtensionAssociation(kXmlType, cKJString("xml"));
    folder->AddExtensionAssociation(kBinaryType, cKJString("bin"));
    ASSERT_TRUE(folder->Open(true, true));
    cKJAutoRefCount<cVXPersistResourceManager> manager(new cVXPersistResourceManager());
    // The same factory object is registered once for each type, as the manager is told about types
    // one at a time.
    ASSERT_TRUE(manager->RegisterObjectFactory(cVXPropertySetFactory::kCLSID, kXmlType, mFactory));
    ASSERT_TRUE(manager->RegisterObjectFactory(cVXPropertySetFactory::kCLSID, kBinaryType, mFactory));
    manager->RegisterDBSegment(folder);

    for (uint32_t type : {kXmlType, kBinaryType}) {
        SCOPED_TRACE(type);
        const cVXPersistResourceKey key(type, 0x55, 0x2A);
        cKJAutoRefCount<cIVXPropertySetString> set;
        ASSERT_TRUE(manager->GetNewResource(key, kTextSetIID, set.AsPPVoidParam(), 0, nullptr));
        // Each key is a single byte that is not valid UTF-8. The count of 2 checked below makes
        // sure the set itself keeps them apart, so a later merge could only come from the form.
        set->SetValue(tTextKey("\xC0"), AnyString("first"));
        set->SetValue(tTextKey("\xFF"), AnyString("second"));
        ASSERT_EQ(set->NumValues(), 2u);
        // One line covers both rounds: false is expected for the XML type and true for the binary
        // one.
        EXPECT_EQ(manager->Save(key, folder), type == kBinaryType);
    }
    EXPECT_EQ(vx::testing::ReadHostFile(dir / "0000002a.xml"), stored);
    // The exact listing also shows that the refused save left no additional file behind in the
    // folder.
    EXPECT_EQ(vx::testing::SortedHostFolder(dir.Path()), (std::vector<std::string>{"0000002a.bin", "0000002a.xml"}));

    cKJAutoRefCount<cIVXPersistDBRecord> record;
    // Opened through the folder and not the manager, so the set comes from the stored bytes and
    // not from the object the manager was given.
    ASSERT_TRUE(folder->OpenRecord(cVXPersistResourceKey(kBinaryType, 0x55, 0x2A), record.AsPPTypeParam(), 1));
    cKJAutoRefCount<cIVXPropertySetString> readBack;
    ASSERT_TRUE(mFactory->CreateInstance(record, kTextSetIID, readBack.AsPPVoidParam(), 0, nullptr));
    EXPECT_TRUE(record->Close());
    EXPECT_EQ(Dump(*readBack), "\xC0=S:first;\xFF=S:second;");
    // Done while the folder, the factory and the temporary directory all still exist.
    manager->Shutdown();
}

// One factory serves several threads: each makes, writes and reads back its own resources.
TEST_F(VXPropertySetFactory, ThreadedFactorySharedBetweenThreads) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    // Sized before the threads start and not resized later. Each thread touches only the string at
    // its own index, so no lock is needed, and the assertions are left to the main thread.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([this, index, &failures] {
            for (int round = 0; round < kRounds && failures[index].empty(); ++round) {
                // Takes and drops a reference to the shared factory in each round, so its count is
                // changed from several threads at once.
                cKJAutoRefCount<cIVXPersistResourceFactory> factory(mFactory);
                cKJAutoRefCount<cIVXPropertySetUint32> set;
                if (!factory->CreateInstance(0xEBFEE349, kNumberSetIID, set.AsPPVoidParam(), 0, nullptr)) {
                    failures[index] = "create";
                    break;
                }
                // Key and value name the thread and the round, so content that strayed between
                // threads would show: thread 2 in round 5 expects "2=I:5;".
                set->SetValue(static_cast<uint32_t>(index), AnySint32(round));
                cKJAutoRefCount<cIVXPersistResource> resource;
                set->QueryInterface(cIVXPersistResource::kIID, resource.AsPPVoidParam());
                cKJAutoRefCount<cVXMemoryRecord> record = MemoryRecord(0xEBFEE349);
                cKJAutoRefCount<cIVXPropertySetUint32> readBack;
                // The order matters: after the write the position is at the end of the data, and
                // reading needs it back at the start. The conditions stop at the first step that
                // fails.
                if (!factory->Write(resource, record->AsIVXPersistDBRecord()) || !record->SeekAbsolute(0) ||
                    !factory->CreateInstance(record->AsIVXPersistDBRecord(), kNumberSetIID,
                                             readBack.AsPPVoidParam(), 0, nullptr)) {
                    failures[index] = "round trip";
                } else if (Dump(*readBack) != Dump(*set)) {
                    failures[index] = Dump(*readBack);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        // The threads use failures and the fixture by reference, so they must all have ended
        // before the results are read and the locals go away.
        thread.join();
    }
    for (const std::string& failure : failures) {
        EXPECT_EQ(failure, "");
    }
}

} // namespace
