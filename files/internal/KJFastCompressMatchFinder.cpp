#include "files/internal/KJFastCompressMatchFinder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "files/internal/KJFastCompressFormat.h"

namespace nKJFastCompress {
namespace {

// The pieces' lengths; the first is the three-byte chain every search starts from.
constexpr uint32_t kTierLengths[] = {3, 5, 12};
// Head tables grow with the input up to these sizes; small ones stay in the cache, and their collisions
// cost only comparisons. The three-byte chain is walked at every search, so its table has about twice as
// many heads as the input has positions, and with 32-bit positions always 18 bits (see TierHash).
constexpr uint32_t kMaxThreeByteHeadBits = 16;
constexpr uint32_t kWideThreeByteHeadBits = 18;
constexpr uint32_t kMaxTierHeadBits = 16;
// The full search over 32-bit positions walks the five-byte chain the most, and on noisy binary data half
// of its entries were collisions at 16 bits. (The first entry stands for the three-byte chain.)
constexpr uint32_t kFullWideTierHeadBits[] = {kWideThreeByteHeadBits, 17, 16};
constexpr uint32_t kMinHeadBits = 10;
constexpr uint32_t kWindowMask = kWindowSize - 1;
// A better chain is taken only after a few entries of the current one: most chains end sooner, and the
// switch costs a look-up of its own.
constexpr uint32_t kSwitchAfter = 3;
// The entries of the longest chain looked at for a first candidate; beyond them it is mostly collisions.
constexpr uint32_t kProbeTries = 2;
// The shortest piece looked at so: the three-byte chain is where the walk starts anyway.
constexpr uint32_t kLowestProbe = 1;
// A switch goes back along the better chain to the current candidate. When more than this many of its
// entries lie nearer, its piece is common there and filters little better, and the walk stays on its chain.
// (The small tables of 16-bit positions keep their chains short.)
constexpr uint32_t kMaxRewalk = 8;
// The longest chain is reviewed this often, and kept (or started again) while at least one search in this
// many wanted it.
constexpr uint32_t kReviewPeriod = 32768;
constexpr uint32_t kSearchesPerLongestWanted = 32;
constexpr uint32_t kNever = std::numeric_limits<uint32_t>::max();
// Whether a position entered may lie too near the end of the input for the longer pieces.
constexpr bool kMayBeNearEnd = true;
constexpr bool kFarFromEnd = false;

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

// Whether the `length` bytes at a and b are equal, for 4 to 16 bytes (a piece of a longer chain).
bool PieceEqual(const uint8_t* a, const uint8_t* b, uint32_t length) {
    if (length >= 8) {
        return Load64(a) == Load64(b) && Load64(a + length - 8) == Load64(b + length - 8);
    }
    return Load32(a) == Load32(b) && Load32(a + length - 4) == Load32(b + length - 4);
}

// The command size for a copy from `offset` + 1 back, and for a copy of `length` bytes; a match needs the
// larger of the two.
uint32_t OffsetCost(uint32_t offset) {
    return offset < 1024 ? 2 : (offset < 16384 ? 3 : 4);
}

uint32_t LengthCost(uint32_t length) {
    return length <= 10 ? 2 : (length <= 67 ? 3 : 4);
}

// Follows the runs of equal bytes at the searched position, so that the run ending the needed bytes is
// known as they grow; each byte is looked at once per search.
class cRunScanner {
public:
    explicit cRunScanner(const uint8_t* here) : mHere(here) {}

