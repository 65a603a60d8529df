#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

namespace nKJFastCompress {

// A match: copy `length` bytes from `offset` + 1 back, written as a command of `cost` bytes (2, 3 or 4).
struct cMatch {
    uint32_t length = 0;
    uint32_t cost = 0;
    uint32_t offset = 0;
};

// The stream writer's match search over one input. Find looks at every entered position of the 128 KiB
// window that shares the first three bytes with the searched one, nearest first, and returns the first of
// the greatest savings (match length minus command size), or nothing when no match saves a byte.
//
// Besides the three-byte chain the finder keeps chains of longer byte strings ("tiers"). Once some saving
// is reached, only candidates that share `need` bytes with the searched position can beat it, so any tier's
// chain for a piece of those bytes holds every one of them, and the walk moves to the longest such piece,
// whose chain is far shorter on repetitive data. A tier's hash depends only on the bytes of its piece, so a
// chain misses nothing; collisions only cost a comparison. The result is therefore exactly that of walking
// the whole three-byte chain. That result is the nearest of the greatest savings, so the full search may
// first look for the nearest candidate sharing a longer piece and walk on from there when no nearer one can
// save as much.
//
// `tIndex` holds a position in the tables: uint16_t for inputs of at most 65,535 bytes, whose tables are then
// half the size and stay nearer the core, else uint32_t. The output is the same with either.
//
// `kEveryPosition`: every position is entered before the next is searched (the full search). The quick
// search enters only some, which rules out the pieces that don't start at a candidate.
//
// One finder per call; not shared between threads.
template <typename tIndex, bool kEveryPosition> class cMatchFinder {
public:
    cMatchFinder(const uint8_t* in, uint32_t length);

    // Allocates the tables for the input; false when there is no memory.
    bool Allocate();
    // Enters `position` into every chain whose piece fits before the end of the input.
    void Enter(uint32_t position);
    // Enters `count` positions from `first` on, in order.
    void Enter(uint32_t first, uint32_t count);
    // False when no match saves a byte; `match` is written only on success.
    bool Find(uint32_t position, cMatch& match) const;

    // An input that fits 16-bit positions has chains short enough that the five-byte piece filters them
    // well, and entering a longest piece at every position would cost more than it saves there.
    static constexpr uint32_t kTierCount = sizeof(tIndex) == sizeof(uint16_t) ? 2 : 3;
    // Whether the full search keeps the longest piece's chain only while the input repeats that long:
    // entering every position there costs more than it saves on data whose matches stay short.
    static constexpr bool kLongestOnDemand = kEveryPosition && kTierCount > 2;

private:
    // Never a position: the largest one is the input length minus 1.
    static constexpr uint32_t kNoPosition = std::numeric_limits<tIndex>::max();

    // A chain's newest entry per hash, and for each entered position the one entered before it.
    struct cTier {
        uint32_t length = 0;
        // The hash of the longer pieces is the top bits of a 64-bit product.
        uint32_t headShift64 = 0;
        tIndex* heads = nullptr;
        tIndex* links = nullptr;
    };

    template <uint32_t kTier> uint32_t TierHash(const uint8_t* bytes) const;
    template <size_t... kTiers>
    uint32_t HashOf(uint32_t tier, uint32_t position, std::index_sequence<kTiers...>) const;
    template <uint32_t kTiers> uint32_t Hash(uint32_t tier, uint32_t position) const;
    template <uint32_t kTiers> bool FindIn(uint32_t position, cMatch& match) const;
    template <bool kNearEnd, size_t... kTiers>
    void EnterAll(uint32_t position, std::index_sequence<kTiers...>);
    template <uint32_t kTiers> void EnterRange(uint32_t first, uint32_t end);
    void Review(uint32_t position);
    uint32_t Link(const cTier& tier, uint32_t entry) const;
    uint32_t RunStart(uint32_t entry, uint8_t byte, uint32_t floor) const;
    uint32_t SkipRun(const cTier& tier, uint32_t shift, uint32_t candidate, uint32_t length, uint32_t need,
                     uint32_t limit) const;

    const uint8_t* mIn;
    uint32_t mLength;
    uint32_t mHeadMask3 = 0;
    std::unique_ptr<tIndex[]> mTables;
    cTier mTiers[kTierCount];
    // The longest chain: whether positions are entered into it now, and the first searched position whose
    // whole window it holds (none while it is off). It is reviewed every 32 KiB of input from the share of
    // searches that wanted it, counted by the const searches.
    bool mLongestEntered = true;
    uint32_t mLongestFrom = 0;
    uint32_t mNextReview = 0;
    mutable uint32_t mSearches = 0;
    mutable uint32_t mLongestWanted = 0;
};

} // namespace nKJFastCompress
