#include "files/internal/KJFastCompressMatchFinder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <new>

#include "files/internal/KJFastCompressFormat.h"

namespace nKJFastCompress {
namespace {

// The pieces' lengths; the first is the three-byte chain every search starts from.
#ifndef VXTIERS
#define VXTIERS 3, 4, 8, 16, 32
#define VXTIERCOUNT 5
#endif
constexpr uint32_t kTierLengths[] = {VXTIERS};
// Head tables grow with the input up to these sizes; small ones stay in the cache, and their collisions
// cost only comparisons.
constexpr uint32_t kMaxThreeByteHeadBits = 16;
#ifndef VXBITS
#define VXBITS 14
#endif
constexpr uint32_t kMaxTierHeadBits = VXBITS;
constexpr uint32_t kMinHeadBits = 10;
constexpr uint32_t kWindowMask = kWindowSize - 1;

uint64_t Load64(const uint8_t* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

uint32_t Load32(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The number of equal leading bytes of a and b, at most `limit`.
uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t length = 0;
    while (length + 8 <= limit) {
        const uint64_t difference = Load64(a + length) ^ Load64(b + length);
        if (difference != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return length + static_cast<uint32_t>(std::countr_zero(difference)) / 8;
            } else {
                return length + static_cast<uint32_t>(std::countl_zero(difference)) / 8;
            }
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length]) {
        ++length;
    }
    return length;
}

// The command size for a copy from `offset` + 1 back, and for a copy of `length` bytes; a match needs the
// larger of the two.
uint32_t OffsetCost(uint32_t offset) {
    return offset < 1024 ? 2 : (offset < 16384 ? 3 : 4);
}

uint32_t LengthCost(uint32_t length) {
    return length <= 10 ? 2 : (length <= 67 ? 3 : 4);
}

// The length of the run of one byte that ends the first `need` bytes at `here`.
uint32_t TailRun(const uint8_t* here, uint32_t need) {
    const uint8_t byte = here[need - 1];
    uint32_t start = need - 1;
    while (start > 0 && here[start - 1] == byte) {
        --start;
    }
    return need - start;
}

size_t Words(size_t bytes) {
    return (bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t);
}

} // namespace

static_assert(std::size(kTierLengths) == cMatchFinder::kTierCount);

cMatchFinder::cMatchFinder(const uint8_t* in, uint32_t length, bool everyPosition)
    : mIn(in), mLength(length), mEveryPosition(everyPosition) {}

bool cMatchFinder::Allocate() {
    // A short input needs neither a whole window of links nor wide heads.
    const uint32_t linkCount = std::clamp<uint32_t>(mLength, 1, kWindowSize);
    const uint32_t bits = static_cast<uint32_t>(std::bit_width(linkCount - 1));
    const uint32_t threeByteBits = std::clamp(bits, kMinHeadBits, kMaxThreeByteHeadBits);
    const uint32_t tierBits = std::clamp(bits, kMinHeadBits, kMaxTierHeadBits);
    mHeadMask3 = (1u << threeByteBits) - 1;
    mHeadShift32 = 32 - tierBits;
    mHeadShift64 = 64 - tierBits;
    size_t words = 0;
    for (uint32_t t = 0; t < kTierCount; ++t) {
        const size_t headCount = size_t{1} << (t == 0 ? threeByteBits : tierBits);
        words += Words(headCount * sizeof(uint32_t)) + Words(linkCount * sizeof(uint32_t));
    }
    mTables.reset(new (std::nothrow) uint64_t[words]);
    if (!mTables) {
        return false;
    }
    uint64_t* next = mTables.get();
    for (uint32_t t = 0; t < kTierCount; ++t) {
        cTier& tier = mTiers[t];
        const size_t headCount = size_t{1} << (t == 0 ? threeByteBits : tierBits);
        tier.length = kTierLengths[t];
        tier.heads = reinterpret_cast<uint32_t*>(next);
        std::fill_n(tier.heads, headCount, kNoPosition);
        next += Words(headCount * sizeof(uint32_t));
        tier.links = reinterpret_cast<uint32_t*>(next);
        next += Words(linkCount * sizeof(uint32_t));
    }
    return true;
}

template <uint32_t kTier> uint32_t cMatchFinder::TierHash(const uint8_t* bytes) const {
    constexpr uint32_t kLength = kTierLengths[kTier];
    // Every load lies inside the piece.
    if constexpr (kLength == 3) {
        // The three-byte hash of the format's own search tables.
        return (((uint32_t{bytes[0]} << 8) | bytes[2]) ^ (uint32_t{bytes[1]} << 4)) & mHeadMask3;
    } else if constexpr (kLength == 4) {
        return (Load32(bytes) * 0x9E3779B1u) >> mHeadShift32;
    } else if constexpr (kLength == 8) {
        return static_cast<uint32_t>((Load64(bytes) * 0x9E3779B97F4A7C15ull) >> mHeadShift64);
    } else if constexpr (kLength == 16) {
        const uint64_t key = Load64(bytes) * 0x9E3779B97F4A7C15ull ^ Load64(bytes + 8) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<uint32_t>(key >> mHeadShift64);
    } else {
        static_assert(kLength == 32);
        const uint64_t key = Load64(bytes) * 0x9E3779B97F4A7C15ull ^ Load64(bytes + 12) * 0xC2B2AE3D27D4EB4Full ^
                             Load64(bytes + 24) * 0x165667B19E3779F9ull;
        return static_cast<uint32_t>(key >> mHeadShift64);
    }
}

template <size_t... kTiers>
uint32_t cMatchFinder::HashOf(uint32_t tier, uint32_t position, std::index_sequence<kTiers...>) const {
    uint32_t hash = 0;
    ((tier == kTiers ? (hash = TierHash<kTiers>(mIn + position), true) : false) || ...);
    return hash;
}

uint32_t cMatchFinder::Hash(uint32_t tier, uint32_t position) const {
    return HashOf(tier, position, std::make_index_sequence<kTierCount>());
}

template <size_t... kTiers> void cMatchFinder::EnterAll(uint32_t position, std::index_sequence<kTiers...>) {
    // A position with fewer bytes left than a piece is never looked for in that piece's chain: every later
    // position has even fewer.
    const uint32_t left = mLength - position;
    const uint32_t slot = position & kWindowMask;
    auto enter = [&](auto tierIndex) {
        constexpr uint32_t kTier = decltype(tierIndex)::value;
        if (left < kTierLengths[kTier]) {
            return false;
        }
        const cTier& tier = mTiers[kTier];
        const uint32_t hash = TierHash<kTier>(mIn + position);
        tier.links[slot] = tier.heads[hash];
        tier.heads[hash] = position;
        return true;
    };
    (enter(std::integral_constant<uint32_t, kTiers>()) && ...);
}

void cMatchFinder::Enter(uint32_t position) {
    EnterAll(position, std::make_index_sequence<kTierCount>());
}

uint32_t cMatchFinder::Link(const cTier& tier, uint32_t entry) const {
    return tier.links[entry & kWindowMask];
}

// The needed bytes of the searched position end in a run of one byte from `shift` on, the chain's piece lies
// inside that run, and `candidate` matches `length` bytes (shift + piece <= length < need), so its own run
// ends there. Any position less than need - length before it would end that run inside the needed bytes
// too, so the walk goes on from the first position at least that far back: its entry itself when the
// piece is there, else the entry before the start of the candidate's run.
uint32_t cMatchFinder::SkipRun(const cTier& tier, uint32_t shift, uint32_t candidate, uint32_t length, uint32_t need,
                              uint32_t limit) const {
    if (candidate + length < need + limit) {
        return kNoPosition;
    }
    const uint32_t target = candidate + length - need + shift;
    const uint32_t entry = candidate + shift;
    if (MatchLength(mIn + target, mIn + entry, tier.length) == tier.length) {
        return target;
    }
    const uint8_t byte = mIn[entry];
    uint32_t start = entry;
    while (start > target + 1 && mIn[start - 1] == byte) {
        --start;
    }
    return Link(tier, start);
}

bool cMatchFinder::Find(uint32_t position, cMatch& match) const {
    const uint32_t maxLength = std::min(mLength - position, kMaxMatchLength);
    if (maxLength < 3) {
        return false;
    }
    // The farthest usable candidate is 131,071 back; a position at or above `limit` still has its own
    // links, as no position 131,072 later has been entered yet.
    const uint32_t limit = position > kWindowSize - 1 ? position - (kWindowSize - 1) : 0;
    const uint8_t* here = mIn + position;
    uint32_t bestLength = 2;
    uint32_t bestSaving = 0;
    uint32_t bestCandidate = kNoPosition;
    // The walk follows one tier's chain from the entry for `position + shift`; each entry stands for the
    // candidate `shift` before it, so the chain stays sorted nearest first.
    uint32_t tierIndex = 0;
    uint32_t shift = 0;
    const cTier* tier = &mTiers[0];
    uint32_t entry = tier->heads[Hash(0, position)];
    // The chain wanted for the current `need`.
    uint32_t plannedNeed = 0;
    uint32_t wantedTier = 0;
    uint32_t wantedShift = 0;
    bool skipRuns = false;
    while (entry != kNoPosition && entry >= limit + shift) {
        const uint32_t candidate = entry - shift;
        const uint32_t offset = position - candidate - 1;
        const uint32_t offsetCost = OffsetCost(offset);
        // A candidate wins only with a longer match and a strictly greater saving; farther candidates cost
        // at least as much, so once no length can do that the walk is over.
        const uint32_t need = std::max(bestLength + 1, bestSaving + offsetCost + 1);
        if (need > maxLength) {
            break;
        }
        if (need != plannedNeed) {
            // The longest piece inside the needed bytes is the best filter. When every position is entered,
            // the piece may lie anywhere in them: the one ending at the last needed byte is better still (the
            // best so far differs there), but when the needed bytes end in a long run of one byte, every
            // piece there looks alike, and a piece at the run's start lets the walk skip whole runs.
            plannedNeed = need;
            const uint32_t run = mEveryPosition ? TailRun(here, need) : 0;
            skipRuns = run >= kTierLengths[1];
            const uint32_t span = skipRuns ? run : need;
            wantedTier = 0;
            while (wantedTier + 1 < kTierCount && kTierLengths[wantedTier + 1] <= span) {
                ++wantedTier;
            }
            wantedShift = mEveryPosition ? need - (skipRuns ? run : kTierLengths[wantedTier]) : 0;
        }
        if (wantedTier != tierIndex || wantedShift != shift) {
            // An entry stands for a candidate only when it lies before `position`; until then a longer
            // piece at the start of the needed bytes is the next best.
            uint32_t nextTier = wantedTier;
            uint32_t nextShift = wantedShift;
            if (candidate + wantedShift >= position) {
                nextTier = std::max(tierIndex, wantedTier);
                nextShift = wantedTier > tierIndex ? 0 : shift;
            }
            if (nextTier != tierIndex || nextShift != shift) {
                const cTier* next = &mTiers[nextTier];
                uint32_t nextEntry = nextShift == 0 && bestCandidate != kNoPosition && bestLength >= next->length
                                         ? Link(*next, bestCandidate)
                                         : next->heads[Hash(nextTier, position + nextShift)];
                // Candidates nearer than this one are done: walked already, or too short to win.
                while (nextEntry != kNoPosition && nextEntry > candidate + nextShift) {
                    nextEntry = Link(*next, nextEntry);
                }
                tierIndex = nextTier;
                tier = next;
                shift = nextShift;
                entry = nextEntry;
                continue;
            }
        }
        const uint8_t* there = mIn + candidate;
        const bool skipping = skipRuns && shift == wantedShift && tierIndex == wantedTier;
        // Cheap rejection: a winner shares the first and the last of the needed bytes.
        if (!skipping && (need >= 4 ? (Load32(here + need - 4) != Load32(there + need - 4) ||
                                       Load32(here) != Load32(there))
                                    : here[2] != there[2])) {
            entry = Link(*tier, entry);
            continue;
        }
        const uint32_t length = MatchLength(here, there, maxLength);
        if (length >= need) {
            const uint32_t cost = std::max(offsetCost, LengthCost(length));
            if (length - cost > bestSaving) {
                bestLength = length;
                bestSaving = length - cost;
                bestCandidate = candidate;
                match.length = length;
                match.cost = cost;
                match.offset = offset;
                if (length == maxLength) {
                    break;
                }
            }
        } else if (skipping && length >= shift + tier->length) {
            entry = SkipRun(*tier, shift, candidate, length, need, limit);
            continue;
        }
        entry = Link(*tier, entry);
    }
    return bestCandidate != kNoPosition;
}

} // namespace nKJFastCompress