    // The length of the run of one byte that ends the first `count` bytes; `count` never decreases.
    uint32_t TailRun(uint32_t count) {
        while (mScanned < count) {
            // Bytes equal to their predecessor continue the run; the first that differs starts a new one.
            const uint32_t same = MatchLength(mHere + mScanned, mHere + mScanned - 1, count - mScanned);
            mScanned += same;
            if (mScanned < count) {
                mRunStart = mScanned;
                ++mScanned;
            }
        }
        return count - mRunStart;
    }

private:
    const uint8_t* mHere;
    uint32_t mScanned = 1;
    uint32_t mRunStart = 0;
};

} // namespace

static_assert(std::size(kTierLengths) == cMatchFinder<uint32_t, true>::kTierCount);
static_assert(cMatchFinder<uint16_t, true>::kTierCount <= cMatchFinder<uint32_t, true>::kTierCount);
// The piece comparisons and hashes handle 4 to 16 bytes; a run as long as the second piece is found by
// comparing one byte shorter.
static_assert(kTierLengths[1] >= 5 && kTierLengths[std::size(kTierLengths) - 1] <= 16);

template <typename tIndex, bool kEveryPosition>
cMatchFinder<tIndex, kEveryPosition>::cMatchFinder(const uint8_t* in, uint32_t length)
    : mIn(in), mLength(length) {}

template <typename tIndex, bool kEveryPosition> bool cMatchFinder<tIndex, kEveryPosition>::Allocate() {
    // A short input needs neither a whole window of links nor wide heads.
    const uint32_t linkCount = std::clamp<uint32_t>(mLength, 1, kWindowSize);
    const uint32_t bits = static_cast<uint32_t>(std::bit_width(linkCount - 1));
    constexpr bool kFullWide = kEveryPosition && sizeof(tIndex) > sizeof(uint16_t);
    const uint32_t threeByteBits = sizeof(tIndex) > sizeof(uint16_t)
                                       ? kWideThreeByteHeadBits
                                       : std::clamp(bits + 1, kMinHeadBits, kMaxThreeByteHeadBits);
    const uint32_t tierBits = std::clamp(bits, kMinHeadBits, kMaxTierHeadBits);
    mHeadMask3 = (1u << threeByteBits) - 1;
    mNextReview = kLongestOnDemand ? kReviewPeriod : kNever;
    size_t total = 0;
    uint32_t headBits[kTierCount];
    for (uint32_t t = 0; t < kTierCount; ++t) {
        headBits[t] = t == 0 ? threeByteBits : (kFullWide ? kFullWideTierHeadBits[t] : tierBits);
        total += (size_t{1} << headBits[t]) + linkCount;
    }
    mTables.reset(new (std::nothrow) tIndex[total]);
    if (!mTables) {
        return false;
    }
    tIndex* next = mTables.get();
    for (uint32_t t = 0; t < kTierCount; ++t) {
        cTier& tier = mTiers[t];
        const size_t headCount = size_t{1} << headBits[t];
        tier.length = kTierLengths[t];
        tier.headShift64 = 64 - headBits[t];
        tier.heads = next;
        std::fill_n(tier.heads, headCount, static_cast<tIndex>(kNoPosition));
        tier.links = next + headCount;
        next = tier.links + linkCount;
    }
    return true;
}

template <typename tIndex, bool kEveryPosition>
template <uint32_t kTier>
uint32_t cMatchFinder<tIndex, kEveryPosition>::TierHash(const uint8_t* bytes) const {
    constexpr uint32_t kLength = kTierLengths[kTier];
    // Every load lies inside the piece.
    if constexpr (kLength == 3) {
        // The chain must hold every position sharing the three bytes, and any function of them will do.
        // The format's own search hash suits 16-bit tables. Larger inputs hold more distinct triples, and
        // on binary data that hash folds many of them together, so with 32-bit positions the bytes are
        // spread over 18 bits instead.
        if constexpr (sizeof(tIndex) > sizeof(uint16_t)) {
            return (uint32_t{bytes[0]} << 10) ^ (uint32_t{bytes[1]} << 5) ^ bytes[2];
        } else {
            return (((uint32_t{bytes[0]} << 8) | bytes[2]) ^ (uint32_t{bytes[1]} << 4)) & mHeadMask3;
        }
    } else if constexpr (kLength <= 8) {
        static_assert(kLength >= 5);
        const uint64_t key = Load32(bytes) | (uint64_t{Load32(bytes + kLength - 4)} << 32);
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> mTiers[kTier].headShift64);
    } else {
        static_assert(kLength <= 16);
        const uint64_t key =
            Load64(bytes) * 0x9E3779B97F4A7C15ull ^ Load64(bytes + kLength - 8) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<uint32_t>(key >> mTiers[kTier].headShift64);
    }
}

