#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/KJUnknownImplT.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "framework/VXUnknown.h"

namespace nVXSceneGraph {

// The process-wide pool of scene-graph names: each distinct text is stored once under a 32-bit handle,
// with its length and hash. Entries are counted: a holder that keeps a handle calls DuplicateHandle once
// and ReleaseHandle once when it lets go; the last release frees the entry, and its handle is given to the
// next new text. Main thread only; nothing is locked.
//
// Before Init and after Shutdown every query answers its empty value and HandleFromString answers
// kNullHandle. Handles are not checked against reuse: a released handle that was given out again names
// the new text.
class cIStringPool : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4CAA9810;
    static constexpr uint32_t kNullHandle = 0xFFFFFFFF;
    static constexpr bool kCaseSensitive = true;
    static constexpr bool kCaseInsensitive = false;

    // The live handles in ascending order. Valid while the pool does not change.
    using tHandleSequence = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<uint32_t>>>;

    // True.
    virtual bool Init() = 0;
    // Frees every entry; handles given out before are invalid afterwards. True.
    virtual bool Shutdown() = 0;
    // The handle of the entry holding the text, made when there is none (count 0, no reference added).
    // Without `caseSensitive` the text is stored and matched with its ASCII letters lower-cased.
    // kNullHandle for a null or empty text.
    virtual uint32_t HandleFromString(const char* text, bool caseSensitive) = 0;
    // Add or drop one reference; nothing for the null handle, a handle out of range or a free one, and a
    // release of an entry that holds no reference is ignored.
    virtual void DuplicateHandle(uint32_t handle) = 0;
    virtual void ReleaseHandle(uint32_t handle) = 0;
    // The entry's text, borrowed until the entry is freed; "" for anything but a live handle.
    virtual const char* StringFromHandle(uint32_t handle) const = 0;
    // The text's length in bytes, or 0.
    virtual uint32_t StringLengthFromHandle(uint32_t handle) const = 0;
    // The lookup2 hash (seed 0) of the stored text, or 0.
    virtual uint32_t StringHashFromHandle(uint32_t handle) const = 0;
    // The case-folded CRC-32 of the text, computed on first request and kept; 0 for anything but a live
    // handle.
    virtual uint32_t StringHashCRC32FromHandle_DEPRECATED(uint32_t handle) const = 0;
    virtual tHandleSequence AllocatedHandles() const = 0;

protected:
    ~cIStringPool() = default;
};

// The pool, one per process in static storage. QueryInterface answers ids 1 and cIStringPool::kIID;
// AddRef and Release do nothing and answer 1.
//
// Entries sit in a chained hash set whose bucket count is prime: an entry goes to bucket hash modulo the
// count, entries compare by hash, length and bytes, and an addition that would put more than two entries
// per bucket re-buckets to the next prime at least four times as large. The reference counts live apart
// from the entries, in a dense table indexed by handle, so that counting touches only that table.
class cStringPool : public cIStringPool {
public:
    static cStringPool* Instance();

    cStringPool();
    ~cStringPool();
    cStringPool(const cStringPool&) = delete;
    cStringPool& operator=(const cStringPool&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    uint32_t HandleFromString(const char* text, bool caseSensitive) override;
    // Inline, so that handle references that know this pool count without a virtual call.
    void DuplicateHandle(uint32_t handle) override {
        if (int32_t* count = LiveCount(handle)) {
            ++*count;
        }
    }
    void ReleaseHandle(uint32_t handle) override {
        int32_t* count = LiveCount(handle);
        // An entry that nobody holds would otherwise go below zero and could never be freed again.
        if (count != nullptr && *count > 0 && --*count == 0) {
            Remove(mHandles[handle]);
        }
    }
    const char* StringFromHandle(uint32_t handle) const override;
    uint32_t StringLengthFromHandle(uint32_t handle) const override;
    uint32_t StringHashFromHandle(uint32_t handle) const override;
    uint32_t StringHashCRC32FromHandle_DEPRECATED(uint32_t handle) const override;
    tHandleSequence AllocatedHandles() const override;

    // The number of buckets of the entry set (0 until the first entry).
    uint32_t BucketCount() const { return static_cast<uint32_t>(mBuckets.size()); }

private:
    static constexpr int32_t kFreeSlot = -1;

    // One pooled text, allocated in one block with its bytes, which follow it; a look-up that matches
    // reads one block.
    struct cStringData {
        uint32_t hash;
        mutable uint32_t checksum;
        uint32_t handle;
        uint32_t length;
        cStringData* next;

        char* Text() { return reinterpret_cast<char*>(this + 1); }
        const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    };

    cStringData* LiveEntry(uint32_t handle) const {
        return mInitialized && handle < mHandles.size() ? mHandles[handle] : nullptr;
    }
    int32_t* LiveCount(uint32_t handle) {
        return mInitialized && handle < mCounts.size() && mCounts[handle] != kFreeSlot ? &mCounts[handle]
                                                                                       : nullptr;
    }
    uint32_t BucketOf(uint32_t hash) const;
    cStringData* Find(const char* text, uint32_t length, uint32_t hash) const;
    uint32_t Add(const char* text, uint32_t length, uint32_t hash);
    void Remove(cStringData* entry);
    void Rebucket(uint32_t bucketCount);
    void FreeEntries();

    bool mInitialized = false;
    std::vector<cStringData*> mBuckets;
    // Lemire's constant for the bucket count: a modulo by multiplication.
    uint64_t mBucketDivisor = 0;
    uint32_t mEntryCount = 0;
    // Indexed by handle; null marks a free handle.
    std::vector<cStringData*> mHandles;
    // kFreeSlot for a free handle.
    std::vector<int32_t> mCounts;
    // Used as a stack: the newest freed handle is given out first.
    std::vector<uint32_t> mFreeHandles;
    // Where case-folded texts are lower-cased.
    std::string mScratch;

    friend class cStringHandleIterator;
};

// A position among the live handles of the pool's handle table: Next steps to the next live handle or to
// the table's end, and every position at or past the end of the table is the end. QueryInterface answers
// id 1 only.
class cStringHandleIterator : public cKJUnknownImplT<cIVXForwardIterator<uint32_t>> {
public:
    using tBase = cIVXIterator<uint32_t>;

    // A position on a free slot moves on to the next live handle at once.
    cStringHandleIterator(const cStringPool* pool, uint32_t handle);

    cStringHandleIterator* Clone() const override;
    bool Equal(const tBase* other) const override;
    uint32_t Current() const override;
    void Next() override;

private:
    uint32_t Position() const;
    void SkipFree();

    const cStringPool* mPool;
    uint32_t mHandle;
};

} // namespace nVXSceneGraph
