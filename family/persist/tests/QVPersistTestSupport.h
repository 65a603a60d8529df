/*
 * Supplies what the persistence tests share: a framework with lists that can be inspected, a
 * serialisable resource, a key translation, and functions that open packages and move raw bytes in
 * and out of records. The resource can be created by its class id only after AddTestDirector has
 * chained the director that knows it. WriteRecord and ReadRecord use the segment's public
 * interface alone, so they work on any kind of segment. The free functions are inline because more
 * than one test source includes them.
 */
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "family/common/QVPersistSystem.h"
#include "framework/VXFrameWorkHooks.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceBase.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"

namespace nQVPersistTest {

// A framework that keeps its tick, idle and hook lists, as the real one does.
class ListFrameWork : public vx::testing::FakeFrameWork {
public:
    bool AddHook(cIVXFrameWorkHooks* hook) override { return Add(mHooks, hook); }
    bool RemoveHook(cIVXFrameWorkHooks* hook) override { return Remove(mHooks, hook); }
    bool AddToTick(cIVXSystemService* service) override { return Add(mTick, service); }
    bool RemoveFromTick(cIVXSystemService* service) override { return Remove(mTick, service); }
    bool AddToOnIdle(cIVXSystemService* service) override { return Add(mIdle, service); }
    bool RemoveFromOnIdle(cIVXSystemService* service) override { return Remove(mIdle, service); }

    // The lists hold plain pointers and take no references, so whatever adds itself must be
    // removed before it is destroyed.
    std::vector<cIVXFrameWorkHooks*> mHooks;
    std::vector<cIVXSystemService*> mTick;
    std::vector<cIVXSystemService*> mIdle;

private:
    // Appends without looking for duplicates, so an item added twice stands in the list twice and
    // must be removed twice.
    template <typename T> static bool Add(std::vector<T*>& list, T* item) {
        list.push_back(item);
        return true;
    }
    // Takes out the first match only and returns at once, because erasing makes the iterator
    // invalid. An item that is not in the list gives false.
    template <typename T> static bool Remove(std::vector<T*>& list, T* item) {
        for (auto position = list.begin(); position != list.end(); ++position) {
            if (*position == item) {
                list.erase(position);
                return true;
            }
        }
        return false;
    }
};

// A serialisable, named resource: one 32-bit value, and the scene-graph name "named_<value>".
class cSerialResource : public cVXPersistResource,
                        public cIVXSerializable,
                        public nVXSceneGraph::cISGResource {
public:
    static constexpr uint32_t kCLSID = 0x7E57A001;

    // Each interface is a separate base with its own address, so the output needs the cast that
    // fits the id. Other ids go to the base class, whose answer is returned as it is, without the
    // AddRef below.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXSerializable::kIID) {
            *out = static_cast<cIVXSerializable*>(this);
        } else if (iid == nVXSceneGraph::cISGResource::kIID) {
            *out = static_cast<nVXSceneGraph::cISGResource*>(this);
        } else {
            return cVXPersistResource::QueryInterface(iid, out);
        }
        AddRef();
        return true;
    }
    // Several bases declare the counting methods. Sending them all to one base keeps a single
    // count, whichever interface a caller holds.
    uint32_t AddRef() override { return cVXPersistResource::AddRef(); }
    uint32_t Release() override { return cVXPersistResource::Release(); }
    bool Write(cIVXOStream& stream) const override { return stream.SetUint32(mValue); }
    // The stream carries only the value, and the name is rebuilt from it: 7 gives "named_7". When
    // the stream has no value to give, the name stays as it was.
    bool Read(cIVXIStream& stream) override {
        if (!stream.GetUint32(mValue)) {
            return false;
        }
        mName = "named_" + std::to_string(mValue);
        return true;
    }
    uint32_t GetVXCLSID() const override { return kCLSID; }
    // The pointer leads into mName, so it is good only until the next Read or the end of the
    // object.
    const char* Name() override { return mName.c_str(); }
    // The scene-graph resource's graph side is not used: the resource travels as a serialisable object.
    bool ReadFrom(cIVXPersistReader*) override { return false; }
    cVXPersistTypeInfo TypeInfo() const override { return {}; }
    bool WriteTo(cIVXPersistWriter*) const override { return false; }
    cIVXPersistResource2* Resource() override { return this; }
    cIVXPersistResource* AsIVXPersistResource() override { return this; }
    bool Serialize() override { return false; }
    cIVXPersistDBSegment* Segment() override { return nullptr; }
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

    uint32_t mValue = 0;
    std::string mName = "unnamed";

    // The cast chooses the base through which the object becomes a cIVXUnknown, since the class
    // has several interface bases.
    static cIVXUnknown* Create() { return static_cast<cIVXPersistResource*>(new cSerialResource()); }
};