template <typename tIndex, bool kEveryPosition>
template <size_t... kTiers>
uint32_t cMatchFinder<tIndex, kEveryPosition>::HashOf(uint32_t tier, uint32_t position,
                                                      std::index_sequence<kTiers...>) const {
    uint32_t hash = 0;
    static_cast<void>(((tier == kTiers ? (hash = TierHash<kTiers>(mIn + position), true) : false) || ...));
    return hash;
}

template <typename tIndex, bool kEveryPosition>
template <uint32_t kTiers>
uint32_t cMatchFinder<tIndex, kEveryPosition>::Hash(uint32_t tier, uint32_t position) const {
    return HashOf(tier, position, std::make_index_sequence<kTiers>());
}

template <typename tIndex, bool kEveryPosition>
template <bool kNearEnd, size_t... kTiers>
void cMatchFinder<tIndex, kEveryPosition>::EnterAll(uint32_t position, std::index_sequence<kTiers...>) {
    // A position with fewer bytes left than a piece is never looked for in that piece's chain: every later
    // position has even fewer.
    const uint32_t left = mLength - position;
    const uint32_t slot = position & kWindowMask;
    auto enter = [&](auto tierIndex) {
        constexpr uint32_t kTier = decltype(tierIndex)::value;
        if (kNearEnd && left < kTierLengths[kTier]) {
            return false;
        }
        const cTier& tier = mTiers[kTier];
        const uint32_t hash = TierHash<kTier>(mIn + position);
        tier.links[slot] = tier.heads[hash];
        tier.heads[hash] = static_cast<tIndex>(position);
        return true;
    };
    static_cast<void>((enter(std::integral_constant<uint32_t, kTiers>()) && ...));
}

// Turns the longest chain on or off for the positions from `position` on. Once on again it holds the whole
// window of the positions searched a window later; its older entries lie below that window and end the walk.
template <typename tIndex, bool kEveryPosition>
void cMatchFinder<tIndex, kEveryPosition>::Review(uint32_t position) {
    if (mSearches != 0) {
        const bool wanted = mLongestWanted * kSearchesPerLongestWanted >= mSearches;
        if (wanted && !mLongestEntered) {
            mLongestEntered = true;
            mLongestFrom = position + (kWindowSize - 1);
        } else if (!wanted && mLongestEntered) {
            mLongestEntered = false;
            mLongestFrom = kNever;
        }
    }
    mSearches = 0;
    mLongestWanted = 0;
    mNextReview = position + kReviewPeriod;
}

template <typename tIndex, bool kEveryPosition>
void cMatchFinder<tIndex, kEveryPosition>::Enter(uint32_t position) {
    if (kLongestOnDemand && position >= mNextReview) {
        Review(position);
    }
    if (!kLongestOnDemand || mLongestEntered) {
        EnterAll<kMayBeNearEnd>(position, std::make_index_sequence<kTierCount>());
    } else {
        EnterAll<kMayBeNearEnd>(position, std::make_index_sequence<kTierCount - 1>());
    }
}

template <typename tIndex, bool kEveryPosition>
template <uint32_t kTiers>
void cMatchFinder<tIndex, kEveryPosition>::EnterRange(uint32_t first, uint32_t end) {
    // Every piece fits at the positions before the last piece's length from the end, so only the last few
    // positions of the input need the check.
    const uint32_t longest = kTierLengths[kTierCount - 1];
    const uint32_t unchecked = mLength >= longest ? std::min(end, mLength - longest + 1) : 0;
    uint32_t position = first;
    for (; position < unchecked; ++position) {
        EnterAll<kFarFromEnd>(position, std::make_index_sequence<kTiers>());
    }
    for (; position < end; ++position) {
        EnterAll<kMayBeNearEnd>(position, std::make_index_sequence<kTiers>());
    }
}

template <typename tIndex, bool kEveryPosition>
void cMatchFinder<tIndex, kEveryPosition>::Enter(uint32_t first, uint32_t count) {
    if (kLongestOnDemand && first >= mNextReview) {
        Review(first);
    }
    if (!kLongestOnDemand || mLongestEntered) {
        EnterRange<kTierCount>(first, first + count);
    } else {
        EnterRange<kTierCount - 1>(first, first + count);
    }
}

template <typename tIndex, bool kEveryPosition>
uint32_t cMatchFinder<tIndex, kEveryPosition>::Link(const cTier& tier, uint32_t entry) const {
    return tier.links[entry & kWindowMask];
}

