/*
 * Stores each distinct text once and hands out its index in a handle table. HandleFromString folds
 * the text if asked, hashes it, tries Find and falls back to Add; a release that brings a count to
 * zero ends in Remove. An entry is reachable both through its bucket chain and through mHandles,
 * so Add and Remove must keep these, mCounts, mEntryCount and the free-handle stack in step. Init
 * must come before the first look-up. The iterator walks the handle table, not the buckets.
 */
#include "scenegraph/core/VXSGStringPool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "files/KJHash.h"
#include "numerics/VXNumericsHash.h"

namespace nVXSceneGraph {

namespace {

// Room reserved up front, not a limit; the tables grow past it.
constexpr uint32_t kReservedHandles = 200;
constexpr uint32_t kReservedFreeHandles = 100;
constexpr uint32_t kMaxEntriesPerBucket = 2;
constexpr uint32_t kGrowthFactor = 4;
constexpr uint32_t kHashSeed = 0;

bool IsPrime(uint64_t value) {
    if (value < 2) {
        return false;
    }
    if (value % 2 == 0) {
        return value == 2;
    }
    for (uint64_t divisor = 3; divisor * divisor <= value; divisor += 2) {
        if (value % divisor == 0) {
            return false;
        }
    }
    return true;
}

uint64_t NextPrime(uint64_t value) {
    while (!IsPrime(value)) {
        ++value;
    }
    return value;
}

} // namespace

cStringPool* cStringPool::Instance() {
    static cStringPool sPool;
    return &sPool;
}

cStringPool::cStringPool() {
    mHandles.reserve(kReservedHandles);
    mCounts.reserve(kReservedHandles);
    mFreeHandles.reserve(kReservedFreeHandles);
}

cStringPool::~cStringPool() {
    // Holders in other static objects may still release their handles during exit; they find the pool
    // uninitialised.
    Shutdown();
}

bool cStringPool::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIStringPool::kIID)) {
        return false;
    }
    *out = static_cast<cIStringPool*>(this);
    return true;
}

uint32_t cStringPool::AddRef() {
    return 1;
}

uint32_t cStringPool::Release() {
    return 1;
}

bool cStringPool::Init() {
    // Just opens the pool: a repeated call keeps the entries, and a call after Shutdown starts
    // from empty tables.
    mInitialized = true;
    return true;
}

bool cStringPool::Shutdown() {
    // Must come before mHandles is cleared, since the blocks are found through it. A second
    // Shutdown finds the table empty and frees nothing.
    FreeEntries();
    mBuckets.clear();
    mBuckets.shrink_to_fit();
    mBucketDivisor = 0;
    mEntryCount = 0;
    mHandles.clear();
    mCounts.clear();
    mFreeHandles.clear();
    mScratch.clear();
    mInitialized = false;
    return true;
}

void cStringPool::FreeEntries() {
    // Each live entry has exactly one slot here, so none is freed twice. The pointers are left
    // dangling, and the caller must clear both tables.
    for (cStringData* entry : mHandles) {
        if (entry != nullptr) {
            entry->~cStringData();
            ::operator delete(entry);
        }
    }
}

uint32_t cStringPool::BucketOf(uint32_t hash) const {
    // Exact for every 32-bit hash and bucket count (Lemire, Kaser and Kurz, "Faster remainder by direct
    // computation"), and much cheaper than a division on the lookup path.
    const uint64_t lowBits = mBucketDivisor * hash;
    // The 64-bit product wraps, which drops the quotient and leaves the remainder as a fraction.
    // With 11 buckets and hash 25 it is about 3/11 of 2^64; times 11, the top half is 3, which is
    // 25 modulo 11. There must be at least one bucket.
    return static_cast<uint32_t>((static_cast<unsigned __int128>(lowBits) * mBuckets.size()) >> 64);
}

cStringPool::cStringData* cStringPool::Find(const char* text, uint32_t length, uint32_t hash) const {
    if (mBuckets.empty()) {
        return nullptr;
    }
    for (cStringData* entry = mBuckets[BucketOf(hash)]; entry != nullptr; entry = entry->next) {
        // The length test also keeps memcmp within the bytes of both texts.
        if (entry->hash == hash && entry->length == length && std::memcmp(entry->Text(), text, length) == 0) {
            return entry;
        }
    }
    return nullptr;
}

uint32_t cStringPool::HandleFromString(const char* text, bool caseSensitive) {
    if (!mInitialized || text == nullptr) {
        return kNullHandle;
    }
    const size_t length = std::strlen(text);
    if (length == 0 || length >= std::numeric_limits<uint32_t>::max()) {
        return kNullHandle;
    }
    if (!caseSensitive) {
        // Folding works on a copy, as the caller's text is const; Add copies it again into the
        // entry. "Bone" stored without case becomes "bone", so a later case-sensitive "Bone" gets
        // an entry of its own.
        mScratch.assign(text, length);
        for (char& byte : mScratch) {
            if (byte >= 'A' && byte <= 'Z') {
                byte = static_cast<char>(byte - 'A' + 'a');
            }
        }
        text = mScratch.data();
    }
    const uint32_t textLength = static_cast<uint32_t>(length);
    const uint32_t hash = nVXNumerics::Hash32(text, textLength, kHashSeed);
    if (const cStringData* found = Find(text, textLength, hash)) {
        return found->handle;
    }
    return Add(text, textLength, hash);
}