// Makes the test classes creatable through VXCOM.
class cTestDirector : public cKJCOMDllDirector {
public:
    cTestDirector() { AddCls(cSerialResource::kCLSID, cSerialResource::Create); }
    uint32_t GetDirectorID() override { return 0x7E57A000; }
};

// Can be called from any number of tests: function-local statics are initialised once, so the
// director is chained once and lives until the program ends. The comma expression makes the flag
// true whatever AddDirector returns.
inline void AddTestDirector() {
    static cTestDirector sDirector;
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(&sDirector), true);
    (void)sChained;
}

// A package segment over `path`, opened for reading and writing.
inline cKJAutoRefCount<cVXDBSegmentPackedFile> OpenPackage(const std::string& path) {
    // The checks do not stop the function, so after a failure the caller still gets a package
    // object, though perhaps not an open one.
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    EXPECT_TRUE(package->Init());
    EXPECT_TRUE(package->SetPath(cKJString(path)));
    EXPECT_TRUE(package->Open(true, true));
    return package;
}

// Sets a file's or folder's modification time, in seconds since 1970.
inline void SetTime(const std::string& path, time_t seconds) {
    // The two fields are the access time and the modification time; both get the same value.
    utimbuf times{seconds, seconds};
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// An hour back, so a file stamped with this is clearly older than one written during the test.
inline time_t PastTime() {
    return std::time(nullptr) - 3600;
}

} // namespace nQVPersistTest

namespace nQVPersistTest {

// Replaces one group by another, as the persistence system's package translations do.
class cGroupTranslation : public cIQVPersistKeyTranslation {
public:
    cGroupTranslation(uint32_t from, uint32_t to, int* asked = nullptr)
        : mFrom(from), mTo(to), mAsked(asked) {}
    virtual ~cGroupTranslation() = default;
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID && iid != cIQVPersistKeyTranslation::kIID) {
            return false;
        }
        *out = static_cast<cIQVPersistKeyTranslation*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    // The count starts at 0 and the first holder makes it 1. With two holders the first Release
    // returns 1 and the second deletes the object, which must therefore come from new.
    uint32_t Release() override {
        if (mCount < 2) {
            delete this;
            return 0;
        }
        return --mCount;
    }
    // Notes its target group in mAsked on every call, match or not, so translations sharing one
    // integer show which was asked last. The key is copied first and stays unchanged on false:
    // from 1 to 2, {7, 1, 5} becomes {7, 2, 5}, while {7, 3, 5} is returned as it was.
    bool Translate(const cVXPersistResourceKey& key, cVXPersistResourceKey& out) override {
        if (mAsked != nullptr) {
            *mAsked = static_cast<int>(mTo);
        }
        out = key;
        if (key.group != mFrom) {
            return false;
        }
        out.group = mTo;
        return true;
    }

private:
    uint32_t mFrom;
    uint32_t mTo;
    int* mAsked;
    uint32_t mCount = 0;
};

// Writes a record of `bytes` through the segment's public operations.
inline bool WriteRecord(cIVXPersistDBSegment* segment, const cVXPersistResourceKey& key,
                        const std::string& bytes) {
    cIVXPersistDBRecord* record = nullptr;
    if (!segment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessWrite) || record == nullptr) {
        return false;
    }
    record->SeekAbsolute(0);
    bool ok = record->SetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Shorter bytes can leave the tail of an older record behind: 3 bytes written over 10 would
    // still measure 10, so the size is cut to 3.
    if (ok && record->GetSize() != bytes.size()) {
        ok = record->SetSize(static_cast<uint32_t>(bytes.size()));
    }
    // Close stands first in the expression so that it runs even when the write has failed.
    ok = record->Close() && ok;
    record->Release();
    return ok;
}

// The record's bytes, or "<none>" when it cannot be read.
inline std::string ReadRecord(cIVXPersistDBSegment* segment, const cVXPersistResourceKey& key) {
    cIVXPersistDBRecord* record = nullptr;
    if (!segment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead) || record == nullptr) {
        return "<none>";
    }
    std::string bytes(record->GetSize(), '\0');
    // An empty record counts as read without asking for any bytes, so it gives an empty string and
    // not "<unreadable>".
    const bool ok = bytes.empty() || record->GetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    record->Close();
    record->Release();
    return ok ? bytes : "<unreadable>";
}

} // namespace nQVPersistTest