// The first position of the run of `byte` that holds `entry`, or none when the run starts below `floor`.
template <typename tIndex, bool kEveryPosition>
uint32_t cMatchFinder<tIndex, kEveryPosition>::RunStart(uint32_t entry, uint8_t byte, uint32_t floor) const {
    const uint64_t pattern = uint64_t{byte} * 0x0101010101010101ull;
    uint32_t start = entry;
    while (start >= floor + 8) {
        const uint64_t difference = Load64(mIn + start - 8) ^ pattern;
        if (difference != 0) {
            // The bytes nearest `start` are the run's; the first that differs lies above the floor.
            if constexpr (std::endian::native == std::endian::little) {
                return start - static_cast<uint32_t>(std::countl_zero(difference)) / 8;
            } else {
                return start - static_cast<uint32_t>(std::countr_zero(difference)) / 8;
            }
        }
        start -= 8;
    }
    while (start > floor && mIn[start - 1] == byte) {
        --start;
    }
    return start > floor || mIn[start - 1] != byte ? start : kNoPosition;
}

// The needed bytes of the searched position end in a run of one byte from `shift` on, the chain's piece lies
// inside that run, and `candidate` matches `length` bytes (shift + piece <= length < need), so its own run
// ends there. Any position less than need - length before it would end that run inside the needed bytes
// too, so the walk goes on from the first position at least that far back: its entry itself when the
// piece is there, else the entry before the start of the candidate's run.
template <typename tIndex, bool kEveryPosition>
uint32_t cMatchFinder<tIndex, kEveryPosition>::SkipRun(const cTier& tier, uint32_t shift, uint32_t candidate,
                                                       uint32_t length, uint32_t need, uint32_t limit) const {
    if (candidate + length < need + limit) {
        return kNoPosition;
    }
    const uint32_t target = candidate + length - need + shift;
    const uint32_t entry = candidate + shift;
    if (PieceEqual(mIn + target, mIn + entry, tier.length)) {
        return target;
    }
    const uint8_t byte = mIn[entry];
    uint32_t start = entry;
    while (start > target + 1 && mIn[start - 1] == byte) {
        --start;
    }
    return Link(tier, start);
}

template <typename tIndex, bool kEveryPosition>
bool cMatchFinder<tIndex, kEveryPosition>::Find(uint32_t position, cMatch& match) const {
    if constexpr (kLongestOnDemand) {
        // Without the longest chain the search is compiled for the others alone.
        if (position < mLongestFrom) {
            return FindIn<kTierCount - 1>(position, match);
        }
    }
    return FindIn<kTierCount>(position, match);
}

