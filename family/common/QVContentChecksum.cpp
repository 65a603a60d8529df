#include "family/common/QVContentChecksum.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceKey.h"

namespace {

using tRegister = unsigned __int128;

constexpr tRegister kGenerator = (tRegister(0xA000002800000000ull) << 64) | tRegister(0x0000000000000001ull);

// Eight tables: table[k][b] is the register change of byte b followed by k zero bytes, so that eight
// input bytes are folded in with one lookup each instead of eight dependent steps.
struct tTables {
    std::array<std::array<tRegister, 256>, 8> table;
};

const tTables& Tables() {
    static const tTables sTables = [] {
        tTables tables{};
        for (uint32_t i = 0; i < 256; ++i) {
            tRegister value = tRegister(i) << 120;
            for (int bit = 0; bit < 8; ++bit) {
                const bool carry = (value >> 127) != 0;
                value <<= 1;
                if (carry) {
                    value ^= kGenerator;
                }
            }
            tables.table[0][i] = value;
        }
        for (uint32_t k = 1; k < 8; ++k) {
            for (uint32_t i = 0; i < 256; ++i) {
                const tRegister previous = tables.table[k - 1][i];
                tables.table[k][i] = (previous << 8) ^ tables.table[0][uint32_t(previous >> 120)];
            }
        }
        return tables;
    }();
    return sTables;
}

tRegister Load(const cQVCrc128& crc) {
    tRegister value = 0;
    for (uint8_t byte : crc.bytes) {
        value = (value << 8) | byte;
    }
    return value;
}

void Store(tRegister value, cQVCrc128& crc) {
    for (int i = 15; i >= 0; --i) {
        crc.bytes[size_t(i)] = uint8_t(value);
        value >>= 8;
    }
}

} // namespace

namespace nQVContentChecksum {

void AddData(cQVCrc128& crc, const void* data, uint32_t length, bool continuing) {
    const auto& table = Tables().table;
    tRegister reg = continuing ? Load(crc) : ~tRegister(0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Eight bytes at a time: the top eight register bytes meet the input bytes, the rest shifts on.
    while (length >= 8) {
        const uint64_t top = uint64_t(reg >> 64);
        uint64_t in = 0;
        for (int i = 0; i < 8; ++i) {
            in = (in << 8) | bytes[i];
        }
        const uint64_t mixed = top ^ in;
        reg = (reg << 64) ^ table[7][(mixed >> 56) & 0xFF] ^ table[6][(mixed >> 48) & 0xFF] ^
              table[5][(mixed >> 40) & 0xFF] ^ table[4][(mixed >> 32) & 0xFF] ^
              table[3][(mixed >> 24) & 0xFF] ^ table[2][(mixed >> 16) & 0xFF] ^
              table[1][(mixed >> 8) & 0xFF] ^ table[0][mixed & 0xFF];
        bytes += 8;
        length -= 8;
    }
    while (length-- > 0) {
        reg = (reg << 8) ^ table[0][uint32_t(reg >> 120) ^ *bytes++];
    }
    Store(reg, crc);
}

bool ComputeForSegment(cIVXPersistDBSegment* segment, cQVCrc128& out) {
    if (segment == nullptr) {
        return false;
    }
    cVXPersistResourceKeyList keys;
    segment->GetResourceKeyList(&keys, nullptr);
    std::vector<cVXPersistResourceKey> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const cVXPersistResourceKey& a, const cVXPersistResourceKey& b) {
                  return std::tie(a.type, a.group, a.instance, a.resource) <
                         std::tie(b.type, b.group, b.instance, b.resource);
              });
    cQVCrc128 crc;
    AddData(crc, nullptr, 0, false);
    std::vector<uint8_t> buffer(2048);
    for (const cVXPersistResourceKey& key : sorted) {
        const uint32_t size = segment->GetRecordSize(key);
        if (size > buffer.size()) {
            buffer.resize(size);
        }
        uint32_t read = size;
        segment->ReadRecord(key, buffer.data(), read);
        if (read != size) {
            return false;
        }
        AddData(crc, buffer.data(), read, true);
    }
    out = crc;
    return true;
}

} // namespace nQVContentChecksum
