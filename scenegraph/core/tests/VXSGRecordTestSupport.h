/*
 * Gives record tests a real package segment in a temporary folder, a small resource to store in it
 * and a component registry that can create the classes involved. The fixture chains the class
 * directors once, starts the registry for each test and then opens the segment; tear-down closes
 * these in the opposite order. Tests store bytes under a key and open them as a record, or read
 * them back raw with StoredBytes. Records are returned in counted holders that own one reference,
 * but closing them is left to the caller. AppendWord and AppendText build expected or input bytes
 * by hand.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDBRecord.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"

// Records of a real package segment, a small named resource to store in them, and a framework whose
// component registry makes the persist reader, writer and surveyor and the core's classes.
namespace nVXSGRecordTest {

using tBytes = std::vector<uint8_t>;

// A scene-graph resource whose block is its type information, its name and one 32-bit value.
class cNamedResource : public cVXPersistResource, public nVXSceneGraph::cISGResource {
public:
    static constexpr uint32_t kCLSID = 0x7E5C0001;

    // The four listed interfaces are answered with the cISGResource part of the object, the rest
    // by the base class. A successful call adds a reference that the caller must release; a null
    // output pointer is refused before anything is touched.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == nVXSceneGraph::cISGResource::kIID || iid == cIVXPersistResource2::kIID ||
            iid == cIVXPersistSerializableReferent::kIID || iid == cIVXPersistSerializable2::kIID) {
            *out = static_cast<nVXSceneGraph::cISGResource*>(this);
            AddRef();
            return true;
        }
        return cVXPersistResource::QueryInterface(iid, out);
    }
    // Calls through either base end in the one count kept by cVXPersistResource, so references
    // taken through one interface can be released through the other.
    uint32_t AddRef() override { return cVXPersistResource::AddRef(); }
    uint32_t Release() override { return cVXPersistResource::Release(); }

    bool ReadFrom(cIVXPersistReader* reader) override {
        // Counts the calls, so a test can tell a fresh read from a resource that was handed out
        // again.
        ++mReads;
        reader->ReadTypeInfo();
        cKJString name;
        reader->SReadString(name);
        mName = name.ToChar();
        mValue = reader->SReadUint32();
        return true;
    }
    cVXPersistTypeInfo TypeInfo() const override {
        return {cKJAutoRefCount<cIVXString>(new cKJString("cNamedResource")), kCLSID, 1};
    }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        // The order is type information, name, value, and ReadFrom takes them in the same order,
        // so a change to one needs the same change to the other. The first write that fails stops
        // the rest and makes the result false.
        return writer->WriteTypeInfo(TypeInfo()) && writer->SWriteString(mName.c_str()) &&
               writer->SWriteUint32(mValue);
    }
    cIVXPersistResource2* Resource() override { return this; }
    cIVXPersistResource* AsIVXPersistResource() override { return this; }
    bool Serialize() override { return true; }
    const char* Name() override { return mName.c_str(); }
    cIVXPersistDBSegment* Segment() override { return mSegment; }
    // The resource holds no objects of its own, so a reference resolves to null and an object has
    // no index, given as 0xFFFFFFFF.
    cIVXPersistSerializableReferent* ResolveReference(uint32_t) override { return nullptr; }
    uint32_t InstanceID(cIVXUnknown*) override { return 0xFFFFFFFF; }
    const cIVXPersistResource* AsIVXPersistResource() const override { return this; }
    bool SetNameAndSegment(const char*, cIVXPersistDBSegment*) override { return false; }
    bool SetGroupAndInstanceID(uint32_t, uint32_t) override { return false; }
    bool SetNameAndGroupAndSegment(const char*, uint32_t, cIVXPersistDBSegment*) override { return false; }
    bool SetSegment(cIVXPersistDBSegment*) override { return false; }
    void SetDirty(bool) override {}
    const char* NameSuffix() const override { return "_test"; }
    const char* NameExtension() const override { return "tst"; }
    bool HasValidKey() const override { return false; }
    cVXPersistResourceKey ResourceKey() override { return GetKey(); }
    bool IsDirty() const override { return false; }
    uint32_t RecordSize() override { return 0xFFFFFFFF; }

    std::string mName;
    uint32_t mValue = 0;
    cKJAutoRefCount<cIVXPersistDBSegment> mSegment;
    int mReads = 0;
};

// A record that offers neither stream.
class cBareRecord : public cVXPersistDBRecord {
public:
    cBareRecord() : cVXPersistDBRecord(nullptr) {}
    // Each access fails and the size and position stay 0, so code handed this record has to cope
    // with a refusal.
    bool GetFieldVoid(void*, uint32_t) override { return false; }
    bool SetFieldVoid(const void*, uint32_t) override { return false; }
    uint32_t GetSize() override { return 0; }
    bool SetSize(uint32_t) override { return false; }
    uint32_t GetPosition() override { return 0; }
    bool SeekAbsolute(uint32_t) override { return false; }
    bool SeekRelative(int32_t) override { return false; }
};

class cCoreTestDirector : public cKJCOMDllDirector {
public:
    cCoreTestDirector() {
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::CoreClasses()) {
            AddCls(entry.clsid, entry.create);
        }
        AddCls(cNamedResource::kCLSID, [] {
            // The inner cast picks one path to cIVXUnknown. The class reaches that interface
            // through both of its bases, so a direct conversion would be ambiguous.
            return static_cast<cIVXUnknown*>(static_cast<cIVXPersistResource*>(new cNamedResource()));
        });
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D00; }
};

// A framework with the component registry started over the resource database's and the core's classes,
// and a package segment in a temporary folder, open for reading and writing.
class cRecordFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The static initializer runs once per process, so later tests do not chain the directors
        // again. The core director is static too, because the chain keeps its address beyond the
        // end of a single test.
        static const bool sChained = [] {
            static cCoreTestDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        // The registry starts after the directors are chained and before the segment is used.
        // ASSERT_TRUE leaves SetUp at the first failure, so no later step runs on a half-opened
        // segment.
        ASSERT_TRUE(mFramework.COM().RealInit());
        mSegment = new cVXDBSegmentPackedFile();
        ASSERT_TRUE(mSegment->Init());
        ASSERT_TRUE(mSegment->SetPath(cKJString((mDir / "records.package").c_str())));
        ASSERT_TRUE(mSegment->Open(true, true));
    }
    void TearDown() override {
        mSegment->Close();
        mSegment->Shutdown();
        // The fixture's reference is dropped here and not left to the destructor, so the segment
        // is released before the registry shuts down.
        mSegment = nullptr;
        KJ::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    // A new record under the key, open for writing; the caller closes it.
    cKJAutoRefCount<cIVXPersistDBRecord> NewRecord(const cVXPersistResourceKey& key) {
        // If the call fails the pointer stays null, the test is marked as failed and the caller
        // gets an empty holder, so callers should check before use.
        cIVXPersistDBRecord* record = nullptr;
        EXPECT_TRUE(mSegment->CreateNewRecord(key, &record));
        return Adopted(record);
    }
    cKJAutoRefCount<cIVXPersistDBRecord> OpenForReading(const cVXPersistResourceKey& key) {
        cIVXPersistDBRecord* record = nullptr;
        EXPECT_TRUE(mSegment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead));
        return Adopted(record);
    }
    // `bytes` stored under the key and opened for reading, as a downloaded package hands out its records:
    // held in memory up to 512 bytes, read through the file's window above. The caller closes it.
    cKJAutoRefCount<cIVXPersistDBRecord> StoredForReading(const cVXPersistResourceKey& key,
                                                          const tBytes& bytes) {
        EXPECT_TRUE(mSegment->WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size())));
        return OpenForReading(key);
    }
    // Takes over the reference a segment handed out.
    static cKJAutoRefCount<cIVXPersistDBRecord> Adopted(cIVXPersistDBRecord* record) {
        cKJAutoRefCount<cIVXPersistDBRecord> held(record);
        if (record != nullptr) {
            // The holder has taken a reference of its own by now, so this gives back the
            // segment's: a count of 1 goes to 2 and back to 1. Releasing first could destroy the
            // record.
            record->Release();
        }
        return held;
    }
    tBytes StoredBytes(const cVXPersistResourceKey& key) {
        uint32_t size = 0;
        // With a null buffer the call only reports the record's size, or 0xFFFFFFFF when there is
        // none. The second call fills a buffer of exactly that size. A missing record fails the
        // test and yields no bytes.
        const uint32_t total = mSegment->ReadRecord(key, nullptr, size);
        if (total == 0xFFFFFFFF) {
            ADD_FAILURE() << "no record";
            return {};
        }
        tBytes bytes(total);
        size = total;
        mSegment->ReadRecord(key, bytes.data(), size);
        return bytes;
    }

    // Members are destroyed in reverse order, so the segment goes before the folder that holds its
    // file, and the framework goes last.
    vx::testing::FakeFrameWork mFramework;
    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mSegment;
};

// Writes the lowest byte first on any host: 0x12345678 is appended as 78 56 34 12.
inline void AppendWord(tBytes& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
}

// Appends the characters alone, with no length and no terminator; a caller that needs a length
// byte pushes it first.
inline void AppendText(tBytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

} // namespace nVXSGRecordTest