uint32_t cStringPool::Add(const char* text, uint32_t length, uint32_t hash) {
    // Tested before linking, so the first addition also creates the buckets that BucketOf needs.
    // The first entry gives max(0, 2) = 2 buckets; the fifth exceeds 2 * 2, and max(8, 6) = 8
    // moves up to the prime 11; the 23rd leads from 44 to 47.
    if (uint64_t{mEntryCount} + 1 > uint64_t{kMaxEntriesPerBucket} * mBuckets.size()) {
        const uint64_t grown = std::max<uint64_t>(uint64_t{kGrowthFactor} * mBuckets.size(), mEntryCount + 2);
        Rebucket(static_cast<uint32_t>(NextPrime(grown)));
    }
    uint32_t handle = 0;
    if (!mFreeHandles.empty()) {
        handle = mFreeHandles.back();
        mFreeHandles.pop_back();
    } else {
        handle = static_cast<uint32_t>(mHandles.size());
        // Both tables grow together, so one handle indexes either; the placeholders are
        // overwritten below.
        mHandles.push_back(nullptr);
        mCounts.push_back(kFreeSlot);
    }
    // The extra byte holds the terminator, which lets StringFromHandle give out the text as a C
    // string.
    void* block = ::operator new(sizeof(cStringData) + length + 1);
    auto* entry = new (block) cStringData{hash, 0, handle, length, nullptr};
    std::memcpy(entry->Text(), text, length);
    entry->Text()[length] = '\0';
    cStringData*& head = mBuckets[BucketOf(hash)];
    entry->next = head;
    head = entry;
    mHandles[handle] = entry;
    // Only a release from 1 to 0 removes an entry, so one whose handle is never duplicated stays
    // until Shutdown.
    mCounts[handle] = 0;
    ++mEntryCount;
    return handle;
}

void cStringPool::Rebucket(uint32_t bucketCount) {
    std::vector<cStringData*> old;
    old.swap(mBuckets);
    mBuckets.assign(bucketCount, nullptr);
    // Must match the new bucket count before BucketOf is used below.
    mBucketDivisor = std::numeric_limits<uint64_t>::max() / bucketCount + 1;
    for (cStringData* chain : old) {
        while (chain != nullptr) {
            // Saved first, because relinking overwrites chain->next. Entries are relinked by their
            // stored hash and do not move, so handles and borrowed texts stay valid.
            cStringData* next = chain->next;
            cStringData*& head = mBuckets[BucketOf(chain->hash)];
            chain->next = head;
            head = chain;
            chain = next;
        }
    }
}

void cStringPool::Remove(cStringData* entry) {
    // Walking the links instead of the entries lets the head of a chain and a later entry be
    // unlinked in the same way.
    for (cStringData** link = &mBuckets[BucketOf(entry->hash)]; *link != nullptr; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            break;
        }
    }
    mHandles[entry->handle] = nullptr;
    mCounts[entry->handle] = kFreeSlot;
    mFreeHandles.push_back(entry->handle);
    --mEntryCount;
    // Freed last, as the steps above still read the entry's hash, next and handle.
    entry->~cStringData();
    ::operator delete(entry);
}

const char* cStringPool::StringFromHandle(uint32_t handle) const {
    const cStringData* entry = LiveEntry(handle);
    return entry != nullptr ? entry->Text() : "";
}

uint32_t cStringPool::StringLengthFromHandle(uint32_t handle) const {
    const cStringData* entry = LiveEntry(handle);
    return entry != nullptr ? entry->length : 0;
}

uint32_t cStringPool::StringHashFromHandle(uint32_t handle) const {
    const cStringData* entry = LiveEntry(handle);
    return entry != nullptr ? entry->hash : 0;
}

uint32_t cStringPool::StringHashCRC32FromHandle_DEPRECATED(uint32_t handle) const {
    const cStringData* entry = LiveEntry(handle);
    if (entry == nullptr) {
        return 0;
    }
    // A text whose CRC is 0 is hashed again on every request, as 0 also means "not yet computed".
    if (entry->checksum == 0 && entry->length != 0) {
        entry->checksum = nKJHash::CRC32(entry->Text(), nKJHash::kFoldCase);
    }
    return entry->checksum;
}

cIStringPool::tHandleSequence cStringPool::AllocatedHandles() const {
    return tHandleSequence(new cStringHandleIterator(this, 0),
                           new cStringHandleIterator(this, static_cast<uint32_t>(mHandles.size())));
}

cStringHandleIterator::cStringHandleIterator(const cStringPool* pool, uint32_t handle)
    : mPool(pool), mHandle(handle) {
    SkipFree();
}

uint32_t cStringHandleIterator::Position() const {
    const uint32_t end = static_cast<uint32_t>(mPool->mHandles.size());
    return mHandle < end ? mHandle : end;
}

void cStringHandleIterator::SkipFree() {
    const auto& handles = mPool->mHandles;
    while (mHandle < handles.size() && handles[mHandle] == nullptr) {
        ++mHandle;
    }
}

cStringHandleIterator* cStringHandleIterator::Clone() const {
    return new cStringHandleIterator(mPool, mHandle);
}

bool cStringHandleIterator::Equal(const tBase* other) const {
    const auto* same = dynamic_cast<const cStringHandleIterator*>(other);
    // A null or an iterator of another class fails the cast and compares unequal.
    return same != nullptr && same->mPool == mPool && same->Position() == Position();
}

uint32_t cStringHandleIterator::Current() const {
    // At the end this is no live handle, so compare with the end position before using it.
    return mHandle;
}

void cStringHandleIterator::Next() {
    // At the end this does nothing. With slots 0 and 2 live and 1 free, a step from 0 lands on 2.
    if (mHandle < mPool->mHandles.size()) {
        ++mHandle;
        SkipFree();
    }
}

} // namespace nVXSceneGraph
