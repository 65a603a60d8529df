/*
 * Sorts characters into classes through a 256-entry table and keeps copies of names that tables
 * can point at. The table is worked out at compile time, so lookups do not depend on the order in
 * which static objects are set up. The heap hands out pointers into blocks that never move or
 * grow, so a copied name keeps its address until Clear. Folding rewrites bytes in place, and
 * therefore belongs on copies whose bytes may be changed.
 */
#include "cmdparser/VXCommandParserNames.h"

#include <array>

namespace nVXCommandParser {

namespace {

constexpr std::array<uint8_t, 256> BuildCharInfoTable() {
    std::array<uint8_t, 256> table{};
    table['\t'] = table['\n'] = table['\r'] = table[' '] = kCharWhiteSpace;
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = kCharLetter;
        table[c + ('a' - 'A')] = kCharLetter;
    }
    for (int c = '0'; c <= '9'; ++c) {
        table[c] = kCharDigit;
    }
    return table;
}

constexpr std::array<uint8_t, 256> kTable = BuildCharInfoTable();

} // namespace

// Each VX_ROW gives eight entries, and the 32 rows fill all 256 in order.
const uint8_t kCharInfoTable[256] = {
#define VX_ROW(n) kTable[n], kTable[n + 1], kTable[n + 2], kTable[n + 3], kTable[n + 4], kTable[n + 5], \
                  kTable[n + 6], kTable[n + 7]
    VX_ROW(0),   VX_ROW(8),   VX_ROW(16),  VX_ROW(24),  VX_ROW(32),  VX_ROW(40),  VX_ROW(48),  VX_ROW(56),
    VX_ROW(64),  VX_ROW(72),  VX_ROW(80),  VX_ROW(88),  VX_ROW(96),  VX_ROW(104), VX_ROW(112), VX_ROW(120),
    VX_ROW(128), VX_ROW(136), VX_ROW(144), VX_ROW(152), VX_ROW(160), VX_ROW(168), VX_ROW(176), VX_ROW(184),
    VX_ROW(192), VX_ROW(200), VX_ROW(208), VX_ROW(216), VX_ROW(224), VX_ROW(232), VX_ROW(240), VX_ROW(248),
#undef VX_ROW
};

cSubString cSubStringHeap::Clone(const char* text, uint32_t length) {
    if (length == 0) {
        return cSubString(text == nullptr ? "" : text, 0);
    }
    if (length > kBlockSize) {
        // A name that fits no block gets one of its own, kept behind the newest so that the newest block's
        // free room is not lost.
        auto block = std::make_unique<char[]>(length);
        std::memcpy(block.get(), text, length);
        cSubString copy(block.get(), length);
        mBlocks.insert(mBlocks.empty() ? mBlocks.end() : mBlocks.end() - 1, std::move(block));
        // When the large block is the only one, it is also the last. Marking it full makes the
        // next short name start a regular block instead of writing here.
        if (mBlocks.size() == 1) {
            mUsed = kBlockSize;
        }
        return copy;
    }
    // With 6 bytes left, a name of 10 starts a new block and the 6 stay unused.
    if (kBlockSize - mUsed < length) {
        mBlocks.push_back(std::make_unique<char[]>(kBlockSize));
        mUsed = 0;
    }
    char* target = mBlocks.back().get() + mUsed;
    std::memcpy(target, text, length);
    mUsed += length;
    return cSubString(target, length);
}

void cSubStringHeap::Clear() {
    mBlocks.clear();
    // Marked full so that the next Clone allocates before it asks for the last block.
    mUsed = kBlockSize;
}

void MakeCaseInsensitiveName(char* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        // 'a' (0x61) becomes 'A' (0x41) and '_' (0x5F) stays, but '0' (0x30) becomes 0x10, so
        // folded text is not fit for display.
        text[i] = static_cast<char>(text[i] & ~0x20);
    }
}

void MakeCaseInsensitiveName(cSubString& name) {
    MakeCaseInsensitiveName(const_cast<char*>(name.mText), name.mLength);
}

} // namespace nVXCommandParser
