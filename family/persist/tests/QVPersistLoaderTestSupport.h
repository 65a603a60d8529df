/*
 * Gives the speculative loader tests a package on disk, a resource manager whose look-up can be
 * held, and a factory that reports what it read. A look-up passes through cGatedManager to the
 * package segment, and the factory registered for the record's type copies the record's bytes into
 * a new resource. The factory and the manager each guard their state with their own mutex, so a
 * test can watch or release work that runs on another thread. The fixture builds the chain from
 * package to loader and takes it apart from the loader down.
 */
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "family/common/tools/QVSampleGame.h"
#include "family/persist/QVPersistSpeculativeLoader.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"

namespace nQVLoaderTest {

// A resource holding its record's bytes.
class cBytesResource : public cVXPersistResource {
public:
    std::vector<uint8_t> mBytes;
};

// Makes byte resources of any record and counts what it was given.
class cBytesFactory : public cIVXPersistResourceFactory {
public:
    // Hands out the pointer without counting a reference, which fits the fixed counts below.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != 1 && iid != kIID) {
            return false;
        }
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        return true;
    }
    // The counts are constant because the factory is a plain member of the fixture. Release must
    // not delete it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Makes an empty resource from a type alone and leaves the counters as they are. The local
    // reference ends on return, so the one taken by QueryInterface keeps the object alive.
    bool CreateInstance(uint32_t, uint32_t iid, void** out, uint32_t, cIVXUnknown*) override {
        cKJAutoRefCount<cBytesResource> resource(new cBytesResource());
        return resource->QueryInterface(iid, out);
    }
    // Copies the whole record, whatever the read position was. A failed read returns before the
    // counters change, so they cover only records read in full.
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t,
                        cIVXUnknown*) override {
        cKJAutoRefCount<cBytesResource> resource(new cBytesResource());
        resource->mBytes.resize(record->GetSize());
        record->SeekAbsolute(0);
        // An empty record skips the read, since data() may be null, but still counts as created
        // with size 0.
        if (!resource->mBytes.empty() &&
            !record->GetFieldVoid(resource->mBytes.data(), uint32_t(resource->mBytes.size()))) {
            return false;
        }
        // Taken only after the read, so creations on several threads don't hold each other up
        // while copying.
        std::lock_guard<std::mutex> lock(mLock);
        ++mCreated;
        mSizes.push_back(uint32_t(resource->mBytes.size()));
        return resource->QueryInterface(iid, out);
    }
    bool Read(cIVXPersistResource*, cIVXPersistDBRecord*) override { return true; }
    bool Write(cIVXPersistResource*, cIVXPersistDBRecord*) override { return true; }

    uint32_t Created() {
        std::lock_guard<std::mutex> lock(mLock);
        return mCreated;
    }

    std::mutex mLock;
    uint32_t mCreated = 0;
    // Sizes in order of creation, one for each step of mCreated. Guarded by mLock, so read it
    // directly only when no creation can be running.
    std::vector<uint32_t> mSizes;
};

// A resource manager whose segment look-up for one key waits at a gate until the test opens it.
class cGatedManager : public cVXPersistResourceManager {
public:
    // Announces its arrival before it waits, and the wait gives up mLock so that Open can take it.
    // The lock's scope ends before the base call, so the real look-up runs without it.
    bool FindDBSegment(const cVXPersistResourceKey& key, cIVXPersistDBSegment** segment) override {
        if (key == mGatedKey) {
            std::unique_lock<std::mutex> lock(mLock);
            mArrived = true;
            mChanged.notify_all();
            mChanged.wait(lock, [&] { return mOpen; });
        }
        return cVXPersistResourceManager::FindDBSegment(key, segment);
    }
    using cVXPersistResourceManager::FindDBSegment;
    // Tests the flag as well as the signal, so it returns at once if the look-up reached the gate
    // first.
    void WaitUntilArrived() {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [&] { return mArrived; });
    }
    // The gate stays open from here on, and later look-ups pass straight through. A test that
    // gates a key must call this, or the waiting thread stays blocked.
    void Open() {
        std::lock_guard<std::mutex> lock(mLock);
        mOpen = true;
        mChanged.notify_all();
    }

    // Set this before the key is requested, because FindDBSegment compares it without the lock.
    cVXPersistResourceKey mGatedKey{1, 1, 1, 1};
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mArrived = false;
    bool mOpen = false;
};

constexpr uint32_t kSample = nQVSampleGame::kSampleType;
constexpr uint32_t kGroup = nQVSampleGame::kPreloadGroup;
constexpr uint32_t kTexture = 0x1C4A276C;
constexpr uint32_t kMesh = 0xAC4F8687;
constexpr uint32_t kMips = 0xED534136;

// The preload package of the sample installation in a temporary folder, registered with a stand-in
// resource manager (cGatedManager) that has a byte factory for every type used.
class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mPath = mDir.Path() + "/Preload.package";
        ASSERT_TRUE(nQVSampleGame::WritePreloadPackage(mPath));
        mManager = new cGatedManager();
        mPackage = new cVXDBSegmentPackedFile();
        ASSERT_TRUE(mPackage->Init());
        ASSERT_TRUE(mPackage->SetPath(cKJString(mPath)));
        ASSERT_TRUE(mPackage->Open(true, true));
        ASSERT_TRUE(mManager->RegisterDBSegment(mPackage->AsIVXPersistDBSegment()));
        for (uint32_t type : {kSample, kTexture, kMesh, kMips, 0x44414D47u}) {
            // The class id is built from the low byte of the type, so 0x1C4A276C gives 0x7E57006C.
            // A further type with the same low byte as another would get the same id.
            ASSERT_TRUE(mManager->RegisterObjectFactory(0x7E570000 + (type & 0xFF), type, &mFactory));
        }
        mLoader = new cQVPersistSpeculativeLoader();
        mLoader->SetServices(mManager, nullptr);
    }
    // The loader stops and is released first because it works through the manager. The null check
    // covers a SetUp that ended before the loader was made.
    void TearDown() override {
        if (mLoader != nullptr) {
            mLoader->Shutdown();
            mLoader->Flush();
        }
        mLoader = nullptr;
        mManager->UnregisterDBSegment(mPackage->AsIVXPersistDBSegment());
        mPackage->Shutdown();
        mManager = nullptr;
    }

    static cVXPersistResourceKey Key(uint32_t type, uint32_t instance) { return {type, kGroup, instance, 0}; }
    static cQVPersistSpeculativeLoaderItem Item(const cVXPersistResourceKey& key, uint32_t priority,
                                                uint32_t time = 0) {
        cQVPersistSpeculativeLoaderItem item;
        item.key = key;
        item.priority = priority;
        item.requestTime = time;
        return item;
    }

    vx::testing::FakeFrameWork mFramework;
    vx::testing::TempDir mDir;
    std::string mPath;
    cKJAutoRefCount<cGatedManager> mManager;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mPackage;
    // The manager holds this member's address, so TearDown lets go of the manager before the
    // fixture's members are destroyed.
    cBytesFactory mFactory;
    cKJAutoRefCount<cQVPersistSpeculativeLoader> mLoader;
};

} // namespace nQVLoaderTest