// The search over the first `kTiers` chains, which hold every candidate of the window.
template <typename tIndex, bool kEveryPosition>
template <uint32_t kTiers>
bool cMatchFinder<tIndex, kEveryPosition>::FindIn(uint32_t position, cMatch& match) const {
    const uint32_t maxLength = std::min(mLength - position, kMaxMatchLength);
    if (maxLength < 3) {
        return false;
    }
    if constexpr (kLongestOnDemand) {
        ++mSearches;
    }
    bool longestCounted = false;
    // The farthest usable candidate is 131,071 back; a position at or above `limit` still has its own
    // links, as no position 131,072 later has been entered yet.
    const uint32_t limit = position > kWindowSize - 1 ? position - (kWindowSize - 1) : 0;
    const uint8_t* here = mIn + position;
    // The farthest candidate of each offset cost, 2 to 4.
    const uint32_t bandFloors[] = {std::max(position >= 1024 ? position - 1024 : 0, limit),
                                   std::max(position >= 16384 ? position - 16384 : 0, limit), limit};
    uint32_t bestLength = 2;
    uint32_t bestSaving = 0;
    bool found = false;
    uint32_t bestCandidate = 0;
    const auto take = [&](uint32_t length, uint32_t cost, uint32_t candidate) {
        bestLength = length;
        bestSaving = length - cost;
        bestCandidate = candidate;
        found = true;
        match = {length, cost, position - candidate - 1};
    };
    // The walk follows one tier's chain from the entry for `position + shift`; each entry stands for the
    // candidate `shift` before it, so the chain stays sorted nearest first.
    uint32_t tierIndex = 0;
    uint32_t shift = 0;
    const cTier* tier = &mTiers[0];
    uint32_t entry = kNoPosition;
    uint32_t walked = 0;
    if constexpr (kEveryPosition && kTiers > 2) {
        // The result is the nearest of the greatest savings, so the walk may start from the nearest candidate
        // sharing a longer piece when no nearer one can save as much: a match shorter than the piece saves
        // at most its length minus the cost of that length. The longest piece is tried first, then the
        // shorter ones. Data with matches too short for the longest chain gains nothing from these looks, and
        // the quick search's chains hold too few positions for them to pay.
        for (uint32_t probed = kTiers - 1; probed >= kLowestProbe && !found; --probed) {
            const cTier& piece = mTiers[probed];
            if (maxLength < piece.length) {
                continue;
            }
            const uint32_t shorter = piece.length - 1;
            const uint32_t shorterSaving = shorter - LengthCost(shorter);
            uint32_t probe = piece.heads[Hash<kTiers>(probed, position)];
            for (uint32_t tries = 0; tries < kProbeTries && probe != kNoPosition && probe >= limit; ++tries) {
                const uint32_t length = MatchLength(here, mIn + probe, maxLength);
                if (length >= piece.length) {
                    const uint32_t offset = position - probe - 1;
                    const uint32_t cost = std::max(OffsetCost(offset), LengthCost(length));
                    if (length - cost > shorterSaving) {
                        take(length, cost, probe);
                        if (kLongestOnDemand && probed == kTierCount - 1) {
                            longestCounted = true;
                            ++mLongestWanted;
                        }
                        if (length == maxLength) {
                            return true;
                        }
                        tierIndex = probed;
                        tier = &piece;
                        entry = Link(piece, probe);
                    }
                    break;
                }
                probe = Link(piece, probe);
            }
        }
    }
    if (!found) {
        entry = tier->heads[Hash<kTiers>(0, position)];
    }
    // The chain wanted for the current `need`.
    uint32_t plannedNeed = 0;
    uint32_t plannedLength = 0;
    uint32_t wantedTier = 0;
    uint32_t wantedShift = 0;
    bool runPiece = false;
    cRunScanner runs(here);
    while (entry != kNoPosition && entry >= limit + shift) {
        const uint32_t candidate = entry - shift;
        const uint32_t offsetCost = OffsetCost(position - candidate - 1);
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
            // Only a run as long as the second piece counts: its last bytes then equal their neighbours.
            // Most needed bytes end in none, and the run's length is scanned for only when they do.
            const uint32_t shortest = kTierLengths[1];
            const bool inRun = kEveryPosition && need >= shortest &&
                               PieceEqual(here + need - shortest, here + need - shortest + 1, shortest - 1);
            const uint32_t run = inRun ? runs.TailRun(need) : 0;
            const uint32_t span = inRun ? run : need;
            uint32_t tierFor = 0;
            while (tierFor + 1 < kTiers && kTierLengths[tierFor + 1] <= span) {
                ++tierFor;
            }
            if (kLongestOnDemand && !longestCounted && span >= kTierLengths[kTierCount - 1]) {
                longestCounted = true;
                ++mLongestWanted;
            }
            // A farther band alone raises `need` by a byte or two; the chain in use stays good enough.
            const bool sameBest = bestLength == plannedLength;
            plannedLength = bestLength;
            if (!sameBest || tierFor != wantedTier || inRun != runPiece ||
                (inRun && run < need - wantedShift)) {
                wantedTier = tierFor;
                wantedShift = kEveryPosition ? need - (inRun ? run : kTierLengths[tierFor]) : 0;
                runPiece = inRun;
                if (kEveryPosition && (wantedTier != tierIndex || wantedShift != shift)) {
                    // The switch comes a few entries later; its chain's head is fetched meanwhile.
                    __builtin_prefetch(
                        &mTiers[wantedTier].heads[Hash<kTiers>(wantedTier, position + wantedShift)]);
                }
            }
        }
        const bool switchWanted = wantedTier != tierIndex || wantedShift != shift;
        if (switchWanted && walked >= kSwitchAfter) {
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
                // Candidates nearer than this one are done: walked already, or too short to win.
                const uint32_t target = candidate + nextShift;
                const uint32_t hash = Hash<kTiers>(nextTier, position + nextShift);
                uint32_t nextEntry;
                if (kEveryPosition && Hash<kTiers>(nextTier, target) == hash) {
                    // Every position is entered, so the target begins a piece of the chain itself.
                    nextEntry = target;
                } else {
                    nextEntry = nextShift == 0 && found && bestLength >= next->length
                                    ? Link(*next, bestCandidate)
                                    : next->heads[hash];
                    const bool runs =
                        runPiece && nextTier == wantedTier && nextShift == wantedShift && nextShift != 0;
                    if constexpr (sizeof(tIndex) > sizeof(uint16_t)) {
                        if (!runPiece) {
                            uint32_t rewalked = 0;
                            while (nextEntry != kNoPosition && nextEntry > target &&
                                   rewalked++ < kMaxRewalk) {
                                nextEntry = Link(*next, nextEntry);
                            }
                            if (nextEntry != kNoPosition && nextEntry > target) {
                                // Until the needed bytes change the walk stays here.
                                wantedTier = tierIndex;
                                wantedShift = shift;
                                continue;
                            }
                        }
                    }
                    while (nextEntry != kNoPosition && nextEntry > target) {
                        if (runs && mIn[nextEntry - 1] == here[nextShift] &&
                            PieceEqual(mIn + nextEntry, here + nextShift, next->length)) {
                            // Inside a run every position down to the target, or to the run's start, begins
                            // a piece of the chain. (An entry that only shares the piece's hash proves
                            // nothing about the positions before it.)
                            const uint32_t start = RunStart(nextEntry, here[nextShift], limit + nextShift);
                            if (start == kNoPosition || start <= target) {
                                nextEntry = start == kNoPosition ? kNoPosition : target;
                                break;
                            }
                            nextEntry = start;
                        }
                        nextEntry = Link(*next, nextEntry);
                    }
                }
                tierIndex = nextTier;
                tier = next;
                shift = nextShift;
                entry = nextEntry;
                walked = 0;
                continue;
            }
        }
        // Walk this chain while the candidates' band and so `need` stay the same, and until a wanted switch
        // is due.
        const uint32_t floor = bandFloors[offsetCost - 2] + shift;
        const bool skipping = runPiece && shift == wantedShift && tierIndex == wantedTier;
        uint32_t budget = switchWanted ? kSwitchAfter - walked : ~0u;
        const uint8_t runByte = here[shift];
        do {
            if (skipping && shift != 0 && mIn[entry - 1] == runByte &&
                PieceEqual(mIn + entry, here + shift, tier->length)) {
                // Inside an earlier run only the candidate whose own run starts `shift` bytes on can match
                // the byte before the run: go to that run's start, which begins a piece of this chain too.
                entry = RunStart(entry, runByte, limit + shift);
                ++walked;
                continue;
            }
            const uint32_t at = entry - shift;
            const uint8_t* there = mIn + at;
            // Cheap rejection: a winner shares the first and the last of the needed bytes.
            if (skipping || (need >= 4 ? Load32(here + need - 4) == Load32(there + need - 4) &&
                                             Load32(here) == Load32(there)
                                       : here[2] == there[2])) {
                const uint32_t length = MatchLength(here, there, maxLength);
                if (length >= need) {
                    const uint32_t cost = std::max(offsetCost, LengthCost(length));
                    if (length - cost > bestSaving) {
                        take(length, cost, at);
                        if (length == maxLength) {
                            return true;
                        }
                        entry = Link(*tier, entry);
                        ++walked;
                        break;
                    }
                } else if (skipping && length >= shift + tier->length) {
                    entry = SkipRun(*tier, shift, at, length, need, limit);
                    ++walked;
                    continue;
                }
            }
            entry = Link(*tier, entry);
            ++walked;
        } while (--budget != 0 && entry != kNoPosition && entry >= floor);
    }
    return found;
}

template class cMatchFinder<uint16_t, false>;
template class cMatchFinder<uint16_t, true>;
template class cMatchFinder<uint32_t, false>;
template class cMatchFinder<uint32_t, true>;

} // namespace nKJFastCompress
