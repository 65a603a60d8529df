#include "files/internal/KJFastCompressEncoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "files/KJByteOrder.h"
#include "files/internal/KJFastCompressFormat.h"

namespace nKJFastCompress {
namespace {

// The search visits every earlier position that shares the first three bytes with the current one, nearest
// first, and keeps the first of the best savings. Any chain that holds every such position gives the same
// result, so besides the three-byte chain the finder keeps chains of longer prefixes ("tiers"): once a match
// is found, only longer ones can win, and those all sit in the chain of a longer prefix, which is far
// shorter on repetitive data. Each tier's hash depends only on the bytes of its prefix, so a chain misses
// nothing; collisions only cost a comparison.
constexpr uint32_t kTierLengths[] = {3, 4, 6, 8, 12, 16, 24, 32, 64, 128, 256};
constexpr uint32_t kTierCount = sizeof(kTierLengths) / sizeof(kTierLengths[0]);
constexpr uint32_t kThreeByteHeads = 65536;
constexpr uint32_t kWindowMask = kWindowSize - 1;
constexpr uint32_t kNoPosition = ~0u;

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

// The command form a match of `length` bytes at `offset` (distance - 1) needs: 2, 3 or 4 bytes.
uint32_t OffsetCost(uint32_t offset) {
    return offset < 1024 ? 2 : (offset < 16384 ? 3 : 4);
}

uint32_t LengthCost(uint32_t length) {
    return length <= 10 ? 2 : (length <= 67 ? 3 : 4);
}

struct cMatch {
    uint32_t length = 0;
    uint32_t cost = 0;
    uint32_t offset = 0;
};

class cMatchFinder {
public:
    cMatchFinder(const uint8_t* in, uint32_t length) : mIn(in), mLength(length) {}

    bool Allocate();
    void Enter(uint32_t position);
    // The best match at `position`; false when no match saves a byte.
    bool Find(uint32_t position, cMatch& match) const;

private:
    struct cTier {
        uint32_t prefix;
        uint32_t shift;
        uint32_t* heads;
        uint32_t* links;
    };

    uint32_t Hash(const cTier& tier, uint32_t position) const;

    const uint8_t* mIn;
    uint32_t mLength;
    std::unique_ptr<uint32_t[]> mTables;
    cTier mTiers[kTierCount] = {};
};

bool cMatchFinder::Allocate() {
    // A short input needs neither a full window of links nor wide heads for the longer prefixes.
    const uint32_t linkCount = std::clamp<uint32_t>(mLength, 1, kWindowSize);
    const uint32_t headBits = std::clamp<uint32_t>(std::bit_width(linkCount - 1), 8, 17);
    const size_t tierHeads = size_t{1} << headBits;
    const size_t total = kThreeByteHeads + (kTierCount - 1) * tierHeads + kTierCount * size_t{linkCount};
    mTables.reset(new (std::nothrow) uint32_t[total]);
    if (!mTables) {
        return false;
    }
    uint32_t* next = mTables.get();
    for (uint32_t t = 0; t < kTierCount; ++t) {
        cTier& tier = mTiers[t];
        const size_t headCount = t == 0 ? kThreeByteHeads : tierHeads;
        tier.prefix = kTierLengths[t];
        tier.shift = 64 - headBits;
        tier.heads = next;
        std::fill_n(tier.heads, headCount, kNoPosition);
        tier.links = next + headCount;
        next = tier.links + linkCount;
    }
    return true;
}

uint32_t cMatchFinder::Hash(const cTier& tier, uint32_t position) const {
    const uint8_t* bytes = mIn + position;
    if (tier.prefix == 3) {
        // The three-byte hash of the stored format's own search tables.
        return ((uint32_t{bytes[0]} << 8) | bytes[2]) ^ (uint32_t{bytes[1]} << 4);
    }
    uint64_t key = 0;
    if (tier.prefix < 8) {
        if (mLength - position >= 8) {
            key = nKJByteOrder::LoadLittleEndian<uint64_t>(bytes) & ((uint64_t{1} << (8 * tier.prefix)) - 1);
        } else {
            for (uint32_t i = 0; i < tier.prefix; ++i) {
                key |= uint64_t{bytes[i]} << (8 * i);
            }
        }
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> tier.shift);
    }
    // Longer prefixes hash their first, middle and last eight bytes (all inside the prefix).
    key = Load64(bytes) * 0x9E3779B97F4A7C15ull;
    key ^= Load64(bytes + tier.prefix - 8) * 0xC2B2AE3D27D4EB4Full;
    if (tier.prefix > 16) {
        key ^= Load64(bytes + tier.prefix / 2 - 4) * 0x165667B19E3779F9ull;
    }
    return static_cast<uint32_t>(key >> tier.shift);
}

void cMatchFinder::Enter(uint32_t position) {
    // A position with fewer bytes left than a prefix is never searched for in that prefix's chain: every
    // later position has even fewer.
    for (const cTier& tier : mTiers) {
        if (position + tier.prefix > mLength) {
            break;
        }
        const uint32_t hash = Hash(tier, position);
        tier.links[position & kWindowMask] = tier.heads[hash];
        tier.heads[hash] = position;
    }
}

bool cMatchFinder::Find(uint32_t position, cMatch& match) const {
    const uint32_t maxLength = std::min(mLength - position, kMaxMatchLength);
    if (maxLength < 3) {
        return false;
    }
    // The farthest usable candidate is 131,071 back; a candidate at or above `limit` still has its own link,
    // as no position 131,072 later has been entered yet.
    const uint32_t limit = position > kWindowSize - 1 ? position - (kWindowSize - 1) : 0;
    const uint8_t* here = mIn + position;
    uint32_t bestLength = 2;
    uint32_t bestSaving = 0;
    uint32_t bestCandidate = kNoPosition;
    uint32_t tierIndex = 0;
    const cTier* tier = &mTiers[0];
    uint32_t candidate = tier->heads[Hash(*tier, position)];
    while (candidate != kNoPosition && candidate >= limit) {
        const uint32_t offset = position - candidate - 1;
        const uint32_t offsetCost = OffsetCost(offset);
        // A candidate wins only with a longer match and a strictly greater saving; farther candidates cost
        // at least as much, so once no length can do that the walk is over.
        const uint32_t need = std::max(bestLength + 1, bestSaving + offsetCost + 1);
        if (need > maxLength) {
            break;
        }
        if (tierIndex + 1 < kTierCount && kTierLengths[tierIndex + 1] <= need) {
            // Every candidate that can still win shares `need` bytes with this position: continue in the
            // chain of the longest prefix not above that, from the best match when it is in that chain.
            while (tierIndex + 1 < kTierCount && kTierLengths[tierIndex + 1] <= need) {
                ++tierIndex;
            }
            tier = &mTiers[tierIndex];
            uint32_t next = bestCandidate != kNoPosition && bestLength >= tier->prefix
                                ? tier->links[bestCandidate & kWindowMask]
                                : tier->heads[Hash(*tier, position)];
            // Positions nearer than `candidate` are done: either walked already or too short to win.
            while (next != kNoPosition && next > candidate) {
                next = tier->links[next & kWindowMask];
            }
            candidate = next;
            continue;
        }
        const uint8_t* there = mIn + candidate;
        // Cheap rejection: the last bytes a winner must share.
        if (need >= 4 ? Load32(here + need - 4) != Load32(there + need - 4) : here[2] != there[2]) {
            candidate = tier->links[candidate & kWindowMask];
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
        }
        candidate = tier->links[candidate & kWindowMask];
    }
    return bestCandidate != kNoPosition;
}

class cCommandWriter {
public:
    cCommandWriter(const uint8_t* in, uint8_t* out) : mIn(in), mOut(out), mNext(out) {}

    // Writes literal runs until at most 3 literals are pending.
    void FlushLiterals(uint32_t& start, uint32_t& count) {
        while (count > 3) {
            const uint32_t run = std::min(count & ~3u, kMaxLiteralRun);
            *mNext++ = static_cast<uint8_t>(kLiteralRun - 1 + run / 4);
            std::memcpy(mNext, mIn + start, run);
            mNext += run;
            start += run;
            count -= run;
        }
    }

    void Copy(const cMatch& match, uint32_t literalStart, uint32_t literalCount) {
        const uint32_t offset = match.offset;
        if (match.cost == 2) {
            *mNext++ = static_cast<uint8_t>(((offset >> 8) << 5) | ((match.length - 3) << 2) | literalCount);
            *mNext++ = static_cast<uint8_t>(offset);
        } else if (match.cost == 3) {
            *mNext++ = static_cast<uint8_t>(kMediumCopy | (match.length - 4));
            *mNext++ = static_cast<uint8_t>((literalCount << 6) | (offset >> 8));
            *mNext++ = static_cast<uint8_t>(offset);
        } else {
            const uint32_t length = match.length - 5;
            *mNext++ = static_cast<uint8_t>(kLongCopy | ((offset >> 16) << 4) | ((length >> 8) << 2) | literalCount);
            *mNext++ = static_cast<uint8_t>(offset >> 8);
            *mNext++ = static_cast<uint8_t>(offset);
            *mNext++ = static_cast<uint8_t>(length);
        }
        WriteLiterals(literalStart, literalCount);
    }

    void End(uint32_t literalStart, uint32_t literalCount) {
        *mNext++ = static_cast<uint8_t>(kEnd + literalCount);
        WriteLiterals(literalStart, literalCount);
    }

    uint32_t Written() const { return static_cast<uint32_t>(mNext - mOut); }

private:
    void WriteLiterals(uint32_t start, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            *mNext++ = mIn[start + i];
        }
    }

    const uint8_t* mIn;
    uint8_t* mOut;
    uint8_t* mNext;
};

} // namespace

uint32_t WriteCommands(const uint8_t* in, uint32_t length, uint8_t* out, bool quick) {
    cMatchFinder finder(in, length);
    if (!finder.Allocate()) {
        return 0;
    }
    cCommandWriter writer(in, out);
    uint32_t position = 0;
    uint32_t literalStart = 0;
    uint32_t literalCount = 0;
    cMatch match;
    while (position < length) {
        if (!finder.Find(position, match)) {
            finder.Enter(position);
            ++literalCount;
            ++position;
            continue;
        }
        writer.FlushLiterals(literalStart, literalCount);
        writer.Copy(match, literalStart, literalCount);
        const uint32_t entered = quick ? 1 : match.length;
        for (uint32_t i = 0; i < entered; ++i) {
            finder.Enter(position + i);
        }
        position += match.length;
        literalStart = position;
        literalCount = 0;
    }
    writer.FlushLiterals(literalStart, literalCount);
    writer.End(literalStart, literalCount);
    return writer.Written();
}

uint32_t WriteStream(const uint8_t* in, uint32_t length, uint8_t* out, bool quick) {
    if (length > kMaxUncompressedLength) {
        return 0;
    }
    const uint32_t commands = WriteCommands(in, length, out + kHeaderLength, quick);
    if (commands == 0) {
        return 0;
    }
    out[0] = kFlags;
    out[1] = kMarker;
    out[2] = static_cast<uint8_t>(length >> 16);
    out[3] = static_cast<uint8_t>(length >> 8);
    out[4] = static_cast<uint8_t>(length);
    return kHeaderLength + commands;
}

} // namespace nKJFastCompress
